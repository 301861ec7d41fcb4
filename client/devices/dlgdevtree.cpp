#include "devices/dlgdevtree.h"
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>
#include "buffereddc.h"
#include "cdc.h"
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devgroup.h"
#include "devices/devlistenerregistry.h"
#include "devices/devres.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/devtreeimages.h"
#include "core/dragdata.h"
#include "devices/focusprompt.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "messageboxdlg.h"
#include "devices/realtimereads.h"
#include "uicolorstore.h"
#include "uiimage.h"
#include "uitheme.h"

namespace {
const int kRootText = 11003;
const int kCheckedIndex = 3;
const int kUncheckedIndex = 1;
const UINT_PTR kTipTool = 1;
const size_t kQuietTexts = 32;

}

CDlgDevTree::CDlgDevTree(CWnd* pParent)
    : CDialog(IDD, pParent), m_bTipShown(false), m_ptSearchIcon{0, 0}, m_bStarted(false), m_hStatus(nullptr),
      m_hReload(nullptr), m_bReloadRunning(false), m_nReloadGeneration(0), m_nBatchDepth(0), m_nStatusNext(0),
      m_bStatusSlicePosted(false), m_bCountsPending(false), m_bSharedLogin(false)
{
}

CDlgDevTree::~CDlgDevTree()
{
    StopReload();
    ClearReload();
    ClearStatusQueue();
}

BOOL CDlgDevTree::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_cboSearch.SubclassDlgItem(IDC_DEVTREE_SEARCH, this);
    m_treeDev.SubclassDlgItem(IDC_DEVTREE_TREE, this);
    m_search.Attach(&m_cboSearch, &m_treeDev, true, true);
    m_treeDev.SetBkColor(CUiColorStore::GetInstance().GetColor(1));
    LoadDeviceIcons(m_imgNormal);
    m_treeDev.SetImageList(m_imgNormal.GetSafeHandle(), TVSIL_NORMAL);
    bool checkBoxes = (m_treeDev.GetStyle() & TVS_CHECKBOXES) != 0;
    if (checkBoxes && LoadCheckStates(m_imgState, RGB(255, 255, 255)))
        SetTreeCheckBoxes(m_treeDev, &m_imgState);
    else
        SetTreeCheckBoxes(m_treeDev, nullptr);
    m_treeDev.m_uBeginDragMessage = WM_DEVTREE_BEGIN_DRAG;
    m_treeDev.m_uRightClickMessage = WM_DEVTREE_RIGHT_CLICK;
    m_treeDev.m_uCheckMessage = WM_DEVTREE_CHECK_CHANGED;
    m_treeDev.m_uClickMessage = WM_DEVTREE_ITEM_CLICKED;
    m_strRootText = LangText(kRootText);
    CDevListenerRegistry::GetInstance().RegisterTree(&m_treeDev, m_strRootText, 1, 1, this, 0);
    CDevListenerRegistry::GetInstance().ShowTreeCounts(&m_treeDev);
    m_pSearchIcon.reset(CUiImage::Create(1));
    if (m_pSearchIcon)
        m_pSearchIcon->LoadFile(GetSkinPath() + L"search.png");
    return TRUE;
}

void CDlgDevTree::Start()
{
    if (!CDevTreeHost::Get().GetDisplayFlag(5))
        SetTreeCheckBoxes(m_treeDev, nullptr);
    m_treeDev.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    if (!m_bStarted) {
        LINKDESK_DEVDeviceChangeCB(this, &CDlgDevTree::OnDeviceListChanged);
        LINKDESK_HANDLE status = nullptr;
        if (LINKDESK_VSOpenVehiStatus(&status) == 0 && status) {
            m_hStatus = status;
            LINKDESK_VSSetStatusCB(status, this, &CDlgDevTree::OnStatusRecords);
            LINKDESK_VSStartVSChan(status);
        }
        SetTimer(kTimerFeeds, 500);
    }
    Refresh();
    if (!m_tip.GetSafeHwnd() && m_tip.Create(this)) {
        TOOLINFOW ti = {};
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        ti.hwnd = m_hWnd;
        ti.uId = kTipTool;
        ti.lpszText = const_cast<LPWSTR>(L"");
        m_tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        m_tip.SetMaxTipWidth(600);
    }
    m_bStarted = true;
}

