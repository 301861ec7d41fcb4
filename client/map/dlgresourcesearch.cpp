/*
 * Lets the user search for members and points within a radius of a centre and shows both as lists.
 * Search reads the centre and radius from the dialog's boxes, passes them with a copy of the
 * marker points to SearchResources, then fills the two lists and the totals from m_result. The
 * lists share one rectangle, and ShowList decides which is visible. Dispatch works from the check
 * boxes and names in the member list, not from m_result. The centre may be set before the window
 * exists, since OnInitDialog writes the stored strings into the boxes.
 */
#include "map/dlgresourcesearch.h"
#include <commctrl.h>
#include <cstdlib>
#include "devices/devstore.h"
#include "map/dlgmapview.h"
#include "core/dlgtexts.h"
#include "map/geoqueryres.h"
#include "core/langtext.h"
#include "map/mapmarkerstore.h"
#include "map/mapservices.h"
#include "textconv.h"
#include "uicolorstore.h"
#include "uitheme.h"

namespace {
const DlgText kCaptions[] = {
    {IDC_RESSEARCH_LONGITUDE_LABEL, 69403}, {IDC_RESSEARCH_LATITUDE_LABEL, 69404}, {IDC_RESSEARCH_RADIUS_LABEL, 69503},
    {IDC_RESSEARCH_RADIUS_UNIT, 69504},     {IDC_RESSEARCH_TOTAL_LABEL, 69505},    {IDC_RESSEARCH_MEMBERS_LABEL, 69510},
    {IDC_RESSEARCH_MEMBERS_UNIT, 69509},    {IDC_RESSEARCH_TOTAL_UNIT, 69509},
};
// The same eight ids as kCaptions. A label added there needs an entry here too, or OnCtlColor
// gives it the base class's background.
const int kTransparentStatics[] = {IDC_RESSEARCH_LONGITUDE_LABEL, IDC_RESSEARCH_LATITUDE_LABEL,
                                   IDC_RESSEARCH_RADIUS_LABEL,    IDC_RESSEARCH_RADIUS_UNIT,
                                   IDC_RESSEARCH_TOTAL_LABEL,     IDC_RESSEARCH_MEMBERS_LABEL,
                                   IDC_RESSEARCH_MEMBERS_UNIT,    IDC_RESSEARCH_TOTAL_UNIT};
const int kTextName = 69101, kTextContact = 69502, kTextLongitude = 69403, kTextLatitude = 69404,
          kTextExtinguishers = 69505;
const int kTextDispatch = 69507, kTextIdle = 69506, kTextSearch = 69508, kTextShowMembers = 69511,
          kTextShowPoints = 69512, kTextPictures = 69519, kTextClose = 69520;

// %f writes six decimals, so 114.0579 shows as 114.057900, the same millionth of a degree that
// Dispatch sends.
CString Degrees(double value)
{
    CString text;
    text.Format(L"%f", value);
    return text;
}

CString Number(long value)
{
    CString text;
    text.Format(L"%ld", value);
    return text;
}

struct ListColumn {
    int textId;
    int width;
};
const ListColumn kMemberColumns[] = {{kTextName, 100}, {kTextContact, 100}, {kTextLongitude, 90}, {kTextLatitude, 90}};
const ListColumn kPointColumns[] = {
    {kTextName, 100}, {kTextExtinguishers, 90}, {kTextContact, 100}, {kTextLongitude, 90}, {kTextLatitude, 90}};

// Adds the visible columns at 0 to count - 1, then two zero-width ones for the row's id and state.
// Columns must stay contiguous, so idColumn has to equal count and stateColumn count + 1: four
// member columns give 4 and 5, five point columns give 5 and 6.
void SetUpList(CStatusListCtrl& list, const ListColumn* columns, int count, int idColumn, int stateColumn,
               bool checkBoxes)
{
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT |
                          (checkBoxes ? LVS_EX_CHECKBOXES : 0));
    for (int i = 0; i < count; ++i)
        list.AddColumn(i, LangText(columns[i].textId), LVCFMT_LEFT, columns[i].width);
    list.AddColumn(idColumn, L"Relation", LVCFMT_LEFT, 0);
    list.AddColumn(stateColumn, L"Status", LVCFMT_LEFT, 0);
    list.SetIdAndStateColumns(idColumn, stateColumn);
}
}  // namespace

