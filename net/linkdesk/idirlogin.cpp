/*
 * Keeps one datagram session with the directory server. Login stores the account data, opens the
 * socket and starts a thread that logs in, follows redirects, sends keepalives, notices silence
 * and logs in again; Logout ends the thread before it closes the socket. m_lock guards the
 * addresses, session text and sequence number shared with callers, while the logged-in state is an
 * interlocked flag. Downloads fetch address and session through the static Snapshot functions,
 * which hold the instance lock while they copy.
 */
#include "idirlogin.h"
#include <cstddef>
#include <cstring>
#include <new>
#include "callbackslot.h"
#include "feedwatch.h"
#include "idevchangenotice.h"
#include "ldsocket.h"
#include "ldwirerecords.h"
#include "logwriter.h"
#include "md5digest.h"
#include "packhead.h"
#include "streamhublink.h"
#include "tcphelpers.h"
#include "tcptransact.h"
#include "textconv.h"
#include "timeutil.h"
#include "udptransact.h"

namespace {
CLock g_instanceLock;
CIDirLogin* g_pInstance = nullptr;

const char kVersionText[] = "V3.0.1.2 120109";
const uint8_t kTypeSession = 1;
const uint16_t kCmdLogin = 1, kCmdLoginAnswer = 2, kCmdLogout = 3, kCmdKeepalive = 5;
const uint32_t kLoginRequestBytes = sizeof(LoginRequest);
const uint32_t kLoginAnswerBytes = sizeof(LoginAnswer);
// The longest single receive wait, and so about the longest a stop request goes unseen inside
// WaitDatagram.
const uint32_t kSliceMs = 20;
const uint32_t kIdleWaitMs = 20;

// A text field of a received datagram: bounded by its field and terminated.
std::string FieldText(const uint8_t* base, size_t offset, size_t width)
{
    const char* p = reinterpret_cast<const char*>(base + offset);
    return std::string(p, BoundedLengthA(p, width));
}
}

CIDirLogin* CIDirLogin::GetInstance()
{
    CAutoLock guard(&g_instanceLock);
    // A failed allocation leaves the pointer null; the caller gets null and the next call tries
    // again.
    if (!g_pInstance)
        g_pInstance = new (std::nothrow) CIDirLogin();
    return g_pInstance;
}

CIDirLogin* CIDirLogin::PeekInstance()
{
    CAutoLock guard(&g_instanceLock);
    return g_pInstance;
}

void CIDirLogin::DestroyInstance()
{
    CIDirLogin* p;
    {
        CAutoLock guard(&g_instanceLock);
        p = g_pInstance;
        g_pInstance = nullptr;
    }
    // Deleted outside the lock: the destructor waits for the login thread, whose callback may be
    // in a Snapshot function waiting for g_instanceLock. Deleting under the lock could leave both
    // waiting forever.
    delete p;
}

CIDirLogin::CIDirLogin()
    : m_socket(INVALID_SOCKET), m_pfnLogin(nullptr), m_pLoginUser(nullptr), m_szServer(), m_wPort(0),
      m_szLoggedServer(), m_wLoggedPort(0), m_loggedAddress(), m_szAccount(), m_szUser(), m_szDigest(),
      m_nRedirectIndex(0), m_nLoginFlag(0), m_szSession(), m_dwLoginValue(0), m_nLoggedIn(0), m_bAutoRelogin(false),
      m_dwLastAttempt(0), m_bReloginNow(false), m_wSequence(0), m_dwLastKeepalive(0), m_dwLastReceive(0), m_packet(),
      m_recv()
{
}

CIDirLogin::~CIDirLogin()
{
    Logout();
    // Wiped after Logout, because the login thread copies the digest into each request it builds.
    SecureZeroMemory(m_szDigest, sizeof m_szDigest);
}

int CIDirLogin::RegLoginMsg(void* user, LINKDESK_LoginMsgCB callback)
{
    SetCallbackSlot(&m_cbLock, m_pLoginUser, m_pfnLogin, user, callback);
    return 0;
}

void CIDirLogin::NotifyLogin(int code)
{
    // Held during the call as well, so the callback and its user pointer are read as one pair and
    // stay in place until the host returns.
    CAutoLock guard(&m_cbLock);
    if (m_pfnLogin)
        m_pfnLogin(code, m_pLoginUser);
}

