/*
 * Runs one pane of video windows with its button bar, sound, PTZ and channel opening. The grid
 * works out which window a request means, the pane acts on that window, and RecalcLayout moves
 * what has to change place. Buttons and menu commands come in through OnCommand and reach their
 * handlers through RunCommand's table. PTZ answers arrive on another thread and are posted to the
 * pane, where OnAppMessage reports and releases them. OnInitDialog has to create the windows
 * before a layout has any effect.
 */
#include "video/live/liveviewpane.h"
#include <algorithm>
#include "core/langtext.h"
#include "uidraw.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "langtable.h"
#include "cstringa.h"
#include "linkdesk.h"
#include "linkdeskrecords.h"
#include "core/resulttext.h"
#include "timeutil.h"
#include "video/control/controlpanel.h"
#include "video/live/drawinghold.h"
#include "video/live/livecell.h"
#include "uicolorstore.h"
#include "video/core/videocommands.h"
#include "video/live/videopanelsres.h"
#include "video/core/videoservices.h"
#include "video/live/videownd.h"

namespace {
const int kFirstWindowId = 100;
const int kPlaybackTitle = 27111;
const int kBarHeight = 25;
const int kNoticeTitle = 31066;
const int kNoVideoText = 37031;
const uint32_t kNoVideoWarningMs = 5000;

const int kRightStartStop = 621;
const int kTalkMode = 2;
const int kNoChannel = 98;

// On the message centre's thread: the answer goes to the pane's window, or back at once.
void CALLBACK PtzAnswer(MCAnswer* answer, void* user)
{
    HWND pane = static_cast<HWND>(user);
    // The answer's ownership travels with the posted message and OnAppMessage releases it. If the
    // pane is gone or the post fails, nobody else would, so it is released here.
    if (!pane || !IsWindow(pane) || !PostMessageW(pane, WM_VIDEO_CELL_STATUS, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

int PaneWindowCount()
{
    const int count = CVideoServices::Get().GetPaneWindowCount();
    // Only 16, 36 and 64 windows are possible; a setting of 25 gives 16. The constructor reads
    // this once, so a change takes effect only in a pane made later.
    return count == 64 || count == 36 ? count : 16;
}

// The windows' area of a pane's client: below the button bar where there is one.
RECT WindowArea(HWND pane, int kind)
{
    RECT r;
    ::GetClientRect(pane, &r);
    // For a client of 800 by 600 this leaves (1, 1)-(799, 599). Kind 2 then starts at top 25, and
    // kind 0 outside full screen at (2, 26).
    InflateRect(&r, -1, -1);
    if (kind != 0 || CVideoServices::Get().IsFullScreen()) {
        if (kind == 2)
            r.top += 24;
        return r;
    }
    // The button bar's row above the windows.
    r.left += 1;
    r.top += kBarHeight;
    return r;
}

// A window's new place (in the pane's client) and its SetWindowPos flags.
struct PaneMove {
    // For a window being hidden, rect is empty and has no effect, as the flags carry SWP_NOMOVE
    // and SWP_NOSIZE.
    HWND wnd;
    RECT rect;
    UINT flags;
};

// Adds the window's move to rect (null: hidden) unless it is there already.
void AddMove(std::vector<PaneMove>& moves, HWND pane, HWND wnd, const RECT* rect)
{
    if (!wnd)
        return;
    // Reads the window's own style bit. IsWindowVisible would also look at the parents and call
    // every child hidden while the pane is.
    const bool visible = (::GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!rect) {
        // A hidden window stays where it is and is not laid out.
        if (visible)
            moves.push_back({wnd, RECT{}, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW});
        return;
    }
    // Fetched in screen coordinates and mapped to the pane's, so that it can be compared with the
    // target.
    RECT now;
    ::GetWindowRect(wnd, &now);
    ::MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&now), 2);
    const bool same = EqualRect(&now, rect) != FALSE;
    if (same && visible)
        return;
    // A window already in place is only shown. One that moves is neither redrawn nor has its old
    // pixels copied, since RecalcLayout repaints it afterwards.
    moves.push_back({wnd, *rect, (same ? SWP_NOMOVE | SWP_NOSIZE : SWP_NOREDRAW | SWP_NOCOPYBITS) | SWP_SHOWWINDOW});
}

void StartActive(CVideoWnd* active)
{
    if (!CVideoServices::Get().CheckRight(kRightStartStop))
        return;
    if (active && !active->HasVideo())
        active->ReopenLast();
}

void StopActive(CVideoWnd* active)
{
    if (active && active->HasVideo())
        active->CloseVideo();
}

void TalkActive(CVideoWnd* active)
{
    int device = 0, channel = 0;
    // Talking needs a live window with a channel whose device is still in the store.
    if (!active || !active->IsLive() || !active->GetChannel(&device, &channel) || !active->GetLiveCell()->HasDevice())
        return;
    if (CControlPanel* panel = CVideoServices::Get().GetControlPanel())
        panel->OpenVoiceTab(device, kTalkMode, kNoChannel);
}
}

// The last warning is dated 5000 ms back, so the first PTZ command without a channel can warn
// straight away.
CLiveViewPane::CLiveViewPane(int kind, int paneNumber, CWnd* pParent)
    : CDialog(IDD_LIVE_VIEW_PANE, pParent), m_grid(m_windows, PaneWindowCount(), 3), m_bar(m_grid, m_windows),
      m_nKind(kind), m_nPaneNumber(paneNumber), m_dwLastNoVideoWarning(GetTickNow() - kNoVideoWarningMs),
      m_hColorRequest(nullptr)
{
}

CLiveViewPane::~CLiveViewPane()
{
    // Done here while the members are alive: OnDestroy uses the windows and the bar, which no
    // longer exist when the base destructor runs.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CLiveViewPane::Create(CWnd* pParent) { return CDialog::Create(IDD_LIVE_VIEW_PANE, pParent); }

BOOL CLiveViewPane::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bar.SetUp(this, m_grid.GetSplit());
    m_windows.Create(this, this, m_grid.GetCount(), kFirstWindowId);
    // Automatic closing is checked at these 2000 ms ticks, so its timing is no finer than that.
    SetTimer(kTimerAutoClose, 2000);
    // An earlier WM_SIZE found no windows to lay out, so the first real layout happens here.
    RecalcLayout();
    return TRUE;
}

void CLiveViewPane::OnDestroy()
{
    // Stopped before the windows go, so that no tick asks destroyed windows about closing.
    KillTimer(kTimerAutoClose);
    if (m_hColorRequest) {
        LINKDESK_MCReleaseHandle(static_cast<LINKDESK_HANDLE>(m_hColorRequest));
        m_hColorRequest = nullptr;
    }
    m_windows.Destroy();
    m_bar.Clear();
    CDialog::OnDestroy();
}

BOOL CLiveViewPane::PreTranslateMessage(MSG* pMsg)
{
    // A dialog would turn these keys into Cancel and OK. Returning FALSE lets them go to the
    // focused window as ordinary key presses.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    m_bar.GetTipHost().RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

void CLiveViewPane::OnTimer(UINT_PTR id)
{
    if (id != kTimerAutoClose)
        return;
    m_windows.CheckAutoClose(m_nKind);
}

void CLiveViewPane::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    RecalcLayout();
}

void CLiveViewPane::RecalcLayout()
{
    // WM_SIZE can come before OnInitDialog has created the windows; there is nothing to place
    // then.
    if (!m_hWnd || !m_windows.Get(0))
        return;
    const int count = m_grid.GetCount(), active = m_grid.GetActive();
    const RECT area = WindowArea(m_hWnd, m_nKind);
    std::vector<PaneLayout::Placement> placed =
        PaneLayout::Place(area, m_grid.GetSplit(), m_grid.GetFirst(), count, active < 0 ? 0 : active,
                          m_grid.IsMaximised(), m_grid.IsColumnMode());
    // A window that Place does not list keeps a null target, which makes AddMove hide it. The
    // pointers refer into placed, so that vector must not change until the method ends.
    std::vector<const RECT*> target(count, nullptr);
    for (const PaneLayout::Placement& p : placed)
        target[p.index] = &p.rect;
    // Each window set costs Wine server round trips and, for a cell, its inner layout: only the
    // windows whose place or visibility changes are set, in one batch.
    std::vector<PaneMove> moves;
    // Buttons waiting to repaint (a split button just checked): the held redraw below drops their update.
    std::vector<HWND> barPending;
    for (const CPaneButtonBar::Place& p : m_bar.Layout(m_hWnd, m_nKind == 0 && !CVideoServices::Get().IsFullScreen())) {
        AddMove(moves, m_hWnd, p.wnd, p.shown ? &p.rect : nullptr);
        if (p.wnd && ::GetUpdateRect(p.wnd, nullptr, FALSE))
            barPending.push_back(p.wnd);
    }
    // Taken before the video windows add their moves, so it speaks of the bar alone.
    const bool barMoves = !moves.empty();
    for (int i = 0; i < count; ++i)
        AddMove(moves, m_hWnd, m_windows.Get(i)->GetSafeHwnd(), target[i]);
    // Nothing changes place, so the hold and the batch are skipped and a repaint without erasing
    // is enough.
    if (moves.empty()) {
        Invalidate(FALSE);
        return;
    }
    // With drawing held nothing paints until the whole grid is in place, then the pane repaints once;
    // the players put their pictures on screen again once the grid has repainted.
    CDrawingHold pictures;
    // WM_SETREDRAW with TRUE sets the visible style, so sending the pair to a hidden pane would
    // mark it as shown.
    const bool hold = (GetStyle() & WS_VISIBLE) != 0;
    if (hold)
        SendMessage(WM_SETREDRAW, FALSE, 0);
    HDWP batch = BeginDeferWindowPos(static_cast<int>(moves.size()));
    for (const PaneMove& m : moves) {
        // A failed DeferWindowPos returns null and the batch is lost, so the loop stops and
        // EndDeferWindowPos must not be called.
        if (!batch)
            break;
        batch = DeferWindowPos(batch, m.wnd, nullptr, m.rect.left, m.rect.top, m.rect.right - m.rect.left,
                               m.rect.bottom - m.rect.top, m.flags | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch)
        EndDeferWindowPos(batch);
    if (hold) {
        SendMessage(WM_SETREDRAW, TRUE, 0);
        // The grid's area, and the bar only where its buttons moved or waited: a split leaves the
        // bar's two dozen drawn buttons as they are.
        for (HWND button : barPending)
            ::InvalidateRect(button, nullptr, TRUE);
        // Buttons that moved also uncover the places they left, so the pane and all its children
        // are repainted at once.
        if (barMoves) {
            ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            return;
        }
        // The pane's fill between the windows, then each shown window's parts by name: invalidated
        // through the pane's children, every part would also get a frame paint and an erase (two more
        // messages each, for parts that paint every pixel they own).
        ::RedrawWindow(m_hWnd, &area, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
        for (int i = 0; i < count; ++i)
            if (target[i])
                m_windows.Get(i)->InvalidateParts();
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    } else {
        // A hidden pane has had no redraw held back; marking it is enough and it paints when it is
        // shown.
        Invalidate(FALSE);
    }
}

void CLiveViewPane::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    // Only kind 2 has a title; the others pass an empty text to the painter.
    std::wstring title = m_nKind == 2 ? CLangTable::GetInstance()->GetString(kPlaybackTitle) : std::wstring();
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    // Below the title band the pane is one fill between its windows, drawn straight to the screen;
    // only the band, drawn over its fill, goes through a memory picture (of the band alone).
    const RECT band = {0, 0, client.right, std::min<LONG>(client.bottom, kBarHeight)};
    // The clip is saved because the band has to be excluded for the direct fill and open again for
    // the BitBlt below.
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, band.left, band.top, band.right, band.bottom);
    colours.PaintViewPane(dc, client, title.c_str(), m_nKind == 1);
    RestoreDC(dc, saved);
    RECT inBand;
    // An update that lies wholly below the band, say from y = 30 down, skips the memory picture
    // altogether.
    if (IntersectRect(&inBand, &band, &ps.rcPaint)) {
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreatePaintBitmap(band.right, band.bottom);
        HGDIOBJ old = SelectObject(mem, bitmap);
        // Given the whole client rectangle, so the band is painted as part of the full pane; the
        // bitmap, only as high as the band, cuts off the rest.
        colours.PaintViewPane(mem, client, title.c_str(), m_nKind == 1);
        BitBlt(dc, 0, 0, band.right, band.bottom, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before it is deleted, since GDI does not delete
        // one that is still selected.
        SelectObject(mem, old);
        DeleteObject(bitmap);
        DeleteDC(mem);
    }
    EndPaint(m_hWnd, &ps);
}

void CLiveViewPane::SetSplit(int code)
{
    const int old = m_grid.GetSplit();
    // When the grid does not take the code, the checked button and the layout stay as they were.
    if (!m_grid.SetSplit(code))
        return;
    m_bar.CheckSplitButton(old, false);
    m_bar.CheckSplitButton(code, true);
    // If the new split no longer reaches the active window, window 0 takes over before the layout,
    // which depends on the active index.
    if (m_grid.IsActiveBeyondSplit())
        SelectWindow(0);
    RecalcLayout();
}

void CLiveViewPane::SelectWindow(int index)
{
    CVideoWnd* wnd = m_windows.Get(index);
    if (!wnd)
        return;
    CVideoServices::Get().SetSingleViewMode(m_nKind == 1 ? 1 : 0);
    // Sound moves only when the window really changes. Selecting the active window again marks it
    // and refreshes the talk button without restarting its sound.
    if (index != m_grid.GetActive()) {
        CVideoWnd* old = m_windows.Get(m_grid.GetActive());
        if (old)
            old->SetSelected(false);
        if (CVideoServices::Get().IsLiveSoundOn()) {
            if (old)
                old->StopSound();
            wnd->PlaySound();
        }
        m_grid.SetActive(index);
    }
    wnd->SetSelected(true);
    RefreshActiveState();
}

void CLiveViewPane::RefreshActiveState()
{
    // The event panel's vehicle follows the active window once that panel exists.
    CVideoWnd* active = m_windows.Get(m_grid.GetActive());
    m_bar.EnableTalk(active && active->IsLive());
}

void CLiveViewPane::ToggleMaximise()
{
    if (m_grid.ToggleMaximise())
        RecalcLayout();
}

void CLiveViewPane::Maximise()
{
    if (m_grid.Maximise())
        RecalcLayout();
}

void CLiveViewPane::SetColumnMode(bool on)
{
    m_grid.SetColumnMode(on);
    RecalcLayout();
}

void CLiveViewPane::Page(bool forward, bool always)
{
    const CPaneGrid::PageStep step = m_grid.Page(forward, always);
    // At a page the grid will not leave, neither the selection nor the layout is touched.
    if (!step.moved)
        return;
    // A negative select means that the active window stays as it is.
    if (step.select >= 0)
        SelectWindow(step.select);
    RecalcLayout();
}

int CLiveViewPane::FindWindow(int deviceId, int channel, int mainStream, int* number)
{
    const int index = m_grid.FindWindow(deviceId, channel, mainStream);
    if (index < 0)
        return 0;
    // Callers count windows from 1, so index 4 is reported as 5. When nothing is found, number
    // keeps its old value.
    if (number)
        *number = index + 1;
    return 1;
}

int CLiveViewPane::ShowPictures(int deviceId)
{
    // The grid's index goes straight to Get, and a null window stands for having no free one. The
    // other opening methods work the same way.
    CVideoWnd* target = m_windows.Get(m_grid.FindFreeWindow());
    if (!target)
        return 0;
    target->OpenLive(deviceId, 0, 0, 3);
    return 1;
}

int CLiveViewPane::FindOtherWindow(int except, int deviceId, int channel, int mainStream)
{
    // Adding 1 turns the grid's negative "not found" of -1 into 0 and index 4 into window number
    // 5, so the result also serves as a yes or no.
    return m_grid.FindWindow(deviceId, channel, mainStream, except) + 1;
}

void CLiveViewPane::ForgetChannelInOthers(int except, int deviceId, int channel)
{
    m_windows.ForgetChannelInOthers(except, deviceId, channel);
}

int CLiveViewPane::OpenInFreeWindow(int deviceId, int channel, int mainStream)
{
    CVideoWnd* target = m_windows.Get(m_grid.FreeWindowFor(channel));
    if (!target)
        return 0;
    target->OpenLive(deviceId, channel, mainStream, 0);
    const CVideoServices& services = CVideoServices::Get();
    // OnSoundButton is a toggle, so it is called only while sound is off; with sound on it would
    // silence every window.
    if (!services.IsLiveSoundOn() && services.GetSoundOpen())
        OnSoundButton();
    return 1;
}

int CLiveViewPane::OpenInActiveWindow(int deviceId, int channel, int mainStream)
{
    CVideoWnd* active = m_windows.Get(m_grid.GetActive());
    if (!active)
        return 0;
    // Unlike the free-window case, the active window may be playing, and its video gives way to
    // the new channel.
    if (active->HasVideo())
        active->CloseVideo();
    active->OpenLive(deviceId, channel, mainStream, 0);
    const CVideoServices& services = CVideoServices::Get();
    if (!services.IsLiveSoundOn() && services.GetSoundOpen())
        OnSoundButton();
    return 1;
}

int CLiveViewPane::OpenChannelAuto(int deviceId, int channel, int mainStream, int autoClose, int autoCloseSeconds)
{
    bool replace = false;
    // The grid also says through replace whether the chosen window has to give up its present
    // video first.
    CVideoWnd* wnd = m_windows.Get(m_grid.AutoWindow(deviceId, channel, mainStream, &replace));
    if (!wnd)
        return 0;
    if (replace)
        wnd->CloseVideo();
    wnd->SetStreamMode(0);
    wnd->SetAutoClose(autoClose, autoCloseSeconds);
    wnd->OpenLive(deviceId, channel, mainStream, 0);
    return 1;
}

int CLiveViewPane::OpenAtPageOffset(int deviceId, int channel, int offset)
{
    CVideoWnd* wnd = m_windows.Get(m_grid.PageOffsetWindow(offset));
    if (!wnd)
        return 0;
    // The first 0 is the main-stream flag, so this opens the sub stream.
    wnd->OpenLive(deviceId, channel, 0, 0);
    return 1;
}

void CLiveViewPane::CloseAllVideo() { m_windows.CloseAllVideo(); }

void CLiveViewPane::SwapWindows(int source, int target)
{
    const int count = m_grid.GetCount();
    // Both indexes must lie in the grid; swapping a window with itself would only cost a layout
    // and a new selection.
    if (source < 0 || target < 0 || source >= count || target >= count || source == target)
        return;
    m_windows.Swap(source, target);
    RecalcLayout();
    // With no active index, SelectWindow takes its full path even if target was active before, so
    // sound and the grid's active index are set for the window now there.
    m_grid.SetActive(-1);
    SelectWindow(target);
}

void CLiveViewPane::StopSoundAll() { m_windows.StopSoundAll(); }
void CLiveViewPane::ApplyDisplayModeAll() { m_windows.ApplyDisplayModeAll(); }
void CLiveViewPane::ApplyRatioAll() { m_windows.ApplyRatioAll(); }
void CLiveViewPane::ApplyDelayTimesAll() { m_windows.ApplyDelayTimesAll(); }
void CLiveViewPane::RelayoutAllWindows() { m_windows.RelayoutAll(); }
void CLiveViewPane::RestartCloseClocks() { m_windows.RestartCloseClocks(); }
void CLiveViewPane::StartAllTours() { m_windows.StartAllTours(); }
void CLiveViewPane::StopAllTours() { m_windows.StopAllTours(); }
int CLiveViewPane::FindTourGroup(const CString& name, int* index) { return m_windows.FindTourGroup(name, index); }

void CLiveViewPane::ApplyRights()
{
    m_windows.LoadLastChannels();
    RecalcLayout();
}

void CLiveViewPane::OnSoundButton()
{
    const CVideoServices& services = CVideoServices::Get();
    // The state before the click. The stored flag and the button both take its opposite at the
    // end, whether or not a window started to play.
    const bool on = services.IsLiveSoundOn();
    if (on) {
        services.StopSoundEverywhere();
    } else if (services.GetTalkPanelState()) {
        // The stored flag is still off at this point, so the window is started directly instead of
        // through SelectWindow.
        if (CVideoWnd* active = m_windows.Get(m_grid.GetActive()))
            active->PlaySound();
    }
    services.SetLiveSoundOn(!on);
    SetSoundButton(!on);
}

void CLiveViewPane::SetSoundButton(bool on)
{
    if (m_bar.SetSoundPictures(on))
        RecalcLayout();
}

void CLiveViewPane::UpdateFullScreenButton()
{
    if (m_bar.SetFullScreenPictures(CVideoServices::Get().IsFullScreen()))
        RecalcLayout();
}

void CLiveViewPane::RestoreSound()
{
    const bool on = CVideoServices::Get().IsLiveSoundOn();
    CVideoWnd* active = m_windows.Get(m_grid.GetActive());
    // An idle window is not asked to play, but the button below still shows the stored state.
    if (on && active && active->HasVideo())
        active->PlaySound();
    SetSoundButton(on);
}

int CLiveViewPane::SendPtz(int command, int parameter, int speed)
{
    CVideoWnd* active = m_windows.Get(m_grid.GetActive());
    int device = 0, channel = 0;
    if (!active || !active->GetChannel(&device, &channel)) {
        // Limits the notice for repeated commands: after one at tick 10000, a command at 12000
        // fails silently and one at 16000 warns again.
        if (HasTickElapsed(m_dwLastNoVideoWarning, kNoVideoWarningMs)) {
            CVideoServices::Get().ShowPopupNotice(LangText(kNoVideoText), LangText(kNoticeTitle));
            m_dwLastNoVideoWarning = GetTickNow();
        }
        return 0;
    }
    active->SetStreamMode(0);
    CDevStore& store = CDevStore::GetInstance();
    // Held until the method ends, because dev is used again after the send.
    CAutoLock guard(store.GetLock());
    CDevBase* dev = store.FindById(device);
    if (!dev)
        return 0;
    CStringA idno(dev->GetIdno().GetString());
    // Zero means that the request was accepted. Its answer comes later through PtzAnswer, which
    // gets m_hWnd as its user value; the switch bits below are updated without waiting for it.
    if (LINKDESK_MCSendPtz(idno.GetString(), static_cast<uint32_t>(channel), static_cast<uint32_t>(command),
                           static_cast<uint32_t>(speed), static_cast<uint32_t>(parameter), m_hWnd, PtzAnswer) != 0)
        return 0;
    dev->UpdatePtzSwitchBits(command, channel);
    return 1;
}

void CLiveViewPane::SetVideoColor(const void* colour)
{
    CVideoWnd* active = m_windows.Get(m_grid.GetActive());
    int device = 0, channel = 0;
    if (!colour || !active || !active->GetChannel(&device, &channel))
        return;
    CStringA idno;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* dev = store.FindById(device);
        if (!dev)
            return;
        // The number is copied so that the store's lock is released before the request goes out.
        idno = CStringA(dev->GetIdno().GetString());
    }
    // At most one colour request is kept: each new one releases the handle before it, and
    // OnDestroy releases the last.
    if (m_hColorRequest) {
        LINKDESK_MCReleaseHandle(static_cast<LINKDESK_HANDLE>(m_hColorRequest));
        m_hColorRequest = nullptr;
    }
    LINKDESK_HANDLE handle = nullptr;
    LINKDESK_MCSetVideoColor(idno.GetString(), static_cast<uint32_t>(channel), colour, nullptr, nullptr, &handle);
    m_hColorRequest = handle;
}

BOOL CLiveViewPane::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_VIDEO_CELL_STATUS)
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    MCAnswer* answer = reinterpret_cast<MCAnswer*>(wParam);
    if (answer) {
        // Only an error is shown; a result of 0 passes silently.
        if (answer->nResult != 0)
            CVideoServices::Get().ShowPopupNotice(FormatResultMessage(answer->nResult), LangText(kNoticeTitle));
        // Released last, since the result above is read from it. This ends the ownership that
        // PtzAnswer handed over with the message.
        LINKDESK_MCReleaseMsg(answer);
    }
    *pResult = 0;
    return TRUE;
}

