#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "waittask.h"

// The device's own picture of one channel, asked for through streamhub's snapshot channel and put
// together in the task's file; the wait box runs it. The pieces and the statuses come on streamhub's
// thread and only write the file and post to the notify window: (3, 0) when the picture is complete
// (the picture path then names the JPEG made of it), (1, 0) when it failed, once per run.
class CRemoteSnapshot : public CWaitTask {
public:
    // A key frame of the largest picture a device sends stays well below this; a piece that reaches
    // past it is a broken or hostile peer, not a picture.
    static constexpr int64_t kMaxPictureBytes = 8 * 1024 * 1024;

    // The file is the task's picture path (at most 259 characters kept).
    CRemoteSnapshot(LPCWSTR path, int deviceId, int channel);
    ~CRemoteSnapshot() override;

    // 1 started; 0 when a snapshot already runs, the file cannot be made or the device is not known.
    int Start() override;
    // 1 when a snapshot was running; its file is closed after the channel is.
    int Stop() override;
    CString GetTitle() override;

    LPCWSTR GetPicturePath() const { return m_szPicturePath; }
    int GetDeviceId() const { return m_nDeviceId; }
    int GetChannel() const { return m_nChannel; }

    // streamhub's callbacks, public for the tests that play the library's part.
    static void CALLBACK OnData(const char* data, int length, int offset, void* user);
    static void CALLBACK OnStatus(int code, void* user);

private:
    void WritePiece(const char* data, int length, int offset);
    void Finish(int code);
    void Notify(WPARAM word);

    std::atomic<bool> m_bEnded;  // a notice was posted for this run
    int64_t m_nFileEnd;          // bytes the file holds (streamhub's thread while running)
};