uint16_t CIDirLogin::NextSequence()
{
    CAutoLock guard(&m_lock);
    // The first number is 1, and after 65535 the 16-bit counter goes on with 0.
    return ++m_wSequence;
}

void CIDirLogin::SetLoggedIn(bool on) { InterlockedExchange(&m_nLoggedIn, on ? 1 : 0); }

void CIDirLogin::StopThread() { m_thread.Stop(INFINITE); }

// Returns 0 once the thread runs, which says nothing yet about the server's verdict: that arrives
// later through the login callback. 1 means the socket or the thread could not be made.
int CIDirLogin::Login(const char* server, uint16_t port, const char* account, const char* user, const char* password,
                      int flag)
{
    CStreamHubLink::GetInstance().SetDirSvr(server ? server : "", port);
    // The old thread has to be gone first, since it uses m_socket and the relogin flags without
    // taking m_lock.
    Logout();
    {
        CAutoLock guard(&m_lock);
        CopyTextA(m_szServer, sizeof m_szServer, server ? server : "");
        m_wPort = port;
        CopyTextA(m_szAccount, sizeof m_szAccount, account ? account : "");
        CopyTextA(m_szUser, sizeof m_szUser, user ? user : "");
        // Only the digest is stored, and later logins are made from it, so the password is not
        // needed again.
        Md5HexDigest(password, m_szDigest, sizeof m_szDigest, false);
        m_nLoginFlag = flag;
    }
    if (OpenSessionSocket(m_socket) != 0) {
        m_socket = INVALID_SOCKET;
        return 1;
    }
    m_bAutoRelogin = true;
    // Set before the thread starts, so that its first round logs in at once instead of waiting out
    // kReloginMs.
    m_bReloginNow = true;
    if (!m_thread.Start(&CIDirLogin::ThreadRoutine, this)) {
        CloseSocket(m_socket);
        m_socket = INVALID_SOCKET;
        return 1;
    }
    return 0;
}

// The thread never blocks for long (its waits are short slices that watch the stop event), so the
// socket is only closed once the thread has gone: nothing closes it under a running wait.
int CIDirLogin::Logout()
{
    StopThread();
    if (m_socket != INVALID_SOCKET) {
        CloseSocket(m_socket);
        // Marks the socket as gone, so a second Logout, such as the destructor's, closes nothing
        // twice.
        m_socket = INVALID_SOCKET;
    }
    return 0;
}

int CIDirLogin::GetDirSvr(char* address, int addressLength, unsigned short* port, char* session, int sessionLength)
{
    if (!address || !port || !session || addressLength <= 0 || sessionLength <= 0 || !IsLoggedIn())
        return 1;
    CAutoLock guard(&m_lock);
    CopyTextA(address, static_cast<size_t>(addressLength), m_szLoggedServer);
    *port = m_wLoggedPort;
    CopyTextA(session, static_cast<size_t>(sessionLength), m_szSession);
    return 0;
}

int CIDirLogin::GetSession(char* session, int length)
{
    if (!session || length <= 0)
        return 1;
    // Unlike GetDirSvr, this does not ask whether the session is up: it gives the last session
    // text received, or an empty one before any login.
    CopySession(session, static_cast<size_t>(length));
    return 0;
}

void CIDirLogin::CopySession(char* session, size_t size)
{
    CAutoLock guard(&m_lock);
    CopyTextA(session, size, m_szSession);
}

bool CIDirLogin::GetLoggedInTarget(sockaddr_in& address, char* session, size_t sessionSize)
{
    if (!IsLoggedIn())
        return false;
    // Both values are copied under one hold of the lock, so a login that is just being stored
    // cannot be seen half done.
    CAutoLock guard(&m_lock);
    address = m_loggedAddress;
    CopyTextA(session, sessionSize, m_szSession);
    return true;
}

bool CIDirLogin::SnapshotLoggedIn(sockaddr_in& address, char* session, size_t sessionSize)
{
    // Keeps DestroyInstance from taking the object away during the copy. The order is
    // g_instanceLock, then m_lock; code that holds m_lock must not call this.
    CAutoLock guard(&g_instanceLock);
    return g_pInstance && g_pInstance->GetLoggedInTarget(address, session, sessionSize);
}

bool CIDirLogin::GetLoggedInHost(char* host, size_t hostSize, uint16_t& port)
{
    if (!IsLoggedIn())
        return false;
    CAutoLock guard(&m_lock);
    CopyTextA(host, hostSize, m_szLoggedServer);
    port = m_wLoggedPort;
    return true;
}

