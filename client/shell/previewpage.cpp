/*
 * Arranges the preview page's children. OnInitDialog creates them, and a resize, the page being
 * shown or a height change of the event list leads to RecalcLayout, which gathers the mode, the
 * flags and the panel height, has PreviewLayout::Compute turn them into rectangles and then moves
 * or hides the windows. Compute itself touches no window. A child that could not be created is
 * skipped, and OnDestroy takes the children down before the base class handles the page's own end.
 */
#include "shell/previewpage.h"
#include <algorithm>
#include "alarms/dlgeventlist.h"
#include "devices/dlgleftpane.h"
#include "map/dlgmaphost.h"
#include "video/live/quadviewdlg.h"
#include "video/live/realtimesessionregistry.h"
#include "uidraw.h"
#include "video/live/videopanelsres.h"
#include "video/core/videoservices.h"

namespace {
const int kLeftPaneWidth = 245;
const int kRightColumnMin = 284;
const COLORREF kPageColour = 0x9C9CA0;
}

PreviewLayout PreviewLayout::Compute(const RECT& client, int mode, bool eventList, bool fullScreen, int eventHeight)
{
    PreviewLayout out = {};
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    out.left = {l, t, l + kLeftPaneWidth, b};
    out.showLeft = true;
    int eh = 0;
    // A dragged height is capped at the client height, so the strip cannot start above the page.
    // Without one, a client height of 996 gives 996 - 85 - 3 * 225 = 236, which leaves 760 for the
    // view above.
    if (eventList)
        eh = eventHeight > 0 ? std::min<int>(eventHeight, b - t) : (b - t) - 85 - 3 * ((b - t - 96) / 4);
    out.showEvents = eventList;
    const int vb = b - eh;
    const int a = l + kLeftPaneWidth + 1;
    // A quarter of the width beside the left pane: with l = 0, a client 1446 wide leaves 1200 and
    // gives 300, while one 1246 wide would give 250 and is raised to 284.
    const int w = std::max((r - a) / 4, kRightColumnMin);
    // Right edge of the main view and of the event strip under it; it moves left only when a mode
    // has a column.
    int f = r;
    out.gridColumnMode = -1;
    switch (mode) {
    case 1:
        out.map = {a, t, r, vb};
        out.showMap = true;
        break;
    case 2:
        out.gridColumnMode = 0;
        f = r - w;
        out.grid = {a, t, f, vb};
        // The column runs down to b, not vb: the event strip ends at f, so nothing lies below the
        // column.
        out.map = {f, t, r, b};
        out.showGrid = out.showMap = true;
        break;
    case 3:
        out.gridColumnMode = 1;
        f = r - w;
        out.map = {a, t, f, vb};
        out.grid = {f, t, r, b};
        out.showGrid = out.showMap = true;
        break;
    default:
        out.gridColumnMode = 0;
        out.grid = {a, t, r, vb};
        out.showGrid = true;
        break;
    }
    out.events = {a, vb, f, b};
    // The main view, the grid in modes 0 and 2 and the map in 1 and 3, takes the whole client
    // area, including the left pane's place; the others are only hidden and keep their computed
    // rectangles.
    if (fullScreen) {
        out.showLeft = out.showEvents = false;
        const bool gridMain = mode == 0 || mode == 2;
        out.showGrid = gridMain;
        out.showMap = !gridMain;
        (gridMain ? out.grid : out.map) = client;
    }
    return out;
}

namespace {
// Shown at its place, or hidden where it is.
void PlaceChild(CWnd* child, bool show, const RECT& place)
{
    if (show)
        child->SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                            SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
        child->ShowWindow(SW_HIDE);
}
}

CPreviewPage::CPreviewPage(CWnd* pParent) : CDialog(IDD_PREVIEW_PAGE, pParent) {}

CPreviewPage::~CPreviewPage()
{
    // Destroying the window runs OnDestroy, which frees the map host, the grid and the event list;
    // the left pane object outlives its window and is freed below.
    if (m_hWnd)
        DestroyWindow();
    delete m_pLeftPane;
    delete m_pMapHost;
}

CDlgMapView* CPreviewPage::GetMapView() const { return m_pMapHost ? m_pMapHost->GetMapView() : nullptr; }

