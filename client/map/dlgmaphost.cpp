/*
 * Divides one area between the main map view and a search pane that is made on demand. Requests
 * from the map view arrive in OnAppMessage and either change the pane or go on to CMapServices.
 * Layout works from m_bPaneShown, so that flag is set first and Layout called after it.
 */
#include "map/dlgmaphost.h"
#include "map/dlgmapview.h"
#include "map/dlgresourcesearch.h"
#include "map/geoboardcalls.h"
#include "map/mapeventlinks.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"

CDlgMapHost::CDlgMapHost(CWnd* pParent)
    : CDialog(IDD, pParent), m_pMapView(nullptr), m_pPane(nullptr), m_bPaneShown(FALSE)
{
}

CDlgMapHost::~CDlgMapHost()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_pMapView;
    delete m_pPane;
}

BOOL CDlgMapHost::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pMapView = new CDlgMapView(this);
    m_pMapView->SetMode(1);
    // If creation fails the object stays without a window, which is why Layout and ReloadMap test
    // its handle.
    if (m_pMapView->Create(CDlgMapView::IDD, this))
        m_pMapView->ShowWindow(SW_SHOW);
    Layout();
    return TRUE;
}

void CDlgMapHost::ReloadMap()
{
    if (m_pMapView && m_pMapView->GetSafeHwnd())
        m_pMapView->Refresh();
}

void CDlgMapHost::Layout()
{
    // A size message can arrive before OnInitDialog has made the view.
    if (!m_hWnd || !m_pMapView || !m_pMapView->GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    HWND pane = m_pPane ? m_pPane->GetSafeHwnd() : nullptr;
    if (m_bPaneShown && pane) {
        const int mode = CMapServices::Get().GetViewMode();
        // At a width of 1000 the pane starts at 716 and the map is 717 wide, so both cover pixel
        // column 716.
        if (mode == 1 || mode == 3) {
            // The two overlap by one pixel.
            ::SetWindowPos(pane, nullptr, width - kPaneWidth, 0, kPaneWidth, height, flags | SWP_SHOWWINDOW);
            m_pMapView->SetWindowPos(nullptr, 0, 0, width - kPaneWidth + 1, height, flags | SWP_SHOWWINDOW);
        } else if (mode == 2) {
            // Here the pane takes the whole area; the other layouts bring the map back through
            // SWP_SHOWWINDOW.
            m_pMapView->ShowWindow(SW_HIDE);
            ::SetWindowPos(pane, nullptr, 0, 0, width, height, flags | SWP_SHOWWINDOW);
        }
    } else {
        m_pMapView->SetWindowPos(nullptr, 0, 0, width, height, flags | SWP_SHOWWINDOW);
        if (pane)
            ::ShowWindow(pane, SW_HIDE);
    }
    Geoboard().MAP_ChangeToolbar(m_pMapView->GetMapHandle(), 6, m_bPaneShown ? 0 : 1);
}

void CDlgMapHost::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

BOOL CDlgMapHost::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_MAPVIEW_ALARM_MENU:
        OnAlarmMarkerMenu(reinterpret_cast<void*>(wParam));
        *pResult = 0;
        return TRUE;
    case WM_MAPVIEW_AREA_QUERY:
        OnAreaQuery();
        *pResult = 0;
        return TRUE;
    case WM_MAPVIEW_PANE_CLOSE:
        // The map takes the pane's room again; the next alarm marker's search shows it again.
        m_bPaneShown = FALSE;
        Layout();
        *pResult = 0;
        return TRUE;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}

void CDlgMapHost::OnAlarmMarkerMenu(void* key)
{
    // The pane is made once and later only hidden or shown. After a failed creation m_pPane stays
    // null, so the next request tries again.
    if (!m_pPane) {
        auto* pane = new CDlgResourceSearch(this);
        if (!pane->Create(CDlgResourceSearch::IDD, this)) {
            delete pane;
            return;
        }
        m_pPane = pane;
    }
    // Shown until its close is clicked.
    m_bPaneShown = TRUE;
    Layout();
    CString longitude, latitude;
    // Without a position for the marker the pane still opens, but keeps its former centre and
    // starts no search.
    if (CMapAlarmLink::Get().GetPositionText(key, longitude, latitude)) {
        m_strSearchLongitude = longitude;
        m_strSearchLatitude = latitude;
        m_pPane->SetCentre(longitude, latitude);
        m_pPane->Search();
    }
}

void CDlgMapHost::OnAreaQuery()
{
    if (m_pMapView)
        CMapServices::Get().ShowGeoQueryDlg(m_pMapView->GetAreaQueryRecord());
}

void CDlgMapHost::OnDestroy()
{
    // Both pointers are cleared after deletion, so the destructor and a late Layout find nothing
    // to use.
    if (m_pMapView) {
        if (m_pMapView->GetSafeHwnd())
            m_pMapView->DestroyWindow();
        delete m_pMapView;
        m_pMapView = nullptr;
    }
    if (m_pPane) {
        if (m_pPane->GetSafeHwnd())
            m_pPane->DestroyWindow();
        delete m_pPane;
        m_pPane = nullptr;
    }
    CDialog::OnDestroy();
}