bool CIDirLogin::SnapshotLoggedInHost(char* host, size_t hostSize, uint16_t& port)
{
    CAutoLock guard(&g_instanceLock);
    return g_pInstance && g_pInstance->GetLoggedInHost(host, hostSize, port);
}

uint32_t CIDirLogin::ThreadRoutine(void* self)
{
    static_cast<CIDirLogin*>(self)->LoginThread();
    return 0;
}

// Returns the datagram's length, 0 when the time is up or -1 when the thread is to stop. The
// buffer must hold kPacketBytes. Datagrams from any other endpoint are dropped without extending
// the wait, as the time is measured from the start.
int CIDirLogin::WaitDatagram(uint8_t* buffer, const sockaddr_in& peer, uint32_t milliseconds)
{
    const uint32_t start = GetTickNow();
    for (;;) {
        if (m_thread.IsStopping())
            return -1;
        // Cleared for every receive, so that bytes behind a short datagram read as zero and not as
        // remains of the one before.
        memset(buffer, 0, kPacketBytes);
        sockaddr_in from{};
        int n = ReceiveDatagram(m_socket, buffer, kPacketBytes, from, kSliceMs);
        if (n > 0 && SameEndpoint(from, peer))
            return n;
        if (HasTickElapsed(start, milliseconds))
            return 0;
    }
}

// Each round does one of three things: serve the running session, attempt a login, or idle for a
// moment. With m_bAutoRelogin off and no session it just idles until it is stopped.
void CIDirLogin::LoginThread()
{
    SetLoggedIn(false);
    bool firstAttempt = true;
    m_dwLastKeepalive = m_dwLastReceive = GetTickNow();
    while (!m_thread.IsStopping()) {
        if (IsLoggedIn()) {
            if (HasTickElapsed(m_dwLastKeepalive, kKeepaliveMs)) {
                SendBareHeader(kCmdKeepalive);
                m_dwLastKeepalive = GetTickNow();
            }
            sockaddr_in server;
            {
                // Copied out so that the lock is not held during the wait, when other threads may
                // ask for the session.
                CAutoLock guard(&m_lock);
                server = m_loggedAddress;
            }
            int n = WaitDatagram(m_recv, server, kSessionWaitMs);
            if (n > 0) {
                // Any datagram from the server's endpoint counts as a sign of life, even one the
                // handler then drops.
                m_dwLastReceive = GetTickNow();
                HandleServerDatagram(m_recv, n, server);
            }
            // Asked again because the datagram just handled may have ended the session, which must
            // not be reported a second time as a lost connection.
            if (IsLoggedIn() && HasTickElapsed(m_dwLastReceive, kSilenceMs)) {
                CLogWriter::GetInstance()->Write(2, "CIDirLogin::LoginProcess GPS_LOGIN_DISCNT");
                NotifyLogin(GPS_LOGIN_DISCNT);
                SetLoggedIn(false);
                // The first attempt after a lost session comes without delay; if it fails, the
                // following ones are kReloginMs apart.
                m_bReloginNow = true;
            }
        } else if (m_bAutoRelogin && (m_bReloginNow || HasTickElapsed(m_dwLastAttempt, kReloginMs))) {
            int result = LoginAttempt();
            // A stop during the attempt ends the thread without reporting a result to the host.
            if (m_thread.IsStopping())
                break;
            if (result != 0) {
                NotifyLogin(result);
                // A login that fails at the first attempt is final: the thread ends and the host
                // has to call Login again. Once a login has succeeded, later failures are retried.
                if (firstAttempt)
                    break;
            } else {
                // Logged in before the host hears of it: a host that asks for the server or sends
                // a command as soon as the success code arrives must find the session up.
                m_dwLastKeepalive = m_dwLastReceive = GetTickNow();
                SetLoggedIn(true);
                firstAttempt = false;
                NotifyLogin(GPS_LOGIN_SUCCESS);
            }
            // Taken after the attempt, so the pause counts from its end however long its waits
            // were.
            m_dwLastAttempt = GetTickNow();
            m_bReloginNow = false;
        } else {
            // Waits on the stop event and not in a plain sleep, so a stop request wakes it at
            // once.
            WaitForSingleObject(m_thread.GetStopEvent(), kIdleWaitMs);
        }
    }
    if (IsLoggedIn()) {
        // Sent twice, as no answer is awaited and a single datagram may be lost.
        SendBareHeader(kCmdLogout);
        SendBareHeader(kCmdLogout);
    }
    SetLoggedIn(false);
}

