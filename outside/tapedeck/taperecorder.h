#pragma once
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include "tapedeck.h"

// One recording: frames handed in on any thread are copied into a bounded queue; a writer thread of
// its own opens the file (once a callback is set or the first frame came), writes the frames in
// order and reports through the message callback: 0 once the file is open, kOpenFailed,
// kWriteFailed or kOverflow. After an overflow frames are dropped up to the next key frame, which
// is reported with 0 again when it is written.
class CTapeRecorder {
public:
    enum : int {
        kOpenFailed = TAPEDECK_REC_OPEN_FAILED,
        kWriteFailed = TAPEDECK_REC_WRITE_FAILED,
        kOverflow = TAPEDECK_REC_OVERFLOW,
    };
    static constexpr size_t kQueueBytes = 8u << 20;
    static constexpr size_t kQueueFrames = 2048;

    // folder: the device's folder, with a trailing backslash; created when the file is opened.
    CTapeRecorder(const std::wstring& folder, const wchar_t* devIdno, int devId, int channel, int recordKind);
    // Writes what is queued, closes the file and joins the writer. No callback runs afterwards.
    ~CTapeRecorder();
    CTapeRecorder(const CTapeRecorder&) = delete;
    CTapeRecorder& operator=(const CTapeRecorder&) = delete;

    // Returns once no callback is running; none with the old pair starts afterwards.
    void SetCallback(void* user, TapedeckRecMsgCB callback);
    // Copies and returns; 0, or kOverflow when the frame was dropped.
    int Input(const void* data, int length, int frameType, uint32_t stampLow, uint32_t stampHigh);
    std::wstring GetFileName();

private:
    struct Frame {
        int type;
        uint32_t low, high;
        std::string bytes;
    };
    void WriterLoop();
    bool OpenFile();
    bool WriteFrame(const Frame& frame);
    void Report(int code);

    std::wstring m_folder;
    std::wstring m_idno;
    int m_nDevId, m_nChannel, m_nKind;

    std::mutex m_mutex;  // queue, flags and file name
    std::condition_variable m_wake;
    std::deque<Frame> m_queue;
    size_t m_nQueuedBytes = 0;
    bool m_bOpenWanted = false;
    bool m_bClosing = false;
    bool m_bDropping = false;       // after an overflow, until the next key frame
    bool m_bOverflowNoted = false;  // reported by the writer
    std::wstring m_fileName;

    std::recursive_mutex m_cbMutex;  // held while the callback runs
    void* m_pUser = nullptr;
    TapedeckRecMsgCB m_pCallback = nullptr;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;  // writer thread only
    bool m_bFailed = false;                 // writer thread only: open or write failed, nothing more is written
    std::thread m_thread;
};
