/*
 * Plays a record file in a window: the frames are read into memory and a worker thread hands the
 * video ones to the decoder library at the pace of their stamps. Open creates the window, checks
 * the file and starts the thread, and Feed runs until StopPlaying. The window thread steers it
 * through m_bStop, m_bPaused and m_nSeek and reads its progress from m_nNext. m_frames must not
 * change while the thread runs, as Feed reads it without a lock.
 */
#include "recplayerwnd.h"
#include <commctrl.h>
#include <algorithm>

namespace {
const wchar_t kClass[] = L"VexraRecPlayer";
const UINT_PTR kTimerPosition = 1;
const int kBarHeight = 56;
// Frames queued in the decoder before the feeder waits.
const int kQueueFrames = 12;
// The frame type at which feeding may start; opening, seeking and recovery all look for it.
const int kKeyFrame = 0x63643000;

std::wstring FileName(const std::wstring& path)
{
    const size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Joins the two halves of the stamp. Feed divides differences by 1000 to get milliseconds, so it
// treats stamps as microseconds.
uint64_t Stamp(const TapeFrame& f) { return f.dwStampLow | (static_cast<uint64_t>(f.dwStampHigh) << 32); }

bool IsVideo(const TapeFrame& f) { return f.nFrameType == 0x63643000 || f.nFrameType == 0x63643100; }
}

CRecPlayerWnd::CRecPlayerWnd()
    : m_hWnd(nullptr), m_hVideo(nullptr), m_hPlay(nullptr), m_hPosition(nullptr), m_hStatus(nullptr), m_head(),
      m_pDecoder(nullptr), m_pPlay(nullptr), m_bStop(false), m_bPaused(false), m_bDragging(false), m_nNext(0),
      m_nSeek(-1)
{
}

CRecPlayerWnd::~CRecPlayerWnd()
{
    // The feeder uses m_pDecoder, so it must have ended before the decoder is released. A second
    // call after WM_DESTROY does nothing more, as the thread is joined and the handle null by
    // then.
    StopPlaying();
    if (m_pDecoder)
        FRAMECODEC_UnInitialize(m_pDecoder);
}

bool CRecPlayerWnd::Open(const std::wstring& path, int show)
{
    m_path = path;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    const std::wstring title = path.empty() ? std::wstring(L"Record player") : FileName(path);
    // WM_CREATE runs inside this call, so the child controls exist when the code below sets a
    // status or a range.
    m_hWnd = CreateWindowExW(0, kClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 560,
                             288 + kBarHeight + 40, nullptr, nullptr, wc.hInstance, this);
    if (!m_hWnd)
        return false;
    ShowWindow(m_hWnd, show ? show : SW_SHOWNORMAL);
    UpdateWindow(m_hWnd);
    // With no path, or a file that cannot be played, the window stays open with a message and the
    // result is still true; false means that no window was made.
    if (path.empty()) {
        SetStatus(L"No record file was given.");
        return true;
    }
    // Without a key frame there is nowhere to start feeding. The test also rejects an empty list,
    // which keeps size() - 1 below from wrapping.
    if (!ReadTapeFile(path, m_head, m_frames) ||
        std::none_of(m_frames.begin(), m_frames.end(), [](const TapeFrame& f) { return f.nFrameType == kKeyFrame; })) {
        m_frames.clear();
        EnableWindow(m_hPlay, FALSE);
        EnableWindow(m_hPosition, FALSE);
        SetStatus(L"This file cannot be played: it is not a record file this player reads (" + FileName(path) + L").");
        return true;
    }
    SendMessageW(m_hPosition, TBM_SETRANGEMIN, FALSE, 0);
    // The slider counts frames: 1000 frames give positions 0 to 999.
    SendMessageW(m_hPosition, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(m_frames.size() - 1));
    StartPlaying();
    return true;
}

void CRecPlayerWnd::SetStatus(const std::wstring& text) { SetWindowTextW(m_hStatus, text.c_str()); }

void CRecPlayerWnd::StartPlaying()
{
    m_pDecoder = FRAMECODEC_Initialize(nullptr);
    if (FRAMECODEC_OpenPlayHandle(m_pDecoder, &m_pPlay) != 0 || !m_pPlay) {
        // A null play handle marks the player as unusable; TogglePause and the slider check it.
        m_pPlay = nullptr;
        SetStatus(L"The player plug-in cannot be loaded.");
        return;
    }
    FRAMECODEC_OpenStream(m_pPlay, nullptr, 0, 4 << 20);
    // Every frame decoded in order; the feeder gives each when its stamp is due, and the player, which
    // paces a recording by its stamps too, shows it then: both clocks start at the first frame.
    FRAMECODEC_SetStreamMode(m_pPlay, 1);
    FRAMECODEC_SetPlayWnd(m_pPlay, m_hVideo);
    // Set before the thread starts, because Feed reads both at once.
    m_nNext = KeyFrameAtOrBefore(0);
    m_bStop = false;
    m_feeder = std::thread([this] { Feed(); });
    SetWindowTextW(m_hPlay, L"Pause");
    SetStatus(L"Playing");
    SetTimer(m_hWnd, kTimerPosition, 200, nullptr);
}

void CRecPlayerWnd::StopPlaying()
{
    // The order matters: raise the flag, wait for the thread, then close the handle that Feed was
    // using.
    m_bStop = true;
    if (m_feeder.joinable())
        m_feeder.join();
    if (m_pPlay) {
        FRAMECODEC_ClosePlayHandle(m_pPlay);
        m_pPlay = nullptr;
    }
}

// With key frames at 5, 50 and 100, index 70 gives 50. Index 2 has none before it and gives 5, the
// next one after. An index past the end counts as the last frame.
size_t CRecPlayerWnd::KeyFrameAtOrBefore(size_t index) const
{
    if (m_frames.empty())
        return 0;
    index = std::min(index, m_frames.size() - 1);
    // The test comes before the decrement, so the unsigned index reaches 0 and the loop still
    // ends.
    for (size_t i = index + 1; i-- > 0;)
        if (m_frames[i].nFrameType == kKeyFrame)
            return i;
    for (size_t i = index; i < m_frames.size(); ++i)
        if (m_frames[i].nFrameType == kKeyFrame)
            return i;
    return 0;
}

void CRecPlayerWnd::Feed()
{
    // The clock of the file: the stamp of the frame that started it and when it started.
    uint64_t baseStamp = 0;
    DWORD baseTick = 0;
    bool based = false;
    while (!m_bStop) {
        // Reads and clears the request in one step, so a seek made right afterwards is kept for
        // the next round. Of several quick seeks only the latest counts.
        const long long seek = m_nSeek.exchange(-1);
        if (seek >= 0) {
            FRAMECODEC_ResetStream(m_pPlay);
            m_nNext = KeyFrameAtOrBefore(static_cast<size_t>(seek));
            based = false;
        }
        const size_t next = m_nNext;
        // At the end the thread stays alive, so a seek back can resume. Dropping the clock base
        // keeps the waiting time from counting as playing time, which would make many frames due
        // at once.
        if (m_bPaused || next >= m_frames.size()) {
            based = false;
            Sleep(20);
            continue;
        }
        const TapeFrame& f = m_frames[next];
        if (!IsVideo(f)) {
            m_nNext = next + 1;
            continue;
        }
        if (!based) {
            baseStamp = Stamp(f);
            baseTick = GetTickCount();
            based = true;
        }
        // With a base of 5000000, a stamp of 5200000 is due after 200 ms. A stamp before the base
        // is due at once instead of wrapping to a huge number.
        const uint64_t dueMs = Stamp(f) >= baseStamp ? (Stamp(f) - baseStamp) / 1000 : 0;
        int queued = 0;
        FRAMECODEC_GetVideoFrameNum(m_pPlay, &queued);
        // The frame is kept and tried again after a short sleep, so stop, seek and pause are
        // noticed in between. The unsigned tick difference stays right when GetTickCount wraps.
        if (queued >= kQueueFrames || dueMs > GetTickCount() - baseTick) {
            Sleep(5);
            continue;
        }
        int mapped = 0;
        FRAMECODEC_GetFrmType(m_pDecoder, f.nFrameType, &mapped);
        if (FRAMECODEC_InputFrameData(m_pPlay, reinterpret_cast<const uint8_t*>(f.data.data()),
                                      static_cast<int>(f.data.size()), mapped, f.dwStampLow, f.dwStampHigh) == -7) {
            // The decoder starts again at the next key frame.
            FRAMECODEC_ResetStream(m_pPlay);
            // With no later key frame, k ends at the frame count and the loop idles as at the end
            // of the file. The clock is based anew, or the feeder would wait out the skipped
            // stretch.
            size_t k = next + 1;
            while (k < m_frames.size() && m_frames[k].nFrameType != kKeyFrame)
                ++k;
            m_nNext = k;
            based = false;
            continue;
        }
        // While the thread runs only Feed writes m_nNext. The window asks through m_nSeek instead,
        // since a direct write could be overwritten here.
        m_nNext = next + 1;
    }
}

void CRecPlayerWnd::TogglePause()
{
    if (!m_pPlay)
        return;
    const bool paused = !m_bPaused;
    m_bPaused = paused;
    FRAMECODEC_Pause(m_pPlay, paused ? 1 : 0);
    SetWindowTextW(m_hPlay, paused ? L"Play" : L"Pause");
    SetStatus(paused ? L"Paused" : L"Playing");
}

void CRecPlayerWnd::Layout()
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int w = client.right, h = client.bottom;
    // The video takes what the bottom bar leaves; the limits at 0 avoid negative sizes in a very
    // small window.
    MoveWindow(m_hVideo, 0, 0, w, std::max(0, h - kBarHeight), TRUE);
    MoveWindow(m_hPosition, 4, h - kBarHeight + 2, std::max(0, w - 8), 24, TRUE);
    MoveWindow(m_hPlay, 4, h - 28, 64, 24, TRUE);
    MoveWindow(m_hStatus, 76, h - 24, std::max(0, w - 80), 20, TRUE);
}

