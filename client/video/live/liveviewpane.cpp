#include "video/live/liveviewpane.h"
#include "core/langtext.h"
#include "uidraw.h"
#include <algorithm>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "langtable.h"
#include "cstringa.h"
#include "linkdesk.h"
#include "linkdeskrecords.h"
#include "video/pictures/pictureplay.h"
#include "core/resulttext.h"
#include "timeutil.h"
#include "video/control/controlpanel.h"
#include "cwinapp.h"
#include "video/live/livecell.h"
#include "video/live/tourcell.h"
#include "uicolorstore.h"
#include "uitheme.h"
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
const int kRightSound = 622;
const int kRightDeviceSnapshot = 625;
const int kTalkMode = 2;
const int kNoChannel = 98;

// The bar in its order: control id, tooltip text, the three pictures given to SetImages.
struct BarButton {
    int id;
    int tipTextId;
    LPCWSTR images[3];
};
const BarButton kBar[CLiveViewPane::kBarButtons] = {
    {IDC_PANE_SPLIT1, 16024, {L"dlg_pane_view_1.jpg", L"dlg_pane_view_light_1.jpg", L"dlg_pane_view_over_1.jpg"}},
    {IDC_PANE_SPLIT2, 16025, {L"dlg_pane_view_4.jpg", L"dlg_pane_view_light_4.jpg", L"dlg_pane_view_over_4.jpg"}},
    {IDC_PANE_SPLIT10, 16082, {L"dlg_pane_view_6.jpg", L"dlg_pane_view_light_6.jpg", L"dlg_pane_view_over_6.jpg"}},
    {IDC_PANE_SPLIT11, 16083, {L"dlg_pane_view_8.jpg", L"dlg_pane_view_light_8.jpg", L"dlg_pane_view_over_8.jpg"}},
    {IDC_PANE_SPLIT3, 16026, {L"dlg_pane_view_9.jpg", L"dlg_pane_view_light_9.jpg", L"dlg_pane_view_over_9.jpg"}},
    {IDC_PANE_SPLIT4, 16027, {L"dlg_pane_view_16.jpg", L"dlg_pane_view_light_16.jpg", L"dlg_pane_view_over_16.jpg"}},
    {IDC_PANE_SPLIT6, 16122, {L"dlg_pane_view_36.jpg", L"dlg_pane_view_light_36.jpg", L"dlg_pane_view_over_36.jpg"}},
    {IDC_PANE_SPLIT8, 16123, {L"dlg_pane_view_64.jpg", L"dlg_pane_view_light_64.jpg", L"dlg_pane_view_over_64.jpg"}},
    {IDC_PANE_PAGE_BACK,
     16059,
     {L"dlg_pane_view_page_up.jpg", L"dlg_pane_view_page_up_light.jpg", L"dlg_pane_view_page_up_over.jpg"}},
    {IDC_PANE_PAGE_FORWARD,
     16060,
     {L"dlg_pane_view_page_down.jpg", L"dlg_pane_view_page_down_light.jpg", L"dlg_pane_view_page_down_over.jpg"}},
    {IDC_PANE_RATIO,
     39005,
     {L"dlg_pane_view_size.jpg", L"dlg_pane_view_size_light.jpg", L"dlg_pane_view_size_over.jpg"}},
    {IDC_PANE_MODE,
     39006,
     {L"dlg_pane_view_mode.jpg", L"dlg_pane_view_mode_light.jpg", L"dlg_pane_view_mode_over.jpg"}},
    {IDC_PANE_CAPTURE,
     10016,
     {L"dlg_pane_capture.jpg", L"dlg_pane_capture_light.jpg", L"dlg_pane_view_capture_over.jpg"}},
    {IDC_PANE_CAPTURE_DROP,
     10016,
     {L"dlg_pane_view_drop.jpg", L"dlg_pane_view_drop_light.jpg", L"dlg_pane_view_drop_over.jpg"}},
    {IDC_PANE_SOUND,
     26016,
     {L"dlg_pane_view_sound_close.jpg", L"dlg_pane_view_sound_close_light.jpg", L"dlg_pane_view_sound_close_over.jpg"}},
    {IDC_PANE_START,
     33104,
     {L"dlg_pane_view_start.jpg", L"dlg_pane_view_start_light.jpg", L"dlg_pane_view_start_over.jpg"}},
    {IDC_PANE_START_DROP,
     33104,
     {L"dlg_pane_view_drop.jpg", L"dlg_pane_view_drop_light.jpg", L"dlg_pane_view_drop_over.jpg"}},
    {IDC_PANE_STOP,
     33105,
     {L"dlg_pane_view_stop.jpg", L"dlg_pane_view_stop_light.jpg", L"dlg_pane_view_stop_over.jpg"}},
    {IDC_PANE_STOP_DROP,
     33105,
     {L"dlg_pane_view_drop.jpg", L"dlg_pane_view_drop_light.jpg", L"dlg_pane_view_drop_over.jpg"}},
    {IDC_PANE_TALK, 25023, {nullptr, nullptr, nullptr}},
    {IDC_PANE_FULL_SCREEN,
     69302,
     {L"dlg_pane_full_screen.jpg", L"dlg_pane_full_screen_light.jpg", L"dlg_pane_full_screen_over.jpg"}},
};

