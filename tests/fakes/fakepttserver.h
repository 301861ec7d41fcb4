#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"

// The PTT server the push-to-talk control logs in to: lines of text ended by LF, fields split by TAB.
//   LOGIN <device id> <password> <alias> <group id>   -> OK, or DENIED for any other account
//   JOIN <group id> <device id>                         -> JOINED <group id>   (after a login)
//   LEAVE <group id> <device id>                        -> LEFT <group id>
// Anything else is answered ERROR. It logs logins, refusals, joins, leaves and logouts, never a
// password. Loopback only, port 0 unless given.
class CFakePttServer {
public:
    CFakePttServer() = default;
    ~CFakePttServer() { Stop(); }
    CFakePttServer(const CFakePttServer&) = delete;
    CFakePttServer& operator=(const CFakePttServer&) = delete;

    // The one account it accepts; set before Start.
    void SetAccount(const std::string& deviceId, const std::string& password);
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_listener.Port(); }
    const std::string& DeviceId() const { return m_strDeviceId; }
    const std::string& Password() const { return m_strPassword; }

    std::vector<std::string> Log() const;
    // Also gets each log line as it is written (set before Start).
    void SetEcho(std::function<void(const std::string&)> echo) { m_echo = std::move(echo); }

private:
    void Serve(SOCKET sock);
    void Write(const std::string& line);

    CFakeTcpListener m_listener;
    std::string m_strDeviceId = "7001";
    std::string m_strPassword = "talk7001";
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::function<void(const std::string&)> m_echo;
};
