/*
 * Ties one video tile together: it creates the title strip and frame, lays them out, and hands
 * nearly every call on to its content or its commands. Content and commands reach the child
 * windows through pointers given in OnCreate, so creation and teardown follow a fixed order. The
 * children exist only between OnCreate and OnDestroy, and the methods that touch them test for
 * that. Menu commands go to the commands object and application messages to the content.
 */
#include "video/live/videownd.h"
#include <algorithm>
#include "uicolorstore.h"
#include "video/core/videoservices.h"
#include "video/core/videowndhost.h"
#include "video/live/livecell.h"

namespace {
const UINT kTitleId = 97;
const UINT kFrameId = 98;
}

// m_commands is built from m_content, so the class has to keep m_content declared first.
CVideoWnd::CVideoWnd() : m_commands(m_content), m_pTitle(nullptr), m_pFrame(nullptr) {}

CVideoWnd::~CVideoWnd()
{
    // Destroyed here, while m_content and this class's overrides still exist; by the time a base
    // destructor runs, OnDestroy of this class could no longer be reached.
    if (m_hWnd)
        DestroyWindow();
}

int CVideoWnd::OnCreate(LPCREATESTRUCTW cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Both children start empty; Relayout gives them their sizes.
    RECT rect = {0, 0, 0, 0};
    m_pTitle = new CVideoStatusBar;
    m_pTitle->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, this, kTitleId);
    m_pTitle->SetOwner(&m_content, &m_commands);
    m_pFrame = new CVideoFrameWnd;
    m_pFrame->SetOwner(&m_content, &m_commands);
    m_pFrame->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, this, kFrameId);
    m_pFrame->SetSelected(false);
    m_commands.SetWindow(this);
    // Comes last because the content is handed the strip and the picture area, which must both
    // exist by then.
    m_content.Create(this, m_pTitle, &m_pFrame->GetPicture());
    return 0;
}

void CVideoWnd::OnDestroy()
{
    // The content goes first, since it was given pointers to the strip and the picture area that
    // are deleted below.
    m_content.Destroy();
    if (m_pTitle) {
        m_pTitle->DestroyWindow();
        delete m_pTitle;
        m_pTitle = nullptr;
    }
    if (m_pFrame) {
        m_pFrame->DestroyWindow();
        delete m_pFrame;
        m_pFrame = nullptr;
    }
    CWnd::OnDestroy();
}

