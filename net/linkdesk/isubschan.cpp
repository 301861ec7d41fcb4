/*
 * Wraps one feedwatch subscription: the constructor opens it and sets the server and the data
 * callback, SetDevices passes the device list on, and the static OnData turns each push into a
 * virtual OnPush on the object given as user pointer. When opening fails the handle stays null,
 * and the other calls then return without reaching feedwatch.
 */
#include "isubschan.h"
#include <winsock2.h>
#include <cstddef>
#include <cstring>
#include <vector>
#include "idirlogin.h"
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "logwriter.h"

CISubsChan::CISubsChan(int kind) : m_hSubs(nullptr)
{
    if (FEEDWATCH_OpenSubscribe(&m_hSubs, kind) != 0 || !m_hSubs) {
        m_hSubs = nullptr;
        return;
    }
    // The server as the operator named it: a host name is resolved by feedwatch at each connect.
    char host[80] = {0};
    uint16_t port = 0;
    if (!CIDirLogin::SnapshotLoggedInHost(host, sizeof host, port))
        host[0] = 0;
    FEEDWATCH_SetSubsServer(m_hSubs, host, port);
    FEEDWATCH_SetSubsDataCB(m_hSubs, this, &CISubsChan::OnData);
}

CISubsChan::~CISubsChan() { CloseSubs(); }

void CISubsChan::CloseSubs()
{
    if (m_hSubs)
        FEEDWATCH_CloseSubscribe(m_hSubs);
    // A subclass destructor closes first and the base destructor calls this again; the null handle
    // turns that second call into nothing.
    m_hSubs = nullptr;
}

int CISubsChan::StartWork() { return m_hSubs ? FEEDWATCH_StartWork(m_hSubs) : 1; }
int CISubsChan::StopWork() { return m_hSubs ? FEEDWATCH_StopWork(m_hSubs) : 1; }

int CISubsChan::SetDevices(const FeedDevEntry* entries, int count)
{
    if (!m_hSubs)
        return 0;
    const int result = FEEDWATCH_SetSubsDevice(m_hSubs, count > 0 ? entries : nullptr, count > 0 ? count : 0);
    if (result != 0)
        CLogWriter::GetInstance()->Write(2, "CISubsChan::SetDevices %d devices refused", count);
    return result;
}

void CALLBACK CISubsChan::OnData(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user)
{
    if (user)
        static_cast<CISubsChan*>(user)->OnPush(v1, v2, v3);
}
