/*
 * Runs the pane with the searchable device tree and turns selection, double click, drag, check
 * boxes and menu into calls to the grid, the event panel and the other windows. OnInitDialog
 * registers the tree with CDevListenerRegistry; Start then opens the feeds and calls Refresh,
 * which rebuilds the items and hands out the current device numbers. Control notifications arrive
 * in OnNotify and OnCommand, the tree's and feeds' own messages in OnAppMessage, which leaves
 * batches, slices and reloads to m_feeds. OnDestroy stops the feeds before it unregisters the
 * tree.
 */
#include "devices/dlgdevtree.h"
#include <shellapi.h>
#include <cstring>
#include <string>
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
#include "cmenu.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "devices/realtimereads.h"
#include "devices/vehirunchannel.h"
#include "uicolorstore.h"
#include "uiimage.h"
#include "uitheme.h"

namespace {
const int kRootText = 11003;
// State image numbers start at 1, because 0 stands for no state image.
const int kCheckedIndex = 3;
const int kUncheckedIndex = 1;
// Together with m_hWnd this names the tooltip's one tool; each message about it must carry the
// same pair.
const UINT_PTR kTipTool = 1;
}

// The helpers work on this panel's own members by reference: m_menu reads m_selection, which reads
// m_treeDev. None of them can outlive the panel.
CDlgDevTree::CDlgDevTree(CWnd* pParent)
    : CDialog(IDD, pParent), m_bTipShown(false), m_ptSearchIcon{0, 0}, m_bStarted(false), m_selection(m_treeDev),
      m_menu(m_selection), m_commands(m_selection, *this), m_feeds(m_treeDev, *this)
{
}

CDlgDevTree::~CDlgDevTree() = default;

BOOL CDlgDevTree::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Both controls are attached first, because the search and the image lists below work on their
    // windows.
    m_cboSearch.SubclassDlgItem(IDC_DEVTREE_SEARCH, this);
    m_treeDev.SubclassDlgItem(IDC_DEVTREE_TREE, this);
    m_search.Attach(&m_cboSearch, &m_treeDev, true, true);
    m_treeDev.SetBkColor(CUiColorStore::GetInstance().GetColor(1));
    LoadDeviceIcons(m_imgNormal);
    m_treeDev.SetImageList(m_imgNormal.GetSafeHandle(), TVSIL_NORMAL);
    // The style is read before SetTreeCheckBoxes, which takes it off. Without the style, or
    // without the bitmap, the tree ends up with no boxes.
    bool checkBoxes = (m_treeDev.GetStyle() & TVS_CHECKBOXES) != 0;
    if (checkBoxes && LoadCheckStates(m_imgState, RGB(255, 255, 255)))
        SetTreeCheckBoxes(m_treeDev, &m_imgState);
    else
        SetTreeCheckBoxes(m_treeDev, nullptr);
    // The tree reports its events under these message numbers; OnAppMessage answers each of them.
    m_treeDev.m_uBeginDragMessage = WM_DEVTREE_BEGIN_DRAG;
    m_treeDev.m_uRightClickMessage = WM_DEVTREE_RIGHT_CLICK;
    m_treeDev.m_uCheckMessage = WM_DEVTREE_CHECK_CHANGED;
    m_treeDev.m_uClickMessage = WM_DEVTREE_ITEM_CLICKED;
    m_strRootText = LangText(kRootText);
    m_feeds.SetRootText(m_strRootText);
    // The registry knows a tree by its pointer, so this comes before the two calls that refer to
    // the registered tree.
    CDevListenerRegistry::GetInstance().RegisterTree(&m_treeDev, m_strRootText, 1, 1, this, 0);
    CDevListenerRegistry::GetInstance().ShowTreeCounts(&m_treeDev);
    // The handler holds this panel's pointer, so the tree must be unregistered before the panel
    // goes; OnDestroy does that.
    CDevListenerRegistry::GetInstance().SetFilledHandler(&m_treeDev, [this] { m_feeds.OnTreeFilled(); });
    m_pSearchIcon.reset(CUiImage::Create(1));
    // The icon is optional: PaintTo leaves it out when it was not created or not loaded.
    if (m_pSearchIcon)
        m_pSearchIcon->LoadFile(GetSkinPath() + L"search.png");
    return TRUE;
}

