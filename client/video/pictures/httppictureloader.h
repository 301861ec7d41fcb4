#pragma once
#include <windows.h>
#include "cstring.h"
#include "lock.h"
#include "workerthread.h"

// Downloads one file over HTTP (WinINet) into a local file on a worker thread and reports through
// one callback, on that thread: (kStart, announced length) once before the transfer, (kProgress,
// bytes so far) after every chunk of at most 8192 bytes, and (kEnd, kComplete) when every announced
// byte arrived or (kEnd, kFailed) otherwise: a status other than 200, no length or one over kMaxPictureBytes, an unreachable
// address, a failed read or write, data that end early, a stop, a peer silent for longer than the
// read time-out, or a target that cannot be made. Users post what they need to their window from
// the callback and nothing else.
class CHttpPictureLoader : public CWorkerThread {
public:
    enum { kProgress = 0, kEnd = 1, kStart = 2 };
    enum { kFailed = 0, kComplete = 2 };
    typedef void (*Callback)(int kind, int value, void* user);
    // The most a picture may announce; a longer answer fails before anything is written.
    static const DWORD kMaxPictureBytes = 8 * 1024 * 1024;
    // How long a connection, a send or a receive may take before the download fails.
    static const DWORD kDefaultTimeoutMs = 30000;

    explicit CHttpPictureLoader(DWORD timeoutMs = kDefaultTimeoutMs);
    // Stops and waits for the worker.
    ~CHttpPictureLoader() override;

    // Null means no reports. Any thread, any time: once it returns, no report goes to the former one.
    void SetCallback(Callback callback, void* user);
    // Stores both and starts the worker: 1 when started, 0 while a download still runs. The target
    // is created anew (an existing file is overwritten).
    int Start(LPCWSTR url, LPCWSTR target);
    // Signals the stop, cancels the request under way and waits until the worker has ended.
    void Wait();
    // The same for at most `milliseconds`: true once the worker has ended, false while it still runs.
    bool WaitAtMost(DWORD milliseconds);
    // For an owner that goes before a worker that has not ended: the loader makes no more reports
    // and belongs to its worker, which deletes it when it ends (now, when it has ended already).
    // The caller must not touch the loader afterwards.
    static void Abandon(CHttpPictureLoader* loader);

protected:
    uint32_t Run() override;

private:
    enum { kOwned = 0, kAbandoned = 1, kEnded = 2 };
    void Report(int kind, int value);
    // The transfer once the session and the target are open; the end code.
    int Transfer(HANDLE file);
    // Connects and sends the request of the URL; true when the answer's head arrived.
    bool OpenRequest();
    void SetTimeouts(void* handle) const;
    // Closes the open handles so that a WinINet call blocked on them returns.
    void Cancel();
    // The worker's handles live in the slots while open; whoever closes one empties its slot.
    bool Keep(void*& slot, void* handle);
    void* Current(void* const& slot);
    void Drop(void*& slot);

    CString m_strUrl;
    CString m_strTarget;
    DWORD m_dwTimeoutMs;
    CLock m_callbackLock;  // held while a report runs
    Callback m_pCallback;
    void* m_pUser;
    int m_nLength;
    volatile LONG m_nFinished;  // the worker has made its end report
    CLock m_handleLock;
    void* m_hSession;
    void* m_hConnect;
    void* m_hRequest;
    HANDLE m_hEnded;             // set as the worker's last touch of the loader
    volatile LONG m_nOwnership;  // kOwned, kAbandoned or kEnded
};
