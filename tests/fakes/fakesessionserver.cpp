/*
 * Plays a session server over UDP and records each datagram with a valid head, so a test can
 * count, await and inspect them. OnDatagram runs on the main endpoint's reader thread: under
 * m_mutex it files the datagram and picks the replies from the modes, overrides and bodies the
 * setters stored, then sends them with the lock released. The setters take the same mutex, so
 * behaviour can be changed while the server runs. A second endpoint only sends, which lets an
 * answer or notice come from a port the client did not address.
 */
#include "fakesessionserver.h"
#include <wincrypt.h>
#include <chrono>

using namespace FakeWire;

CFakeSessionServer::CFakeSessionServer()
    : m_loginMode(LoginAnswer), m_cLoginResult(0), m_session("S-0001"), m_wRedirectPort(0), m_bEcho(true),
      m_mcMode(McAnswer), m_bAccount(false), m_bHaveClient(false), m_bHaveSession(false), m_client(), m_bHeldLate(false), m_wHeldSequence(0)
{
}

CFakeSessionServer::~CFakeSessionServer() { Stop(); }

bool CFakeSessionServer::Start(uint16_t port)
{
    // Started first, because the first datagram on m_main may already need a reply from this port.
    if (!m_other.Start(nullptr))
        return false;
    return m_main.Start([this](const std::string& bytes, const sockaddr_in& from) { OnDatagram(bytes, from); }, port);
}

void CFakeSessionServer::Stop()
{
    // Stopping m_main joins its reader thread, so no OnDatagram is still sending through m_other
    // when that closes.
    m_main.Stop();
    m_other.Stop();
}

void CFakeSessionServer::SetLogin(LoginMode mode, uint8_t result, const std::string& session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginMode = mode;
    m_cLoginResult = result;
    m_session = session;
    // Forgets a held login, so LoginLate begins by holding one again.
    m_bHeldLate = false;
}

// The redirect texts and port stay in later login answers too, since SetLogin leaves them alone.
void CFakeSessionServer::SetRedirect(const std::string& at96, const std::string& at224, const std::string& at256,
                                     uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginMode = LoginAnswer;
    m_cLoginResult = 8;
    m_redirect96 = at96;
    m_redirect224 = at224;
    m_redirect256 = at256;
    m_wRedirectPort = port;
}

void CFakeSessionServer::SetKeepaliveEcho(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEcho = on;
}

void CFakeSessionServer::SetMc(McMode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mcMode = mode;
}

void CFakeSessionServer::SetMcReply(uint8_t type, uint16_t command, uint8_t result, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mcReplies[CommandKey(type, command)] = {result, body};
}

void CFakeSessionServer::SetMcOverride(uint8_t type, uint16_t command, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any other value is kept: a negative one makes OnDatagram silent for this command, and 0 or
    // more becomes the result byte of an answer without body.
    if (result == kMcNormal)
        m_mcOverrides.erase(CommandKey(type, command));
    else
        m_mcOverrides[CommandKey(type, command)] = result;
}

// The answerer is called with m_mutex held, so it must not call a method of this class that locks,
// or it would deadlock.
void CFakeSessionServer::SetAnswerer(uint8_t type, uint16_t command, Answerer answerer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerers[CommandKey(type, command)] = std::move(answerer);
}

// A taker replaces the automatic answer: OnDatagram sends nothing for the command and hands over
// the datagram after unlocking. The taker can reply itself through SendRaw.
void CFakeSessionServer::SetTaker(uint8_t type, uint16_t command, Taker taker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_takers[CommandKey(type, command)] = std::move(taker);
}

