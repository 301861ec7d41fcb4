#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include "alarms/alarmlinkage.h"
#include "cstring.h"
#include "shell/mainmessages.h"

struct _tagGPSAlarmInfo;
class CDevBase;
class CDlgDevTree;
class CDlgEventList;
class CMciSoundPlayer;
class CModalGuard;
class CControlPanel;
class CQuadViewDlg;
class CSingleViewDlg;
class CWnd;

// What the alarm intake needs of the main window.
class IAlarmIntakeHost {
public:
    virtual BOOL IsLoggedIn() const = 0;
    // The window the intake's dialogs belong to and its sounds report to.
    virtual CWnd* GetFrameWnd() = 0;
    // To the main window's queue; false when it is gone or the post failed. Any thread.
    virtual bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void AddEventRecord(int kind, LPCWSTR text, int highlight) = 0;
    virtual void ShowPopupNotice(LPCWSTR body, LPCWSTR caption) = 0;
    // The talk request put to the operator (modal); true to talk.
    virtual bool AskTalkRequest(const CString& question) = 0;
    // The panels alarms reach; each null while it does not exist.
    virtual CDlgDevTree* GetDeviceTreePanel() const = 0;
    virtual CDlgEventList* GetEventPanel() const = 0;
    virtual CQuadViewDlg* GetVideoGrid() const = 0;
    virtual CSingleViewDlg* GetSingleView() const = 0;
    virtual CControlPanel* GetControlPanel() const = 0;

protected:
    ~IAlarmIntakeHost() = default;
};

// The alarm channel's intake: device changes and vehicle alarms to the tree, the grid and the event list,
// a device's talk and picture requests to the operator, the alarm linkage with its sounds and timed
// recordings, and the alarm linkage dialog. Main thread, except the watcher's callback.
class CAlarmIntake : private CAlarmLinkTarget {
public:
    CAlarmIntake(IAlarmIntakeHost& host, CModalGuard& modalGuard);
    ~CAlarmIntake() override;

    // The folder of the alarm sounds beside the program.
    void SetSoundFolder(const CString& folder) { m_strSoundFolder = folder; }
    CString GetSoundFolder() const { return m_strSoundFolder; }
    // Takes a block of the alarm channel (5122 or 5127) over, whatever the code.
    void OnAlarmMessage(WPARAM code, uint8_t* data);
    // Adds the "alarm confirmed" event record for a device, or one of its channels (not -1).
    void ConfirmAlarm(CDevBase* device, int channel);
    // The device tree's online change of a device.
    void RunAlarmAction(CDevBase* device, int online);
    // The alarm linkage dialog (Settings and the settings launcher); its listen plays as alarms do.
    void RunAlarmLinkDlg();
    // The alarm channel watches these: `count` consecutive 32-byte device number fields.
    void PostToEventDispatcher(const void* devices, int count);
    // Talk to the target opens once the running message is done (posted to the main window).
    void RequestTalk(WPARAM target);
    void OnOpenTalk(WPARAM target);

    // Plays the file `count` times in a row; a new sound replaces the one playing.
    void PlayAlarmSound(LPCWSTR file, int count);
    void StopAlarmSound() override;
    void OnSoundNotify(WPARAM code);
    // Stops the sound and closes the sound device (the window ends).
    void CloseSound();
    CMciSoundPlayer* GetSoundPlayer() const { return m_pSoundPlayer.get(); }
    // Takes the player over (tests give one without a message box).
    void SetSoundPlayer(CMciSoundPlayer* player);
    int GetPlaysLeft() const { return m_nPlaysLeft; }
    CString GetCurrentSoundFile() const { return m_strSoundFile; }

    // The watcher's expiry callback, on its thread: only posts the ended recording to the main window.
    static int OnRecordingTimeout(void* context, const wchar_t* key, const uint32_t* span);
    void OnRecordingFinished(CMainMessages::RecordingFinishedNotice* notice);
    // Frees the alarm blocks and notices still queued for the window once nobody posts any more.
    static void DrainQueued(HWND window);

private:
    // The sound once more while plays are left: the player stopped first.
    void PlayNextRound();
    void OnDeviceChanged(uint8_t* notice);
    void OnVehicleAlarm(uint8_t* alarm);
    // Alarm 130: the picture the device made is fetched in the wait box and shown in the snapshot dialog.
    void OnPictureReadyAlarm(CDevBase* device, const _tagGPSAlarmInfo& alarm);
    // Alarm 127: a device asks to talk, unless the running talk goes to it already.
    void OnTalkRequestAlarm(CDevBase* device, const _tagGPSAlarmInfo& alarm);
    // The linkage's actions.
    void ShowChannel(int deviceId, int channel, const AlarmLinkEntry& entry) override;
    void CloseChannel(int deviceId, int channel) override;
    void PlayAlarmSound(const CString& file, int count) override;
    void MonitorVehicle(int deviceId) override;
    int GetRecordingCount() override;
    void SetRecordingState(int deviceId, int channel, bool start) override;
    void ShowRecordingNotice(int deviceId, int channel, int seconds, bool start) override;
    void ShowRecordingLimit() override;
    void RemoveRecording(int deviceId, int channel) override;

    IAlarmIntakeHost& m_host;
    CModalGuard& m_modalGuard;
    CString m_strSoundFolder;
    CString m_strSoundFile;
    int m_nPlaysLeft;
    std::unique_ptr<CMciSoundPlayer> m_pSoundPlayer;
};
