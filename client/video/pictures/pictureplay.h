#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include "cstring.h"
#include "lock.h"
#include "video/core/recordfileinfo.h"
#include "workerthread.h"

struct _tagGPSAlarmInfo;
class CFileDownload;
class CLogWriter;
class CUiImage;
class CVideoCellOwner;

// Posted to the owner's notify window when the feed shows another picture: repaint the picture
// area (the title comes with its own post).
enum : UINT { WM_PICTURE_FEED_SHOWN = WM_USER + 4202 };

// The picture feed of one video window: the platform's picture notices for its device are queued,
// downloaded one at a time into the download folder, kept as the last picture of each channel and
// shown one after another, at most one change every 10 s. The notices and the painting come on the
// main thread; the feed's worker downloads and chooses, and reaches the window only by posting.
class CPicturePlay {
public:
    static constexpr int kMaxChannels = 16;
    // Notices waiting beyond this drop the oldest: a vehicle that keeps taking pictures faster than
    // they download must not grow the queue without end.
    static constexpr size_t kMaxQueued = 64;
    static constexpr uint32_t kChangeMs = 10000;

    CPicturePlay();
    virtual ~CPicturePlay();
    CPicturePlay(const CPicturePlay&) = delete;
    CPicturePlay& operator=(const CPicturePlay&) = delete;

    void SetOwner(CVideoCellOwner* owner) { m_pOwner = owner; }
    // Where the refused notices are logged: the process's writer unless set.
    void SetLogWriter(CLogWriter* log) { m_pLog = log; }
    // Main thread, before Start; at most 16 channels.
    void SetDevice(int deviceId, int channelCount);
    // 1 when the worker started (0 when already running or it cannot start).
    int Start();
    // 1 when it was running. The worker only posts, so the join is short. The queued notices, the
    // pictures and the download under way go with it.
    int Stop();
    // Queues a copy for a channel the device has (0 <= channel < count); others are logged and dropped.
    void NotifyNewPicture(const RecordFileInfo& notice);
    void Draw(HDC dc, const RECT& rect);
    // While running: ID_DEV_PICTURES_CLOSE and a separator at the position.
    void AddMenuItems(HMENU menu, int& position);
    bool IsRunning() const { return m_bRunning; }
    int GetDeviceId() const { return m_nDeviceId; }
    int GetCurrentChannel();
    CString GetCaption();
    size_t GetQueuedCount();

    // The notice a picture alarm (type 129) stands for: the file name at byte 428, the device number,
    // the four values as channel, size, record type and location, the sub-value last; zero otherwise.
    static RecordFileInfo NoticeFromAlarm(const _tagGPSAlarmInfo& alarm);

    // The download's status (streamhub's thread): an end (1) or a finish (3) lets the worker take the
    // picture. Always 0.
    static int CALLBACK OnDownloadStatus(int kind, int value, void* user);

protected:
    // The one download of the feed (file type 0); 1 when started. Virtual for the tests.
    virtual int StartFileDownload(const RecordFileInfo& notice, LPCWSTR path);
    // 1 when a download was open and is now stopped.
    virtual int StopFileDownload();

private:
    static uint32_t WorkerRoutine(void* self);
    void WorkerLoop();
    void StartDownload(const RecordFileInfo& notice);
    void ShowPicture(int channel);
    void Forget();

    CVideoCellOwner* m_pOwner;
    CLogWriter* m_pLog;
    CWorkerThread m_worker;
    std::atomic<bool> m_bRunning;
    int m_nDeviceId;
    int m_nChannelCount;
    int m_nCurChannel;  // lock
    uint32_t m_dwRotationTick;
    CLock m_lock;
    std::deque<RecordFileInfo> m_notices;  // lock
    std::deque<int> m_shown;               // the worker's own
    std::unique_ptr<CFileDownload> m_pDownload;
    std::atomic<int> m_nDownloading;
    int m_nReady;
    CString m_strFolder;
    CString m_strCurFile;
    int m_nDownloadChannel;
    CString m_strCaption;                                // lock
    std::unique_ptr<CUiImage> m_pictures[kMaxChannels];  // lock
};