void CDlgDevTree::Refresh()
{
    // The rebuild deletes every item: parents still waiting for their boxes are gone with them.
    m_pendingCheckParents.clear();
    CDevListenerRegistry::GetInstance().RebuildAll();
    OnTreeSelChanged(m_treeDev.GetSelectedItem());
    UpdateCounts();
    char* numbers = nullptr;
    int count = 0;
    CDevStore::GetInstance().CollectDeviceNumbers(numbers, count);
    if (m_hStatus)
        LINKDESK_VSSetStatusDevice(m_hStatus, numbers, count);
    CDevTreeHost::Get().SetAlarmChannelDevices(numbers, count);
    delete[] numbers;
}

void CDlgDevTree::OnDestroy()
{
    KillTimer(kTimerFeeds);
    LINKDESK_DEVDeviceChangeCB(nullptr, nullptr);
    if (m_hStatus) {
        LINKDESK_VSStopVSChan(m_hStatus);
        LINKDESK_VSCloseVehiStatus(m_hStatus);
        m_hStatus = nullptr;
    }
    StopReload();
    ClearReload();
    ClearStatusQueue();
    CDevListenerRegistry::GetInstance().Unregister(&m_treeDev);
    if (m_tip.GetSafeHwnd())
        m_tip.DestroyWindow();
    m_pSearchIcon.reset();
    CDialog::OnDestroy();
}

void CDlgDevTree::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (!m_treeDev.GetSafeHwnd())
        return;
    m_ptSearchIcon = {cx - 20, 1};
    m_cboSearch.MoveWindow(0, 1, cx - 20, 20);
    m_treeDev.MoveWindow(0, 21, cx, cy - 21);
}

void CDlgDevTree::PaintTo(HDC hdc)
{
    CUiColorStore::GetInstance().PaintDevicePane(hdc, m_hWnd);
    if (m_pSearchIcon && m_pSearchIcon->IsValid())
        m_pSearchIcon->Draw(hdc, m_ptSearchIcon.x + 3, m_ptSearchIcon.y + 3);
}

void CDlgDevTree::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBufferedDC buffer(&dc, client);
    PaintTo(buffer.GetSafeHdc());
}

BOOL CDlgDevTree::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgDevTree::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->GetSafeHdc()); }

BOOL CDlgDevTree::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // Straight to the focused control: the dialog manager would take them as Cancel and OK.
        ::TranslateMessage(pMsg);
        ::DispatchMessageW(pMsg);
        return TRUE;
    }
    if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_treeDev.GetSafeHwnd() && pMsg->wParam == 0 &&
        !(::GetKeyState(VK_SHIFT) & 0x8000) && !(::GetKeyState(VK_CONTROL) & 0x8000) &&
        !(::GetKeyState(VK_MENU) & 0x8000)) {
        POINT pt = {static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam))};
        m_treeDev.ClientToScreen(&pt);
        ShowRecordTip(pt);
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDlgDevTree::ShowRecordTip(POINT screenPoint)
{
    if (!m_tip.GetSafeHwnd())
        return;
    POINT inTree = screenPoint;
    m_treeDev.ScreenToClient(&inTree);
    HTREEITEM item = m_treeDev.HitTest(inTree);
    CString file;
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        CDevBase* device = DeviceOf(m_treeDev.GetParentItem(item));
        int channel = static_cast<int>(m_treeDev.GetItemData(item));
        int stream = device ? RealtimeRecordingStream(device->GetId(), channel) : -1;
        if (stream >= 0)
            file = RealtimeGetRecordFileName(device->GetId(), channel, stream);
    }
    if (file.IsEmpty()) {
        HideRecordTip();
        return;
    }
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_hWnd;
    ti.uId = kTipTool;
    ti.lpszText = const_cast<LPWSTR>(file.GetString());
    m_tip.SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    m_tip.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(screenPoint.x + 12, screenPoint.y + 16));
    if (!m_bTipShown)
        m_tip.SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    m_bTipShown = true;
}

void CDlgDevTree::HideRecordTip()
{
    if (!m_bTipShown || !m_tip.GetSafeHwnd())
        return;
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_hWnd;
    ti.uId = kTipTool;
    m_tip.SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    m_bTipShown = false;
}

