#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include "waittask.h"

struct FileRecord;

// One file download of streamhub's file family, reporting to an owner window: the library's statuses
// are posted as (message, kind, value) (1 failed with a result code, 3 finished, 4 the bytes the file
// holds; progress at most once per kProgressPostMs), then every one is handed to the extra callback,
// both on the library's thread.
// Start, Stop and the destructor run on the owner's thread. Statuses carry no identity, so Stop also
// drops the ones still queued for the owner: a late status of a stopped download never reaches the
// next download that reports under the same window and message.
class CFileDownload : public CDownloadTask {
public:
    typedef int(CALLBACK* ExtraCallback)(int kind, int value, void* user);
    enum { kProgressKind = 4, kProgressPostMs = 40 };

    explicit CFileDownload(int fileType);
    ~CFileDownload() override;
    CFileDownload(const CFileDownload&) = delete;
    CFileDownload& operator=(const CFileDownload&) = delete;

    void SetOwner(HWND hWnd, UINT message) override;
    void SetCallback(void* user, ExtraCallback callback);
    // 1 when started, 0 when the library refused. The path goes to the library wide, as named. The
    // record stays the caller's.
    int Start(const FileRecord& record, LPCWSTR path) override;
    // 1 when a download was stopped and closed, 0 when none ran.
    int Stop() override;
    // KB/s of the transfer under way; 0 when none runs.
    int GetFlowRate() const override;

    int GetFileType() const { return m_nFileType; }
    uintptr_t GetHandle() const { return m_hDownload; }

private:
    static void CALLBACK OnStatus(int kind, int code, void* user);
    void DropQueuedStatuses();

    uintptr_t m_hDownload;
    int m_nFileType;
    std::atomic<HWND> m_hOwner;
    std::atomic<UINT> m_uMessage;
    std::atomic<ExtraCallback> m_pCallback;
    std::atomic<void*> m_pUser;
    // Only the library's thread touches these while a download runs.
    bool m_bProgressPosted;
    uint32_t m_dwProgressPosted;
};
