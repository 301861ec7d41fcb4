#pragma once
#include <windows.h>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include "ccombobox.h"
#include "cdialog.h"
#include "cimagelist.h"
#include "ctooltipctrl.h"
#include "devices/devicecommands.h"
#include "devices/devrecords.h"
#include "devices/devstore.h"
#include "devices/devtreectrl.h"
#include "lock.h"
#include "devices/vehiclepicker.h"

class CDevBase;
class CDevGroup;
class CEventPanelOps;
class CUiImage;
class CVehiRunChannel;

// Messages of the tree panel (WM_USER based).
enum : UINT {
    WM_DEVTREE_RECORD_CHANGED = WM_USER + 4101,  // 5125: wParam device id; refresh its item
    WM_DEVTREE_RECORD_FAILED = WM_USER + 4102,   // 5126: wParam a local recorder, lParam -2 or -9
    WM_DEVTREE_DEVICE_NOTICE = WM_USER + 4103,   // 5127: accepted, ignored
    WM_DEVTREE_CHECK_CHANGED = WM_USER + 4104,   // 5128: from the tree, wParam item, lParam state
    WM_DEVTREE_ITEM_CLICKED = WM_USER + 4105,    // 5129: from the tree, wParam item, lParam 1 on the box
    WM_DEVTREE_BEGIN_DRAG = WM_USER + 4352,      // 5376: from the tree, wParam item, lParam TreeDragData*
    WM_DEVTREE_RIGHT_CLICK = WM_USER + 4353,     // 5377: from the tree
    WM_DEVTREE_STATUS_BATCH = WM_USER + 4354,    // 5378: wParam a DevStatusBatch, or 0: the next slice
    WM_DEVTREE_LIST_CHANGED = WM_USER + 4355,    // 5379: the server's device list changed
    WM_DEVTREE_RELOAD_END = WM_USER + 4356,      // 5380: wParam 3 ended / 2 failed, lParam the reload
    WM_DEVTREE_MERGE_STORE = WM_USER + 8192,     // 9216: wParam a temporary CDevStore, sent
    WM_EVENTLIST_SYSTEM_EVENT = 1280,            // to the event panel: wParam an EventRecord
};

// The records of one status callback, in the order received; the message that carries it owns it.
struct DevStatusBatch {
    GPSVehiStatus* pRecords;
    int16_t* pOnline;
    int nCount;
};

// The device tree panel (IDD 167): the operator's groups, devices and channels with online/total
// counts, a search box above them, opening video, dragging items to other windows and choosing the
// monitored vehicles with the check boxes. The listener registry fills and keeps the tree; the
// program's windows are reached through CDevTreeHost. Main thread only.
class CDlgDevTree : public CDialog {
public:
    enum { IDD = 167, kRightPreview = 621, kTimerFeeds = 255 };

    explicit CDlgDevTree(CWnd* pParent = nullptr);
    ~CDlgDevTree() override;

    // After login: tree style by display flag 5, the tree filled and counted, the recording tip made.
    void Start();
    // Rebuilds every tree and list, recounts and resubscribes the status of every device.
    void Refresh();
    // After the device store changed: Refresh, then the windows drop vanished devices.
    void RefreshAll();
    void SyncMonitoredVehicles();
    // An online or offline notice; status records still queued are applied first, so the notice is
    // applied after every record that came before it.
    void OnVehicleStatus(const GPSAlarmInfo& alarm);
    // Status records are applied in slices of at most this many (and about kStatusSliceMs), one
    // slice per message, so that a fleet's status keeps the window answering.
    static const int kStatusSliceRecords = 2000;
    static const uint32_t kStatusSliceMs = 40;
    // The device's changed record reaches its items, windows and poll groups before `current` takes it.
    void UpdateDeviceItem(CDevBase* current, CDevBase* updated);

    // The context menu of the selected item (5377); returns the entry count (tracked when above 0).
    int ShowItemMenu();
    // Fills `menu` for the selected item; the count of entries.
    int BuildItemMenu(HMENU menu);
    // The SMS sub-menu's entry that opens the SMS window for the selection.
    static const UINT kSmsWindowCommand = ID_DEV_SMS_WINDOW;
    // Vehicle commands, also for the map's vehicle menu: the device is the target.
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

    // linkdesk's callbacks (library threads): copy and post.
    static void CALLBACK OnStatusRecords(const GPSVehiStatus* records, const uint8_t* online, int count, void* user);
    static void CALLBACK OnDeviceListChanged(int code, void* user);
    static void CALLBACK OnReloadRecord(int kind, intptr_t value, void* user);
    void OpenSelection(int mainStream);
    void OpenChannel(int deviceId, int channel, int mainStream);
    void NotifyDeviceChanged(CDevBase* device, int alarmChange, int status);
    // The select result, 0 without an item.
    BOOL SelectDevice(int deviceId);
    void MarkDeviceItem(int deviceId);
    // Refreshes the device's item and channel icons (re-sorted when its icon changed).
    int FindDeviceItem(CDevBase* device);
    // Root and group texts end with "(online/total)".
    void UpdateCounts();