// Can be called again: the style, the check boxes and the items are brought up to date each time,
// while the feeds, their timer and the tooltip are set up once.
void CDlgDevTree::Start()
{
    // This only takes boxes away; turning the flag on again later does not bring them back here.
    if (!CDevTreeSettings::Get().GetDisplayFlag(5))
        SetTreeCheckBoxes(m_treeDev, nullptr);
    m_treeDev.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    if (!m_bStarted) {
        // Opened before Refresh, which passes the feeds their device numbers. The timer then looks
        // twice a second whether the map has loaded.
        m_feeds.Open();
        SetTimer(kTimerFeeds, 500);
    }
    Refresh();
    if (!m_tip.GetSafeHwnd() && m_tip.Create(this)) {
        TOOLINFOW ti = {};
        // This size leaves out the structure's last field; older common controls refuse the longer
        // form.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        // The tip does not follow the mouse by itself: ShowRecordTip switches it on and places it
        // at exact screen coordinates.
        ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        ti.hwnd = m_hWnd;
        ti.uId = kTipTool;
        ti.lpszText = const_cast<LPWSTR>(L"");
        m_tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        m_tip.SetMaxTipWidth(600);
    }
    m_bStarted = true;
}

// The order matters: the items are rebuilt first, then whatever depends on the selection and the
// device list is told.
void CDlgDevTree::Refresh()
{
    m_feeds.ForgetPendingChecks();
    CDevListenerRegistry::GetInstance().RebuildAll();
    // The rebuild can change what is selected, so the windows that follow the selection are told
    // again.
    OnTreeSelChanged(m_treeDev.GetSelectedItem());
    UpdateCounts();
    // The array comes back through the pointer and is released here with delete[], after both
    // receivers have been called. With no devices it may stay null, which delete[] accepts.
    char* numbers = nullptr;
    int count = 0;
    CDevStore::GetInstance().CollectDeviceNumbers(numbers, count);
    m_feeds.SetStatusDevices(numbers, count);
    CDevTreeNotices::Get().SetAlarmChannelDevices(numbers, count);
    delete[] numbers;
}

void CDlgDevTree::OnDestroy()
{
    // The sources of new work stop first, so that no timer tick or feed reaches a tree the
    // registry has already let go.
    KillTimer(kTimerFeeds);
    m_feeds.Close();
    CDevListenerRegistry::GetInstance().Unregister(&m_treeDev);
    if (m_tip.GetSafeHwnd())
        m_tip.DestroyWindow();
    m_pSearchIcon.reset();
    CDialog::OnDestroy();
}

void CDlgDevTree::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before OnInitDialog has attached the controls.
    if (!m_treeDev.GetSafeHwnd())
        return;
    // At a width of 200 the search box takes 180 and the icon the last 20; the tree starts at 21,
    // just below the row, and fills the rest.
    m_ptSearchIcon = {cx - 20, 1};
    m_cboSearch.MoveWindow(0, 1, cx - 20, 20);
    m_treeDev.MoveWindow(0, 21, cx, cy - 21);
}

// Takes a bare device context because OnPaint and OnPrintClient share it. With a pane 200 wide the
// icon is drawn at 183, 4.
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
    // Declared after the paint context, so it is destroyed before the context it was made on.
    CBufferedDC buffer(&dc, client);
    PaintTo(buffer.GetSafeHdc());
}

// Reports the background as erased, because PaintTo draws it; erasing it here as well would
// flicker.
BOOL CDlgDevTree::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgDevTree::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->GetSafeHdc()); }

