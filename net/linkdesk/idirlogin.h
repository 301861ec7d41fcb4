#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "linkdesk.h"
#include "lock.h"
#include "workerthread.h"

// The session with the directory server: login over UDP on the login thread, keepalive every 10 s,
// loss of the session after 30 s of silence, relogin, the server's notices and their answers, and
// the logout. One per process, created on first use and destroyed by LINKDESK_UnInitialize.
// Only datagrams from the server asked (address and port) are read; anything else is dropped.
// Host-facing calls (Login, Logout, Get...) run on the host's threads; everything else on the
// login thread.
class CIDirLogin {
public:
    static constexpr uint32_t kPacketBytes = 1460;
    static constexpr uint32_t kKeepaliveMs = 10000;
    static constexpr uint32_t kSilenceMs = 30000;
    static constexpr uint32_t kReloginMs = 10000;
    static constexpr uint32_t kAnswerWaitMs = 5000;
    static constexpr uint32_t kSessionWaitMs = 1000;
    static constexpr int kMaxRedirects = 8;

    static CIDirLogin* GetInstance();
    // Null when none was made.
    static CIDirLogin* PeekInstance();
    // Ends the thread (logging out when logged in) and deletes the object.
    static void DestroyInstance();

    int RegLoginMsg(void* user, LINKDESK_LoginMsgCB callback);
    int Login(const char* server, uint16_t port, const char* account, const char* user, const char* password, int flag);
    int Logout();
    int GetDirSvr(char* address, int addressLength, unsigned short* port, char* session, int sessionLength);
    int GetSession(char* session, int length);
    int FreePresetGet(const char* devIdno, uint32_t value, const char* server, uint16_t port, uint32_t* freePreset);

    bool IsLoggedIn() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nLoggedIn), 0, 0) != 0; }
    // The logged-in server as an address and the session text; false when not logged in.
    bool GetLoggedInTarget(sockaddr_in& address, char* session, size_t sessionSize);
    bool GetLoggedInHost(char* host, size_t hostSize, uint16_t& port);
    // The same for other threads of the library (the message centre): read under the instance
    // lock, so it never meets an object that LINKDESK_UnInitialize is deleting.
    static bool SnapshotLoggedIn(sockaddr_in& address, char* session, size_t sessionSize);
    // The logged-in server as the operator named it (a host name stays a name) and its port; false
    // when not logged in.
    static bool SnapshotLoggedInHost(char* host, size_t hostSize, uint16_t& port);
    void CopySession(char* session, size_t size);

private:
    CIDirLogin();
    ~CIDirLogin();

    static uint32_t ThreadRoutine(void* self);
    void LoginThread();
    int LoginAttempt();
    int EvaluateAnswer(const uint8_t* answer, const char* target, uint16_t port, bool& redirected,
                       std::string& nextTarget, uint16_t& nextPort);
    void RebuildRedirectList(const uint8_t* answer);
    void HandleServerDatagram(const uint8_t* data, int length, const sockaddr_in& from);
    // > 0 bytes of a datagram from `peer`, 0 on time-out (library clock), -1 when the stop event is set.
    int WaitDatagram(uint8_t* buffer, const sockaddr_in& peer, uint32_t milliseconds);
    void SendBareHeader(uint16_t command);
    void StopThread();
    void NotifyLogin(int code);
    void SetLoggedIn(bool on);
    uint16_t NextSequence();

    CWorkerThread m_thread;
    SOCKET m_socket;
    CLock m_cbLock;  // held while the login callback runs
    LINKDESK_LoginMsgCB m_pfnLogin;
    void* m_pLoginUser;
    CLock m_lock;  // the texts below, read by other threads
    char m_szServer[80];
    uint16_t m_wPort;
    char m_szLoggedServer[80];
    uint16_t m_wLoggedPort;
    sockaddr_in m_loggedAddress;
    char m_szAccount[128];
    char m_szUser[128];
    char m_szDigest[128];
    std::vector<std::string> m_redirects;
    uint32_t m_nRedirectIndex;
    int m_nLoginFlag;
    char m_szSession[40];
    uint32_t m_dwLoginValue;
    volatile LONG m_nLoggedIn;
    bool m_bAutoRelogin;
    uint32_t m_dwLastAttempt;
    bool m_bReloginNow;
    uint16_t m_wSequence;
    uint32_t m_dwLastKeepalive;
    uint32_t m_dwLastReceive;
    uint8_t m_packet[kPacketBytes];
    uint8_t m_recv[kPacketBytes];
};
