#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "framecodec.h"
#include "tapefile.h"

// The player's window: the picture above, a play/pause button, a position bar and a status line
// below. Frames go to the decoder from a feeding thread of its own, paced by their time stamps;
// the window's controls talk to that thread only through atomics.
class CRecPlayerWnd {
public:
    enum { kIdPlay = 101, kIdPosition = 102, kIdStatus = 103, kIdVideo = 104 };

    CRecPlayerWnd();
    ~CRecPlayerWnd();

    // Opens the window titled with the file's name and starts playing; a file that cannot be read
    // is said so in the window. False when no window could be made.
    bool Open(const std::wstring& path, int show);

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Layout();
    void Feed();
    void StartPlaying();
    void StopPlaying();
    void TogglePause();
    void SetStatus(const std::wstring& text);
    size_t KeyFrameAtOrBefore(size_t index) const;

    HWND m_hWnd, m_hVideo, m_hPlay, m_hPosition, m_hStatus;
    std::wstring m_path;
    TapeFileHead m_head;
    std::vector<TapeFrame> m_frames;
    CDecoderBase* m_pDecoder;
    DecoderHandle* m_pPlay;
    std::thread m_feeder;
    std::atomic<bool> m_bStop, m_bPaused, m_bDragging;
    std::atomic<size_t> m_nNext;
    std::atomic<long long> m_nSeek;
};