void CVideoWnd::Relayout()
{
    // Nothing can be laid out until the frame has its window. OnCreate makes the strip before the
    // frame, so the strip is there by then as well.
    if (!m_pFrame || !m_pFrame->GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    const bool titled = CVideoServices::Get().GetShowViewTitle();
    // With a title the frame starts at 23 under a strip of 24, overlapping it by one pixel: a
    // client 300 high gives a frame of 277. Without one the strip shrinks to a 6-pixel band and
    // the frame gets 294. A client lower than the frame's top gives height 0, not a negative one.
    const int stripHeight = titled ? 24 : 6;
    const int pictureTop = titled ? 23 : 6;
    HDWP batch = BeginDeferWindowPos(2);
    batch = DeferWindowPos(batch, m_pTitle->GetSafeHwnd(), nullptr, client.left, client.top, client.right - client.left,
                           stripHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    batch = DeferWindowPos(batch, m_pFrame->GetSafeHwnd(), nullptr, client.left, client.top + pictureTop,
                           client.right - client.left, std::max<LONG>(0, client.bottom - client.top - pictureTop),
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // DeferWindowPos returns null when it fails, and there is then no batch left to end.
    if (batch)
        EndDeferWindowPos(batch);
}

void CVideoWnd::InvalidateParts()
{
    if (!m_pFrame || !m_pFrame->GetSafeHwnd())
        return;
    // Each part is named and repainted without its children, so none is invalidated twice. The
    // play button follows separately and with RDW_ERASE, because unlike the parts it is not a
    // CVideoPaintWnd, which never erases.
    for (HWND part : {m_pTitle->GetSafeHwnd(), m_pFrame->GetSafeHwnd(), GetPictureHwnd()})
        ::RedrawWindow(part, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    CIconButton& play = m_pFrame->GetPicture().GetPlayButton();
    if (play.GetStyle() & WS_VISIBLE)
        ::RedrawWindow(play.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CVideoWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Relayout();
}

void CVideoWnd::DrawInto(HDC dc, const RECT&) { CUiColorStore::GetInstance().PaintVideoFrame(dc, m_hWnd); }

void CVideoWnd::OnPaint()
{
    if (m_pFrame && m_pFrame->GetSafeHwnd()) {
        // The update region has to be cleared even though nothing is drawn, or Windows would keep
        // sending WM_PAINT.
        ValidateRect(nullptr);
        return;
    }
    CVideoPaintWnd::OnPaint();
}

BOOL CVideoWnd::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return m_content.OnMessage(message, wParam, lParam, pResult);
}

BOOL CVideoWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // lParam is 0 for menu and accelerator commands; a control's notification carries its window
    // handle there and goes to the base class.
    if (lParam == 0 && m_commands.RunCommand(LOWORD(wParam)))
        return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

void CVideoWnd::OpenLive(int deviceId, int channel, int mainStream, int kind)
{
    m_content.OpenLive(deviceId, channel, mainStream, kind);
}

bool CVideoWnd::IsShowingPictures(int deviceId) const { return m_content.IsShowingPictures(deviceId); }

void CVideoWnd::NotifyPicture(int deviceId, const RecordFileInfo& notice) { m_content.NotifyPicture(deviceId, notice); }

void CVideoWnd::CloseVideo() { m_content.CloseVideo(); }

void CVideoWnd::CloseCell() { m_content.CloseCell(); }

void CVideoWnd::ReopenLast() { m_content.ReopenLast(); }

void CVideoWnd::StartTour(const CString& groupName) { m_content.StartTour(groupName); }

void CVideoWnd::StopTour() { m_content.StopTour(); }

void CVideoWnd::ToggleTour() { m_content.ToggleTour(); }

void CVideoWnd::ShowPictureFile(LPCWSTR path) { m_content.ShowPictureFile(path); }

void CVideoWnd::LeaveStill() { m_content.LeaveStill(); }

void CVideoWnd::SetSelected(bool selected)
{
    if (!m_pFrame)
        return;
    // The frame keeps the state that IsSelected reads back; the strip only follows it for its
    // colours.
    m_pFrame->SetSelected(selected);
    if (m_pTitle)
        m_pTitle->SetSelected(selected);
}

bool CVideoWnd::IsSelected() const { return m_pFrame && m_pFrame->IsSelected(); }

void CVideoWnd::PlaySound() { m_content.PlaySound(); }

void CVideoWnd::StopSound() { m_content.StopSound(); }

void CVideoWnd::SetWindowNumberText(const CString& text)
{
    if (m_pTitle)
        m_pTitle->SetLeftText(text);
}

void CVideoWnd::SetCenterText(const CString& text)
{
    if (m_pTitle)
        m_pTitle->SetCenterText(text);
}

int CVideoWnd::GetChannel(int* deviceId, int* channel) { return m_content.GetChannel(deviceId, channel); }

bool CVideoWnd::IsShowing(int deviceId, int channel, int mainStream)
{
    return m_content.IsShowing(deviceId, channel, mainStream);
}

void CVideoWnd::SetAutoClose(int on, int seconds) { m_content.SetAutoClose(on, seconds); }

void CVideoWnd::CheckAutoClose(int paneKind) { m_content.CheckAutoClose(paneKind); }

void CVideoWnd::SetRatioOverride(int value)
{
    // Set before the frame is laid out again, so that the layout works with the new ratio.
    m_content.SetRatioOverride(value);
    if (m_pFrame)
        m_pFrame->Relayout();
}

void CVideoWnd::SetDisplayModeOverride(int value)
{
    // The content may have no live cell, in which case the value is dropped, not kept for a later
    // one. The three methods below do the same.
    if (CLiveCell* live = m_content.GetLiveCell())
        live->SetModeValue(value);
}

void CVideoWnd::SetStreamMode(int flag)
{
    if (CLiveCell* live = m_content.GetLiveCell())
        live->SetStreamMode(flag);
}

void CVideoWnd::ApplyDelayTimes()
{
    if (CLiveCell* live = m_content.GetLiveCell())
        live->ApplyDelayTime();
}

void CVideoWnd::ForgetChannelIf(int deviceId, int channel)
{
    if (CLiveCell* live = m_content.GetLiveCell())
        live->Forget(deviceId, channel);
}

// Needs a live cell to exist, as do SaveChannel, RefreshTitle, LoadLastChannel and StampOpenTick.
void CVideoWnd::ForgetChannel() { m_content.GetLiveCell()->ClearRemembered(); }

void CVideoWnd::SaveChannel()
{
    // The place is set before saving, just as LoadLastChannel sets it before loading; keep the two
    // in step.
    m_content.SetRememberPlace();
    m_content.GetLiveCell()->SaveLast();
}

void CVideoWnd::RefreshTitle() { m_content.GetLiveCell()->UpdateTitle(); }

void CVideoWnd::LoadLastChannel()
{
    m_content.SetRememberPlace();
    m_content.GetLiveCell()->LoadLast();
}

void CVideoWnd::StampOpenTick() { m_content.GetLiveCell()->StampOpenTick(); }

// Null before OnCreate has made the frame and after OnDestroy, so callers must expect it.
HWND CVideoWnd::GetPictureHwnd() const { return m_pFrame ? m_pFrame->GetPicture().GetSafeHwnd() : nullptr; }

void CVideoWnd::Capture() { m_content.Capture(); }

void CVideoWnd::DeviceSnapshot() { m_content.DeviceSnapshot(); }
