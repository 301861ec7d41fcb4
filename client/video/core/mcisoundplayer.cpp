#include "video/core/mcisoundplayer.h"
#include <cwctype>
#include <set>
#include "logwriter.h"

namespace {
// The files whose failure was shown this run, in lower case; main thread.
std::set<std::wstring>& ShownFiles()
{
    static std::set<std::wstring> files;
    return files;
}
bool g_bShowing = false;
}

CMciSoundPlayer::CMciSoundPlayer() : m_nOpenDevice(0), m_nPlayingDevice(0) {}

CMciSoundPlayer::~CMciSoundPlayer()
{
    Stop();
    CloseDevice();
}

MCIERROR CMciSoundPlayer::Play(HWND window, LPCWSTR path)
{
    // The wave driver ends a play it was given without waiting on a thread of its own, after the
    // device's close has returned; unloaded with its last device, it would pull its code from under
    // that thread (seen as a crash at an address of no module). Kept loaded for the process's life.
    static const bool s_bDriverKept = LoadLibraryW(L"mciwave.dll") != nullptr;
    (void)s_bDriverKept;
    m_strPath = path ? path : L"";
    MCI_OPEN_PARMSW open = {};
    open.lpstrElementName = path;
    MCIERROR error = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    if (error) {
        ReportError(error, L"open");
        return error;
    }
    m_nPlayingDevice = open.wDeviceID;
    MCI_PLAY_PARMS play = {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    error = mciSendCommandW(m_nPlayingDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    if (error) {
        ReportError(error, L"play");
        Stop();
        return error;
    }
    return 0;
}

MCIERROR CMciSoundPlayer::Stop()
{
    if (!m_nPlayingDevice)
        return 0;
    MCIERROR error = mciSendCommandW(m_nPlayingDevice, MCI_CLOSE, 0, 0);
    if (error) {
        ReportError(error, L"close");
        return error;
    }
    m_nPlayingDevice = 0;
    return 0;
}

MCIERROR CMciSoundPlayer::CloseDevice()
{
    if (!m_nOpenDevice)
        return 0;
    MCIERROR error = mciSendCommandW(m_nOpenDevice, MCI_CLOSE, 0, 0);
    if (error) {
        ReportError(error, L"close");
        return error;
    }
    m_nOpenDevice = 0;
    return 0;
}

void CMciSoundPlayer::ReportError(MCIERROR code, const wchar_t* step)
{
    CLogWriter::GetInstance()->Write(1, L"CMciSoundPlayer %s failed (%u): %s", step, static_cast<unsigned>(code),
                                     m_strPath.c_str());
    if (g_bShowing)
        return;
    std::wstring key = m_strPath;
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towlower(c));
    if (!ShownFiles().insert(key).second)
        return;
    g_bShowing = true;
    ShowError(code);
    g_bShowing = false;
}

void CMciSoundPlayer::ShowError(MCIERROR code)
{
    if (!code)
        return;
    wchar_t text[256] = {};
    if (!mciGetErrorStringW(code, text, 256))
        lstrcpynW(text, L"Unknown Error", 256);
    MessageBoxW(GetActiveWindow(), text, L"", MB_OK);
}
