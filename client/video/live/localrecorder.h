#pragma once
#include <atomic>
#include <cstdint>
#include "cstring.h"
#include "lock.h"
#include "video/core/streamobserver.h"

// One live channel written to a local record file through tapedeck while it plays, whether or not a
// cell shows it. Owned by the realtime session registry. Start and Stop on the main thread; the
// stream callbacks on streamhub's channel thread; tapedeck's message callback on its writer thread.
// Lock order: the session's observer lock (or its header lock), then this recorder's lock.
class CLocalRecorder : public CStreamObserver {
public:
    CLocalRecorder();
    ~CLocalRecorder() override;

    // mainStream: non-zero main stream; recordKind 0 operator, 1 alarm linkage. Nothing when the
    // device is unknown or a recording is open.
    void Start(int deviceId, int channel, int mainStream, int recordKind);
    void Stop();
    CString GetFileName();

    void OnStreamStatus(int code) override;
    void OnStreamData(const char* data, int length, int frameType, uint32_t stampA, uint32_t stampB) override;

    int GetDeviceId() const { return static_cast<int>(m_dwDevId); }
    int GetChannel() const { return m_nChannel; }
    int GetMainStream() const { return m_nMainStream; }
    int GetRecordKind() const { return m_nRecordKind; }
    // 1 after the live session reported status 0.
    int GetStreamState() const { return m_nStreamState; }
    // 1 recording, 0 failed (tapedeck's last word).
    int GetRecordState() const { return m_nRecordState; }
    bool IsOpen();

private:
    static void __stdcall RecMsgCallback(int code, int value, void* user);
    // Sets the record state and tells the tree and the event list; any thread.
    void ReportRecordState(int code);
    int StreamType() const { return m_nMainStream ? 0 : 1; }

    void* m_hRecord;
    CLock m_lock;
    uint32_t m_dwDevId;
    int m_nChannel;
    int m_nMainStream;
    int m_nRecordKind;
    std::atomic<int> m_nStreamState;
    std::atomic<int> m_nRecordState;
    int m_nHeaderWritten;
    bool m_bAttached;  // main thread: attached to the live session since Start
};
