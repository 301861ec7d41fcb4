#pragma once
#include <deque>
#include "framecodec.h"
#include "iochannel.h"

// Live video: a pooled channel over the RTSP session, feeding its frames to a framecodec view (when one
// is open) and to the host's frame callback. The view belongs to the channel, not to the session: a
// restart only waits for the next key frame.
class CIORealPlay : public CIOChannel {
public:
    CIORealPlay();
    ~CIORealPlay() override;

    CITcpSession* CreateSession() override;
    void OnStreamStart() override;
    void OnPeriodic() override;
    void OnFrame(const char* data, int length, int frameType, uint32_t timeLow, uint32_t timeHigh) override;

    int StartPlay(HWND window);
    int StopPlay();
    int StartView(HWND window);
    int StopView();
    void SetDecCallback(void* user, void* callback);
    void SetDisplayCallback(void* user, void* callback);
    void SetUsrDataCallback(void* user, void* callback);
    int PlaySound(int on);
    // The three values are the camera's own PTZ words; they go out unread as "v1,v2,v3".
    int PtzCtrl(int ptzValue1, int ptzValue2, int ptzValue3);
    // Runs fn on the play handle under the view lock; `none` when no view is open.
    template <class Fn>
    int WithPlay(int none, Fn fn)
    {
        CAutoLock lock(&m_viewLock);
        return m_pPlay ? fn(m_pPlay) : none;
    }

private:
    struct PtzCommand {
        int values[3];
    };
    void* m_pDecPair[2];
    void* m_pDisplayPair[2];
    void* m_pUsrDataPair[2];
    CLock m_viewLock;
    bool m_bWaitKeyFrame;
    DecoderHandle* m_pPlay;
    volatile LONG m_bSound;
    volatile LONG m_bAudioRequested;
    CLock m_ptzLock;
    std::deque<PtzCommand> m_ptz;
};
