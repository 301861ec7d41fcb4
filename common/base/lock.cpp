/*
 * Wraps a Windows critical section; a guard holds it from construction to destruction, and the
 * owning thread may nest guards.
 */
#include "lock.h"

CLock::CLock() { InitializeCriticalSection(&m_cs); }
CLock::~CLock() { DeleteCriticalSection(&m_cs); }
void CLock::Lock() { EnterCriticalSection(&m_cs); }
void CLock::Unlock() { LeaveCriticalSection(&m_cs); }

CAutoLock::CAutoLock(CLock* lock) : m_pLock(lock)
{
    if (m_pLock)
        m_pLock->Lock();
}

CAutoLock::~CAutoLock()
{
    if (m_pLock) {
        m_pLock->Unlock();
        m_pLock = nullptr;
    }
}
