#pragma once
#include <windows.h>
#include <cstdio>
#include "cstring.h"

struct FileRecord;

// A job the wait box runs: a remote snapshot now, more kinds later. The job reports to its notify
// window by posting the notify message: word 1 failure (long parameter the result code), word 3
// done.
class CWaitTask {
public:
    CWaitTask();
    virtual ~CWaitTask();
    CWaitTask(const CWaitTask&) = delete;
    CWaitTask& operator=(const CWaitTask&) = delete;

    // Non-zero when started.
    virtual int Start();
    // Non-zero when something was running.
    virtual int Stop();
    // The wait box's title.
    virtual CString GetTitle();

    void SetNotify(HWND hWnd, UINT message)
    {
        m_hNotifyWnd = hWnd;
        m_nNotifyMsg = message;
    }
    HWND GetNotifyWnd() const { return m_hNotifyWnd; }
    UINT GetNotifyMsg() const { return m_nNotifyMsg; }

protected:
    wchar_t m_szPicturePath[MAX_PATH];
    FILE* m_pFile;
    int m_nDeviceId;
    int m_nChannel;
    void* m_hStream;
    HWND m_hNotifyWnd;
    UINT m_nNotifyMsg;
};

// One file download posting to an owner window (word 1 failure with the result code, word 3
// finished, word 4 progress). The recording download implements it.
class CDownloadTask {
public:
    virtual ~CDownloadTask() {}
    virtual void SetOwner(HWND hWnd, UINT message) = 0;
    // Non-zero when started; the record stays the caller's.
    virtual int Start(const FileRecord& record, LPCWSTR path) = 0;
    // 0 when idle.
    virtual int Stop() = 0;
    // KB/s of the transfer under way; 0 when none runs.
    virtual int GetFlowRate() const { return 0; }
};
