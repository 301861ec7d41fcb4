#pragma once
#include <windows.h>
#include "cstring.h"
#include "devices/devtreeselection.h"

class CDevBase;

// What the tree panel's commands need of the panel.
class CDevTreeCommandsHost {
public:
    virtual ~CDevTreeCommandsHost() = default;
    virtual void ShowTextMessage(const CString& text) = 0;
    // The shell's open verb; false when it could not start.
    virtual bool RunShellOpen(const CString& file, const CString& parameters) = 0;
    // Opens the selected device's channels, or the selected channel, by the double click's rules.
    virtual void OpenSelection(int mainStream) = 0;
    // The device's items and the counts follow its changed state.
    virtual void NotifyDeviceChanged(CDevBase* device, int alarmChange, int status) = 0;
};

// The tree panel's commands (its context menu's, and the vehicle commands the map's menu sends too),
// on the selected item: what a command decides itself (selection, rights, devices, control word) is
// here, the windows of other subsystems are the program's (CDevTreeActions). Keeps the shared device
// login of the SMS commands. Main thread only.
class CDevTreeCommands {
public:
    CDevTreeCommands(const CDevTreeSelection& selection, CDevTreeCommandsHost& host);

    // False when `id` is no command of the panel.
    bool OnMenuCommand(UINT id);
    // Vehicle commands: the device is the target.
    void OnCutOil(CDevBase* device);
    void OnRestoreOil(CDevBase* device);
    void OnPowerOff(CDevBase* device);
    void OnPowerOn(CDevBase* device);

    bool GetSharedLoginFlag() const { return m_bSharedLogin; }
    void SetSharedLoginFlag(bool flag) { m_bSharedLogin = flag; }
    void ResetSharedLogin();
    void SetSharedLogin(const CString& user, const CString& password);
    // True when the flag is set, with the shared pair.
    bool GetSharedLogin(CString& user, CString& password) const;

private:
    // The commands, by the table in devtreecommands.cpp; `id` tells apart the commands of a pair.
    void OnPreviewCommand(UINT id);
    void OnPreviewStopCommand(UINT id);
    void OnPicturesCommand(UINT id);
    void OnDragStreamCommand(UINT id);
    void OnIgnoredCommand(UINT id);
    void OnMonitorCommand(UINT id);
    void OnMonitorStopCommand(UINT id);
    void OnCaptureCommand(UINT id);
    void OnSnapshotCommand(UINT id);
    void OnTalkCommand(UINT id);
    void OnTalkStopCommand(UINT id);
    void OnListenCommand(UINT id);
    void OnListenStopCommand(UINT id);
    void OnRecordCommand(UINT id);
    void OnRecordAllCommand(UINT id);
    void OnRecordStopCommand(UINT id);
    void OnRecordAllStopCommand(UINT id);
    void OnRecordFolderCommand(UINT id);
    void OnAlarmConfirmCommand(UINT id);
    void OnChatCommand(UINT id);
    void OnTransparentDataCommand(UINT id);
    void OnVehicleInfoCommand(UINT id);
    void OnUpgradeCommand(UINT id);
    void OnParamCommand(UINT id);
    void OnVehicleControlCommand(UINT id);
    void OnControlCommand(UINT id);
    void OnSmsVehiclesCommand(UINT id);
    void OnSmsDeviceCommand(UINT id);
    void OnSmsWindowCommand(UINT id);
    void OnGpsIntervalCommand(UINT id);
    void OnMotionDetectCommand(UINT id);
    void OnStatisticsCommand(UINT id);
    void OnTrafficConfigCommand(UINT id);
    // By number: the device is looked up again after the modal password dialog.
    void SendControl(int deviceId, int channel, int kind, int parameter);
    void StartRecording(CDevBase* device, int channel, bool allChannels);
    void SendSmsToVehicles(int variant);
    bool SendSmsToDevice(CDevBase* device, int variant, bool tellDuplicate);
    void SendSmsToOneDevice(int variant);
    void RunStatistics(int command);
    void RunMotionDetect();
    void OpenRecordFolder();
    void OpenForSelection(int window);
    void CloseChannelItem(CDevBase* device, int channel);

    const CDevTreeSelection& m_selection;
    CDevTreeCommandsHost& m_host;
    CString m_strSharedUser;
    CString m_strSharedPassword;
    bool m_bSharedLogin = false;
};