CDevBase* CDlgDevTree::DeviceOf(HTREEITEM item) const
{
    if (!CDevListenerRegistry::IsDeviceTreeItem(&m_treeDev, item))
        return nullptr;
    return reinterpret_cast<CDevBase*>(m_treeDev.GetItemData(item));
}

BOOL CDlgDevTree::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_DEVTREE_SEARCH) {
        switch (HIWORD(wParam)) {
        case CBN_EDITCHANGE:
            m_search.OnEditChange();
            return TRUE;
        case CBN_DROPDOWN:
            SendMessage(WM_SETCURSOR, 0, 0);
            return TRUE;
        case CBN_SELCHANGE:
            m_search.OnSelChange();
            return TRUE;
        case CBN_SELENDOK:
            OnSearchSelEndOk();
            return TRUE;
        case CBN_KILLFOCUS:
            m_search.ClearList();
            return TRUE;
        default:
            break;
        }
    }
    if (lParam == 0 && HIWORD(wParam) == 0 && OnMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDevTree::OnSearchSelEndOk()
{
    int index = m_cboSearch.GetCurSel();
    if (index >= 0)
        SelectDevice(static_cast<int>(m_cboSearch.GetItemData(index)));
}

BOOL CDlgDevTree::SelectDevice(int deviceId)
{
    HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_treeDev, deviceId);
    if (!item)
        return 0;
    if (GetTreeCheckIndex(m_treeDev, item) == kUncheckedIndex)
        m_treeDev.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(kCheckedIndex), TVIS_STATEIMAGEMASK, TRUE);
    return m_treeDev.SelectItem(item);
}

void CDlgDevTree::MarkDeviceItem(int deviceId)
{
    HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_treeDev, deviceId);
    if (!item)
        return;
    if (m_treeDev.IsItemChecked(item))
        m_treeDev.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(kUncheckedIndex), TVIS_STATEIMAGEMASK, TRUE);
    m_treeDev.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(kCheckedIndex), TVIS_STATEIMAGEMASK, TRUE);
}

int CDlgDevTree::FindDeviceItem(CDevBase* device)
{
    return CDevListenerRegistry::GetInstance().UpdateDeviceItem(&m_treeDev, device, 0);
}

void CDlgDevTree::NotifyDeviceChanged(CDevBase* device, int alarmChange, int status)
{
    CDevListenerRegistry::GetInstance().NotifyDeviceChanged(device, alarmChange, status);
    if (m_nBatchDepth > 0)
        m_bCountsPending = true;
    else
        UpdateCounts();
}

void CDlgDevTree::UpdateCounts()
{
    // From the tree's id -> item index and the store rather than by messages to every item: the
    // same sums (a group holds the devices of its subtree), at fleet scale in milliseconds.
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    CDevTreeListener* listener = registry.FindTreeListener(&m_treeDev);
    HTREEITEM root = m_treeDev.GetRootItem();
    if (!listener || !root)
        return;
    CDevStore& store = CDevStore::GetInstance();
    struct Counts {
        int online = 0;
        int total = 0;
    };
    std::unordered_map<int, Counts> direct;
    Counts all;
    for (const auto& entry : listener->m_deviceItems) {
        CDevBase* device = store.FindById(entry.first);
        if (!device)
            continue;
        int online = device->GetOnline() ? 1 : 0;
        Counts& c = direct[device->GetParentGroupId()];
        ++c.total;
        c.online += online;
        ++all.total;
        all.online += online;
    }
    std::unordered_map<int, Counts> subtree;
    size_t depthLimit = listener->m_groupItems.size() + 1;
    for (const auto& entry : direct) {
        // Up the chain of group items: every group with an item above the device counts it. The
        // items' own chain: a group whose parents never lead to the root hangs below the root.
        int id = entry.first;
        for (size_t depth = 0; id != 0 && depth < depthLimit; ++depth) {
            auto above = listener->m_groupParents.find(id);
            if (above == listener->m_groupParents.end())
                break;
            Counts& c = subtree[id];
            c.online += entry.second.online;
            c.total += entry.second.total;
            id = above->second;
        }
    }
    std::vector<std::pair<HTREEITEM, CString>> changed;
    for (const auto& entry : listener->m_groupItems) {
        CDevGroup* group = store.FindGroup(entry.first);
        if (!group)
            continue;
        const Counts& c = subtree[entry.first];
        // From the group's own name: a name holding "(" must not lose its end.
        CString text = CDevListenerRegistry::CountText(group->GetDisplayName(), c.online, c.total);
        if (m_treeDev.GetItemText(entry.second) != text)
            changed.emplace_back(entry.second, text);
    }
    CString text = CDevListenerRegistry::CountText(m_strRootText, all.online, all.total);
    if (m_treeDev.GetItemText(root) != text)
        changed.emplace_back(root, text);
    // A changed text makes the tree control measure every item below expanded parents: many texts
    // (a device thousands of groups deep changes every one above it) are set on a quiet tree.
    QuietTree quiet = {};
    if (changed.size() > kQuietTexts)
        BeginQuietTree(quiet);
    for (const auto& change : changed)
        m_treeDev.SetItemText(change.first, change.second);
    EndQuietTree(quiet);
}