CDlgResourceSearch::CDlgResourceSearch(CWnd* pParent)
    : CDialog(IDD, pParent), m_strLongitude(L"0"), m_strLatitude(L"0"), m_bMembersShown(true)
{
}

CDlgResourceSearch::~CDlgResourceSearch()
{
    // The window goes while the object is still whole; in a base destructor its messages would no
    // longer reach the overrides here, and the member controls would already be gone.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgResourceSearch::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyDlgTexts(m_hWnd, kCaptions);
    SetDlgItemText(IDC_RESSEARCH_LONGITUDE, m_strLongitude);
    SetDlgItemText(IDC_RESSEARCH_LATITUDE, m_strLatitude);
    SetDlgItemText(IDC_RESSEARCH_RADIUS, L"1000");
    SetDlgItemText(IDC_RESSEARCH_MEMBERS, L"0");
    SetDlgItemText(IDC_RESSEARCH_TOTAL, L"0");
    const struct {
        CSkinButton* button;
        int id, textId;
    } plain[] = {{&m_btnDispatch, IDC_RESSEARCH_DISPATCH, kTextDispatch},
                 {&m_btnIdle, IDC_RESSEARCH_IDLE, kTextIdle},
                 {&m_btnSearch, IDC_RESSEARCH_SEARCH, kTextSearch},
                 {&m_btnPictures, IDC_RESSEARCH_PICTURES, kTextPictures},
                 {&m_btnClose, IDC_RESSEARCH_CLOSE, kTextClose}};
    for (const auto& b : plain) {
        // A control that cannot be attached is skipped, and the rest are still set up.
        if (!b.button->SubclassDlgItem(b.id, this))
            continue;
        b.button->SetImages(nullptr, nullptr);
        b.button->SetCaption(LangText(b.textId));
    }
    const CString skin = GetSkinPath();
    const struct {
        CImageButton* button;
        int id, textId;
    } tabs[] = {{&m_btnShowMembers, IDC_RESSEARCH_SHOW_MEMBERS, kTextShowMembers},
                {&m_btnShowPoints, IDC_RESSEARCH_SHOW_POINTS, kTextShowPoints}};
    for (const auto& t : tabs) {
        if (!t.button->SubclassDlgItem(t.id, this))
            continue;
        t.button->SetImages(skin + L"uinbut_terminal_monitor_normal.jpg", skin + L"uinbut_terminal_monitor_over.jpg",
                            skin + L"uinbut_terminal_monitor_over.jpg");
        t.button->SetCaption(LangText(t.textId));
    }
    if (m_members.SubclassDlgItem(IDC_RESSEARCH_MEMBER_LIST, this))
        SetUpList(m_members, kMemberColumns, 4, kMemberIdColumn, kMemberStateColumn, true);
    if (m_points.SubclassDlgItem(IDC_RESSEARCH_POINT_LIST, this))
        SetUpList(m_points, kPointColumns, 5, kPointIdColumn, kPointStateColumn, false);
    ShowList(true);
    // Size messages that came before the lists were attached moved nothing, so they are placed
    // here.
    Layout();
    return TRUE;
}

// Only the centre changes: no search starts, and the lists keep their old rows until Search runs.
void CDlgResourceSearch::SetCentre(const CString& longitude, const CString& latitude)
{
    m_strLongitude = longitude;
    m_strLatitude = latitude;
    if (m_hWnd) {
        SetDlgItemText(IDC_RESSEARCH_LONGITUDE, m_strLongitude);
        SetDlgItemText(IDC_RESSEARCH_LATITUDE, m_strLatitude);
    }
}

