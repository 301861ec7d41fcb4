#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// The control's connection to the PTT server: one TCP connection, owned by a worker thread, speaking
// lines of UTF-8 text ended by LF with fields split by TAB:
//   LOGIN <device id> <password> <alias> <group id>   answered OK or DENIED
//   JOIN <group id> <device id>                         answered JOINED <group id>
//   LEAVE <group id> <device id>                        answered LEFT <group id>
// Calls come from the control's thread and never wait for the network; every change of state is
// posted to the notify window as `notifyMessage`.
class CPttLink {
public:
    enum class Phase { Idle, Connecting, LoggedIn, Denied, Unreachable, Lost };
    struct Account {
        std::string server;
        int port = 0;
        std::string deviceId;
        std::string password;
        std::string alias;
        std::string groupId;
    };
    struct State {
        Phase phase = Phase::Idle;
        bool joined = false;
    };

    CPttLink();
    ~CPttLink();
    CPttLink(const CPttLink&) = delete;
    CPttLink& operator=(const CPttLink&) = delete;

    void SetNotify(HWND window, UINT notifyMessage);
    // A field that holds a TAB, CR or LF cannot travel: false, nothing changes.
    bool SetAccount(const Account& account);
    // Drops any connection and logs in anew with the account set last.
    void Connect();
    // Queued behind the login; dropped when the link is not logged in by then.
    void Join();
    void Leave();
    // Ends the connection and the worker; the state goes back to idle.
    void Stop();
    State GetState() const;
    Account GetAccount() const;

private:
    void Run(unsigned generation);
    // Sends one line and reads the answer line; false when the connection failed or was superseded.
    bool Exchange(SOCKET s, std::string& pending, const std::string& line, std::string& answer, unsigned generation);
    bool ReadLine(SOCKET s, std::string& pending, std::string& line, unsigned generation);
    void SetPhase(Phase phase);
    void SetJoined(bool joined);
    void Notify();
    bool Superseded(unsigned generation) const;
    // Under the lock: a login is under way or done.
    bool Reachable() const;

    mutable std::mutex m_mutex;
    Account m_account;
    State m_state;
    struct Command {
        std::string line;
        std::string answer;  // the whole answer line that means success
        bool joins;
    };
    std::deque<Command> m_commands;  // in order
    HWND m_hNotify;
    UINT m_nNotifyMessage;
    std::thread m_worker;
    std::atomic<unsigned> m_generation;
};