BOOL CPreviewPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pLeftPane = new CDlgLeftPane(this);
    // Unlike the other children, the left pane object is kept when Create fails, so its users here
    // test the window handle as well as the pointer.
    if (m_pLeftPane->Create(CDlgLeftPane::IDD, this))
        m_pLeftPane->ShowWindow(SW_SHOW);
    m_pMapHost = new CDlgMapHost(this);
    if (!m_pMapHost->Create(CDlgMapHost::IDD, this)) {
        delete m_pMapHost;
        m_pMapHost = nullptr;
    } else {
        m_pMapHost->ShowWindow(SW_HIDE);
    }
    m_pGrid = new CQuadViewDlg(this);
    if (!m_pGrid->Create(this)) {
        delete m_pGrid;
        m_pGrid = nullptr;
    } else {
        m_pGrid->ShowWindow(SW_HIDE);
    }
    m_pEventList = new CDlgEventList(this);
    if (!m_pEventList->Create(CDlgEventList::IDD, this)) {
        delete m_pEventList;
        m_pEventList = nullptr;
    } else {
        // The handler captures this; OnDestroy deletes the list, so the capture does not outlive
        // the page.
        m_pEventList->SetHeightChangedHandler([this] { RecalcLayout(); });
    }
    RecalcLayout();
    return TRUE;
}

void CPreviewPage::OnDestroy()
{
    // Local recordings end with the page that shows their windows.
    CRealtimeSessionRegistry::GetInstance().RemoveAll();
    // The pages leave the listener registry and the stores before the page goes.
    if (m_pLeftPane && m_pLeftPane->IsWindow())
        m_pLeftPane->DestroyWindow();
    if (m_pGrid) {
        m_pGrid->DestroyWindow();
        delete m_pGrid;
        m_pGrid = nullptr;
    }
    if (m_pMapHost) {
        m_pMapHost->DestroyWindow();
        delete m_pMapHost;
        m_pMapHost = nullptr;
    }
    if (m_pEventList) {
        m_pEventList->DestroyWindow();
        delete m_pEventList;
        m_pEventList = nullptr;
    }
    CDialog::OnDestroy();
}

void CPreviewPage::RefreshChildren()
{
    if (m_pLeftPane && m_pLeftPane->GetSafeHwnd())
        m_pLeftPane->UpdateTabs();
    if (m_pGrid)
        m_pGrid->ApplyRights();
    if (m_pMapHost)
        m_pMapHost->ReloadMap();
    // The display flags came with the login: the monitored tab follows them.
    if (m_pEventList && m_pEventList->GetSafeHwnd())
        m_pEventList->UpdatePanelMode();
}

void CPreviewPage::RecalcLayout()
{
    if (!GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    const CVideoServices& services = CVideoServices::Get();
    const bool events = m_pEventList && m_pEventList->GetSafeHwnd() && services.GetEventListFlag();
    PreviewLayout layout = PreviewLayout::Compute(client, services.GetLayoutMode(), events, services.IsFullScreen(),
                                                  m_pEventList ? m_pEventList->GetPanelHeight() : 0);
    // Moved even while hidden, unlike the children that go through PlaceChild.
    if (m_pLeftPane && m_pLeftPane->GetSafeHwnd()) {
        const RECT& l = layout.left;
        m_pLeftPane->SetWindowPos(nullptr, l.left, l.top, l.right - l.left, l.bottom - l.top,
                                  SWP_NOZORDER | SWP_NOACTIVATE | (layout.showLeft ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    if (m_pGrid && m_pGrid->GetSafeHwnd()) {
        // Map-only mode gives -1, so the hidden grid keeps the column mode it had.
        if (layout.gridColumnMode >= 0)
            m_pGrid->SetColumnModeAll(layout.gridColumnMode != 0);
        PlaceChild(m_pGrid, layout.showGrid, layout.grid);
    }
    if (m_pMapHost && m_pMapHost->GetSafeHwnd())
        PlaceChild(m_pMapHost, layout.showMap, layout.map);
    if (m_pEventList && m_pEventList->GetSafeHwnd())
        PlaceChild(m_pEventList, layout.showEvents, layout.events);
    Invalidate(FALSE);
}

void CPreviewPage::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    HGDIOBJ old = SelectObject(mem, bitmap);
    FillClientRect(mem, m_hWnd, kPageColour);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(m_hWnd, &ps);
}

void CPreviewPage::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (show)
        RecalcLayout();
}

void CPreviewPage::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    RecalcLayout();
}