LRESULT CALLBACK CRecPlayerWnd::Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<CRecPlayerWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Stored here rather than after CreateWindowExW returns, because WM_CREATE already needs
        // the handle as parent of the controls.
        self->m_hWnd = wnd;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CRecPlayerWnd*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE have no object yet and get the default handling.
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(wnd, message, wParam, lParam);
}

LRESULT CRecPlayerWnd::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
            return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        };
        m_hVideo = child(L"STATIC", L"", SS_BLACKRECT, kIdVideo);
        m_hPosition = child(TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, kIdPosition);
        m_hPlay = child(L"BUTTON", L"Play", BS_PUSHBUTTON | WS_TABSTOP, kIdPlay);
        m_hStatus = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kIdStatus);
        SendMessageW(m_hStatus, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        SendMessageW(m_hPlay, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return 0;
    }
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kIdPlay) {
            TogglePause();
            return 0;
        }
        break;
    case WM_KEYDOWN:
        // Key messages go to the window with the focus, so this runs only when no child control
        // holds it.
        if (wParam == VK_SPACE) {
            TogglePause();
            return 0;
        }
        break;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == m_hPosition && m_pPlay) {
            const int code = LOWORD(wParam);
            // While the thumb is dragged the timer must not pull it back, and the seek waits for
            // the release. TB_ENDTRACK follows the other codes and would only repeat the seek.
            m_bDragging = code == TB_THUMBTRACK;
            if (code != TB_THUMBTRACK && code != TB_ENDTRACK)
                m_nSeek = SendMessageW(m_hPosition, TBM_GETPOS, 0, 0);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTimerPosition && !m_bDragging) {
            const size_t next = m_nNext;
            // m_nNext is the frame to feed next, so the slider shows the one before it; the test
            // for 0 prevents a wrap.
            SendMessageW(m_hPosition, TBM_SETPOS, TRUE, static_cast<LPARAM>(next ? next - 1 : 0));
            if (next >= m_frames.size() && !m_bPaused)
                SetStatus(L"End of file");
        }
        return 0;
    case WM_DESTROY:
        KillTimer(m_hWnd, kTimerPosition);
        // The child windows still exist at WM_DESTROY, so playing ends before the video window it
        // draws in is gone.
        StopPlaying();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}
