/*
 * Runs a login session with a line-based TCP server on a worker thread and keeps a small state
 * that the owner reads from its own thread. Connect starts the worker; Join and Leave queue a line
 * together with the answer that means success, and the worker sends them one by one, reading each
 * reply before the next. Account, state, queue and notify target are shared under m_mutex, while
 * the socket stays local to the worker. A generation number tells a worker that it has been
 * replaced: its connect, read and command loops compare it at every turn.
 */
#include "pttlink.h"
#include <ws2tcpip.h>

namespace {
const DWORD kConnectMs = 10000;
const DWORD kAnswerMs = 10000;
const long kPollMs = 50;

// TAB splits fields and LF ends a line, so either inside a value would change the message: an
// alias "A<TAB>B" would arrive as alias A with group B.
bool Travels(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

// Ready for `write` (or to read) within the poll period: 1, 0 not yet, -1 failed.
int Poll(SOCKET s, bool write)
{
    fd_set set, errors;
    FD_ZERO(&set);
    FD_ZERO(&errors);
    FD_SET(s, &set);
    // Winsock reports a failed non-blocking connect in the error set, not in the write set.
    FD_SET(s, &errors);
    // The period goes into the microseconds field: 50 ms is 50000.
    timeval wait = {0, kPollMs * 1000};
    int n = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &wait);
    if (n < 0 || FD_ISSET(s, &errors))
        return -1;
    return n > 0 ? 1 : 0;
}

// send may take only part of the bytes: if 30 of 50 went out, the next turn starts at offset 30. A
// full send buffer is waited out in polls until kAnswerMs has passed since the start.
bool SendAll(SOCKET s, const std::string& bytes)
{
    size_t sent = 0;
    DWORD start = GetTickCount();
    while (sent < bytes.size()) {
        int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK && GetTickCount() - start < kAnswerMs) {
            if (Poll(s, true) < 0)
                return false;
            continue;
        }
        // Reached on a real socket error, on a send of nothing, or when the time is up.
        return false;
    }
    return true;
}
}  // namespace

CPttLink::CPttLink() : m_hNotify(nullptr), m_nNotifyMessage(0), m_generation(0) {}

// A std::thread destroyed while still joinable ends the process, so the worker is joined here.
CPttLink::~CPttLink() { Stop(); }

void CPttLink::SetNotify(HWND window, UINT notifyMessage)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hNotify = window;
    m_nNotifyMessage = notifyMessage;
}

// Run copies the account for its login, so a change made now reaches the login at the next
// Connect, while Join and Leave use the new ids at once.
bool CPttLink::SetAccount(const Account& account)
{
    if (!Travels(account.server) || !Travels(account.deviceId) || !Travels(account.password) ||
        !Travels(account.alias) || !Travels(account.groupId))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_account = account;
    return true;
}

CPttLink::Account CPttLink::GetAccount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_account;
}

CPttLink::State CPttLink::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void CPttLink::Connect()
{
    // The old worker must be joined first: assigning to a joinable std::thread ends the process.
    Stop();
    // Stop has raised the number once already, so the first worker runs as generation 2.
    unsigned generation = ++m_generation;
    // Set before the thread starts, so that a Join right after Connect is accepted and the
    // worker's own phases come later.
    SetPhase(Phase::Connecting);
    m_worker = std::thread([this, generation] { Run(generation); });
}

void CPttLink::Stop()
{
    // Raised before the join, since this is what makes the worker leave its loops.
    ++m_generation;
    if (m_worker.joinable())
        m_worker.join();
    {
        // With the worker gone nobody can write an old phase over the idle state, and leftover
        // commands don't reach the next session.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.clear();
        m_state = State();
    }
    // Notify takes m_mutex itself, and the mutex is not recursive, so the block above must have
    // ended.
    Notify();
}

bool CPttLink::Reachable() const { return m_state.phase == Phase::Connecting || m_state.phase == Phase::LoggedIn; }

void CPttLink::Join()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Reachable())
        return;
    // For group 7 and device 42 this queues "JOIN<TAB>7<TAB>42" and expects "JOINED<TAB>7"; the
    // last member is the joined state to set on that answer.
    m_commands.push_back(
        {"JOIN\t" + m_account.groupId + "\t" + m_account.deviceId + "\n", "JOINED\t" + m_account.groupId, true});
}

void CPttLink::Leave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Reachable())
        return;
    // The joined state stays true until the server's LEFT answer arrives.
    m_commands.push_back(
        {"LEAVE\t" + m_account.groupId + "\t" + m_account.deviceId + "\n", "LEFT\t" + m_account.groupId, false});
}

bool CPttLink::Superseded(unsigned generation) const { return m_generation.load() != generation; }

