#include "isubschan.h"
#include <winsock2.h>
#include <cstddef>
#include <cstring>
#include <vector>
#include "idirlogin.h"
#include "ldglobals.h"
#include "linkdeskrecords.h"

CISubsChan::CISubsChan(int kind) : m_hSubs(nullptr)
{
    if (FEEDWATCH_OpenSubscribe(&m_hSubs, kind) != 0 || !m_hSubs) {
        m_hSubs = nullptr;
        return;
    }
    sockaddr_in address{};
    char session[64] = {0};
    char host[32] = {0};
    uint16_t port = 0;
    if (CIDirLogin::SnapshotLoggedIn(address, session, sizeof session)) {
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&address.sin_addr);
        wsprintfA(host, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        port = ntohs(address.sin_port);
    }
    SecureZeroMemory(session, sizeof session);
    FEEDWATCH_SetSubsServer(m_hSubs, host, port);
    FEEDWATCH_SetSubsDataCB(m_hSubs, this, &CISubsChan::OnData);
}

CISubsChan::~CISubsChan() { CloseSubs(); }

void CISubsChan::CloseSubs()
{
    if (m_hSubs)
        FEEDWATCH_CloseSubscribe(m_hSubs);
    m_hSubs = nullptr;
}

int CISubsChan::StartWork() { return m_hSubs ? FEEDWATCH_StartWork(m_hSubs) : 1; }
int CISubsChan::StopWork() { return m_hSubs ? FEEDWATCH_StopWork(m_hSubs) : 1; }

void CISubsChan::SetDevices(const FeedDevEntry* entries, int count)
{
    if (m_hSubs)
        FEEDWATCH_SetSubsDevice(m_hSubs, count > 0 ? entries : nullptr, count > 0 ? count : 0);
}

void CALLBACK CISubsChan::OnData(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user)
{
    if (user)
        static_cast<CISubsChan*>(user)->OnPush(v1, v2, v3);
}