// Takes the centre from the boxes rather than from m_strLongitude and m_strLatitude, so whatever
// they hold at this moment counts. The old rows go first, because the loops below only insert.
void CDlgResourceSearch::Search()
{
    EnableButtons(FALSE);
    CString longitude, latitude, radius;
    GetDlgItemText(IDC_RESSEARCH_LONGITUDE, longitude);
    GetDlgItemText(IDC_RESSEARCH_LATITUDE, latitude);
    GetDlgItemText(IDC_RESSEARCH_RADIUS, radius);
    m_members.DeleteAllItems();
    m_points.DeleteAllItems();

    std::vector<MapMarkerRecord> points;
    CMapMarkerStore::GetInstance().CopyPoints(points);
    SearchResources(WideToDouble(longitude), WideToDouble(latitude), WideToDouble(radius), CDevStore::GetInstance(),
                    points, m_result);
    // The cells are set at the index InsertItem returns, since a sorting list may place a row
    // elsewhere than asked. Cell numbers follow kMemberColumns: 2 is longitude, 3 latitude.
    int row = 0;
    for (const ResourceMember& member : m_result.members) {
        const int at = m_members.InsertItem(row++, member.strName);
        m_members.SetItemText(at, 2, Degrees(member.dLongitude));
        m_members.SetItemText(at, 3, Degrees(member.dLatitude));
        // The device id travels with the row; GetCheckedMembers reads it back from there.
        m_members.SetItemId(at, member.nDeviceId);
        // Each member found starts checked, so a dispatch straight after a search goes to all of
        // them and the user unticks the exceptions.
        m_members.SetCheck(at, TRUE);
    }
    row = 0;
    for (const ResourcePoint& point : m_result.points) {
        const int at = m_points.InsertItem(row++, point.strName);
        m_points.SetItemText(at, 1, Number(point.nExtinguishers));
        // One further along than in the member list, because kPointColumns has the extinguisher
        // count at 1.
        m_points.SetItemText(at, 3, Degrees(point.dLongitude));
        m_points.SetItemText(at, 4, Degrees(point.dLatitude));
    }
    // Counts the members found, not those checked; unticking a row leaves it as it is.
    SetDlgItemText(IDC_RESSEARCH_MEMBERS, Number(static_cast<long>(m_result.members.size())));
    SetDlgItemText(IDC_RESSEARCH_TOTAL, Number(m_result.nExtinguisherTotal));
    EnableButtons(TRUE);
}

std::vector<std::pair<int, CString>> CDlgResourceSearch::GetCheckedMembers() const
{
    std::vector<std::pair<int, CString>> members;
    const int count = m_members.GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (!m_members.GetCheck(row))
            continue;
        CString name = m_members.GetItemText(row, 0);
        // The limit leaves room for the terminator: a 40-unit name is cut to 31, and one of
        // exactly 31 passes whole.
        if (name.GetLength() > kDispatchNameChars)
            name = name.Left(kDispatchNameChars);
        members.emplace_back(m_members.GetItemId(row), name);
    }
    return members;
}

// Sends the centre as whole millionths of a degree: 22.5431239 becomes 22543123, as the cast cuts
// towards zero instead of rounding. Even 180 degrees gives 180000000, well inside int32_t. With no
// row checked the member list passed on is empty.
void CDlgResourceSearch::Dispatch()
{
    CString longitude, latitude;
    GetDlgItemText(IDC_RESSEARCH_LONGITUDE, longitude);
    GetDlgItemText(IDC_RESSEARCH_LATITUDE, latitude);
    CMapServices::Get().DispatchToMembers(static_cast<int32_t>(WideToDouble(longitude) * 1000000.0),
                                          static_cast<int32_t>(WideToDouble(latitude) * 1000000.0),
                                          GetCheckedMembers());
}