// Sends up to three requests to one address and reads up to three datagrams after each. A silent
// server without a redirect list thus costs three waits of kAnswerWaitMs before GPS_LOGIN_FAILED.
// Redirects and fallback addresses start the pass count anew.
int CIDirLogin::LoginAttempt()
{
    int result = GPS_LOGIN_FAILED;
    std::string target;
    uint16_t port;
    {
        CAutoLock guard(&m_lock);
        target = m_szServer;
        port = m_wPort;
    }
    // Counts over the whole attempt; beyond kMaxRedirects, each further redirect uses up a pass.
    int redirects = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (m_thread.IsStopping())
            return result;
        memset(m_packet, 0, sizeof m_packet);
        {
            CAutoLock guard(&m_lock);
            // The header carries the stored session text, so one that came with a redirect is
            // presented to the next server.
            FillPackHead(m_packet, kTypeSession, kCmdLogin, kLoginRequestBytes, m_szSession, ++m_wSequence);
            CopyTextA(reinterpret_cast<char*>(m_packet + offsetof(LoginRequest, szVersion)), 64, kVersionText);
            CopyTextA(reinterpret_cast<char*>(m_packet + offsetof(LoginRequest, szAccount)), 32, m_szAccount);
            CopyTextA(reinterpret_cast<char*>(m_packet + offsetof(LoginRequest, szUser)), 32, m_szUser);
            CopyTextA(reinterpret_cast<char*>(m_packet + offsetof(LoginRequest, szDigest)), 256, m_szDigest);
            WriteU32(m_packet + offsetof(LoginRequest, dwValue432), 1);
        }
        sockaddr_in to;
        // Resolved anew for each pass; the result also serves as the peer whose answers
        // WaitDatagram accepts.
        bool sent = ResolveEndpoint(target.c_str(), port, to) &&
                    SendDatagram(m_socket, m_packet, kLoginRequestBytes, to, kAnswerWaitMs);
        // The packet buffer is a member and outlives the attempt, so the digest is wiped whether
        // or not the send worked.
        SecureZeroMemory(m_packet + offsetof(LoginRequest, szDigest), sizeof(LoginRequest::szDigest));
        if (!sent) {
            result = GPS_LOGIN_FAILED;
            continue;
        }
        bool redirected = false;
        for (int datagram = 0; datagram < 3; ++datagram) {
            int n = WaitDatagram(m_recv, to, kAnswerWaitMs);
            if (n < 0)
                return result;
            if (n == 0) {
                CAutoLock guard(&m_lock);
                // One silence may be just a lost datagram, so the address changes from the second
                // pass on: pass 0 times out and is repeated, pass 1 times out and the next list
                // entry takes over.
                if (pass >= 1 && m_nRedirectIndex < m_redirects.size()) {
                    target = m_redirects[m_nRedirectIndex++];
                    pass = -1;  // a fresh pass count for the new address
                }
                break;
            }
            // A stray or late datagram is skipped but uses up one of the three reads.
            if (n < 48 || !CheckPackHead(m_recv, kTypeSession, kCmdLoginAnswer))
                continue;
            // An answer is as long as its header says, and a success or redirect holds its whole
            // record: anything less is no login (and never one with an empty session).
            const uint8_t answerResult = GetPackResult(m_recv);
            if (GetPackTotal(m_recv) != static_cast<uint32_t>(n) ||
                ((answerResult == 0 || answerResult == 8) && static_cast<uint32_t>(n) < kLoginAnswerBytes)) {
                result = GPS_LOGIN_FAILED;
                continue;
            }
            std::string nextTarget;
            uint16_t nextPort = port;
            int code = EvaluateAnswer(m_recv, target.c_str(), port, redirected, nextTarget, nextPort);
            if (!redirected)
                return code;
            target = nextTarget;
            port = nextPort;
            break;
        }
        // A redirect is not counted as a pass, up to a bound: a server that keeps redirecting
        // must not hold the attempt forever.
        if (redirected && ++redirects <= kMaxRedirects)
            --pass;
    }
    return result;
}