// The split code of a split button or of the grid menu's split commands; 0 for anything else.
int SplitOfCommand(UINT command)
{
    switch (command) {
    case IDC_PANE_SPLIT1:
    case ID_PANE_SPLIT1:
        return 1;
    case IDC_PANE_SPLIT2:
    case ID_PANE_SPLIT2:
        return 2;
    case IDC_PANE_SPLIT3:
    case ID_PANE_SPLIT3:
        return 3;
    case IDC_PANE_SPLIT4:
    case ID_PANE_SPLIT4:
        return 4;
    case IDC_PANE_SPLIT6:
        return 6;
    case IDC_PANE_SPLIT8:
        return 8;
    case IDC_PANE_SPLIT10:
    case ID_PANE_SPLIT10:
        return 10;
    case IDC_PANE_SPLIT11:
    case ID_PANE_SPLIT11:
        return 11;
    default:
        return 0;
    }
}

void SetSkinImages(CImageButton& button, LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot)
{
    const CString skin = GetSkinPath();
    button.SetImages(skin + normal, skin + pressed, skin + hot);
}

void AppendItem(HMENU menu, UINT id, int textId, bool greyed = false)
{
    AppendMenuW(menu, MF_STRING | (greyed ? MF_GRAYED : 0), id, LangText(textId));
}

// On the message centre's thread: the answer goes to the pane's window, or back at once.
void CALLBACK PtzAnswer(MCAnswer* answer, void* user)
{
    HWND pane = static_cast<HWND>(user);
    if (!pane || !IsWindow(pane) || !PostMessageW(pane, WM_VIDEO_CELL_STATUS, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}
}

namespace PaneLayout {
int SplitWindows(int split)
{
    switch (split) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 9;
    case 4:
        return 16;
    case 6:
        return 36;
    case 8:
        return 64;
    case 10:
        return 6;
    case 11:
        return 8;
    default:
        return 0;
    }
}

std::vector<Placement> Place(const RECT& area, int split, int first, int count, int active, bool maximised,
                             bool columnMode)
{
    std::vector<Placement> placed;
    if (count <= 0)
        return placed;
    const int left = area.left, top = area.top, right = area.right, bottom = area.bottom;
    const int width = right - left, height = bottom - top;
    auto at = [&](int i) { return ((first + i) % count + count) % count; };
    if (columnMode) {
        const int h = height / 4;
        for (int i = 0; i < 4 && i < count; ++i) {
            RECT r = {left, top + h * i, right, i == 3 ? bottom : top + h * (i + 1)};
            placed.push_back({at(i), r});
        }
        return placed;
    }
    if (maximised || split == 1) {
        if (active >= 0 && active < count)
            placed.push_back({active, RECT{left, top, right, bottom - 1}});
        return placed;
    }
    if (split == 10 || split == 11) {
        const int n = split == 10 ? 3 : 4;
        const int cw = width / n, ch = height / n;
        if (!cw || !ch)
            return placed;
        int k = 0;
        placed.push_back({at(k++), RECT{left + 8, top + 8, left + cw * (n - 1) - 4, top + ch * (n - 1) - 8}});
        for (int i = 0; i < n - 1; ++i) {
            RECT r = {left + cw * (n - 1) + 4, i == 0 ? top + 8 : top + ch * i + 4, right - 8,
                      top + ch * (i + 1) - (i == n - 2 ? 8 : 4)};
            placed.push_back({at(k++), r});
        }
        for (int j = 0; j < n; ++j) {
            RECT r = {j == 0 ? left + 8 : left + cw * j + 4, bottom - ch, left + cw * (j + 1) - (j == n - 1 ? 8 : 4),
                      bottom - 8};
            placed.push_back({at(k++), r});
        }
        return placed;
    }
    int n = 0;
    switch (split) {
    case 2:
        n = 2;
        break;
    case 3:
        n = 3;
        break;
    case 4:
        n = 4;
        break;
    case 6:
        n = 6;
        break;
    case 8:
        n = 8;
        break;
    default:
        return placed;
    }
    const int cw = width / n, ch = height / n;
    if (!cw || !ch)
        return placed;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            if (n * row + col >= count)
                continue;
            RECT r = {col == 0 ? left + 8 : left + cw * col + 4, row == 0 ? top + 8 : top + ch * row + 4,
                      left + cw * (col + 1) - (col == n - 1 ? 8 : 4), top + ch * (row + 1) - (row == n - 1 ? 8 : 4)};
            placed.push_back({at(n * row + col), r});
        }
    return placed;
}
}

CLiveViewPane::CLiveViewPane(int kind, int paneNumber, CWnd* pParent)
    : CDialog(IDD_LIVE_VIEW_PANE, pParent), m_splitButtons{}, m_windows{}, m_nSplit(3), m_nActive(-1), m_nFirst(0),
      m_bMaximised(false), m_bColumnMode(false), m_nKind(kind), m_nPaneNumber(paneNumber), m_nRotation(0),
      m_dwLastNoVideoWarning(GetTickNow() - kNoVideoWarningMs), m_hColorRequest(nullptr)
{
    int count = CVideoServices::Get().GetPaneWindowCount();
    m_nCount = count == 64 || count == 36 ? count : 16;
}

CLiveViewPane::~CLiveViewPane()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CLiveViewPane::Create(CWnd* pParent) { return CDialog::Create(IDD_LIVE_VIEW_PANE, pParent); }

CVideoWnd* CLiveViewPane::GetWindow(int index) const
{
    return index >= 0 && index < m_nCount ? m_windows[index] : nullptr;
}

BOOL CLiveViewPane::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpButtons();
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = new CVideoWnd;
        wnd->SetPane(this);
        wnd->SetIndex(i);
        RECT rect = {0, 0, 0, 0};
        wnd->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, this, kFirstWindowId + i);
        wnd->ShowWindow(SW_HIDE);
        wchar_t number[16];
        _snwprintf(number, 16, L"%d", i + 1);
        number[15] = 0;
        wnd->SetWindowNumberText(number);
        wnd->RefreshTitle();
        m_windows[i] = wnd;
    }
    SetTimer(kTimerAutoClose, 2000);
    RecalcLayout();
    return TRUE;
}

