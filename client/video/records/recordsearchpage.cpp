/*
 * Hosts the conditions, results and playback panels and relays between them. OnCreate builds the
 * panels, OnSize places them, OnDestroy closes their windows and the destructor frees the objects.
 * The panels' messages arrive in OnAppMessage, which hands rows and search notices to the results
 * panel and play, stop and picture requests to the playback pane. A panel may be missing, so its
 * pointer is tested before use.
 */
#include "video/records/recordsearchpage.h"
#include <new>
#include "video/records/playbackpane.h"
#include "video/records/playrequestpool.h"
#include "video/records/recordconditionspanel.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "video/records/recordresultspanel.h"
#include "video/live/videopanelsres.h"
#include "video/core/videoservices.h"

// The conditions take a fixed 245 pixel column at the left over the full height; playback and
// results share the rest, one above the other.
CRecordSearchPage::Layout CRecordSearchPage::ComputeLayout(const RECT& client)
{
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    const int h = b - t;
    // The results get the lower 30 percent: a client of 1000 by 600 splits at y = 420, leaving
    // playback 420 high and the results 180.
    const int y = static_cast<int>(b - h * 0.3);
    Layout out;
    out.conditions = {l, t, l + 245, b};
    out.playback = {l + 245, t, r, y};
    out.results = {l + 245, y, r, b};
    return out;
}

CRecordSearchPage::CRecordSearchPage(CWnd* pParent)
    : CDialog(IDD_RECORD_SEARCH, pParent), m_pConditions(nullptr), m_pResults(nullptr), m_pPlayback(nullptr)
{
}

CRecordSearchPage::~CRecordSearchPage()
{
    // The window has to go while the panels still exist, because OnDestroy reaches them through
    // the pointers deleted below.
    if (m_hWnd)
        DestroyWindow();
    delete m_pConditions;
    delete m_pResults;
    delete m_pPlayback;
}

// Null when memory runs out; OnCreate then goes on without the panel.
CRecordConditionsPanel* CRecordSearchPage::MakeConditions() { return new (std::nothrow) CRecordConditionsPanel(this); }

int CRecordSearchPage::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    int result = CDialog::OnCreate(lpCreateStruct);
    // A panel object that exists already is kept and not created a second time.
    if (!m_pConditions) {
        m_pConditions = MakeConditions();
        if (m_pConditions && m_pConditions->Create(IDD_RECORD_CONDITIONS, this))
            m_pConditions->ShowWindow(SW_SHOW);
    }
    if (!m_pResults) {
        m_pResults = new (std::nothrow) CRecordResultsPanel(this);
        if (m_pResults && m_pResults->Create(IDD_RECORD_RESULTS, this))
            m_pResults->ShowWindow(SW_SHOW);
    }
    if (!m_pPlayback) {
        m_pPlayback = new (std::nothrow) CPlaybackPane(this);
        if (m_pPlayback && m_pPlayback->Create(IDD_PLAYBACK_PANE, this))
            m_pPlayback->ShowWindow(SW_SHOW);
    }
    return result;
}

// Closes only the panels' windows, before the page's own handling; the objects stay until the
// destructor.
void CRecordSearchPage::OnDestroy()
{
    // The casts give the list one element type, which the loop over three different classes needs.
    for (CDialog* panel : {static_cast<CDialog*>(m_pConditions), static_cast<CDialog*>(m_pResults),
                           static_cast<CDialog*>(m_pPlayback)})
        if (panel && panel->GetSafeHwnd())
            panel->DestroyWindow();
    CDialog::OnDestroy();
}

void CRecordSearchPage::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Nothing to place when the client area has no height, or when a size message comes before the
    // conditions panel has its window.
    if (client.bottom - client.top < 1 || !m_pConditions || !m_pConditions->GetSafeHwnd())
        return;
    const Layout layout = ComputeLayout(client);
    const struct {
        CWnd* panel;
        RECT rect;
    } places[] = {{m_pConditions, layout.conditions}, {m_pPlayback, layout.playback}, {m_pResults, layout.results}};
    // A missing panel is skipped and its area stays empty; the others keep their places.
    for (const auto& p : places)
        if (p.panel && p.panel->GetSafeHwnd())
            ::SetWindowPos(p.panel->GetSafeHwnd(), nullptr, p.rect.left, p.rect.top, p.rect.right - p.rect.left,
                           p.rect.bottom - p.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shows or hides two buttons of the conditions panel by what the services report at this moment.
// Nothing is remembered, so a call before that panel has its window has no effect and must be
// repeated later.
void CRecordSearchPage::ApplyRights()
{
    if (!m_pConditions || !m_pConditions->GetSafeHwnd())
        return;
    const CVideoServices& services = CVideoServices::Get();
    ::ShowWindow(::GetDlgItem(m_pConditions->GetSafeHwnd(), IDC_RECCOND_DOWNLOAD),
                 services.HasDownloadServer() ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_pConditions->GetSafeHwnd(), IDC_RECCOND_DEVLOG),
                 services.GetDevLogOpen() ? SW_SHOW : SW_HIDE);
}

// Dropped without notice while the conditions panel has no window.
void CRecordSearchPage::SetVehicle(int deviceId, int channel)
{
    if (m_pConditions && m_pConditions->GetSafeHwnd())
        m_pConditions->SetVehicle(deviceId, channel);
}

// Null without a playback pane, so callers must test the result.
CLiveViewPane* CRecordSearchPage::GetPlaybackPane() const { return m_pPlayback ? m_pPlayback->GetViewPane() : nullptr; }

void CRecordSearchPage::ApplyRatio()
{
    if (m_pPlayback)
        m_pPlayback->ApplyRatio();
}

void CRecordSearchPage::RelayoutWindows()
{
    if (m_pPlayback)
        m_pPlayback->RelayoutWindows();
}

BOOL CRecordSearchPage::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    // Sent, not posted, so the results panel's own answer can be returned to the sender.
    case WM_RECORD_FOUND:
        // The results panel takes the row over; without it the row goes.
        if (m_pResults && m_pResults->GetSafeHwnd())
            *pResult = m_pResults->SendMessage(message, wParam, lParam);
        else
            *pResult = 0;
        return TRUE;
    // Only wParam is passed on; the panel receives 0 as lParam.
    case WM_RECORD_VEHICLE:
    case WM_RECORD_SEARCH_STARTED:
        if (m_pResults && m_pResults->GetSafeHwnd())
            m_pResults->SendMessage(message, wParam, 0);
        *pResult = 0;
        return TRUE;
    // The request is only read and not freed here. One without a record is ignored, and the answer
    // is 0 either way.
    case WM_RECORD_PLAY: {
        auto* request = reinterpret_cast<PlayRequest*>(wParam);
        if (request && m_pPlayback && request->pRecord)
            m_pPlayback->Play(reinterpret_cast<const RecordFileInfo*>(request->pRecord), request->nChannel,
                              request->nStartMs);
        *pResult = 0;
        return TRUE;
    }
    case WM_RECORD_STOP_PLAY:
        if (m_pPlayback)
            m_pPlayback->StopPlayback();
        *pResult = 0;
        return TRUE;
    // The page owns the message's object: it must come from new, and the sender may not touch it
    // afterwards.
    case WM_RECORD_SHOW_PICTURE: {
        auto* show = reinterpret_cast<RecordPictureShow*>(wParam);
        if (m_pPlayback && show)
            m_pPlayback->ShowPicture(show->path.c_str(), show->info);
        // Outside the test above, so the object is freed even when there is no pane to show it.
        delete show;
        *pResult = 0;
        return TRUE;
    }
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
}
