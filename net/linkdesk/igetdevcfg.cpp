#include "igetdevcfg.h"
#include <cstddef>
#include <cstring>
#include "idirlogin.h"
#include "ldglobals.h"
#include "packhead.h"

CIGetDevCfg::CIGetDevCfg(const char* devId)
    : m_szHost{}, m_wPort(0), m_szSession{}, m_pfnData(nullptr), m_pUser(nullptr)
{
    m_block.dwKind = 4;
    CopyDevIdField(m_block.szDevId, devId);
}

CIGetDevCfg::~CIGetDevCfg()
{
    Stop();
    SecureZeroMemory(m_szSession, sizeof m_szSession);
}

int CIGetDevCfg::StartStream()
{
    sockaddr_in address{};
    char session[64] = {0};
    // A stream under way keeps the server it started with.
    if (IsRunning())
        return 0;
    m_szHost[0] = 0;
    m_wPort = 0;
    if (CIDirLogin::SnapshotLoggedIn(address, session, sizeof session) &&
        CIDirLogin::SnapshotLoggedInHost(m_szHost, sizeof m_szHost, m_wPort)) {
        // The server's own text (a host name stays a name) for the address list's own-server rule.
        memcpy(m_szSession, session, sizeof m_szSession);
        m_szSession[sizeof m_szSession - 1] = 0;
    }
    SecureZeroMemory(session, sizeof session);
    return Start();
}

void CIGetDevCfg::OnStreamData(const uint8_t* valueHead, const uint8_t* payload, uint32_t length)
{
    if (ReadU32(valueHead + offsetof(DataValueHead, dwKind)) == 16 && m_pfnData)
        m_pfnData(payload, static_cast<int>(length), ReadU32(valueHead + offsetof(DataValueHead, dwValue)), m_pUser);
}
