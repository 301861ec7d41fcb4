/*
 * Hosts a picture area above a playback bar and passes playback requests on to them. Play takes
 * window 0 out of its still picture, titles it from the record and gives its picture handle to the
 * bar, which owns the session; ShowPicture puts a file into the same window. OnCreate makes both
 * children and either may be missing afterwards, so the methods test the pointers before use.
 */
#include "video/records/playbackpane.h"
#include <algorithm>
#include <new>
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "video/live/liveviewpane.h"
#include "video/records/playbackbar.h"
#include "video/records/playbacksession.h"
#include "video/core/recordfileinfo.h"
#include "video/records/recordpanelsres.h"
#include "video/live/videownd.h"

CPlaybackPane::CPlaybackPane(CWnd* pParent) : CDialog(IDD_PLAYBACK_PANE, pParent), m_pView(nullptr), m_pBar(nullptr) {}

CPlaybackPane::~CPlaybackPane()
{
    // The window goes first, while both child objects still exist and this class's OnDestroy is
    // still the one that runs: it reaches through both pointers.
    if (m_hWnd)
        DestroyWindow();
    delete m_pView;
    delete m_pBar;
}

int CPlaybackPane::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    int result = CDialog::OnCreate(lpCreateStruct);
    m_pView = new (std::nothrow) CLiveViewPane(2, 0, this);
    // A failed Create leaves the object without a window, which is why OnSize and OnDestroy test
    // the handle as well as the pointer.
    if (m_pView && m_pView->Create(this)) {
        m_pView->SetSplit(1);
        m_pView->ShowWindow(SW_SHOW);
    }
    m_pBar = new (std::nothrow) CPlaybackBar(this);
    if (m_pBar && m_pBar->Create(IDD_PLAYBACK_BAR, this))
        m_pBar->ShowWindow(SW_SHOW);
    return result;
}

void CPlaybackPane::OnDestroy()
{
    if (m_pBar && m_pBar->GetSafeHwnd())
        m_pBar->DestroyWindow();
    if (m_pView && m_pView->GetSafeHwnd())
        m_pView->DestroyWindow();
    CDialog::OnDestroy();
}

void CPlaybackPane::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (!m_pView || !m_pBar || !m_pView->GetSafeHwnd() || !m_pBar->GetSafeHwnd())
        return;
    RECT c;
    ::GetClientRect(m_hWnd, &c);
    const int h = c.bottom - c.top;
    // The width is held to 4:3 of the full height and centred. A client of 1000 x 600 gives w =
    // 800 and x = 100; the picture takes rows 1 to 534 and the bar rows 536 to 598, so a grey or
    // white line stays free around them.
    const int w = std::min(static_cast<int>(c.right - c.left), 4 * h / 3);
    const int x = c.left + (c.right - c.left - w) / 2;
    ::SetWindowPos(m_pView->GetSafeHwnd(), nullptr, x, c.top + 1, w, std::max(0, h - 66), SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_pBar->GetSafeHwnd(), nullptr, x, c.bottom - 64, w, 63, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_pBar->GetSession())
        m_pBar->GetSession()->AdjustWindow();
}

void CPlaybackPane::OnPaint()
{
    CPaintDC dc(this);
    RECT c;
    ::GetClientRect(m_hWnd, &c);
    // Grey over everything, then white over all but the outermost pixel, leaves a one-pixel frame.
    HBRUSH grey = ::CreateSolidBrush(0xBEBFC0);
    ::FillRect(dc.GetSafeHdc(), &c, grey);
    ::DeleteObject(grey);
    ::InflateRect(&c, -1, -1);
    ::FillRect(dc.GetSafeHdc(), &c, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

namespace {
// "<vehicle> - <channel>" of a record.
CString RecordTitle(const RecordFileInfo& record, int channel)
{
    // Copied into a zeroed buffer so that an id filling its whole field still ends in a zero; this
    // needs the field to stay at 32 bytes or less.
    char narrow[33] = {0};
    memcpy(narrow, record.szDevIdno, sizeof(record.szDevIdno));
    wchar_t idno[65] = {0};
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, idno, 64);
    // An empty id skips the lookup, and an unknown vehicle yields just " - ".
    CDevBase* device = idno[0] ? CDevStore::GetInstance().FindByIdno(idno) : nullptr;
    CString title;
    title.Format(L"%s - %s", device ? device->GetName().GetString() : L"",
                 device ? device->GetChannelName(channel).GetString() : L"");
    return title;
}
}

void CPlaybackPane::Play(const RecordFileInfo* record, int channel, int startMs)
{
    if (!record || !m_pView || !m_pBar)
        return;
    // The recording draws into window 0: a picture shown there before must not be painted over it.
    CVideoWnd* first = m_pView->GetWindow(0);
    if (first) {
        first->LeaveStill();
        first->SetCenterText(RecordTitle(*record, channel));
    }
    const int64_t length = CPlaybackSession::LengthMsOf(*record);
    // The bar takes an int: a full day is 86,400,000 ms and fits, and a longer length is cut to
    // the largest int instead of turning negative.
    m_pBar->StartPlayback(record, channel, startMs, static_cast<int>(std::min<int64_t>(length, 0x7FFFFFFF)),
                          first ? first->GetPictureHwnd() : nullptr);
}

void CPlaybackPane::StopPlayback()
{
    if (m_pBar)
        m_pBar->StopPlayback();
}

void CPlaybackPane::ShowPicture(LPCWSTR path, const RecordFileInfo& record)
{
    if (!m_pView || !path)
        return;
    if (CVideoWnd* first = m_pView->GetWindow(0)) {
        first->SetCenterText(RecordTitle(record, static_cast<int>(record.dwChannel)));
        first->ShowPictureFile(path);
    }
}

void CPlaybackPane::ApplyRatio()
{
    if (m_pView)
        m_pView->ApplyRatioAll();
}

void CPlaybackPane::RelayoutWindows()
{
    if (m_pView)
        m_pView->RelayoutAllWindows();
}
