/*
 * Keeps three things in step for the operator's points, routes and areas: the list row, the record
 * in the marker store and the drawing on two map views. New objects go into the store before they
 * are drawn, because drawing looks the record up by id. A click flips the store's hidden mark, and
 * the tick and the drawing follow it. A delete goes to the server first; its answer comes back as
 * a posted window message, and only a successful one removes row, drawing and record. The pending
 * command is released with its answer or when the window is destroyed.
 */
#include "map/dlgmymap.h"
#include <memory>
#include "cdc.h"
#include "cmenu.h"
#include "devices/devtext.h"
#include "map/dlgmapview.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "map/mapmarkerstore.h"
#include "map/mapmenus.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"
#include "uicolorstore.h"
#include "uiformat.h"
#include "uitheme.h"

namespace {
const int kTextName = 69101;
const int kTextType = 69102;
const int kTextDelete = 69107;
const int kTextDeleted = 10031;
const int kMenuMyMap = 22;
const int kButtonWidth = 60;
const int kButtonHeight = 22;
const int kButtonGap = 4;
const int kCaptionOffset = 10;

// Per list: the list control, its button and caption, and the store's kind.
const UINT kListIds[3] = {CDlgMyMap::IDC_POINTS, CDlgMyMap::IDC_ROUTES, CDlgMyMap::IDC_AREAS};
// The four arrays are indexed by kListPoints, kListRoutes and kListAreas (0, 1, 2), so their order
// must change together with that enum.
const UINT kButtonIds[3] = {CDlgMyMap::IDC_SHOW_POINTS, CDlgMyMap::IDC_SHOW_ROUTES, CDlgMyMap::IDC_SHOW_AREAS};
const int kButtonTextIds[3] = {69109, 69110, 69111};
const CMapMarkerStore::Kind kKinds[3] = {CMapMarkerStore::KindPoint, CMapMarkerStore::KindRoute,
                                         CMapMarkerStore::KindArea};

// Only hands the answer on to the page's window, whose handle SendDelete passed as the user value.
// A successful post passes ownership to OnDeleteAnswer; if the post fails, for instance because
// the window is gone, the answer is released here.
void CALLBACK OnDeleteAnswerCallback(_tagMCAnswer* answer, void* user)
{
    if (!PostMessageW(static_cast<HWND>(user), CDlgMyMap::kDeleteAnswerMessage, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

// A map view that can take objects now; one still loading fills itself from the store later.
CDlgMapView* LoadedView(int which)
{
    CDlgMapView* view = CMapServices::Get().GetMapView(which);
    return view && view->GetSafeHwnd() && view->IsMapLoaded() ? view : nullptr;
}
}  // namespace

bool CMyMapPendingDelete::Begin(void* command, int list, int id)
{
    if (m_hCommand || !command)
        return false;
    m_hCommand = command;
    m_nList = list;
    m_nId = id;
    return true;
}

bool CMyMapPendingDelete::End(void*& command, int& list, int& id)
{
    if (!m_hCommand)
        return false;
    // The caller's variables are written only when a delete was pending; on false they keep the
    // values they came in with.
    command = m_hCommand;
    list = m_nList;
    id = m_nId;
    // Clearing the command is what ends the pending state, so a second End returns false and the
    // handle cannot be handed out for release twice.
    m_hCommand = nullptr;
    m_nList = -1;
    m_nId = 0;
    return true;
}

CDlgMyMap::CDlgMyMap(CWnd* pParent) : CDialog(IDD, pParent), m_nVisible(kListPoints) {}

CDlgMyMap::~CDlgMyMap()
{
    // Destroyed here, while the object is still a CDlgMyMap, so that this class's OnDestroy runs
    // and releases a pending command; from the base destructor the override would no longer be
    // reached.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgMyMap::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString skin = GetSkinPath();
    const CString normal = skin + L"my_map_btn.jpg";
    const CString over = skin + L"my_map_btn_over.jpg";
    for (int i = 0; i < 3; ++i) {
        if (m_buttons[i].SubclassDlgItem(kButtonIds[i], this)) {
            m_buttons[i].SetImages(normal, over, over);
            m_buttons[i].SetCaption(LangText(kButtonTextIds[i]));
            m_buttons[i].SetTextX(kCaptionOffset);
        }
        CStatusListCtrl& list = m_lists[i];
        // Created without WS_VISIBLE and with a placeholder size: Layout gives the real one and
        // ShowList shows one of the three. A list that fails to be created is skipped, which is
        // why later code checks its window handle.
        if (!list.Create(WS_CHILD | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, CRect(0, 0, 10, 10),
                         this, kListIds[i]))
            continue;
        list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        list.AddColumn(0, LangText(kTextName), LVCFMT_LEFT, 100);
        list.AddColumn(1, LangText(kTextType), LVCFMT_LEFT, 90);
        // Columns 2 and 3 have zero width and no title: they carry the row's id and state out of
        // sight, and must exist before SetIdAndStateColumns names them.
        list.AddColumn(2, L"", LVCFMT_LEFT, 0);
        list.AddColumn(3, L"", LVCFMT_LEFT, 0);
        list.SetIdAndStateColumns(2, 3);
    }
    Layout();
    ShowList(kListPoints);
    return TRUE;
}

void CDlgMyMap::ShowList(int list)
{
    if (list < 0 || list > 2)
        return;
    // DeleteSelected takes its list from this value, so it has to change together with the control
    // on screen. An index outside 0 to 2 changes nothing.
    m_nVisible = list;
    for (int i = 0; i < 3; ++i) {
        if (m_lists[i].GetSafeHwnd())
            m_lists[i].ShowWindow(i == list ? SW_SHOW : SW_HIDE);
        if (m_buttons[i].GetSafeHwnd()) {
            m_buttons[i].SetToggled(i == list ? TRUE : FALSE);
            m_buttons[i].Invalidate();
        }
    }
}

void CDlgMyMap::Layout()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    for (int i = 0; i < 3; ++i) {
        // With the present sizes the buttons start at x = 4, 68 and 132, and at y = (31 - 22) / 2
        // = 4. The handle check matters because OnSize can call this before the controls exist.
        if (m_buttons[i].GetSafeHwnd())
            m_buttons[i].MoveWindow(kButtonGap + i * (kButtonWidth + kButtonGap),
                                    (kButtonBarHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight, TRUE);
        // The list takes what is left below the bar: a client height of 300 gives 269, and one of
        // 31 or less gives 0 rather than a negative height.
        if (m_lists[i].GetSafeHwnd())
            m_lists[i].MoveWindow(0, kButtonBarHeight, client.right,
                                  client.bottom > kButtonBarHeight ? client.bottom - kButtonBarHeight : 0, TRUE);
    }
}

void CDlgMyMap::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CDlgMyMap::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    RECT bar = {0, 0, client.right, kButtonBarHeight};
    CUiColorStore::GetInstance().PaintMyMapInfoPane(dc.GetSafeHdc(), bar);
}

// ---- the rows -------------------------------------------------------------------------------

void CDlgMyMap::AppendRow(int list, int id, const CString& name, int type)
{
    CStatusListCtrl& control = m_lists[list];
    if (!control.GetSafeHwnd())
        return;
    const int row = control.InsertItem(control.GetItemCount(), name);
    if (row < 0)
        return;
    control.SetItemText(row, 1, GetMarkerTypeText(type));
    // The id stored in the row is the link back to the store and the maps; FindRow, clicks and
    // deletes all read it.
    control.SetItemId(row, id);
    // The tick is set without asking the store, so the caller must make sure the object is not
    // marked hidden; RefreshLists clears all the marks first for this reason.
    control.SetCheck(row, TRUE);
}

int CDlgMyMap::FindRow(int list, int id)
{
    CStatusListCtrl& control = m_lists[list];
    for (int row = 0; row < control.GetItemCount(); ++row)
        if (control.GetItemId(row) == id)
            return row;
    return -1;
}

void CDlgMyMap::RefreshLists()
{
    CMapMarkerStore& store = CMapMarkerStore::GetInstance();
    // Every row starts ticked, so nothing stays hidden from an earlier session.
    store.ClearHidden();
    for (CStatusListCtrl& list : m_lists)
        if (list.GetSafeHwnd())
            list.DeleteAllItems();
    std::vector<MapMarkerRecord> points, areas;
    store.CopyPoints(points);
    store.CopyAreas(areas);
    // Held by pointer because a route record is very large: a growing vector then moves pointers,
    // not whole records.
    std::vector<std::unique_ptr<MapRouteRecord>> routes;
    store.CopyRoutes(routes);
    for (const MapMarkerRecord& point : points)
        AppendRow(kListPoints, point.nId, DecodeAnsiText(point.szName, sizeof(point.szName)), point.nType);
    for (const auto& route : routes)
        AppendRow(kListRoutes, route->head.nId, DecodeAnsiText(route->head.szName, sizeof(route->head.szName)),
                  route->head.nType);
    for (const MapMarkerRecord& area : areas)
        AppendRow(kListAreas, area.nId, DecodeAnsiText(area.szName, sizeof(area.szName)), area.nType);
}

void CDlgMyMap::AddMarker(const MapMarkerRecord& record)
{
    // Any shape kind other than MAP_SHAPE_POINT is treated as an area, for the store as well as
    // for the list.
    const bool point = record.nShapeKind == MAP_SHAPE_POINT;
    CMapMarkerStore& store = CMapMarkerStore::GetInstance();
    if (point)
        store.PutPoint(&record);
    else
        store.PutArea(&record);
    const int list = point ? kListPoints : kListAreas;
    AppendRow(list, record.nId, DecodeAnsiText(record.szName, sizeof(record.szName)), record.nType);
    // A ticked row's object is on both maps: the view that made it shows it already.
    PutOnMaps(list, record.nId);
}

void CDlgMyMap::AddRoute(const MapRouteRecord& route)
{
    AppendRow(kListRoutes, route.head.nId, DecodeAnsiText(route.head.szName, sizeof(route.head.szName)),
              route.head.nType);
    // Must come before PutOnMaps, which finds the route in the store by its id and draws nothing
    // if it is not there.
    CMapMarkerStore::GetInstance().PutRoute(&route);
    PutOnMaps(kListRoutes, route.head.nId);
}

// ---- the maps -------------------------------------------------------------------------------

void CDlgMyMap::PutOnMaps(int list, int id)
{
    CMapMarkerStore& store = CMapMarkerStore::GetInstance();
    if (list == kListRoutes) {
        // On the heap because of the record's size. An id the store does not know ends the call
        // with the maps unchanged.
        auto route = std::make_unique<MapRouteRecord>();
        if (!store.FindRoute(id, route.get()))
            return;
        for (int which = 0; which < 2; ++which)
            if (CDlgMapView* view = LoadedView(which))
                if (!view->GetUserLayer().HasRoute(id))
                    view->GetUserLayer().DrawRoute(*route, TRUE);
        return;
    }
    const BOOL point = list == kListPoints;
    MapMarkerRecord record = {};
    if (!(point ? store.FindPoint(id, &record) : store.FindArea(id, &record)))
        return;
    // Each view is asked first whether it already has the object, so calling this again, or for
    // the view the object was drawn on, adds no second copy.
    for (int which = 0; which < 2; ++which)
        if (CDlgMapView* view = LoadedView(which))
            if (!view->GetUserLayer().HasMarker(id, point))
                view->GetUserLayer().AddMarker(record, point, TRUE);
}

void CDlgMyMap::TakeOffMaps(int list, int id)
{
    for (int which = 0; which < 2; ++which) {
        // Unlike PutOnMaps this does not ask for a loaded map: a view that has a window but is
        // still loading is told to remove the object too.
        CDlgMapView* view = CMapServices::Get().GetMapView(which);
        if (!view || !view->GetSafeHwnd())
            continue;
        if (list == kListRoutes)
            view->GetUserLayer().RemoveRoute(id);
        else
            view->GetUserLayer().RemoveMarker(id);
    }
}

int CDlgMyMap::ListOfControl(UINT id) const
{
    for (int i = 0; i < 3; ++i)
        if (kListIds[i] == id)
            return i;
    return -1;
}

void CDlgMyMap::OnListClick(int list, int row, int column)
{
    CStatusListCtrl& control = m_lists[list];
    // Without a selected row the click does nothing at all, not even the toggle below.
    const int selected = control.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        return;
    if (row >= 0 && column == 0) {
        // The store's hidden mark is the truth: the list may already have flipped its own box.
        CMapMarkerStore& store = CMapMarkerStore::GetInstance();
        const int id = control.GetItemId(row);
        // For a visible object IsHidden gives false, so show is false: it is marked hidden,
        // unticked and taken off both maps, and the method returns without selecting it. The next
        // click finds it hidden, clears the mark, ticks the row, draws the object and goes on to
        // select it.
        const bool show = store.IsHidden(kKinds[list], id);
        store.SetHidden(kKinds[list], id, !show);
        control.SetCheck(row, show ? TRUE : FALSE);
        if (!show) {
            TakeOffMaps(list, id);
            return;
        }
        PutOnMaps(list, id);
    }
    CDlgMapView* main = CMapServices::Get().GetMapView(0);
    if (!main || !main->GetSafeHwnd())
        return;
    // Reached by a click that showed an object, and by one in another column or on empty space. It
    // uses the selected row, not the hit one, since the hit row can be -1.
    const int id = control.GetItemId(selected);
    if (list == kListRoutes)
        main->GetUserLayer().CenterOnRoute(id);
    else
        main->GetUserLayer().SelectMarker(id, list == kListPoints ? TRUE : FALSE);
}

BOOL CDlgMyMap::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    const int list = header ? ListOfControl(static_cast<UINT>(header->idFrom)) : -1;
    if (list >= 0 && header->code == NM_CLICK) {
        // A list view sends NM_CLICK with an NMITEMACTIVATE that begins with the NMHDR, so this
        // cast holds only after the control id and the code have been checked.
        const NMITEMACTIVATE* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        OnListClick(list, click->iItem, click->iSubItem);
        *pResult = 0;
        return TRUE;
    }
    if (list >= 0 && header->code == NM_RCLICK) {
        ShowMenu(list);
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

// ---- delete ---------------------------------------------------------------------------------

void CDlgMyMap::ShowMenu(int list)
{
    CMenu container;
    HMENU menu = LoadEmptiedMapMenu(container, kMenuMyMap);
    if (!menu)
        return;
    if (m_lists[list].GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    ::AppendMenuW(menu, MF_STRING, kCmdDelete, LangText(kTextDelete));
    // The choice comes back as a return value and goes through OnCommand, the same path as a
    // posted command; 0 means the menu was closed without a choice.
    const UINT command = TrackMenu(menu);
    if (command)
        OnCommand(command, 0);
}

UINT CDlgMyMap::TrackMenu(HMENU menu) { return TrackMenuAtCursor(m_hWnd, menu); }

BOOL CDlgMyMap::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == kCmdDelete) {
        DeleteSelected();
        return TRUE;
    }
    for (int i = 0; i < 3; ++i) {
        if (id == kButtonIds[i] && HIWORD(wParam) == BN_CLICKED) {
            ShowList(i);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

int CDlgMyMap::SendDelete(int id, void** command)
{
    // The window handle is the user value the callback gets back and posts to. DeleteSelected
    // takes a result of 0 together with a non-null command as sent.
    return LINKDESK_MCDelMapMarker(static_cast<uint32_t>(id), m_hWnd, &OnDeleteAnswerCallback, command);
}

void CDlgMyMap::DeleteSelected()
{
    // One delete at a time: a second one would lose the first one's answer.
    if (m_delete.IsPending())
        return;
    const int list = m_nVisible;
    CStatusListCtrl& control = m_lists[list];
    const int row = control.GetSafeHwnd() ? control.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0)
        return;
    const int id = control.GetItemId(row);
    void* command = nullptr;
    if (SendDelete(id, &command) != 0 || !command)
        return;
    // Recording the delete after sending it works because the callback only posts: the answer
    // waits in the message queue instead of being handled inside the send.
    m_delete.Begin(command, list, id);
    // The list stays disabled until OnDeleteAnswer enables it again, so its selection cannot be
    // changed by the user meanwhile; the other two lists remain usable.
    control.EnableWindow(FALSE);
}

void CDlgMyMap::OnDeleteAnswer(_tagMCAnswer* answer)
{
    if (!answer)
        return;
    void* command = nullptr;
    int list = -1, sentId = 0;
    // Only the pending delete's own answer acts.
    const bool ours = m_delete.IsPending() && (!answer->hCommand || answer->hCommand == m_delete.Command());
    // End comes before any message to the user, so the delete no longer counts as pending while
    // the text is shown, and OnDestroy would find no command to release a second time.
    if (ours && m_delete.End(command, list, sentId)) {
        if (answer->nResult != 0) {
            TellUser(FormatResultMessage(answer->nResult));
        } else {
            // The answer acts on the list the delete was sent from.
            const int id = static_cast<int>(answer->nValue1);
            const int row = FindRow(list, id);
            // A missing row is no reason to stop: the object still has to leave the maps and the
            // store.
            if (row >= 0)
                m_lists[list].DeleteItem(row);
            TakeOffMaps(list, id);
            CMapMarkerStore& store = CMapMarkerStore::GetInstance();
            if (list == kListRoutes)
                store.RemoveRoute(id);
            else if (list == kListPoints)
                store.RemovePoint(id);
            else
                store.RemoveArea(id);
            // Drops the hidden mark along with the object, so none is left behind for an id that
            // has no record.
            store.SetHidden(kKinds[list], id, false);
            TellUser(LangText(kTextDeleted));
        }
        // Runs after success and failure alike; a refused delete leaves row, drawing and record as
        // they were and only gives the list back.
        if (m_lists[list].GetSafeHwnd())
            m_lists[list].EnableWindow(TRUE);
        LINKDESK_MCReleaseHandle(command);
    }
    // This method owns the answer it was posted, so it releases it here even when it belongs to no
    // pending delete.
    LINKDESK_MCReleaseMsg(answer);
}

BOOL CDlgMyMap::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kDeleteAnswerMessage) {
        OnDeleteAnswer(reinterpret_cast<_tagMCAnswer*>(wParam));
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

void CDlgMyMap::TellUser(const CString& text) { ShowMessageText(text, 0); }

void CDlgMyMap::OnDestroy()
{
    void* command = nullptr;
    int list = -1, id = 0;
    // Gives back the command of a delete still waiting for its answer. An answer that arrives once
    // the window is gone cannot be posted, and the callback releases it.
    if (m_delete.End(command, list, id))
        LINKDESK_MCReleaseHandle(command);
    CDialog::OnDestroy();
}