// The caller holds m_lock. The main address goes in even when empty, so entry 0 exists; the others
// are added when they are filled and differ from it. With main A, other B, long name C and a login
// made to B, the list becomes B, A, C.
void CIDirLogin::RebuildRedirectList(const uint8_t* answer)
{
    std::string main = FieldText(answer, offsetof(LoginAnswer, szAddrMain), sizeof(LoginAnswer::szAddrMain));
    std::string other = FieldText(answer, offsetof(LoginAnswer, szAddrOther), sizeof(LoginAnswer::szAddrOther));
    std::string longName = FieldText(answer, offsetof(LoginAnswer, szAddrLong), sizeof(LoginAnswer::szAddrLong));
    m_redirects.clear();
    // Cut to 79 characters, which with the terminator fill the 80-byte address buffer used in
    // EvaluateAnswer.
    m_redirects.push_back(main.substr(0, 79));
    if (!other.empty() && other != main)
        m_redirects.push_back(other.substr(0, 79));
    if (!longName.empty() && longName != main)
        m_redirects.push_back(longName.substr(0, 79));
    for (size_t i = 1; i < m_redirects.size(); ++i) {
        if (m_redirects[i] == m_szServer) {
            // Copied before the erase, which destroys the element.
            std::string moved = m_redirects[i];
            m_redirects.erase(m_redirects.begin() + static_cast<std::ptrdiff_t>(i));
            m_redirects.insert(m_redirects.begin(), moved);
            break;
        }
    }
    // Entry 0 is tried at once as the redirect target, so the fallbacks begin at entry 1.
    m_nRedirectIndex = 1;
}

// Turns the server's result byte into a login code and stores what a success or redirect brings.
// nextTarget and nextPort are written only when redirected comes back true; the caller has already
// made sure that the answer holds a whole record in those two cases.
int CIDirLogin::EvaluateAnswer(const uint8_t* answer, const char* target, uint16_t port, bool& redirected,
                               std::string& nextTarget, uint16_t& nextPort)
{
    redirected = false;
    switch (GetPackResult(answer)) {
    case 0: {
        {
            CAutoLock guard(&m_lock);
            CopyTextA(m_szLoggedServer, sizeof m_szLoggedServer, target);
            m_wLoggedPort = port;
            ResolveEndpoint(m_szLoggedServer, port, m_loggedAddress);
            std::string session = FieldText(answer, offsetof(LoginAnswer, szSession), sizeof(LoginAnswer::szSession));
            CopyTextA(m_szSession, sizeof m_szSession, session.c_str());
            m_dwLoginValue = ReadU32(answer + offsetof(LoginAnswer, dwLoginValue));
        }
        char address[80];
        char session[40];
        {
            // Copied out so that the hub link and FEEDWATCH are called without m_lock held.
            CAutoLock guard(&m_lock);
            memcpy(address, m_szLoggedServer, sizeof address);
            memcpy(session, m_szSession, sizeof session);
        }
        CStreamHubLink::GetInstance().SetDirSvr(address, port);
        CStreamHubLink::GetInstance().SetSession(session);
        FEEDWATCH_SetSession(session);
        SecureZeroMemory(session, sizeof session);
        return GPS_LOGIN_SUCCESS;
    }
    case 1:
        return GPS_LOGIN_REFUSED_1;
    case 2:
        return GPS_LOGIN_REFUSED_2;
    case 4:
        // Repeating the login would get the same verdict, so automatic attempts stay off until the
        // next Login.
        m_bAutoRelogin = false;
        return GPS_LOGIN_NEED_UPGRADE;
    case 6:
        return GPS_LOGIN_REFUSED_6;
    case 8: {
        CAutoLock guard(&m_lock);
        RebuildRedirectList(answer);
        nextTarget = m_redirects[0];
        nextPort = ReadU16(answer + offsetof(LoginAnswer, wRedirectPort));
        std::string session = FieldText(answer, offsetof(LoginAnswer, szSession), sizeof(LoginAnswer::szSession));
        CopyTextA(m_szSession, sizeof m_szSession, session.c_str());
        redirected = true;
        // Not seen as a failure by LoginAttempt, which looks at redirected before it uses the
        // code.
        return GPS_LOGIN_FAILED;
    }
    case 9:
        return GPS_LOGIN_REFUSED_9;
    default:
        return GPS_LOGIN_FAILED;
    }
}