void CLiveViewPane::OnDestroy()
{
    KillTimer(kTimerAutoClose);
    if (m_hColorRequest) {
        LINKDESK_MCReleaseHandle(static_cast<LINKDESK_HANDLE>(m_hColorRequest));
        m_hColorRequest = nullptr;
    }
    for (int i = 0; i < m_nCount; ++i) {
        if (m_windows[i]) {
            m_windows[i]->DestroyWindow();
            delete m_windows[i];
            m_windows[i] = nullptr;
        }
    }
    for (CImageButton*& button : m_splitButtons)
        button = nullptr;
    CDialog::OnDestroy();
}

BOOL CLiveViewPane::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    m_tips.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

void CLiveViewPane::OnTimer(UINT_PTR id)
{
    if (id != kTimerAutoClose)
        return;
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->CheckAutoClose(m_nKind);
}

void CLiveViewPane::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    RecalcLayout();
}

RECT CLiveViewPane::WindowArea() const
{
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    InflateRect(&r, -1, -1);
    if (m_nKind != 0 || CVideoServices::Get().IsFullScreen()) {
        if (m_nKind == 2)
            r.top += 24;
        return r;
    }
    // The button bar's row above the windows.
    r.left += 1;
    r.top += kBarHeight;
    return r;
}

void CLiveViewPane::RecalcLayout()
{
    if (!m_hWnd || !m_windows[0])
        return;
    std::vector<PaneLayout::Placement> placed = PaneLayout::Place(
        WindowArea(), m_nSplit, m_nFirst, m_nCount, m_nActive < 0 ? 0 : m_nActive, m_bMaximised, m_bColumnMode);
    std::vector<const RECT*> target(m_nCount, nullptr);
    for (const PaneLayout::Placement& p : placed)
        target[p.index] = &p.rect;
    // Each window set costs Wine server round trips and, for a cell, its inner layout: only the
    // windows whose place or visibility changes are set, in one batch.
    std::vector<PaneMove> moves;
    LayoutBar(moves);
    for (int i = 0; i < m_nCount; ++i)
        AddMove(moves, m_windows[i]->GetSafeHwnd(), target[i]);
    if (moves.empty()) {
        Invalidate(FALSE);
        return;
    }
    // With drawing held nothing paints until the whole grid is in place, then the pane repaints once.
    const bool hold = (GetStyle() & WS_VISIBLE) != 0;
    if (hold)
        SendMessage(WM_SETREDRAW, FALSE, 0);
    HDWP batch = BeginDeferWindowPos(static_cast<int>(moves.size()));
    for (const PaneMove& m : moves) {
        if (!batch)
            break;
        batch = DeferWindowPos(batch, m.wnd, nullptr, m.rect.left, m.rect.top, m.rect.right - m.rect.left,
                               m.rect.bottom - m.rect.top, m.flags | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (batch)
        EndDeferWindowPos(batch);
    if (hold) {
        SendMessage(WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    } else {
        Invalidate(FALSE);
    }
}

void CLiveViewPane::AddMove(std::vector<PaneMove>& moves, HWND wnd, const RECT* rect) const
{
    if (!wnd)
        return;
    const bool visible = (::GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!rect) {
        // A hidden window stays where it is and is not laid out.
        if (visible)
            moves.push_back({wnd, RECT{}, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW});
        return;
    }
    RECT now;
    ::GetWindowRect(wnd, &now);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&now), 2);
    const bool same = EqualRect(&now, rect) != FALSE;
    if (same && visible)
        return;
    moves.push_back({wnd, *rect, (same ? SWP_NOMOVE | SWP_NOSIZE : SWP_NOREDRAW | SWP_NOCOPYBITS) | SWP_SHOWWINDOW});
}

void CLiveViewPane::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreatePaintBitmap(client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, bitmap);
    std::wstring title = m_nKind == 2 ? CLangTable::GetInstance()->GetString(kPlaybackTitle) : std::wstring();
    CUiColorStore::GetInstance().PaintViewPane(mem, client, title.c_str(), m_nKind == 1);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EndPaint(m_hWnd, &ps);
}

int CLiveViewPane::VisibleCount() const
{
    if (m_bColumnMode)
        return 4;
    if (m_bMaximised)
        return 1;
    return PaneLayout::SplitWindows(m_nSplit);
}

bool CLiveViewPane::IsVisibleIndex(int index) const
{
    if (index < 0 || index >= m_nCount)
        return false;
    if (m_bMaximised && !m_bColumnMode)
        return index == m_nActive;
    if (m_nSplit == 1 && !m_bColumnMode)
        return index == m_nActive || (m_nActive < 0 && index == m_nFirst);
    const int shown = std::min(VisibleCount(), m_nCount);
    int offset = ((index - m_nFirst) % m_nCount + m_nCount) % m_nCount;
    return offset < shown;
}

void CLiveViewPane::SetSplit(int code)
{
    if (code == m_nSplit || PaneLayout::SplitWindows(code) == 0)
        return;
    m_nFirst = 0;
    CheckSplitButton(m_nSplit, false);
    CheckSplitButton(code, true);
    m_nSplit = code;
    m_bMaximised = false;
    if (m_nActive >= 0) {
        const int shown = std::min(PaneLayout::SplitWindows(code), m_nCount);
        if (m_nActive >= shown)
            SelectWindow(0);
    }
    RecalcLayout();
}