void CDlgDevTree::OpenSelection(int mainStream)
{
    const CDevTreeHost& host = CDevTreeHost::Get();
    if (!host.CheckRight(kRightPreview))
        return;
    HTREEITEM item = m_treeDev.GetSelectedItem();
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        CDevBase* device = DeviceOf(m_treeDev.GetParentItem(item));
        if (!device || device->IsServiceExpired())
            return;
        OpenChannel(device->GetId(), static_cast<int>(m_treeDev.GetItemData(item)), mainStream);
        return;
    }
    CDevBase* device = DeviceOf(item);
    if (!device || device->IsServiceExpired())
        return;
    if (device->GetType() == 2) {
        OpenChannel(device->GetId(), 0, mainStream);
        return;
    }
    CVideoGridOps* grid = host.GetVideoGrid();
    if (!grid)
        return;
    int id = device->GetId();
    for (int i = 0; i < device->GetChannelCount(); ++i) {
        if (grid->FindChannelWindow(id, i, mainStream) > 0)
            continue;
        if (!grid->OpenInFreeWindow(id, i, mainStream) && host.GetPreviewCover())
            grid->OpenInActiveWindow(id, i, mainStream);
    }
}

void CDlgDevTree::OpenChannel(int deviceId, int channel, int mainStream)
{
    OpenChannelInGrid(
        deviceId, channel, mainStream, [this](const CString& text) { ShowTextMessage(text); },
        [this] { return RunFocusPrompt(); });
}

INT_PTR CDlgDevTree::RunFocusPrompt()
{
    CFocusPromptDlg prompt(this);
    return prompt.DoModal();
}

void CDlgDevTree::ShowTextMessage(const CString& text) { ShowMessageText(text, 0); }