// Handles what the server sends during a session. Notices are acknowledged with their own command
// plus one, such as 7 with 8; commands 5 and 6 and unknown ones get no reply.
void CIDirLogin::HandleServerDatagram(const uint8_t* data, int length, const sockaddr_in& from)
{
    if (length < 48 || !CheckDatagramHead(data, static_cast<size_t>(length)) ||
        data[offsetof(NetPackHead, cType)] != kTypeSession)
        return;
    uint16_t command = GetPackCommand(data);
    uint16_t answer = 0;
    switch (command) {
    // Nothing to do: LoginThread has already taken its arrival as a sign of life.
    case 5:
        return;
    case 6:
        NotifyLogin(GPS_LOGIN_FAILED);
        // Automatic relogin stays on here, so the thread logs in again as soon as kReloginMs have
        // passed since the last attempt.
        SetLoggedIn(false);
        return;
    case 7:
        NotifyLogin(GPS_LOGIN_NOTICE_7);
        answer = 8;
        break;
    case 11:
        NotifyLogin(GPS_LOGIN_NOTICE_11);
        answer = 12;
        break;
    case 13:
        if (CIDevChangeNotice* notice = CIDevChangeNotice::GetInstance())
            notice->Notify(LINKDESK_DEVICE_LIST_CHANGED);
        // Acknowledged even when there is no notice object to pass it to.
        answer = 14;
        break;
    case 15:
        NotifyLogin(GPS_LOGIN_NOTICE_15);
        answer = 16;
        break;
    case 17:
        NotifyLogin(GPS_LOGIN_NOTICE_17);
        answer = 18;
        break;
    default: {
        char trace[80];
        _snprintf(trace, sizeof trace - 1, "CIDirLogin::AnalyRecvData unkown Packet:%d\n", command);
        // _snprintf writes no terminator when the text fills its limit.
        trace[sizeof trace - 1] = '\0';
        OutputDebugStringA(trace);
        return;
    }
    }
    // Notices 7, 11, 15 and 17 end the session for good, until the host calls Login; 13 reports a
    // changed device list and leaves it up.
    if (command != 13) {
        m_bAutoRelogin = false;
        SetLoggedIn(false);
    }
    uint8_t reply[sizeof(NetPackHead)];
    // The reply is the received header with a new command and length, so its other fields, such as
    // the sequence number, go back as they came.
    memcpy(reply, data, sizeof reply);
    WriteU16(reply + offsetof(NetPackHead, wCommand), answer);
    WriteU32(reply + offsetof(NetPackHead, dwTotal), sizeof reply);
    SendDatagram(m_socket, reply, sizeof reply, from, 100);
}

void CIDirLogin::SendBareHeader(uint16_t command)
{
    uint8_t head[48] = {};
    sockaddr_in server;
    {
        // Session, sequence number and address are taken together; the send itself happens after
        // the lock is released.
        CAutoLock guard(&m_lock);
        FillPackHead(head, kTypeSession, command, sizeof head, m_szSession, ++m_wSequence);
        server = m_loggedAddress;
    }
    SendDatagram(m_socket, head, sizeof head, server, 100);
}

// Works without a login: it uses an empty session and a socket of its own, so it cannot take
// datagrams meant for the login thread. Returns the server's result code, or 1 when the exchange
// could not be made.
int CIDirLogin::FreePresetGet(const char* devIdno, uint32_t value, const char* server, uint16_t port,
                              uint32_t* freePreset)
{
    if (!devIdno || !server)
        return 1;
    uint8_t body[sizeof(FreePresetBody)] = {};
    CopyTextA(reinterpret_cast<char*>(body + offsetof(FreePresetBody, szDevId)), 32, devIdno);
    WriteU32(body + offsetof(FreePresetBody, dwValue), value);
    SOCKET sock = INVALID_SOCKET;
    if (CreateUdpSocket(sock) != 0)
        return 1;
    uint8_t result = 0;
    uint8_t* answer = nullptr;
    uint32_t answerLength = 0;
    int r = UdpTransact(sock, "", 2, 48, NextSequence(), body, sizeof body, 49, result, answer, answerLength, server,
                        port);
    CloseSocket(sock);
    if (r != 0)
        return 1;
    // The output is written only for result 0 with at least four bytes of answer; otherwise the
    // caller's value stays unchanged.
    if (result == 0 && freePreset && answerLength >= 4)
        *freePreset = ReadU32(answer);
    ReleaseNetAnswer(answer);
    return result;
}
