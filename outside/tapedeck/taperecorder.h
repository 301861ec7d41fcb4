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
// kWriteFailed or kOverflow. After an overflow frames are dropped up to the next key frame handed in;
// that frame is reported with 0 again when it is written, unless another overflow began meanwhile.
// Once the file could not be opened or written, every frame is refused with that code.
class CTapeRecorder {
public:
    enum : int {
        kOpenFailed = TAPEDECK_REC_OPEN_FAILED,
        kWriteFailed = TAPEDECK_REC_WRITE_FAILED,
        kOverflow = TAPEDECK_REC_OVERFLOW,
    };
    static constexpr size_t kQueueBytes = 8u << 20;
    static constexpr size_t kQueueFrames = 2048;

    // folder: the device's folder below a drive's root ("\vexra\<login>\<device>\"). The file goes
    // into the day's folder in it on the drive the disk manager chooses when the file is opened; that
    // drive counts the recording until the file is closed.
    CTapeRecorder(const std::wstring& folder, const wchar_t* devIdno, int devId, int channel, int recordKind);
    // Writes what is queued, closes the file and joins the writer. No callback runs afterwards.
    ~CTapeRecorder();
    CTapeRecorder(const CTapeRecorder&) = delete;
    CTapeRecorder& operator=(const CTapeRecorder&) = delete;

    // Returns once no callback is running; none with the old pair starts afterwards.
    void SetCallback(void* user, TapedeckRecMsgCB callback);
    // Copies and returns; 0, kOverflow when the frame was dropped, kOpenFailed or kWriteFailed once
    // the recording failed.
    int Input(const void* data, int length, int frameType, uint32_t stampLow, uint32_t stampHigh);
    std::wstring GetFileName();

private:
    struct Frame {
        int type;
        uint32_t low, high;
        std::string bytes;
        uint32_t resumes;  // the overflow this key frame ends, 0 for none
    };
    void WriterLoop();
    bool OpenFile();
    bool WriteFrame(const Frame& frame);
    void Report(int code);
    void Fail(int code);

    std::wstring m_folder;
    std::wstring m_idno;
    int m_nDevId, m_nChannel, m_nKind;

    std::mutex m_mutex;  // queue, flags and file name
    std::condition_variable m_wake;
    std::deque<Frame> m_queue;
    size_t m_nQueuedBytes = 0;
    bool m_bOpenWanted = false;
    bool m_bClosing = false;
    bool m_bDropping = false;         // after an overflow, until the next key frame
    uint32_t m_nOverflows = 0;        // overflows begun so far
    bool m_bOverflowPending = false;  // one began that the writer has not reported yet
    int m_nFailure = 0;               // kOpenFailed or kWriteFailed once the writer failed
    std::wstring m_fileName;

    std::recursive_mutex m_cbMutex;  // held while the callback runs
    void* m_pUser = nullptr;
    TapedeckRecMsgCB m_pCallback = nullptr;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;  // writer thread only
    wchar_t m_drive = 0;                    // writer thread only: the drive counting this recording
    bool m_bFailed = false;                 // writer thread only: open or write failed, nothing more is written
    std::thread m_thread;
};