    CDragCheckTreeCtrl& GetTree() { return m_treeDev; }
    CComboBox& GetSearchBox() { return m_cboSearch; }
    CToolTipCtrl& GetTipWindow() { return m_tip; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // The focus prompt, modal; IDOK lets the channel take over the active window.
    virtual INT_PTR RunFocusPrompt();
    virtual void ShowTextMessage(const CString& text);
    // The running-state channel (the process-wide one) emptied, then given these devices.
    virtual void SetRunningDevices(const DevRecordMap& devices);
    // The shell's open verb; false when it could not start.
    virtual bool RunShellOpen(const CString& file, const CString& parameters);
    // Tracks the menu at the cursor.
    virtual void TrackMenu(HMENU menu);
    // Starts the device-list reload (the device-change notice).
    void StartReload();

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
    void PaintTo(HDC hdc);
    void OnSearchSelEndOk();
    void OnTreeSelChanged(HTREEITEM item);
    LRESULT OnBeginDrag(HTREEITEM item, TreeDragData* drag);
    void OnCheckChanged(HTREEITEM item, int state);
    void ShowRecordTip(POINT screenPoint);
    void HideRecordTip();
    CDevBase* DeviceOf(HTREEITEM item) const;
    // The selected device (channel -1 for a device item) or group; null when the selection has none.
    CDevBase* SelectedDevice(int& channel) const;
    CDevGroup* SelectedGroup() const;
    bool IsRootSelected() const;
    // Queues the batch (null: none) and applies the next slice of the queued records.
    void OnStatusBatch(DevStatusBatch* batch);
    // One slice of the queued records (all of them with `all`); the next slice is posted.
    void ApplyStatusSlice(bool all);
    void ApplyStatusRecord(const GPSVehiStatus& record, int16_t online, uint32_t packedNow);
    void ClearStatusQueue();
    // A large batch's tree: hidden (when shown) with its root collapsed, then put back as it was.
    struct QuietTree {
        bool active;
        bool shown;
        bool focused;
        HTREEITEM selected;
        HTREEITEM firstVisible;
        HTREEITEM collapsed;
    };
    void BeginQuietTree(QuietTree& quiet);
    void EndQuietTree(const QuietTree& quiet);
    // Around a batch of box and item changes (status records, the monitored vehicles): the registry's
    // batch, the parents' boxes worked out once at its end, and from `count` changes on the quiet tree.
    void BeginTreeBatch(QuietTree& quiet, int count);
    void EndTreeBatch(const QuietTree& quiet);
    // The device item's box set to the check index, pushed and passed up, with the check message (in a
    // batch, the event panel told directly when the item's device is given).
    void SetDeviceCheck(HTREEITEM item, int index, CDevBase* device = nullptr);
    void UpdatePendingCheckParents();
    void OnReloadEnd(WPARAM kind, LPARAM generation);
    void OnRecordFailed(void* recorder, int code);
    void ClearReload();
    void StopReload();
    void AddSystemEvent(int kind, const CString& text, bool highlight, bool post);
    bool OnMenuCommand(UINT id);
    // The menu's commands, by the table in dlgdevtreemenu.cpp; `id` tells apart the commands of a pair.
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
    // The SMS sub-menu (right 656, online or not): the commands to vehicles, for a device also those
    // to one device, and the SMS window.
    void AddSmsMenu(HMENU menu, int& count, CDevBase* device);
    void RunStatistics(int command);
    void RunMotionDetect();
    void OpenRecordFolder();
    void OpenForSelection(int window);
    void CloseChannelItem(CDevBase* device, int channel);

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

    // The status subscription and the device-list reload (the library's handles).
    void* m_hStatus;
    void* m_hReload;
    bool m_bReloadRunning;
    // Each reload has its number; an end posted by an older one is dropped.
    LONG m_nReloadGeneration;
    CLock m_reloadLock;
    std::map<int, CDevBase*> m_reloadDevices;
    std::map<int, CDevGroup*> m_reloadGroups;
    // Whole-tree work waits for the end of a status batch.
    int m_nBatchDepth;
    // Status batches not yet applied, oldest first, and the next record of the oldest.
    std::deque<DevStatusBatch*> m_statusQueue;
    int m_nStatusNext;
    bool m_bStatusSlicePosted;
    bool m_bCountsPending;
    // Parents of device items whose box a batch changed.
    std::unordered_set<HTREEITEM> m_pendingCheckParents;
    // The event panel told of the outermost batch's begin, told of its end.
    CEventPanelOps* m_pBatchEvents = nullptr;

    CString m_strSharedUser;
    CString m_strSharedPassword;
    bool m_bSharedLogin;
};
