#pragma once
#include <windows.h>

// The one lock type of the code base: a re-entrant critical section.
class CLock {
public:
    CLock();
    virtual ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Lock();
    void Unlock();

private:
    CRITICAL_SECTION m_cs;
};

// Scoped guard; a null lock is allowed and guards nothing.
class CAutoLock {
public:
    explicit CAutoLock(CLock* lock);
    virtual ~CAutoLock();
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CLock* m_pLock;
};