void CLiveViewPane::SelectWindow(int index)
{
    if (index < 0 || index >= m_nCount)
        return;
    CVideoServices::Get().SetSingleViewMode(m_nKind == 1 ? 1 : 0);
    if (index != m_nActive) {
        CVideoWnd* old = GetWindow(m_nActive);
        if (old)
            old->SetSelected(false);
        if (CVideoServices::Get().IsLiveSoundOn()) {
            if (old)
                old->StopSound();
            m_windows[index]->PlaySound();
        }
        m_nActive = index;
    }
    m_windows[index]->SetSelected(true);
    RefreshActiveState();
}

void CLiveViewPane::RefreshActiveState()
{
    // The event panel's vehicle follows the active window once that panel exists.
    CVideoWnd* active = GetWindow(m_nActive);
    if (CImageButton* talk = GetButtonById(IDC_PANE_TALK))
        talk->EnableWindow(active && active->IsLive());
}

void CLiveViewPane::ToggleMaximise()
{
    if (m_bColumnMode || m_nSplit == 1)
        return;
    m_bMaximised = !m_bMaximised;
    RecalcLayout();
}

void CLiveViewPane::Maximise()
{
    if (!m_bMaximised) {
        m_bMaximised = true;
        RecalcLayout();
    }
}

void CLiveViewPane::SetColumnMode(bool on)
{
    m_bColumnMode = on;
    m_nFirst = 0;
    if (m_nActive >= 4)
        m_nFirst = m_nActive;
    RecalcLayout();
}

void CLiveViewPane::Page(bool forward, bool always)
{
    if (!always && !m_bColumnMode && !m_bMaximised && PaneLayout::SplitWindows(m_nSplit) >= m_nCount)
        return;
    const int s = PaneLayout::SplitWindows(m_nSplit);
    if (m_bColumnMode) {
        if (forward) {
            m_nFirst += 4;
            if (m_nFirst >= m_nCount)
                m_nFirst = 0;
        } else {
            m_nFirst -= 4;
            if (m_nFirst < 0)
                m_nFirst = m_nCount - 4;
        }
    } else if (m_bMaximised) {
        int next = m_nActive < 0 ? 0 : m_nActive;
        next = forward ? (next + 1) % m_nCount : (next + m_nCount - 1) % m_nCount;
        const int offset = ((next - m_nFirst) % m_nCount + m_nCount) % m_nCount;
        if (offset >= s)
            m_nFirst = ((m_nFirst + (forward ? s : -s)) % m_nCount + m_nCount) % m_nCount;
        SelectWindow(next);
    } else {
        if (forward) {
            m_nFirst += s;
            if (m_nFirst >= m_nCount)
                m_nFirst -= m_nCount;
        } else {
            m_nFirst -= s;
            if (m_nFirst < 0)
                m_nFirst += m_nCount;
        }
    }
    if (m_nActive >= 0 && !IsVisibleIndex(m_nActive))
        SelectWindow(m_nFirst);
    RecalcLayout();
}

int CLiveViewPane::FindWindow(int deviceId, int channel, int mainStream, int* number)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->IsShowing(deviceId, channel, mainStream)) {
            if (number)
                *number = i + 1;
            return 1;
        }
    return 0;
}

int CLiveViewPane::FindPictureWindow(int deviceId, int* number)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->IsShowingPictures(deviceId)) {
            if (number)
                *number = i + 1;
            return 1;
        }
    return 0;
}

int CLiveViewPane::ShowPictures(int deviceId)
{
    const int target = FindFreeWindow();
    if (target < 0)
        return 0;
    m_windows[target]->OpenLive(deviceId, 0, 0, 3);
    return 1;
}

int CLiveViewPane::ClosePictures(int deviceId)
{
    int number = 0;
    if (!FindPictureWindow(deviceId, &number))
        return 0;
    m_windows[number - 1]->CloseCell();
    return 1;
}

void CLiveViewPane::NotifyPictureAll(int deviceId, const GPSAlarmInfo& alarm)
{
    const RecordFileInfo notice = CPicturePlay::NoticeFromAlarm(alarm);
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->NotifyPicture(deviceId, notice);
}

int CLiveViewPane::FindOtherWindow(int except, int deviceId, int channel, int mainStream)
{
    for (int i = 0; i < m_nCount; ++i)
        if (i != except && m_windows[i] && m_windows[i]->IsShowing(deviceId, channel, mainStream))
            return i + 1;
    return 0;
}

void CLiveViewPane::ForgetChannelInOthers(int except, int deviceId, int channel)
{
    for (int i = 0; i < m_nCount; ++i)
        if (i != except && m_windows[i])
            m_windows[i]->ForgetChannelIf(deviceId, channel);
}

int CLiveViewPane::FindFreeWindow() const
{
    if (m_nActive >= 0 && !m_windows[m_nActive]->HasVideo())
        return m_nActive;
    for (int i = 0; i < m_nCount; ++i)
        if (i != m_nActive && IsVisibleIndex(i) && !m_windows[i]->HasVideo())
            return i;
    return -1;
}

int CLiveViewPane::OpenInFreeWindow(int deviceId, int channel, int mainStream)
{
    int target = -1;
    if (channel >= 0 && channel < m_nCount && IsVisibleIndex(channel) && !m_windows[channel]->HasVideo())
        target = channel;
    else
        target = FindFreeWindow();
    if (target < 0)
        return 0;
    m_windows[target]->OpenLive(deviceId, channel, mainStream, 0);
    const CVideoServices& services = CVideoServices::Get();
    if (!services.IsLiveSoundOn() && services.GetSoundOpen())
        OnSoundButton();
    return 1;
}

