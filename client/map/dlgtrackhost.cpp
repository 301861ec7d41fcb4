/*
 * Creates, places and destroys the child windows of the track page and carries messages between
 * them. OnCreate makes the map view before the playback panel, because the panel is handed the map
 * along with callbacks that reach the detail panel. Small notices arrive in OnAppMessage and are
 * posted on to the panel that needs them, while lists of points go through the callbacks as direct
 * calls. DoLayout reads display flag 5 and leaves the arithmetic to ComputeLayout, which touches
 * no window.
 */
#include "map/dlgtrackhost.h"
#include <new>
#include "cpaintdc.h"
#include "devices/devtreehost.h"
#include "map/dlgmapview.h"
#include "map/dlgtrackplayback.h"
#include "loadingdlg.h"
#include "map/mappanelsres.h"
#include "map/trackmessages.h"
#include "map/trackpanelseams.h"

namespace {
const COLORREF kBackground = RGB(210, 210, 210);
// The playback panel's notices the detail panel follows.
const UINT kRelayed[] = {kTrackTotal,  kTrackPointKept, kTrackPosition, kTrackPlayStart, kTrackVehicle,
                         kTrackExport, kTrackPlayState, kTrackPushed,   kTrackStopped,   kTrackReleasing};

template <class T>
void DestroyChild(T*& child)
{
    if (!child)
        return;
    // The window goes before the object, since its last messages still have to reach a live C++
    // object. The pointer is taken by reference so the member reads null afterwards.
    if (child->GetSafeHwnd())
        child->DestroyWindow();
    delete child;
    child = nullptr;
}
}  // namespace

CDlgTrackHost::CDlgTrackHost(CWnd* pParent)
    : CDialog(IDD_TRACK_HOST, pParent), m_pMapView(nullptr), m_pLoading(nullptr), m_pDetail(nullptr), m_pPanel(nullptr)
{
}

CDlgTrackHost::~CDlgTrackHost()
{
    // Destroying the window here, while the object is still a CDlgTrackHost, lets this class's
    // OnDestroy run and free the children.
    if (m_hWnd)
        DestroyWindow();
}

int CDlgTrackHost::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    const int result = CDialog::OnCreate(lpCreateStruct);
    if (!m_pMapView) {
        m_pMapView = new (std::nothrow) CDlgMapView(this);
        if (m_pMapView && m_pMapView->Create(CDlgMapView::IDD, this))
            m_pMapView->ShowWindow(SW_SHOW);
    }
    if (!m_pLoading) {
        m_pLoading = new (std::nothrow) CLoadingDlg(this);
        // A loading dialog without a window is dropped at once. The map view and the playback
        // panel stay as objects even if Create fails, so other code tests GetSafeHwnd as well as
        // the pointer.
        if (m_pLoading && !m_pLoading->Create(CLoadingDlg::IDD, this))
            DestroyChild(m_pLoading);
    }
    if (!m_pDetail) {
        // The lookup reads m_pPanel when it is called, so the detail panel can be made first. It
        // gives null while there is no playback panel, for a negative index and for an index past
        // the last kept point.
        m_pDetail = CreateTrackDetailPanel(this, [this](int index) -> const TrackPointRecord* {
            return m_pPanel && index >= 0 ? m_pPanel->GetPoint(static_cast<size_t>(index)) : nullptr;
        });
    }
    if (!m_pPanel) {
        m_pPanel = new (std::nothrow) CDlgTrackPlayback(this);
        if (m_pPanel) {
            m_pPanel->SetMapView(m_pMapView);
            m_pPanel->SetPassAllPoints([this](const std::vector<TrackPointRecord*>& points) { PassAllPoints(points); });
            // A batch of kept points is one call, not a message per point relayed twice.
            m_pPanel->SetPassKeptPoints([this](const std::vector<TrackPointRecord*>& points) {
                if (m_pDetail)
                    AddTrackDetailPoints(m_pDetail, points);
            });
            if (m_pPanel->Create(CDlgTrackPlayback::IDD, this))
                m_pPanel->ShowWindow(SW_SHOW);
        }
    }
    return result;
}