namespace {
// MD5 as 32 lower-case hexadecimal digits, through the system's provider (not the client's code).
std::string Md5Hex(const std::string& text)
{
    // Stays empty when a provider step fails.
    std::string hex;
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    if (!CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return hex;
    BYTE digest[16];
    DWORD size = sizeof digest;
    if (CryptCreateHash(prov, CALG_MD5, 0, 0, &hash) &&
        CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
        // The high half of each byte comes first: 0x3F becomes "3f".
        static const char kDigits[] = "0123456789abcdef";
        for (DWORD i = 0; i < size; ++i) {
            hex += kDigits[digest[i] >> 4];
            hex += kDigits[digest[i] & 15];
        }
    }
    if (hash)
        CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
    return hex;
}

// A field that runs past the end of the datagram reads as empty. One that fills its whole width
// without a zero byte is returned complete.
std::string FieldText(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}
}

void CFakeSessionServer::SetObserver(Observer observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

void CFakeSessionServer::SetAccount(const std::string& user, const std::string& password)
{
    // Hashed before the lock is taken. An empty password is kept as an empty digest, not as the
    // MD5 of no bytes, so it matches a digest field that starts with a zero byte.
    std::string digest = password.empty() ? std::string() : Md5Hex(password);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bAccount = true;
    m_user = user;
    m_digest = digest;
}

// The login request: user name at 144 [32], password digest at 176 [256].
uint8_t CFakeSessionServer::LoginResultFor(const std::string& request) const
{
    // The account counts only while the scripted result is 0; a test that set 8 gets 8 whatever
    // the request carries.
    if (!m_bAccount || m_cLoginResult != 0)
        return m_cLoginResult;
    bool match = FieldText(request, 144, 32) == m_user && FieldText(request, 176, 256) == m_digest;
    return match ? 0 : 2;
}

// Login answer: header (type 1, command 2, the result), u32 login value at 48, session [44] at 52,
// redirect texts at 96 [128], 224 [32], 256 [34], u16 port at 290: 292 bytes.
std::string CFakeSessionServer::BuildLoginAnswer(uint16_t sequence, uint8_t result)
{
    std::string body;
    PutU32(body, 0x12345678);
    PutText(body, m_session, 44);
    PutText(body, m_redirect96, 128);
    PutText(body, m_redirect224, 32);
    PutText(body, m_redirect256, 34);
    PutU16(body, m_wRedirectPort);
    // The whole body is 244 bytes. A cut of 100 keeps 52 of them, for a datagram of 100 bytes; a
    // cut below 48, or of 292 and more, changes nothing.
    if (m_nLoginCut >= 48 && m_nLoginCut - 48 < body.size())
        body.resize(m_nLoginCut - 48);
    // The delta makes the stated length differ from the bytes sent: a cut of 100 with a delta of
    // 192 still claims 292. A negative delta comes out right after the cast to 32 bits.
    return Head(1, 2, result, static_cast<uint32_t>(48 + body.size() + m_nLoginTotalDelta), sequence) + body;
}

void CFakeSessionServer::SetLoginCut(size_t bytes, int totalDelta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nLoginCut = bytes;
    m_nLoginTotalDelta = totalDelta;
}

// The order of the branches sets the priority: type 1 commands 1 and 5 first, then overrides,
// takers, answerers and last the stored replies. An override for those two commands therefore has
// no effect, and McNone silences takers, answerers and stored replies but not overrides.
void CFakeSessionServer::OnDatagram(const std::string& bytes, const sockaddr_in& from)
{
    HeadFields head = ReadHead(bytes);
    if (!head.bValid)
        return;
    std::vector<std::pair<std::string, bool>> replies;  // bytes, from the other port
    Observer observer;
    Taker taker;
    int loginResult = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied, because it is called after the lock is released and SetObserver may replace it
        // meanwhile.
        observer = m_observer;
        // Notices go to the session's socket: the message centre's commands come from another one.
        if (head.cType == 1 || !m_bHaveSession) {
            // Before the first type 1 datagram any sender is taken as the client; afterwards only
            // type 1 moves the address.
            m_client = from;
            m_bHaveClient = true;
            m_bHaveSession = m_bHaveSession || head.cType == 1;
        }
        // Filed before a reply is chosen, so commands left unanswered are counted too.
        m_seen[CommandKey(head.cType, head.wCommand)].push_back({head, bytes, from});
        if (head.cType == 1 && head.wCommand == 1) {
            switch (m_loginMode) {
            case LoginAnswer:
                replies.push_back({BuildLoginAnswer(head.wSequence, LoginResultFor(bytes)), false});
                break;
            case LoginOtherPort:
                replies.push_back({BuildLoginAnswer(head.wSequence, LoginResultFor(bytes)), true});
                break;
            case LoginLate:
                // Each login is answered only when the next arrives, under the earlier sequence:
                // logins 5, 6 and 7 bring nothing, the answer to 5, then the answer to 6. The
                // account is not consulted here.
                if (m_bHeldLate)
                    replies.push_back({BuildLoginAnswer(m_wHeldSequence, m_cLoginResult), false});
                m_bHeldLate = true;
                m_wHeldSequence = head.wSequence;
                break;
            case LoginSilent:
                break;
            }
        } else if (head.cType == 1 && head.wCommand == 5) {
            if (m_bEcho)
                replies.push_back({Head(1, 5, 0, 48, head.wSequence, head.session), false});
        } else if (m_mcOverrides.count(CommandKey(head.cType, head.wCommand))) {
            const int result = m_mcOverrides[CommandKey(head.cType, head.wCommand)];
            if (result >= 0)
                replies.push_back({Head(head.cType, static_cast<uint16_t>(head.wCommand + 1), static_cast<uint8_t>(result),
                                        48, head.wSequence),
                                   false});
        } else if (m_takers.count(CommandKey(head.cType, head.wCommand)) && m_mcMode != McNone) {
            taker = m_takers[CommandKey(head.cType, head.wCommand)];
        } else if (m_answerers.count(CommandKey(head.cType, head.wCommand)) && m_mcMode != McNone) {
            auto answer = m_answerers[CommandKey(head.cType, head.wCommand)](bytes);
            replies.push_back({Head(head.cType, static_cast<uint16_t>(head.wCommand + 1), answer.first,
                                    static_cast<uint32_t>(48 + answer.second.size()), head.wSequence) +
                                   answer.second,
                               false});
        } else if ((head.cType == 2 || head.cType == 6 || (head.cType == 1 && head.wCommand == 9) ||
                    (head.cType == 3 && m_mcReplies.count(CommandKey(3, head.wCommand)))) &&
                   m_mcMode != McNone) {
            // Without a stored reply the answer is result 0 and no body. Type 3 gets here only if
            // SetMcReply stored one for the command.
            auto it = m_mcReplies.find(CommandKey(head.cType, head.wCommand));
            uint8_t result = it == m_mcReplies.end() ? 0 : it->second.first;
            std::string body = it == m_mcReplies.end() ? std::string() : it->second.second;
            // The sum wraps at 16 bits: 65000 becomes 464.
            uint16_t sequence = m_mcMode == McUnknownSequence ? static_cast<uint16_t>(head.wSequence + 1000)
                                                              : head.wSequence;
            std::string answer = Head(head.cType, static_cast<uint16_t>(head.wCommand + 1), result,
                                      static_cast<uint32_t>(48 + body.size()), sequence) +
                                 body;
            replies.push_back({answer, false});
            if (m_mcMode == McDuplicate)
                replies.push_back({answer, false});
        }
    }
    // WaitCount may return before the replies below are sent, so it shows that a datagram arrived,
    // not that it was answered.
    m_changed.notify_all();
    for (auto& r : replies) {
        // Byte 4 of the answer is what the observer receives as the login result; it stays -1 if
        // no login answer went out.
        if (head.cType == 1 && head.wCommand == 1 && r.first.size() > 4)
            loginResult = static_cast<uint8_t>(r.first[4]);
        (r.second ? m_other : m_main).SendTo(r.first, from);
    }
    // Taker and observer run without the lock, so they may use the locking methods, but not Stop,
    // which would join this very thread.
    if (taker)
        taker({head, bytes, from});
    if (observer)
        observer({head, bytes, from}, loginResult);
}

bool CFakeSessionServer::PushNotice(uint16_t command, bool fromOtherPort)
{
    // Sequence and session are fixed and do not follow SetLogin; a notice for another session has
    // to go through PushRaw.
    return PushRaw(Head(1, command, 0, 48, 7, "S-0001"), fromOtherPort);
}

// Fails until a valid datagram has shown where the client is. The address is copied under the lock
// and the send happens outside it.
bool CFakeSessionServer::PushRaw(const std::string& bytes, bool fromOtherPort)
{
    sockaddr_in to;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bHaveClient)
            return false;
        to = m_client;
    }
    return (fromOtherPort ? m_other : m_main).SendTo(bytes, to);
}

bool CFakeSessionServer::SendRaw(const std::string& bytes, const sockaddr_in& to, bool fromOtherPort)
{
    return (fromOtherPort ? m_other : m_main).SendTo(bytes, to);
}

int CFakeSessionServer::Count(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seen.find(CommandKey(type, command));
    return it == m_seen.end() ? 0 : static_cast<int>(it->second.size());
}

bool CFakeSessionServer::WaitCount(uint8_t type, uint16_t command, int count, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before waiting, so datagrams already filed count: this is the
    // running total, not the arrivals since the call.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_seen.find(CommandKey(type, command));
        return it != m_seen.end() && static_cast<int>(it->second.size()) >= count;
    });
}

// Returns a copy, so the caller can go through it while more datagrams arrive.
std::vector<CFakeSessionServer::Datagram> CFakeSessionServer::All(uint8_t type, uint16_t command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seen.find(CommandKey(type, command));
    return it == m_seen.end() ? std::vector<Datagram>() : it->second;
}
