/*
 * Keeps one shared callback pair: Set replaces it and Notify calls it, both under the instance's
 * own lock, while a separate lock guards creation and destruction.
 */
#include "idevchangenotice.h"
#include "callbackslot.h"
#include <new>

namespace {
CLock g_instanceLock;
CIDevChangeNotice* g_pInstance = nullptr;
}

CIDevChangeNotice* CIDevChangeNotice::GetInstance()
{
    CAutoLock guard(&g_instanceLock);
    if (!g_pInstance)
        g_pInstance = new (std::nothrow) CIDevChangeNotice();
    return g_pInstance;
}

void CIDevChangeNotice::DestroyInstance()
{
    CAutoLock guard(&g_instanceLock);
    // Deleting null does nothing, and the cleared pointer lets a later GetInstance create a new
    // object.
    delete g_pInstance;
    g_pInstance = nullptr;
}

CIDevChangeNotice::CIDevChangeNotice() : m_pfnCallback(nullptr), m_pUser(nullptr) {}

void CIDevChangeNotice::Set(void* user, LINKDESK_DevChangeCB callback)
{
    SetCallbackSlot(&m_lock, m_pUser, m_pfnCallback, user, callback);
}

void CIDevChangeNotice::Notify(int code)
{
    CAutoLock guard(&m_lock);
    if (m_pfnCallback)
        m_pfnCallback(code, m_pUser);
}