int CLiveViewPane::OpenInActiveWindow(int deviceId, int channel, int mainStream)
{
    CVideoWnd* active = GetWindow(m_nActive);
    if (!active)
        return 0;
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
    if (FindWindow(deviceId, channel, mainStream, nullptr))
        return 0;
    int target = -1;
    if (m_nActive >= 0 && !m_windows[m_nActive]->HasVideo()) {
        target = m_nActive;
    } else {
        for (int i = 0; i < 4 && i < m_nCount; ++i)
            if (!m_windows[i]->HasVideo()) {
                target = i;
                break;
            }
    }
    if (target < 0) {
        target = m_nRotation;
        m_windows[target]->CloseVideo();
        m_nRotation = (m_nRotation + 1) % 4;
    }
    CVideoWnd* wnd = m_windows[target];
    wnd->SetStreamMode(0);
    wnd->SetAutoClose(autoClose, autoCloseSeconds);
    wnd->OpenLive(deviceId, channel, mainStream, 0);
    return 1;
}

int CLiveViewPane::OpenAtPageOffset(int deviceId, int channel, int offset)
{
    if (m_nCount <= 0)
        return 0;
    CVideoWnd* wnd = m_windows[((offset + m_nFirst) % m_nCount + m_nCount) % m_nCount];
    wnd->OpenLive(deviceId, channel, 0, 0);
    return 1;
}

void CLiveViewPane::CloseChannel(int deviceId, int channel, int forget)
{
    const int stream = CVideoServices::Get().GetDragMainStream();
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (wnd && wnd->HasVideo() && wnd->IsShowing(deviceId, channel, stream)) {
            wnd->CloseCell();
            if (forget)
                wnd->ForgetChannel();
        }
    }
}

void CLiveViewPane::CloseAllVideo()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo())
            m_windows[i]->CloseVideo();
}

int CLiveViewPane::CountVideoInFirstFour()
{
    int n = 0;
    for (int i = 0; i < 4 && i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo())
            ++n;
    return n;
}

void CLiveViewPane::ShowChannelTitle(int deviceId, int channel)
{
    CString text;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        CString name = device->GetName(), channelName = device->GetChannelName(channel);
        text.Format(L"%s - %s ", name.GetString(), channelName.GetString());
    }
    if (m_nKind == 2) {
        if (m_windows[0])
            m_windows[0]->SetCenterText(text);
        return;
    }
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo() && m_windows[i]->IsShowing(deviceId, channel, 0))
            m_windows[i]->SetCenterText(text);
}

void CLiveViewPane::SetWindowCenterText(const CString& text, int index)
{
    if (CVideoWnd* wnd = GetWindow(index))
        wnd->SetCenterText(text);
}

void CLiveViewPane::SwapWindows(int source, int target)
{
    if (source < 0 || target < 0 || source >= m_nCount || target >= m_nCount || source == target)
        return;
    std::swap(m_windows[source], m_windows[target]);
    for (int i : {source, target}) {
        CVideoWnd* wnd = m_windows[i];
        wnd->SetIndex(i);
        ::SetWindowLongPtrW(wnd->GetSafeHwnd(), GWLP_ID, kFirstWindowId + i);
        wchar_t number[16];
        _snwprintf(number, 16, L"%d", i + 1);
        number[15] = 0;
        wnd->SetWindowNumberText(number);
        wnd->SetSelected(false);
        wnd->RefreshTitle();
        wnd->SaveChannel();
    }
    RecalcLayout();
    m_nActive = -1;
    SelectWindow(target);
}

void CLiveViewPane::StopSoundAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->StopSound();
}

void CLiveViewPane::ApplyDisplayModeAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->SetDisplayModeOverride(-1);
}

void CLiveViewPane::ApplyRatioAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->SetRatioOverride(-1);
}

void CLiveViewPane::ApplyDelayTimesAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->ApplyDelayTimes();
}

void CLiveViewPane::RelayoutAllWindows()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->Relayout();
}

void CLiveViewPane::RefreshAllWindows()
{
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (!wnd)
            continue;
        if (wnd->IsLive()) {
            if (wnd->GetLiveCell()->HasDevice())
                wnd->RefreshTitle();
            else
                wnd->CloseVideo();
        }
        wnd->RefreshTitle();
    }
}

void CLiveViewPane::RefreshChannelTitle(int deviceId, int channel)
{
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (wnd && (wnd->IsShowing(deviceId, channel, 0) || wnd->IsShowing(deviceId, channel, 1)))
            wnd->RefreshTitle();
    }
}

void CLiveViewPane::RestartCloseClocks()
{
    for (int i = 0; i < 16 && i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo() && m_windows[i]->GetMode() != CVideoWnd::kTour)
            m_windows[i]->StampOpenTick();
}

void CLiveViewPane::StartAllTours()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && !m_windows[i]->HasVideo() && m_windows[i]->GetTourCell()->HasGroup())
            m_windows[i]->ToggleTour();
}

void CLiveViewPane::StopAllTours()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour)
            m_windows[i]->StopTour();
}

int CLiveViewPane::FindTourGroup(const CString& name, int* index)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour &&
            m_windows[i]->GetTourCell()->IsGroup(name.GetString())) {
            if (index)
                *index = i;
            return 1;
        }
    return 0;
}

void CLiveViewPane::StopTourGroup(const CString& name)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour &&
            m_windows[i]->GetTourCell()->IsGroup(name.GetString()))
            m_windows[i]->StopTour();
}

int CLiveViewPane::StartTourGroupAt(const CString& name, int index)
{
    CVideoWnd* wnd = GetWindow(index);
    if (!wnd || (wnd->GetMode() == CVideoWnd::kTour && wnd->GetTourCell()->IsGroup(name.GetString())))
        return 0;
    wnd->StartTour(name);
    return 1;
}