BOOL CDlgDevTree::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // Straight to the focused control: the dialog manager would take them as Cancel and OK.
        ::TranslateMessage(pMsg);
        ::DispatchMessageW(pMsg);
        // The message has been dispatched above; without TRUE the message loop would deliver it a
        // second time.
        return TRUE;
    }
    // In a mouse message wParam covers the buttons, Shift and Ctrl but not Alt, which is why the
    // key state is asked too. The tip is left alone during drags and key combinations, and the
    // move itself still goes on to the tree.
    if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_treeDev.GetSafeHwnd() && pMsg->wParam == 0 &&
        !(::GetKeyState(VK_SHIFT) & 0x8000) && !(::GetKeyState(VK_CONTROL) & 0x8000) &&
        !(::GetKeyState(VK_MENU) & 0x8000)) {
        // The coordinates are signed 16-bit values: 0xFFFF must become -1, not 65535.
        POINT pt = {static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam))};
        m_treeDev.ClientToScreen(&pt);
        ShowRecordTip(pt);
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Shows the name of the file a channel is being recorded to, or hides the tip when the point is
// over anything else.
void CDlgDevTree::ShowRecordTip(POINT screenPoint)
{
    if (!m_tip.GetSafeHwnd())
        return;
    // HitTest needs coordinates of the tree, the tooltip needs those of the screen, so both are
    // kept.
    POINT inTree = screenPoint;
    m_treeDev.ScreenToClient(&inTree);
    HTREEITEM item = m_treeDev.HitTest(inTree);
    CString file;
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        CDevBase* device = m_selection.DeviceOf(m_treeDev.GetParentItem(item));
        int channel = static_cast<int>(m_treeDev.GetItemData(item));
        // Without a device the stream becomes -1, which leaves `file` empty and so hides the tip.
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
    // Text and place are set before the tip is switched on, so it does not come up with those of
    // the channel before. The offset keeps it clear of the pointer.
    m_tip.SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    m_tip.SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(screenPoint.x + 12, screenPoint.y + 16));
    // A tip that is already up is only moved and given its new text.
    if (!m_bTipShown)
        m_tip.SendMessage(TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    m_bTipShown = true;
}

void CDlgDevTree::HideRecordTip()
{
    // Runs for mouse moves that find no recording, so it sends nothing unless the tip is up.
    if (!m_bTipShown || !m_tip.GetSafeHwnd())
        return;
    TOOLINFOW ti = {};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.hwnd = m_hWnd;
    ti.uId = kTipTool;
    m_tip.SendMessage(TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    m_bTipShown = false;
}

BOOL CDlgDevTree::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // For a control, the low word is its id and the high word the notification.
    if (LOWORD(wParam) == IDC_DEVTREE_SEARCH) {
        switch (HIWORD(wParam)) {
        case CBN_EDITCHANGE:
            m_search.OnEditChange();
            return TRUE;
        case CBN_DROPDOWN:
            // Typing in the edit field hides the mouse pointer; asking for the cursor again brings
            // it back over the open list.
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
    // A menu command has no control handle and a high word of 0; an accelerator has 1 there. A
    // command that m_commands does not take goes on to the base class.
    if (lParam == 0 && HIWORD(wParam) == 0 && m_commands.OnMenuCommand(LOWORD(wParam)))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgDevTree::OnSearchSelEndOk()
{
    int index = m_cboSearch.GetCurSel();
    // The index is negative when nothing is chosen. Each entry carries its device id as item data.
    if (index >= 0)
        SelectDevice(static_cast<int>(m_cboSearch.GetItemData(index)));
}

BOOL CDlgDevTree::SelectDevice(int deviceId)
{
    HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_treeDev, deviceId);
    if (!item)
        return 0;
    // Only a box that is there and unticked is ticked; a checked item and a tree without boxes
    // stay as they are. The macro moves the number into the state bits, so 3 becomes 0x3000.
    if (GetTreeCheckIndex(m_treeDev, item) == kUncheckedIndex)
        m_treeDev.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(kCheckedIndex), TVIS_STATEIMAGEMASK, TRUE);
    return m_treeDev.SelectItem(item);
}

// Leaves the device's box ticked, whatever it was before, without touching the selection.
void CDlgDevTree::MarkDeviceItem(int deviceId)
{
    HTREEITEM item = CDevListenerRegistry::GetInstance().FindDeviceItem(&m_treeDev, deviceId);
    if (!item)
        return;
    // A ticked box is cleared first, so that setting it below is a change of state again.
    if (m_treeDev.IsItemChecked(item))
        m_treeDev.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(kUncheckedIndex), TVIS_STATEIMAGEMASK, TRUE);
    m_treeDev.SetItemCheckState(item, INDEXTOSTATEIMAGEMASK(kCheckedIndex), TVIS_STATEIMAGEMASK, TRUE);
}

