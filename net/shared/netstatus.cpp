/*
 * Keeps just the latest status pair under one lock: Report overwrites it and marks it new, GetMsg
 * hands it out once, and ClearNew drops the mark without delivering it.
 */
#include "netstatus.h"
#include "callbackslot.h"

CNetStatus::CNetStatus() : m_pCallback(nullptr), m_pUser(nullptr), m_bNew(0), m_nKind(0), m_nCode(0) {}

CNetStatus::~CNetStatus() {}

void CNetStatus::SetMsgCallback(void* user, NetMsgCallback callback)
{
    SetCallbackSlot(&m_lock, m_pUser, m_pCallback, user, callback);
}

int CNetStatus::GetMsg(int& kind, int& code)
{
    CAutoLock guard(&m_lock);
    // Both outputs keep the caller's values in this case.
    if (!m_bNew)
        return 1;
    kind = m_nKind;
    code = m_nCode;
    m_bNew = 0;
    return 0;
}

void CNetStatus::Report(int kind, int code)
{
    CAutoLock guard(&m_lock);
    m_nKind = kind;
    m_nCode = code;
    m_bNew = 1;
    if (m_pCallback)
        m_pCallback(kind, code, m_pUser);
}

void CNetStatus::ClearNew()
{
    CAutoLock guard(&m_lock);
    m_bNew = 0;
}