void CLiveViewPane::StopFinishedTours()
{
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (!wnd || wnd->GetMode() != CVideoWnd::kTour)
            continue;
        CTourCell* cell = wnd->GetTourCell();
        // The stored group decides: the group editor empties or deletes groups in the store only.
        if (cell->GetPairCount() == 0 || cell->IsGroupEmpty(cell->GetGroupName().c_str()))
            wnd->StopTour();
    }
}

void CLiveViewPane::SetTourTextAll(int index, const CString& name)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour)
            m_windows[i]->GetTourCell()->RemovePair(index, name.GetString());
}

void CLiveViewPane::ApplyRights()
{
    for (int i = 0; i < m_nCount; ++i) {
        if (!m_windows[i])
            continue;
        m_windows[i]->LoadLastChannel();
        m_windows[i]->RefreshTitle();
    }
    RecalcLayout();
}

HWND CLiveViewPane::GetFirstPictureHwnd() const { return m_windows[0] ? m_windows[0]->GetPictureHwnd() : nullptr; }

void CLiveViewPane::ShowPictureFileInFirst(LPCWSTR path)
{
    if (m_windows[0])
        m_windows[0]->ShowPictureFile(path);
}

void CLiveViewPane::OnSoundButton()
{
    const CVideoServices& services = CVideoServices::Get();
    const bool on = services.IsLiveSoundOn();
    if (on) {
        services.StopSoundEverywhere();
    } else if (services.GetTalkPanelState()) {
        if (CVideoWnd* active = GetWindow(m_nActive))
            active->PlaySound();
    }
    services.SetLiveSoundOn(!on);
    SetSoundButton(!on);
}

void CLiveViewPane::SetSoundButton(bool on)
{
    CImageButton* sound = GetButtonById(IDC_PANE_SOUND);
    if (!sound || !sound->IsWindow())
        return;
    if (on)
        SetSkinImages(*sound, L"dlg_pane_view_sound_open_over.jpg", L"dlg_pane_view_sound_open_over.jpg",
                      L"dlg_pane_view_sound_open_light.jpg");
    else
        SetSkinImages(*sound, L"dlg_pane_view_sound_close.jpg", L"dlg_pane_view_sound_close_over.jpg",
                      L"dlg_pane_view_sound_close_light.jpg");
    RecalcLayout();
}

void CLiveViewPane::UpdateFullScreenButton()
{
    CImageButton* button = GetButtonById(IDC_PANE_FULL_SCREEN);
    if (!button || !button->IsWindow())
        return;
    if (CVideoServices::Get().IsFullScreen())
        SetSkinImages(*button, L"dlg_pane_exit_full_screen.jpg", L"dlg_pane_exit_full_screen.jpg",
                      L"dlg_pane_exit_full_screen_over.jpg");
    else
        SetSkinImages(*button, L"dlg_pane_full_screen.jpg", L"dlg_pane_full_screen_light.jpg",
                      L"dlg_pane_full_screen_over.jpg");
    RecalcLayout();
}

void CLiveViewPane::RestoreSound()
{
    const bool on = CVideoServices::Get().IsLiveSoundOn();
    CVideoWnd* active = GetWindow(m_nActive);
    if (on && active && active->HasVideo())
        active->PlaySound();
    SetSoundButton(on);
}

int CLiveViewPane::SendPtz(int command, int parameter, int speed)
{
    CVideoWnd* active = GetWindow(m_nActive);
    int device = 0, channel = 0;
    if (!active || !active->GetChannel(&device, &channel)) {
        if (HasTickElapsed(m_dwLastNoVideoWarning, kNoVideoWarningMs)) {
            CVideoServices::Get().ShowPopupNotice(LangText(kNoVideoText), LangText(kNoticeTitle));
            m_dwLastNoVideoWarning = GetTickNow();
        }
        return 0;
    }
    active->SetStreamMode(0);
    CDevStore& store = CDevStore::GetInstance();
    CAutoLock guard(store.GetLock());
    CDevBase* dev = store.FindById(device);
    if (!dev)
        return 0;
    CStringA idno(dev->GetIdno().GetString());
    if (LINKDESK_MCSendPtz(idno.GetString(), static_cast<uint32_t>(channel), static_cast<uint32_t>(command),
                           static_cast<uint32_t>(speed), static_cast<uint32_t>(parameter), m_hWnd, PtzAnswer) != 0)
        return 0;
    dev->UpdatePtzSwitchBits(command, channel);
    return 1;
}

void CLiveViewPane::SetVideoColor(const void* colour)
{
    CVideoWnd* active = GetWindow(m_nActive);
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
        idno = CStringA(dev->GetIdno().GetString());
    }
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
        if (answer->nResult != 0)
            CVideoServices::Get().ShowPopupNotice(FormatResultMessage(answer->nResult), LangText(kNoticeTitle));
        LINKDESK_MCReleaseMsg(answer);
    }
    *pResult = 0;
    return TRUE;
}

// ---- the button bar