// Runs the registry's update of the device's item in this tree and returns its result; it is more
// than a lookup, so calling it may alter the item.
int CDlgDevTree::FindDeviceItem(CDevBase* device)
{
    return CDevListenerRegistry::GetInstance().UpdateDeviceItem(&m_treeDev, device, 0);
}

// Opens one channel for a channel item or a type 2 device, and each channel not yet shown for any
// other device. A group or the root has no device and ends without effect.
void CDlgDevTree::OpenSelection(int mainStream)
{
    if (!CDevTreeSettings::Get().CheckRight(kRightPreview))
        return;
    HTREEITEM item = m_treeDev.GetSelectedItem();
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        CDevBase* device = m_selection.DeviceOf(m_treeDev.GetParentItem(item));
        // Neither a channel nor a whole device is opened once its service has expired.
        if (!device || device->IsServiceExpired())
            return;
        OpenChannel(device->GetId(), static_cast<int>(m_treeDev.GetItemData(item)), mainStream);
        return;
    }
    CDevBase* device = m_selection.DeviceOf(item);
    if (!device || device->IsServiceExpired())
        return;
    // This type is opened on channel 0 alone, whatever channel count it reports.
    if (device->GetType() == 2) {
        OpenChannel(device->GetId(), 0, mainStream);
        return;
    }
    CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid();
    if (!grid)
        return;
    int id = device->GetId();
    for (int i = 0; i < device->GetChannelCount(); ++i) {
        if (grid->FindChannelWindow(id, i, mainStream) > 0)
            continue;
        // A channel takes a free window if it gets one. Otherwise it replaces the active window
        // when the cover setting is on, and is left out when it is off. With several channels left
        // over, each one goes to whatever window is active at that moment.
        if (!grid->OpenInFreeWindow(id, i, mainStream) && CDevTreeSettings::Get().GetPreviewCover())
            grid->OpenInActiveWindow(id, i, mainStream);
    }
}

