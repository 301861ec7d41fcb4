#pragma once
#include <windows.h>
#include "cstring.h"
#include "workerthread.h"

// Downloads one file over HTTP (WinINet) into a local file on a worker thread and reports through
// one callback, on that thread: (kStart, announced length) once before the transfer, (kProgress,
// bytes so far) after every chunk of at most 8192 bytes, and (kEnd, kComplete) when every announced
// byte arrived or (kEnd, kFailed) otherwise: a status other than 200, no length, an unreachable
// address, a failed read or write, data that end early, a stop, or a target that cannot be made.
// Users post what they need to their window from the callback and nothing else.
class CHttpPictureLoader : public CWorkerThread {
public:
    enum { kProgress = 0, kEnd = 1, kStart = 2 };
    enum { kFailed = 0, kComplete = 2 };
    typedef void (*Callback)(int kind, int value, void* user);

    CHttpPictureLoader();
    // Stops and waits for the worker.
    ~CHttpPictureLoader() override;

    // Null means no reports. Set it while no download runs.
    void SetCallback(Callback callback, void* user);
    // Stores both and starts the worker: 1 when started, 0 while a download still runs. The target
    // is created anew (an existing file is overwritten).
    int Start(LPCWSTR url, LPCWSTR target);
    // Signals the stop and waits until the worker has ended; the transfer stops at the next chunk.
    void Wait();

protected:
    uint32_t Run() override;

private:
    void Report(int kind, int value);
    // The transfer once the session and the target are open; the end code.
    int Transfer(void* session, HANDLE file);

    CString m_strUrl;
    CString m_strTarget;
    Callback m_pCallback;
    void* m_pUser;
    int m_nLength;
    volatile LONG m_nFinished;  // the worker has made its end report
};