void CLiveViewPane::SetUpButtons()
{
    for (int i = 0; i < kBarButtons; ++i) {
        CImageButton& button = m_buttons[i];
        if (!button.SubclassDlgItem(kBar[i].id, this))
            continue;
        if (kBar[i].images[0])
            SetSkinImages(button, kBar[i].images[0], kBar[i].images[1], kBar[i].images[2]);
        button.SetWindowText(LangText(kBar[i].tipTextId));
    }
    m_tips.Attach(this);
    const int codes[] = {1, 2, 3, 4, 6, 8, 10, 11};
    const int flags = CVideoServices::Get().GetPaneViewFlags();
    for (int code : codes) {
        if ((code == 6 && !(flags & 1)) || (code == 8 && !(flags & 2)))
            continue;
        for (int i = 0; i < kBarButtons; ++i)
            if (SplitOfCommand(kBar[i].id) == code)
                m_splitButtons[code] = &m_buttons[i];
    }
    CheckSplitButton(m_nSplit, true);
    if (CImageButton* talk = GetButtonById(IDC_PANE_TALK))
        talk->EnableWindow(FALSE);
}

CImageButton* CLiveViewPane::GetBarButton(int order)
{
    return order >= 0 && order < kBarButtons && m_buttons[order].m_hWnd ? &m_buttons[order] : nullptr;
}

CImageButton* CLiveViewPane::GetButtonById(int id)
{
    for (int i = 0; i < kBarButtons; ++i)
        if (kBar[i].id == id)
            return GetBarButton(i);
    return nullptr;
}

void CLiveViewPane::CheckSplitButton(int split, bool checked)
{
    if (split < 0 || split >= 12 || !m_splitButtons[split] || !m_splitButtons[split]->IsWindow())
        return;
    m_splitButtons[split]->SetToggled(checked ? TRUE : FALSE);
    m_splitButtons[split]->Invalidate(TRUE);
}

void CLiveViewPane::LayoutBar(std::vector<PaneMove>& moves)
{
    const CVideoServices& services = CVideoServices::Get();
    const bool bar = m_nKind == 0 && !services.IsFullScreen();
    std::vector<std::pair<int, RECT>> placed;
    CImageButton* pageBack = GetButtonById(IDC_PANE_PAGE_BACK);
    if (bar && pageBack) {
        RECT area, button;
        ::GetClientRect(m_hWnd, &area);
        InflateRect(&area, -1, -1);
        pageBack->GetClientRect(&button);
        const int y = area.top + 1, height = button.bottom - button.top;
        const int x0 = area.left + (m_bColumnMode ? 1 : 9);
        auto put = [&](int id, int x, int width) {
            placed.push_back({id, RECT{x0 + x, y, x0 + x + width, y + height}});
        };
        const bool sound = services.HasRight(kRightSound), startStop = services.HasRight(kRightStartStop);
        int b = 0;
        if (!m_bColumnMode) {
            const int splits[] = {IDC_PANE_SPLIT1,  IDC_PANE_SPLIT2, IDC_PANE_SPLIT10,
                                  IDC_PANE_SPLIT11, IDC_PANE_SPLIT3, IDC_PANE_SPLIT4};
            for (int id : splits) {
                put(id, b, 20);
                b += 22;
            }
            const int flags = services.GetPaneViewFlags();
            if (flags & 1) {
                put(IDC_PANE_SPLIT6, b, 20);
                b += 22;
            }
            if (flags & 2) {
                put(IDC_PANE_SPLIT8, b, 20);
                b += 22;
            }
        }
        put(IDC_PANE_PAGE_BACK, b, 20);
        put(IDC_PANE_PAGE_FORWARD, b + 22, 20);
        put(IDC_PANE_RATIO, b + 44, 40);
        put(IDC_PANE_MODE, b + 86, 40);
        put(IDC_PANE_CAPTURE, b + 128, 23);
        put(IDC_PANE_CAPTURE_DROP, b + 151, 17);
        if (sound)
            put(IDC_PANE_SOUND, b + 170, m_bColumnMode ? 22 : 20);
        b += sound ? 192 : 170;
        if (startStop) {
            put(IDC_PANE_START, b, m_bColumnMode ? 25 : 23);
            put(IDC_PANE_START_DROP, b + 23, 17);
            put(IDC_PANE_STOP, b + 42, 23);
            put(IDC_PANE_STOP_DROP, b + 65, 17);
            b += 84;
        }
        if (!m_bColumnMode)
            put(IDC_PANE_FULL_SCREEN, b, 20);
    }
    for (int i = 0; i < kBarButtons; ++i) {
        HWND button = m_buttons[i].m_hWnd;
        if (!button)
            continue;
        auto at = std::find_if(placed.begin(), placed.end(),
                               [&](const std::pair<int, RECT>& p) { return p.first == kBar[i].id; });
        // Column mode leaves the split buttons where they are, hidden.
        AddMove(moves, button, at == placed.end() ? nullptr : &at->second);
    }
}

