#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <string>

// Plays one sound file at a time through MCI and reports its end to a window as MM_MCINOTIFY. Main
// thread only. Without a sound device every open fails with an MCI error: each failure is logged,
// and shown at most once per file for the whole run, never while another such box is up (alarm
// sounds fail at alarm rate, and a box's loop dispatches the next alarm).
class CMciSoundPlayer {
public:
    CMciSoundPlayer();
    // Stops playing, then closes the open device.
    virtual ~CMciSoundPlayer();
    CMciSoundPlayer(const CMciSoundPlayer&) = delete;
    CMciSoundPlayer& operator=(const CMciSoundPlayer&) = delete;

    // 0 or the MCI error: open the file, play it with the window told at its end.
    MCIERROR Play(HWND window, LPCWSTR path);
    // 0 or the MCI error; 0 without a playing device. The id stays when the close fails.
    MCIERROR Stop();
    MCIERROR CloseDevice();
    MCIDEVICEID GetPlayingDevice() const { return m_nPlayingDevice; }

protected:
    // The MCI error text (or "Unknown Error") in a plain message box.
    virtual void ShowError(MCIERROR code);

private:
    void ReportError(MCIERROR code, const wchar_t* step);

    std::wstring m_strPath;
    MCIDEVICEID m_nOpenDevice;
    MCIDEVICEID m_nPlayingDevice;
};
