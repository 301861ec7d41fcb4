#pragma once
#include <cstdint>
#include "feedwatch.h"
#include "linkdesk.h"

// A feedwatch subscription bound to the directory server logged in when it was opened. Pushed data
// arrives on feedwatch's threads and goes to the host unchanged (nothing is copied).
class CISubsChan {
public:
    explicit CISubsChan(int kind);
    virtual ~CISubsChan();
    CISubsChan(const CISubsChan&) = delete;
    CISubsChan& operator=(const CISubsChan&) = delete;

    virtual void OnPush(uintptr_t v1, uintptr_t v2, uintptr_t v3) = 0;
    int StartWork();
    int StopWork();
    bool IsOpen() const { return m_hSubs != nullptr; }

protected:
    // The subscription's result: 0, or 1 (logged) when feedwatch refused the list.
    int SetDevices(const FeedDevEntry* entries, int count);
    // Subclasses close in their own destructor, so no push reaches a half-destroyed object.
    void CloseSubs();

private:
    static void CALLBACK OnData(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user);
    FEEDWATCH_HANDLE m_hSubs;
};