// The opening itself is done by OpenChannelInGrid; the panel lends it a message box and the focus
// prompt as callbacks, so both appear with this window.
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
    // Both the id and the window are compared, so a notification from another control with the
    // same id is not taken for the tree's.
    if (hdr->idFrom == IDC_DEVTREE_TREE && hdr->hwndFrom == m_treeDev.GetSafeHwnd()) {
        switch (hdr->code) {
        // The wide and the narrow form both come here; only the item handle is read, which lies at
        // the same place in both structures.
        case TVN_SELCHANGEDW:
        case TVN_SELCHANGEDA:
            OnTreeSelChanged(reinterpret_cast<NMTREEVIEWW*>(lParam)->itemNew.hItem);
            *pResult = 0;
            return TRUE;
        case NM_DBLCLK:
            // The result of 0 lets the tree go on with its own double-click action, such as
            // opening a branch.
            OpenSelection(CDevTreeSettings::Get().GetDragMainStream());
            *pResult = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// Tells the other windows about the selected device. For a device item `channel` stays -1; for a
// channel item it is that channel, and the device comes from the parent item.
void CDlgDevTree::OnTreeSelChanged(HTREEITEM item)
{
    int channel = -1;
    CDevBase* device = m_selection.DeviceOf(item);
    if (!device && CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        device = m_selection.DeviceOf(m_treeDev.GetParentItem(item));
        channel = static_cast<int>(m_treeDev.GetItemData(item));
    }
    // A group or the root changes nothing, so the other windows keep the device they had.
    if (!device)
        return;
    const CDevTreeWindows& windows = CDevTreeWindows::Get();
    int id = device->GetId();
    // Without an event panel only the map step is skipped.
    if (CEventPanelOps* events = windows.GetEventPanel())
        events->ShowVehicleOnMap(id);
    windows.SetTrackVehicle(id);
    windows.SetRecordSearchVehicle(id, channel);
    windows.SetStatusPageDevice(id);
}

// Fills `drag` with a record of the item and returns 0, or returns -1 and leaves it untouched when
// nothing can be dragged.
LRESULT CDlgDevTree::OnBeginDrag(HTREEITEM item, TreeDragData* drag)
{
    const CDevTreeSettings& settings = CDevTreeSettings::Get();
    if (!drag || !settings.CheckRight(kRightPreview))
        return -1;
    std::string record;
    // The format for devices, groups and the root; a channel item replaces it below, because its
    // record has another layout.
    UINT format = settings.GetDevNodeDragFormat();
    if (CDevListenerRegistry::IsChannelItem(&m_treeDev, item)) {
        CDevBase* device = m_selection.DeviceOf(m_treeDev.GetParentItem(item));
        if (!device)
            return -1;
        format = settings.GetDevChnDragFormat();
        record = DragData::EncodeDevChn(device->GetId(), static_cast<int32_t>(m_treeDev.GetItemData(item)));
    } else if (CDevBase* device = m_selection.DeviceOf(item)) {
        record = DragData::EncodeDevNode(DragData::kNodeDevice, device->GetId());
    } else if (CDevListenerRegistry::IsGroupItem(&m_treeDev, item)) {
        auto* group = reinterpret_cast<CDevGroup*>(m_treeDev.GetItemData(item));
        // A group item without data is sent with the id 0.
        record = DragData::EncodeDevNode(DragData::kNodeGroup, group ? group->GetId() : 0);
    } else if (CDevListenerRegistry::IsRootItem(&m_treeDev, item)) {
        record = DragData::EncodeDevNode(DragData::kNodeRoot, 0);  // the root carries no value
    } else {
        return -1;
    }
    // The bytes are allocated with new[] and leave through `drag`; they are not released here.
    drag->pData = new BYTE[record.size()];
    memcpy(drag->pData, record.data(), record.size());
    drag->nSize = static_cast<UINT32>(record.size());
    drag->nFormat = format;
    RECT rect = {};
    memcpy(&rect, &item, sizeof(item));  // TVM_GETITEMRECT takes the item in the rectangle
    // The message fails for an item that is not visible, and then nothing is repainted. A visible
    // one is drawn at once and does not wait for the next paint message.
    if (m_treeDev.SendMessage(TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect)))
        m_treeDev.RedrawWindow(&rect, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    return 0;
}

// Carries a changed box over to the event panel's monitored vehicles: one device, all of them for
// the root, or a group by its id.
void CDlgDevTree::OnCheckChanged(HTREEITEM item, int state)
{
    CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel();
    if (!events)
        return;
    // Only state 3 counts as checked; any other number takes the vehicles out.
    bool checked = state == kCheckedIndex;
    if (CDevBase* device = m_selection.DeviceOf(item)) {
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
    // Read as an item in advance, but used only by the messages that carry one; for the others
    // wParam is an id, a pointer or a code and is converted again.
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
        // A click on the box selects its item as well, so the other windows follow the device that
        // was ticked.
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
        m_feeds.OnRecordFailed(reinterpret_cast<void*>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_STATUS_BATCH:
        m_feeds.OnStatusBatch(reinterpret_cast<DevStatusBatch*>(wParam));
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_TICK_SLICE:
        m_feeds.OnTickSlice();
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_LIST_CHANGED:
        m_feeds.OnListChanged();
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_RELOAD_END:
        m_feeds.OnReloadEnd(wParam, lParam);
        *pResult = 0;
        return TRUE;
    case WM_DEVTREE_MERGE_STORE:
        // The temporary store's devices and groups are collected into maps, merged into the
        // program's store, and only then is everything that shows them refreshed. A null store is
        // answered without any change.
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

// For a store whose devices may have changed. The tree is rebuilt first, then the grid and the
// event panel drop what is gone, and the monitored vehicles are matched last, against the purged
// list.
void CDlgDevTree::RefreshAll()
{
    Refresh();
    if (CVideoGridOps* grid = CDevTreeWindows::Get().GetVideoGrid())
        grid->CloseMissingDevices();
    if (CEventPanelOps* events = CDevTreeWindows::Get().GetEventPanel())
        events->PurgeMissingVehicles();
    SyncMonitoredVehicles();
}

void CDlgDevTree::SetRunningDevices(const DevRecordMap& devices)
{
    CVehiRunChannel& channel = GetVehicleRunRegistry();
    // Emptied first, so that a device missing from the new map does not stay registered.
    channel.RemoveAll();
    channel.AddDevices(devices);
}

void CDlgDevTree::OnTimer(UINT_PTR id)
{
    // Waits for the map, then stops its own timer, so the monitored vehicles are matched once and
    // not on each tick.
    if (id == kTimerFeeds && CDevTreeWindows::Get().IsMapLoaded()) {
        KillTimer(kTimerFeeds);
        SyncMonitoredVehicles();
    }
    CDialog::OnTimer(id);
}

int CDlgDevTree::ShowItemMenu()
{
    if (!m_treeDev.GetSelectedItem())
        return 0;
    // The popup belongs to this menu, which therefore has to live until TrackMenu returns.
    CMenu container;
    if (!container.LoadMenu(IDR_DEVTREE_MENU))
        return 0;
    HMENU popup = ::GetSubMenu(container.GetSafeHmenu(), 0);
    if (!popup)
        return 0;
    // Each deletion moves the rest up, so position 0 is removed until the menu is empty. Build
    // counts from 0 and needs it that way.
    while (::GetMenuItemCount(popup) > 0)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    int count = m_menu.Build(popup);
    // With no entries, as for a device whose service has expired, no menu opens.
    if (count > 0)
        TrackMenu(popup);
    return count;
}

// Opens at the mouse pointer. The choice is not returned here: it comes to this window as a
// command message and reaches m_commands through OnCommand.
void CDlgDevTree::TrackMenu(HMENU menu)
{
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
}

bool CDlgDevTree::RunShellOpen(const CString& file, const CString& parameters)
{
    auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(m_hWnd, L"open", file.GetString(), parameters.GetString(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a number above 32 on success; smaller ones are error codes, not
    // handles.
    return result > 32;
}

// Like the two callbacks below, this receives the panel as `user` and passes on its feeds. The
// test for null matters, because the address of a member of a null panel would not be null and the
// feeds' function could not recognise it.
void CALLBACK CDlgDevTree::OnStatusRecords(const GPSVehiStatus* records, const uint8_t* online, int count, void* user)
{
    auto* panel = static_cast<CDlgDevTree*>(user);
    CDevTreeFeeds::OnStatusRecords(records, online, count, panel ? &panel->m_feeds : nullptr);
}

void CALLBACK CDlgDevTree::OnDeviceListChanged(int code, void* user)
{
    auto* panel = static_cast<CDlgDevTree*>(user);
    CDevTreeFeeds::OnDeviceListChanged(code, panel ? &panel->m_feeds : nullptr);
}

void CALLBACK CDlgDevTree::OnReloadRecord(int kind, intptr_t value, void* user)
{
    auto* panel = static_cast<CDlgDevTree*>(user);
    CDevTreeFeeds::OnReloadRecord(kind, value, panel ? &panel->m_feeds : nullptr);
}
