#pragma once
#include <cstdint>
#include <string>
#include "video/live/videocell.h"

// The cell of a video window that shows one chosen channel. Windows of the main preview panes (pane
// kind 0) remember that channel across restarts in "real_<pane>_<window>" of the user folder: 12
// bytes, three i32 (device id, channel, main-stream flag). Main thread.
class CLiveCell : public CVideoCell {
public:
    CLiveCell();
    ~CLiveCell() override;

    // paneKind 0 (main preview panes, numbers 1-4) remembers its channel; every other kind does not.
    void SetRememberPlace(int paneKind, int paneNumber, int windowIndex);
    const std::wstring& GetRememberPath() const { return m_strLastPath; }

    // 1 at once when the cell shows that device and channel (whatever the flag).
    int Open(int deviceId, int channel, int mainStream);
    int Reopen();
    // 0 for an unknown device; 1 when open already.
    int StartLive(int deviceId, int channel, int streamType) override;
    // 1 when it was open.
    int CloseChannel();
    int Close() override;
    // Clears the remembered pair when it is that pair and the cell does not play it.
    void Forget(int deviceId, int channel);
    void ClearRemembered();
    void UpdateTitle();
    void LoadLast();
    void SaveLast();

    bool HasDevice();
    int GetDeviceChannel(int* deviceId, int* channel) override;
    int GetMainStream() const { return m_nMainStream; }
    int GetOpenFlag() const { return m_nOpen; }
    int GetFlowRate(int* rate);
    uint32_t GetOpenTick() const { return m_dwOpenTick; }
    uint32_t StampOpenTick();
    int IsRecording();

    int CaptureBMP(const wchar_t* path) override;
    virtual int CaptureJPEG(const wchar_t* path);
    void AppendMenuItems(HMENU menu, int& position) override;

private:
    int StreamType() const { return m_nMainStream ? 0 : 1; }

    int m_nDevId;
    int m_nChannel;
    int m_nMainStream;
    int m_nOpen;
    std::wstring m_strLastPath;
    int m_nOwnWaitKeyFrame;
    uint32_t m_dwOpenTick;
};
