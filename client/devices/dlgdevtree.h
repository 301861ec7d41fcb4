#pragma once
#include <windows.h>
#include <memory>
#include "ccombobox.h"
#include "cdialog.h"
#include "cimagelist.h"
#include "ctooltipctrl.h"
#include "devices/devicecommands.h"
#include "devices/devrecords.h"
#include "devices/devstore.h"
#include "devices/devtreecommands.h"
#include "devices/devtreectrl.h"
#include "devices/devtreefeeds.h"
#include "devices/devtreemenu.h"
#include "devices/devtreemessages.h"
#include "devices/devtreeselection.h"
#include "devices/vehiclepicker.h"

class CDevBase;
class CUiImage;

// The device tree panel (IDD 167): the operator's groups, devices and channels with online/total
// counts, a search box above them, opening video, dragging items to other windows and choosing the
// monitored vehicles with the check boxes. The window is the view; its context menu (CDevTreeMenu),
// commands (CDevTreeCommands) and status feeds (CDevTreeFeeds) are parts of their own that reach it
// through the narrow hosts it implements. The listener registry fills and keeps the tree; the
// program's windows are reached through the roles of CDevTreeHost. Main thread only.
class CDlgDevTree : public CDialog, private CDevTreeCommandsHost, private CDevTreeFeedsHost {
public:
    enum { IDD = 167, kRightPreview = 621, kTimerFeeds = 255 };

    explicit CDlgDevTree(CWnd* pParent = nullptr);
    ~CDlgDevTree() override;

    // After login: tree style by display flag 5, the tree filled and counted, the recording tip made.
    void Start();
    // Rebuilds every tree and list, recounts and resubscribes the status of every device.
    void Refresh();
    // After the device store changed: Refresh, then the windows drop vanished devices.
    void RefreshAll() override;
    void SyncMonitoredVehicles() { m_feeds.SyncMonitoredVehicles(); }
    // An online or offline notice; status records still queued are applied first, so the notice is
    // applied after every record that came before it.
    void OnVehicleStatus(const GPSAlarmInfo& alarm) { m_feeds.OnVehicleStatus(alarm); }
    // Status records are applied in slices of at most this many (and about kStatusSliceMs), one
    // slice per message, so that a fleet's status keeps the window answering.
    static const int kStatusSliceRecords = CDevTreeFeeds::kStatusSliceRecords;
    static const uint32_t kStatusSliceMs = CDevTreeFeeds::kStatusSliceMs;
    static const int kTickSliceItems = CDevTreeFeeds::kTickSliceItems;
    // The device's changed record reaches its items, windows and poll groups before `current` takes it.
    void UpdateDeviceItem(CDevBase* current, CDevBase* updated) { m_feeds.UpdateDeviceItem(current, updated); }

    // The context menu of the selected item (5377); returns the entry count (tracked when above 0).
    int ShowItemMenu();
    // Fills `menu` for the selected item; the count of entries.
    int BuildItemMenu(HMENU menu) { return m_menu.Build(menu); }
    // The SMS sub-menu's entry that opens the SMS window for the selection.
    static const UINT kSmsWindowCommand = ID_DEV_SMS_WINDOW;
    // Vehicle commands, also for the map's vehicle menu: the device is the target.
    void OnCutOil(CDevBase* device) { m_commands.OnCutOil(device); }
    void OnRestoreOil(CDevBase* device) { m_commands.OnRestoreOil(device); }
    void OnPowerOff(CDevBase* device) { m_commands.OnPowerOff(device); }
    void OnPowerOn(CDevBase* device) { m_commands.OnPowerOn(device); }
    bool GetSharedLoginFlag() const { return m_commands.GetSharedLoginFlag(); }
    void SetSharedLoginFlag(bool flag) { m_commands.SetSharedLoginFlag(flag); }
    void ResetSharedLogin() { m_commands.ResetSharedLogin(); }
    void SetSharedLogin(const CString& user, const CString& password) { m_commands.SetSharedLogin(user, password); }
    // True when the flag is set, with the shared pair.
    bool GetSharedLogin(CString& user, CString& password) const { return m_commands.GetSharedLogin(user, password); }

    // linkdesk's callbacks (library threads) with the panel as `user`: copy and post.
    static void CALLBACK OnStatusRecords(const GPSVehiStatus* records, const uint8_t* online, int count, void* user);
    static void CALLBACK OnDeviceListChanged(int code, void* user);
    static void CALLBACK OnReloadRecord(int kind, intptr_t value, void* user);
    void OpenSelection(int mainStream) override;
    void OpenChannel(int deviceId, int channel, int mainStream);
    void NotifyDeviceChanged(CDevBase* device, int alarmChange, int status) override
    {
        m_feeds.NotifyDeviceChanged(device, alarmChange, status);
    }
    // The select result, 0 without an item.
    BOOL SelectDevice(int deviceId);
    void MarkDeviceItem(int deviceId);
    // Refreshes the device's item and channel icons (re-sorted when its icon changed).
    int FindDeviceItem(CDevBase* device);
    // Root and group texts end with "(online/total)".
    void UpdateCounts() { m_feeds.UpdateCounts(); }

    CDragCheckTreeCtrl& GetTree() { return m_treeDev; }
    CComboBox& GetSearchBox() { return m_cboSearch; }
    CToolTipCtrl& GetTipWindow() { return m_tip; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // The focus prompt, modal; IDOK lets the channel take over the active window.
    virtual INT_PTR RunFocusPrompt();
    void ShowTextMessage(const CString& text) override;
    // The running-state channel (the process-wide one) emptied, then given these devices.
    void SetRunningDevices(const DevRecordMap& devices) override;
    // The shell's open verb; false when it could not start.
    bool RunShellOpen(const CString& file, const CString& parameters) override;
    // Tracks the menu at the cursor.
    virtual void TrackMenu(HMENU menu);

    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    HWND GetFeedWindow() const override { return m_hWnd; }
    void PaintTo(HDC hdc);
    void OnSearchSelEndOk();
    void OnTreeSelChanged(HTREEITEM item);
    LRESULT OnBeginDrag(HTREEITEM item, TreeDragData* drag);
    void OnCheckChanged(HTREEITEM item, int state);
    void ShowRecordTip(POINT screenPoint);
    void HideRecordTip();

    CComboBox m_cboSearch;
    CVehicleSearch m_search;
    CDevTreeCtrl m_treeDev;
    CImageList m_imgNormal;
    CImageList m_imgState;
    CToolTipCtrl m_tip;
    bool m_bTipShown;
    std::unique_ptr<CUiImage> m_pSearchIcon;
    POINT m_ptSearchIcon;
    CString m_strRootText;
    bool m_bStarted;

    CDevTreeSelection m_selection;
    CDevTreeMenu m_menu;
    CDevTreeCommands m_commands;
    CDevTreeFeeds m_feeds;
};