HMENU CLiveViewPane::BuildDropDown(int buttonId)
{
    int resource = 0;
    switch (buttonId) {
    case IDC_PANE_MODE:
        resource = IDR_PANE_MODE_MENU;
        break;
    case IDC_PANE_RATIO:
        resource = IDR_PANE_RATIO_MENU;
        break;
    case IDC_PANE_CAPTURE_DROP:
        resource = IDR_PANE_CAPTURE_MENU;
        break;
    case IDC_PANE_START_DROP:
        resource = IDR_PANE_START_MENU;
        break;
    case IDC_PANE_STOP_DROP:
        resource = IDR_PANE_STOP_MENU;
        break;
    default:
        return nullptr;
    }
    HMENU menu = LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resource));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    while (GetMenuItemCount(popup) > 0)
        RemoveMenu(popup, 0, MF_BYPOSITION);
    const CVideoServices& services = CVideoServices::Get();
    CVideoWnd* active = GetWindow(m_nActive);
    int position = 0;
    switch (buttonId) {
    case IDC_PANE_MODE:
        services.AddModeChoice(popup, position, services.GetViewMode());
        break;
    case IDC_PANE_RATIO:
        services.AddRatioChoice(popup, position, services.GetViewSize());
        break;
    case IDC_PANE_CAPTURE_DROP:
        AppendItem(popup, ID_DEV_CAPTURE, 10016);
        if (services.HasRight(kRightDeviceSnapshot))
            AppendItem(popup, ID_DEV_SNAPSHOT, 33031);
        break;
    case IDC_PANE_START_DROP: {
        bool someIdle = false;
        for (int i = 0; i < m_nCount; ++i)
            if (m_windows[i] && !m_windows[i]->HasVideo() && m_windows[i]->GetLiveCell()->HasDevice())
                someIdle = true;
        AppendItem(popup, ID_PANE_START_ACTIVE, 33104,
                   !active || active->HasVideo() || !active->GetLiveCell()->HasDevice());
        AppendItem(popup, ID_PANE_START_ALL, 33106, !someIdle);
        break;
    }
    case IDC_PANE_STOP_DROP: {
        bool someVideo = false;
        for (int i = 0; i < m_nCount; ++i)
            if (m_windows[i] && m_windows[i]->HasVideo())
                someVideo = true;
        AppendItem(popup, ID_PANE_STOP_ACTIVE, 33105, !active || !active->HasVideo());
        AppendItem(popup, ID_PANE_STOP_ALL, 33107, !someVideo);
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        AppendItem(popup, ID_PANE_STOP_CLEAR, 33108);
        AppendItem(popup, ID_PANE_STOP_CLEAR_ALL, 33109);
        break;
    }
    }
    return menu;
}

void CLiveViewPane::ShowDropDown(int buttonId)
{
    CImageButton* button = GetButtonById(buttonId);
    HMENU menu = BuildDropDown(buttonId);
    if (!button || !menu) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    RECT r;
    button->GetWindowRect(&r);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_CENTERALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, (r.left + r.right) / 2,
                   r.bottom, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

void CLiveViewPane::StartActive()
{
    if (!CVideoServices::Get().CheckRight(kRightStartStop))
        return;
    CVideoWnd* active = GetWindow(m_nActive);
    if (active && !active->HasVideo())
        active->ReopenLast();
}

void CLiveViewPane::StopActive()
{
    CVideoWnd* active = GetWindow(m_nActive);
    if (active && active->HasVideo())
        active->CloseVideo();
}

void CLiveViewPane::TalkActive()
{
    CVideoWnd* active = GetWindow(m_nActive);
    int device = 0, channel = 0;
    if (!active || !active->IsLive() || !active->GetChannel(&device, &channel) || !active->GetLiveCell()->HasDevice())
        return;
    if (CControlPanel* panel = CVideoServices::Get().GetControlPanel())
        panel->OpenVoiceTab(device, kTalkMode, kNoChannel);
}

BOOL CLiveViewPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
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
        Page(command == ID_VIDEO_PAGE_FORWARD, true);
        return TRUE;
    default:
        return RunCommand(command);
    }
}

BOOL CLiveViewPane::RunCommand(UINT command)
{
    if (int split = SplitOfCommand(command)) {
        SetSplit(split);
        return TRUE;
    }
    // The handlers of the buttons and menu commands; a lambda here has the member's access.
    using Handler = void (*)(CLiveViewPane&, UINT);
    static const Handler PageBack = [](CLiveViewPane& pane, UINT) { pane.Page(false); };
    static const Handler PageForward = [](CLiveViewPane& pane, UINT) { pane.Page(true); };
    static const Handler DropDown = [](CLiveViewPane& pane, UINT id) { pane.ShowDropDown(static_cast<int>(id)); };
    static const Handler Capture = [](CLiveViewPane& pane, UINT) {
        if (CVideoWnd* active = pane.GetWindow(pane.m_nActive))
            active->Capture();
    };
    static const Handler Snapshot = [](CLiveViewPane& pane, UINT) {
        if (CVideoWnd* active = pane.GetWindow(pane.m_nActive))
            active->DeviceSnapshot();
    };
    static const Handler Start = [](CLiveViewPane& pane, UINT) { pane.StartActive(); };
    static const Handler Stop = [](CLiveViewPane& pane, UINT) { pane.StopActive(); };
    static const Handler StartAll = [](CLiveViewPane& pane, UINT) {
        for (int i = 0; i < pane.m_nCount; ++i)
            if (pane.m_windows[i] && !pane.m_windows[i]->HasVideo())
                pane.m_windows[i]->ReopenLast();
    };
    static const Handler StopClear = [](CLiveViewPane& pane, UINT) {
        if (CVideoWnd* active = pane.GetWindow(pane.m_nActive)) {
            pane.StopActive();
            active->ForgetChannel();
        }
    };
    static const Handler StopClearAll = [](CLiveViewPane& pane, UINT) {
        for (int i = 0; i < pane.m_nCount; ++i)
            if (pane.m_windows[i]) {
                if (pane.m_windows[i]->HasVideo())
                    pane.m_windows[i]->CloseVideo();
                pane.m_windows[i]->ForgetChannel();
            }
    };
    static const Handler Talk = [](CLiveViewPane& pane, UINT) { pane.TalkActive(); };
    static const Handler ViewSize = [](CLiveViewPane&, UINT id) {
        CVideoServices::Get().StoreViewSize(id == ID_VIEW_SIZE_FILL ? 0 : id == ID_VIEW_SIZE_4_3 ? 1 : 2);
    };
    static const Handler ViewMode = [](CLiveViewPane&, UINT id) {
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
        if (c.id == command) {
            c.run(*this, command);
            return TRUE;
        }
    }
    return FALSE;
}