void CDlgTrackHost::OnDestroy()
{
    // The detail panel goes first because it works on point records the playback panel owns. The
    // playback panel goes before the map view because it was given that view and takes its track
    // off the map in its own OnDestroy.
    DestroyChild(m_pDetail);
    DestroyChild(m_pPanel);
    DestroyChild(m_pMapView);
    DestroyChild(m_pLoading);
    CDialog::OnDestroy();
}

void CDlgTrackHost::SetVehicle(int deviceId)
{
    if (m_pPanel)
        m_pPanel->SetVehicle(deviceId);
}

void CDlgTrackHost::SetSpeedUnit(int unit)
{
    if (m_pPanel)
        m_pPanel->SetDistanceUnit(unit);
}

void CDlgTrackHost::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    if (!show)
        return;
    // The page is made before the login brings the display flags: the map's place and its start
    // follow them when the page is shown.
    DoLayout();
    if (m_pMapView && m_pMapView->GetSafeHwnd() && CDevTreeHost::Get().GetDisplayFlag(5))
        m_pMapView->Refresh();
}

void CDlgTrackHost::PassAllPoints(const std::vector<TrackPointRecord*>& points)
{
    if (m_pDetail)
        PassTrackDetailPoints(m_pDetail, points);
}

CDlgTrackHost::Layout CDlgTrackHost::ComputeLayout(const RECT& client, bool showMap)
{
    // Zeroed so that the map rectangle is empty when the map is hidden. For a client area of 1000
    // by 600 with the map shown, the map height is 600 * 0.618 = 370, the map is {246, 0, 999,
    // 370} and the detail panel {246, 370, 999, 600}. Without the map the detail panel takes {246,
    // 0, 999, 600}.
    Layout layout = {};
    layout.panel = {client.left, client.top, kPanelWidth, client.bottom};
    const int left = kPanelWidth + 1, right = client.right - 1;
    layout.mapShown = showMap;
    if (showMap) {
        const int mapHeight = static_cast<int>((client.bottom - client.top) * kMapShare) - client.top;
        layout.map = {left, client.top, right, client.top + mapHeight};
        layout.detail = {left, client.top + mapHeight, right, client.bottom};
    } else {
        layout.detail = {left, client.top, right, client.bottom};
    }
    return layout;
}

void CDlgTrackHost::DoLayout()
{
    // Sizes can arrive before OnCreate has made the children. Without a map window nothing is
    // placed, not even the other two panels.
    if (!m_hWnd || !m_pMapView || !m_pMapView->GetSafeHwnd())
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const Layout layout = ComputeLayout(client, CDevTreeHost::Get().GetDisplayFlag(5));
    auto place = [](CWnd* child, const RECT& r) {
        if (child && child->GetSafeHwnd())
            child->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(m_pPanel, layout.panel);
    if (layout.mapShown) {
        place(m_pMapView, layout.map);
        m_pMapView->ShowWindow(SW_SHOW);
    } else {
        m_pMapView->ShowWindow(SW_HIDE);
    }
    place(m_pDetail, layout.detail);
}

void CDlgTrackHost::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    DoLayout();
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CDlgTrackHost::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgTrackHost::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HBRUSH brush = ::CreateSolidBrush(kBackground);
    ::FillRect(dc.GetSafeHdc(), &client, brush);
    ::DeleteObject(brush);
}

BOOL CDlgTrackHost::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    for (UINT relayed : kRelayed) {
        if (message == relayed) {
            // The notice counts as handled even when there is no detail window to receive it, so
            // it does not go on to the base class.
            if (m_pDetail && m_pDetail->GetSafeHwnd())
                m_pDetail->PostMessage(message, wParam, lParam);
            *pResult = 0;
            return TRUE;
        }
    }
    if (message == kTrackSelect) {
        if (m_pPanel && m_pPanel->GetSafeHwnd())
            m_pPanel->PostMessage(message, wParam, lParam);
        *pResult = 0;
        return TRUE;
    }
    if (message == kTrackBusy) {
        // No count of busy requests is kept: a single zero hides the animation however many
        // nonzero ones came before, and a repeated zero is harmless.
        if (m_pLoading && m_pLoading->GetSafeHwnd()) {
            if (wParam)
                m_pLoading->ShowCentered(this);
            else
                m_pLoading->HideAnimation();
        }
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

BOOL CDlgTrackHost::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Escape must not end the page.
    if (pMsg->message == WM_KEYDOWN)
        return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}
