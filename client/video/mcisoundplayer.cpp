/*
 * Plays a sound file through an MCI device that Play opens and Stop closes; failures are shown in
 * a message box and their code is returned to the caller.
 */
#include "mcisoundplayer.h"

CMciSoundPlayer::CMciSoundPlayer() : m_nOpenDevice(0), m_nPlayingDevice(0) {}

CMciSoundPlayer::~CMciSoundPlayer()
{
    Stop();
    CloseDevice();
}

MCIERROR CMciSoundPlayer::Play(HWND window, LPCWSTR path)
{
    MCI_OPEN_PARMSW open = {};
    open.lpstrElementName = path;
    MCIERROR error = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    if (error) {
        ShowError(error);
        return error;
    }
    // Kept before playback starts, so that Stop can close the device when MCI_PLAY fails.
    m_nPlayingDevice = open.wDeviceID;
    MCI_PLAY_PARMS play = {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    // With MCI_NOTIFY the command returns at once, and the window gets MM_MCINOTIFY when playback
    // ends.
    error = mciSendCommandW(m_nPlayingDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    if (error) {
        ShowError(error);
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
    // A failed close keeps the id, so a later Stop tries again.
    if (error) {
        ShowError(error);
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
        ShowError(error);
        return error;
    }
    m_nOpenDevice = 0;
    return 0;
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
