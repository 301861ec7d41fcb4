#pragma once
#include <windows.h>
#include <memory>
#include "ccombobox.h"
#include "cdialog.h"
#include "cimagelist.h"
#include "ctooltipctrl.h"
#include "dragchecktreectrl.h"

class CDevBase;
class CUiImage;

// Messages of the tree panel (WM_USER based).
enum : UINT {
    WM_DEVTREE_RECORD_CHANGED = WM_USER + 4101,  // 5125: wParam device id; refresh its item
    WM_DEVTREE_RECORD_FAILED = WM_USER + 4102,   // 5126: wParam a local recorder, lParam -2 or -9
    WM_DEVTREE_DEVICE_NOTICE = WM_USER + 4103,   // 5127: accepted, ignored
    WM_DEVTREE_CHECK_CHANGED = WM_USER + 4104,   // 5128: from the tree, wParam item, lParam state
    WM_DEVTREE_ITEM_CLICKED = WM_USER + 4105,    // 5129: from the tree, wParam item, lParam 1 on the box
    WM_DEVTREE_BEGIN_DRAG = WM_USER + 4352,      // 5376: from the tree, wParam item, lParam TreeDragData*
    WM_DEVTREE_RIGHT_CLICK = WM_USER + 4353,     // 5377: from the tree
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
    // Rebuilds the tree and recounts.
    void Refresh();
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

    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void PaintTo(HDC hdc);
    void OnSearchEditChange();
    void OnSearchSelChange();
    void OnSearchSelEndOk();
    void ClearSearchList();
    void OnTreeSelChanged(HTREEITEM item);
    LRESULT OnBeginDrag(HTREEITEM item, TreeDragData* drag);
    void OnCheckChanged(HTREEITEM item, int state);
    void ShowRecordTip(POINT screenPoint);
    void HideRecordTip();
    CDevBase* DeviceOf(HTREEITEM item) const;

    CComboBox m_cboSearch;
    CDragCheckTreeCtrl m_treeDev;
    CImageList m_imgNormal;
    CImageList m_imgState;
    CToolTipCtrl m_tip;
    bool m_bTipShown;
    std::unique_ptr<CUiImage> m_pSearchIcon;
    POINT m_ptSearchIcon;
    CString m_strRootText;
    bool m_bStarted;
};
