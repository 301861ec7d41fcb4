#pragma once
#include <winsock2.h>
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"
#include "fakewire.h"

// The directory server's session side over UDP: login (any result code, a redirect, silence, a late
// answer, an answer from another port), keepalive echo, pushed notices and message-centre answers
// (normal, none, duplicate, unknown sequence). Written from the protocol tables with FakeWire.
class CFakeSessionServer {
public:
    enum LoginMode { LoginAnswer, LoginSilent, LoginLate, LoginOtherPort };
    enum McMode { McAnswer, McNone, McDuplicate, McUnknownSequence };

    struct Datagram {
        FakeWire::HeadFields head;
        std::string bytes;
        sockaddr_in from;
    };

    CFakeSessionServer();
    ~CFakeSessionServer();
    // On 127.0.0.1; port 0: any free port.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_main.Port(); }

    // Login answers: the result byte, the session text (byte 52) and the login value (byte 48).
    void SetLogin(LoginMode mode, uint8_t result = 0, const std::string& session = "S-0001");
    // Login answers cut to `bytes` (0: whole), their length field `totalDelta` off their size.
    void SetLoginCut(size_t bytes, int totalDelta = 0);
    // Result 8 with the redirect block: texts at bytes 96, 224 and 256 and the port at 290.
    void SetRedirect(const std::string& at96, const std::string& at224, const std::string& at256, uint16_t port);
    void SetKeepaliveEcho(bool on);
    void SetMc(McMode mode);
    // The answer of one MC request (type, command): result byte and body; default result 0, no body.
    // Address requests (type 3) are answered only when a reply was set for them.
    void SetMcReply(uint8_t type, uint16_t command, uint8_t result, const std::string& body);
    // A computed answer of one request (any type but the login and keepalive): given the whole
    // datagram, it returns the result byte and the body. Takes precedence over SetMcReply.
    using Answerer = std::function<std::pair<uint8_t, std::string>(const std::string& datagram)>;
    // Every request (type, command) answered with `result` and no body, or not at all (kMcSilent), ahead
    // of the takers, answerers and replies; kMcNormal puts them back.
    static constexpr int kMcSilent = -1;
    static constexpr int kMcNormal = -2;
    void SetMcOverride(uint8_t type, uint16_t command, int result);
    void SetAnswerer(uint8_t type, uint16_t command, Answerer answerer);
    // A request (type, command) handed whole to its taker, outside the server's lock, which answers
    // it when it likes (SendRaw to the datagram's `from`) or never. Takes precedence over the answerers.
    using Taker = std::function<void(const Datagram& datagram)>;
    void SetTaker(uint8_t type, uint16_t command, Taker taker);
    // Only this user with the MD5 text of this password logs in; any other user or password is
    // refused with result 2 (wrong password). Without an account every login is taken.
    void SetAccount(const std::string& user, const std::string& password);
    // Sees every datagram after it was handled, outside the server's lock; `loginResult` is the
    // result byte of the login answer sent for it, or -1 when none was sent.
    using Observer = std::function<void(const Datagram& datagram, int loginResult)>;
    void SetObserver(Observer observer);

    // A notice (type 1, the command) to the client's session socket (the sender of the last session
    // datagram: login, keepalive, logout; before any, whoever spoke last), from the main port or another.
    bool PushNotice(uint16_t command, bool fromOtherPort = false);
    bool PushRaw(const std::string& bytes, bool fromOtherPort = false);
    // To a given client socket (the `from` of a datagram it sent).
    bool SendRaw(const std::string& bytes, const sockaddr_in& to, bool fromOtherPort = false);

    int Count(uint8_t type, uint16_t command);
    bool WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs);
    std::vector<Datagram> All(uint8_t type, uint16_t command);

private:
    void OnDatagram(const std::string& bytes, const sockaddr_in& from);
    std::string BuildLoginAnswer(uint16_t sequence, uint8_t result);
    uint8_t LoginResultFor(const std::string& request) const;

    CFakeUdpEndpoint m_main;
    CFakeUdpEndpoint m_other;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    LoginMode m_loginMode;
    uint8_t m_cLoginResult;
    size_t m_nLoginCut = 0;
    int m_nLoginTotalDelta = 0;
    std::string m_session;
    std::string m_redirect96, m_redirect224, m_redirect256;
    uint16_t m_wRedirectPort;
    bool m_bEcho;
    McMode m_mcMode;
    std::map<uint32_t, std::pair<uint8_t, std::string>> m_mcReplies;
    std::map<uint32_t, int> m_mcOverrides;
    std::map<uint32_t, Answerer> m_answerers;
    std::map<uint32_t, Taker> m_takers;
    Observer m_observer;
    bool m_bAccount;
    std::string m_user, m_digest;
    bool m_bHaveClient;
    bool m_bHaveSession;  // m_client sent a session datagram (type 1)
    sockaddr_in m_client;
    bool m_bHeldLate;
    uint16_t m_wHeldSequence;
    std::map<uint32_t, std::vector<Datagram>> m_seen;
};