void CPttLink::SetPhase(Phase phase)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.phase = phase;
        // Membership lasts no longer than the login, so a lost link is not shown as joined.
        if (phase != Phase::LoggedIn)
            m_state.joined = false;
    }
    Notify();
}

void CPttLink::SetJoined(bool joined)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.joined = joined;
    }
    Notify();
}

// The message carries no state: the window reads GetState when it handles it, and may then see a
// later state than the one that caused the post. Posting after the lock is released keeps the lock
// short.
void CPttLink::Notify()
{
    HWND window;
    UINT message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        window = m_hNotify;
        message = m_nNotifyMessage;
    }
    if (window)
        PostMessageW(window, message, 0, 0);
}

// Bytes behind the line stay in pending for the next call: "OK\r\nJOI" yields "OK" and keeps
// "JOI". A line already held is returned without touching the socket.
bool CPttLink::ReadLine(SOCKET s, std::string& pending, std::string& line, unsigned generation)
{
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0.
    DWORD start = GetTickCount();
    for (;;) {
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, end + 1);
            return true;
        }
        // An answer is one short line: a peer that sends more without an end is not ours.
        if (pending.size() > 4096 || Superseded(generation) || GetTickCount() - start > kAnswerMs)
            return false;
        int ready = Poll(s, false);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        char buffer[512];
        int n = recv(s, buffer, sizeof buffer, 0);
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        // 0 means that the peer closed the connection in order.
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

bool CPttLink::Exchange(SOCKET s, std::string& pending, const std::string& line, std::string& answer,
                        unsigned generation)
{
    return SendAll(s, line) && ReadLine(s, pending, answer, generation);
}

// A stop from outside also makes the connect loop and Exchange fail, so the failure phases are set
// only while the generation is current. Otherwise a wanted stop would be shown as a lost server.
void CPttLink::Run(unsigned generation)
{
    WSADATA wsa;
    // WSACleanup must match a successful startup, so this failure returns without it.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        SetPhase(Phase::Unreachable);
        return;
    }
    Account account = GetAccount();
    addrinfo hints = {};
    // Only IPv4 addresses are asked for, and the first one found is the only one tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    SOCKET s = INVALID_SOCKET;
    bool connected = false;
    if (getaddrinfo(account.server.c_str(), std::to_string(account.port).c_str(), &hints, &found) == 0 && found) {
        s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Non-blocking, so that connect returns at once and the loop below can watch the
        // generation and the time limit.
        u_long nonBlocking = 1;
        if (s != INVALID_SOCKET && ioctlsocket(s, FIONBIO, &nonBlocking) == 0) {
            int r = connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
            if (r == 0)
                connected = true;
            else if (WSAGetLastError() == WSAEWOULDBLOCK) {
                DWORD start = GetTickCount();
                while (!Superseded(generation) && GetTickCount() - start < kConnectMs) {
                    int ready = Poll(s, true);
                    if (ready != 0) {
                        connected = ready > 0;
                        break;
                    }
                }
            }
        }
        freeaddrinfo(found);
    }
    std::string pending;
    std::string answer;
    if (!connected) {
        if (!Superseded(generation))
            SetPhase(Phase::Unreachable);
    } else if (!Exchange(s, pending,
                         "LOGIN\t" + account.deviceId + "\t" + account.password + "\t" + account.alias + "\t" +
                             account.groupId + "\n",
                         answer, generation)) {
        if (!Superseded(generation))
            SetPhase(Phase::Lost);
    } else if (answer != "OK") {
        // Any answer other than exactly "OK" counts as a refusal.
        if (!Superseded(generation))
            SetPhase(Phase::Denied);
    } else {
        SetPhase(Phase::LoggedIn);
        while (!Superseded(generation)) {
            Command command;
            bool have = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_commands.empty()) {
                    command = m_commands.front();
                    // Taken off before it is sent: a command that fails with the connection is not
                    // repeated.
                    m_commands.pop_front();
                    have = true;
                }
            }
            if (have) {
                if (!Exchange(s, pending, command.line, answer, generation)) {
                    if (!Superseded(generation))
                        SetPhase(Phase::Lost);
                    break;
                }
                // Another answer leaves the joined state as it was, and the session goes on.
                if (answer == command.answer)
                    SetJoined(command.joins);
                continue;
            }
            // Nothing to send: watch for the server going away.
            int ready = Poll(s, false);
            // Back to the queue, so a new command waits about one poll period at most.
            if (ready == 0)
                continue;
            char buffer[256];
            int n = ready > 0 ? recv(s, buffer, sizeof buffer, 0) : -1;
            if (n > 0)
                continue;  // nothing unasked is part of the protocol
            if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
                continue;
            if (!Superseded(generation))
                SetPhase(Phase::Lost);
            break;
        }
    }
    // The socket may exist even when the connect failed, so it is closed on every path.
    if (s != INVALID_SOCKET)
        closesocket(s);
    WSACleanup();
}