BOOL CDlgDevTree::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->idFrom == IDC_DEVTREE_TREE && hdr->hwndFrom == m_treeDev.GetSafeHwnd()) {
        switch (hdr->code) {
        case TVN_SELCHANGEDW:
        case TVN_SELCHANGEDA:
            OnTreeSelChanged(reinterpret_cast<NMTREEVIEWW*>(lParam)->itemNew.hItem);
            *pResult = 0;
            return TRUE;
        case NM_DBLCLK:
            OpenSelection(CDevTreeHost::Get().GetDragMainStream());
            *pResult = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgDevTree::OnTreeSelChanged(HTREEITEM item)
{
    int channel = -1;
    CDevBase* device = DeviceOf(item);
    if (!device && CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        device = DeviceOf(m_treeDev.GetParentItem(item));
        channel = static_cast<int>(m_treeDev.GetItemData(item));
    }
    if (!device)
        return;
    const CDevTreeHost& host = CDevTreeHost::Get();
    int id = device->GetId();
    if (CEventPanelOps* events = host.GetEventPanel())
        events->ShowVehicleOnMap(id);
    host.SetTrackVehicle(id);
    host.SetRecordSearchVehicle(id, channel);
    host.SetStatusPageDevice(id);
}

LRESULT CDlgDevTree::OnBeginDrag(HTREEITEM item, TreeDragData* drag)
{
    const CDevTreeHost& host = CDevTreeHost::Get();
    if (!drag || !host.CheckRight(kRightPreview))
        return -1;
    std::string record;
    UINT format = host.GetDevNodeDragFormat();
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        CDevBase* device = DeviceOf(m_treeDev.GetParentItem(item));
        if (!device)
            return -1;
        format = host.GetDevChnDragFormat();
        record = DragData::EncodeDevChn(device->GetId(), static_cast<int32_t>(m_treeDev.GetItemData(item)));
    } else if (CDevBase* device = DeviceOf(item)) {
        record = DragData::EncodeDevNode(DragData::kNodeDevice, device->GetId());
    } else if (CDevListenerRegistry::IsGroupItem(&m_treeDev, item)) {
        auto* group = reinterpret_cast<CDevGroup*>(m_treeDev.GetItemData(item));
        record = DragData::EncodeDevNode(DragData::kNodeGroup, group ? group->GetId() : 0);
    } else if (CDevListenerRegistry::IsRootItem(&m_treeDev, item)) {
        record = DragData::EncodeDevNode(DragData::kNodeRoot, 0);  // the root carries no value
    } else {
        return -1;
    }
    drag->pData = new BYTE[record.size()];
    memcpy(drag->pData, record.data(), record.size());
    drag->nSize = static_cast<UINT32>(record.size());
    drag->nFormat = format;
    RECT rect = {};
    memcpy(&rect, &item, sizeof(item));  // TVM_GETITEMRECT takes the item in the rectangle
    if (m_treeDev.SendMessage(TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect)))
        m_treeDev.RedrawWindow(&rect, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    return 0;
}

void CDlgDevTree::OnCheckChanged(HTREEITEM item, int state)
{
    CEventPanelOps* events = CDevTreeHost::Get().GetEventPanel();
    if (!events)
        return;
    bool checked = state == kCheckedIndex;
    if (CDevBase* device = DeviceOf(item)) {
        if (checked)
            events->AddMonitoredVehicle(device, 1);
        else
            events->RemoveMonitoredVehicle(device);
    } else if (CDevListenerRegistry::IsRootItem(&m_treeDev, item)) {
        if (checked)
            events->AddAllVehicles();
        else
            events->RemoveAllVehicles();
    } else if (CDevListenerRegistry::IsGroupItem(&m_treeDev, item)) {
        auto* group = reinterpret_cast<CDevGroup*>(m_treeDev.GetItemData(item));
        if (!group)
            return;
        if (checked)
            events->AddGroupVehicles(group->GetId());
        else
            events->RemoveGroupVehicles(group->GetId());
    }
}

BOOL CDlgDevTree::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    HTREEITEM item = reinterpret_cast<HTREEITEM>(wParam);
    switch (message) {
    case WM_DEVTREE_BEGIN_DRAG:
        *pResult = OnBeginDrag(item, reinterpret_cast<TreeDragData*>(lParam));
        return TRUE;
    case WM_DEVTREE_CHECK_CHANGED:
        OnCheckChanged(item, static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_ITEM_CLICKED:
        if (lParam == 1)
            m_treeDev.SelectItem(item);
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_RECORD_CHANGED:
        // A local recording started or stopped: the device's channel icons follow it.
        if (CDevBase* device = CDevStore::GetInstance().FindById(static_cast<int>(wParam)))
            NotifyDeviceChanged(device, static_cast<int>(lParam), 0);
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_RECORD_FAILED:
        OnRecordFailed(reinterpret_cast<void*>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_STATUS_BATCH:
        OnStatusBatch(reinterpret_cast<DevStatusBatch*>(wParam));
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_LIST_CHANGED:
        StartReload();
        AddSystemEvent(103, LangText(31064), false, false);
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_RELOAD_END:
        OnReloadEnd(wParam, lParam);
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_MERGE_STORE:
        if (auto* temporary = reinterpret_cast<CDevStore*>(wParam)) {
            DevObjectMap devices;
            GroupObjectMap groups;
            temporary->CollectDeviceObjects(devices, 0x11, DEV_MASK_ALL, 0x111);
            temporary->CopyGroupMap(groups);
            CDevStore::GetInstance().MergeFrom(devices, groups);
            RefreshAll();
        }
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_RIGHT_CLICK:
        ShowItemMenu();
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_DEVICE_NOTICE:
        *pResult = 0;
        return TRUE;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}