// Works by control id, so it also reaches a button that was not subclassed. Close, pictures and
// the two list buttons are left usable.
void CDlgResourceSearch::EnableButtons(BOOL enable)
{
    for (int id : {IDC_RESSEARCH_RADIUS, IDC_RESSEARCH_DISPATCH, IDC_RESSEARCH_IDLE, IDC_RESSEARCH_SEARCH})
        if (HWND child = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(child, enable);
}

// Keeps the visible list, m_bMembersShown and the two toggled buttons in step; change them only
// through here. The handle checks allow for a control that failed to attach.
void CDlgResourceSearch::ShowList(bool members)
{
    m_bMembersShown = members;
    if (m_members.GetSafeHwnd())
        m_members.ShowWindow(members ? SW_SHOW : SW_HIDE);
    if (m_points.GetSafeHwnd())
        m_points.ShowWindow(members ? SW_HIDE : SW_SHOW);
    m_btnShowMembers.SetToggled(members ? TRUE : FALSE);
    m_btnShowPoints.SetToggled(members ? FALSE : TRUE);
    if (m_btnShowMembers.GetSafeHwnd())
        m_btnShowMembers.Invalidate();
    if (m_btnShowPoints.GetSafeHwnd())
        m_btnShowPoints.Invalidate();
}

BOOL CDlgResourceSearch::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_RESSEARCH_SEARCH:
        Search();
        return TRUE;
    case IDC_RESSEARCH_DISPATCH:
        Dispatch();
        return TRUE;
    case IDC_RESSEARCH_IDLE:
        // Left without an action.
        return TRUE;
    case IDC_RESSEARCH_PICTURES:
        CMapServices::Get().ShowPictureViewer();
        return TRUE;
    // Posted, not sent, so the parent acts on it after this click has been fully handled.
    case IDC_RESSEARCH_CLOSE:
        if (CWnd* parent = GetParent())
            ::PostMessageW(parent->GetSafeHwnd(), WM_MAPVIEW_PANE_CLOSE, 0, 0);
        return TRUE;
    case IDC_RESSEARCH_SHOW_MEMBERS:
        ShowList(true);
        return TRUE;
    case IDC_RESSEARCH_SHOW_POINTS:
        ShowList(false);
        return TRUE;
    // IDOK and IDCANCEL, which Enter and Escape produce in a dialog, end up here; the empty OnOK
    // and OnCancel overrides keep them from closing the pane.
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

// Makes the whole row act as its check box. The hit test is repeated because the notification
// carries no hit flags, and those tell the box from the rest of the row.
void CDlgResourceSearch::ToggleClickedRow(const NMITEMACTIVATE* click)
{
    LVHITTESTINFO hit = {};
    hit.pt = click->ptAction;
    m_members.SubItemHitTest(&hit);
    // A click on the check box toggles by itself.
    if (hit.iItem < 0 || (hit.flags & LVHT_ONITEMSTATEICON))
        return;
    m_members.SetCheck(hit.iItem, !m_members.GetCheck(hit.iItem));
}

BOOL CDlgResourceSearch::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    // The cast to NMITEMACTIVATE holds only for this notification from the list, so both id and
    // code are checked first.
    if (header && header->idFrom == IDC_RESSEARCH_MEMBER_LIST && header->code == NM_CLICK) {
        ToggleClickedRow(reinterpret_cast<const NMITEMACTIVATE*>(lParam));
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgResourceSearch::Layout()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    // Both lists fill the area below kTopHeight, with a small margin. A client area of 300 by 600
    // gives 350 here, so lists of 296 by 348 at (2, 250). A pane shorter than 250 gives height 0,
    // not a negative one.
    const int height = client.bottom - kTopHeight > 0 ? client.bottom - kTopHeight : 0;
    for (CWnd* list : {static_cast<CWnd*>(&m_members), static_cast<CWnd*>(&m_points)})
        if (list->GetSafeHwnd())
            list->SetWindowPos(nullptr, 2, kTopHeight, client.right - 4 > 0 ? client.right - 4 : 0,
                               height > 2 ? height - 2 : 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgResourceSearch::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

// OnEraseBkgnd reports the background as done without drawing, so the whole client area has to be
// painted here.
void CDlgResourceSearch::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CUiColorStore::GetInstance().PaintResourceSearchPane(dc.GetSafeHdc(), client);
}

// The null brush lets the background from OnPaint show behind the labels. Nothing then erases old
// text, so this suits labels whose text stays fixed, not the changing totals.
HBRUSH CDlgResourceSearch::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    const int id = pWnd ? ::GetDlgCtrlID(pWnd->GetSafeHwnd()) : 0;
    if (ctlColor == CTLCOLOR_STATIC)
        for (int transparent : kTransparentStatics)
            if (id == transparent) {
                pDC->SetBkMode(TRANSPARENT);
                return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
            }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}