BOOL CLiveViewPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menu and accelerator commands have no control handle in lParam. From a control only
    // BN_CLICKED counts, so that other notifications with the same id do not run the command.
    if ((lParam == 0 || HIWORD(wParam) == BN_CLICKED) && RunCommand(LOWORD(wParam)))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CLiveViewPane::RunGridCommand(UINT command)
{
    // The window menu's paging moves even where the page buttons would not.
    switch (command) {
    case ID_VIDEO_TOURS_START:
        StartAllTours();
        return TRUE;
    case ID_VIDEO_TOURS_STOP:
        StopAllTours();
        return TRUE;
    case ID_VIDEO_PAGE_FORWARD:
    case ID_VIDEO_PAGE_BACK:
        // One call serves both directions: the comparison is true for forward and false for back.
        Page(command == ID_VIDEO_PAGE_FORWARD, true);
        return TRUE;
    default:
        // The rest is treated as if it came from the pane's own buttons.
        return RunCommand(command);
    }
}

BOOL CLiveViewPane::RunCommand(UINT command)
{
    // Split codes are not zero, so 0 means that the command is no split button and the table below
    // is searched.
    if (int split = CPaneButtonBar::SplitOfCommand(command)) {
        SetSplit(split);
        return TRUE;
    }
    // The handlers of the buttons and menu commands; a lambda here has the member's access.
    using Handler = void (*)(CLiveViewPane&, UINT);
    // Lambdas without captures convert to plain function pointers, so the pane comes in as an
    // argument. The id comes along for handlers that serve several commands.
    static const Handler PageBack = [](CLiveViewPane& pane, UINT) { pane.Page(false); };
    static const Handler PageForward = [](CLiveViewPane& pane, UINT) { pane.Page(true); };
    static const Handler DropDown = [](CLiveViewPane& pane, UINT id) {
        pane.m_bar.ShowDropDown(static_cast<int>(id), pane.m_hWnd);
    };
    static const Handler Capture = [](CLiveViewPane& pane, UINT) {
        if (CVideoWnd* active = pane.m_windows.Get(pane.m_grid.GetActive()))
            active->Capture();
    };
    static const Handler Snapshot = [](CLiveViewPane& pane, UINT) {
        if (CVideoWnd* active = pane.m_windows.Get(pane.m_grid.GetActive()))
            active->DeviceSnapshot();
    };
    static const Handler Start = [](CLiveViewPane& pane, UINT) {
        StartActive(pane.m_windows.Get(pane.m_grid.GetActive()));
    };
    static const Handler Stop = [](CLiveViewPane& pane, UINT) {
        StopActive(pane.m_windows.Get(pane.m_grid.GetActive()));
    };
    static const Handler StartAll = [](CLiveViewPane& pane, UINT) { pane.m_windows.ReopenAllIdle(); };
    static const Handler StopClear = [](CLiveViewPane& pane, UINT) {
        // The window is looked up once, so stopping and forgetting act on the same one.
        if (CVideoWnd* active = pane.m_windows.Get(pane.m_grid.GetActive())) {
            StopActive(active);
            active->ForgetChannel();
        }
    };
    static const Handler StopClearAll = [](CLiveViewPane& pane, UINT) { pane.m_windows.CloseAndForgetAll(); };
    static const Handler Talk = [](CLiveViewPane& pane, UINT) { TalkActive(pane.m_windows.Get(pane.m_grid.GetActive())); };
    static const Handler ViewSize = [](CLiveViewPane&, UINT id) {
        // Fill stores 0, 4:3 stores 1, and ID_VIEW_SIZE_16_9 fails both tests and stores 2. A
        // further size needs its own test, or it would be stored as 2 as well.
        CVideoServices::Get().StoreViewSize(id == ID_VIEW_SIZE_FILL ? 0 : id == ID_VIEW_SIZE_4_3 ? 1 : 2);
    };
    static const Handler ViewMode = [](CLiveViewPane&, UINT id) {
        // Realtime stores 0; the only other id in the table, smooth, stores 1.
        CVideoServices::Get().StoreViewMode(id == ID_VIEW_MODE_REALTIME ? 0 : 1);
    };
    // Every button and command the pane takes beside the split ones, with its handler.
    // clang-format off
    static const struct {
        UINT id;
        Handler run;
    } kCommands[] = {
        {IDC_PANE_PAGE_BACK, PageBack},
        {ID_PANE_PREV_PAGE, PageBack},
        {IDC_PANE_PAGE_FORWARD, PageForward},
        {ID_PANE_NEXT_PAGE, PageForward},
        {IDC_PANE_RATIO, DropDown},
        {IDC_PANE_MODE, DropDown},
        {IDC_PANE_CAPTURE_DROP, DropDown},
        {IDC_PANE_START_DROP, DropDown},
        {IDC_PANE_STOP_DROP, DropDown},
        {IDC_PANE_CAPTURE, Capture},
        {ID_DEV_CAPTURE, Capture},
        {ID_DEV_SNAPSHOT, Snapshot},
        {IDC_PANE_SOUND, [](CLiveViewPane& pane, UINT) { pane.OnSoundButton(); }},
        {IDC_PANE_START, Start},
        {ID_PANE_START, Start},
        {ID_PANE_START_ACTIVE, Start},
        {IDC_PANE_STOP, Stop},
        {ID_PANE_STOP, Stop},
        {ID_PANE_STOP_ACTIVE, Stop},
        {ID_PANE_START_ALL, StartAll},
        {ID_PANE_STOP_ALL, [](CLiveViewPane& pane, UINT) { pane.CloseAllVideo(); }},
        {ID_PANE_STOP_CLEAR, StopClear},
        {ID_PANE_STOP_CLEAR_ALL, StopClearAll},
        {IDC_PANE_TALK, Talk},
        {ID_PANE_TALK, Talk},
        {IDC_PANE_FULL_SCREEN, [](CLiveViewPane&, UINT) { CVideoServices::Get().ToggleFullScreen(); }},
        {ID_VIEW_SIZE_FILL, ViewSize},
        {ID_VIEW_SIZE_4_3, ViewSize},
        {ID_VIEW_SIZE_16_9, ViewSize},
        {ID_VIEW_MODE_REALTIME, ViewMode},
        {ID_VIEW_MODE_SMOOTH, ViewMode},
    };
    // clang-format on
    for (const auto& c : kCommands) {
        // The first match wins, so an id listed twice would only ever run its first handler.
        if (c.id == command) {
            c.run(*this, command);
            return TRUE;
        }
    }
    // Tells OnCommand that the command is not the pane's, and it goes on to CDialog.
    return FALSE;
}
