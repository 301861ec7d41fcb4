/*
 * Answers a line protocol for logging in and joining groups over TCP, with one Serve call for each
 * connection the listener hands over. Serve gathers bytes until a line is complete, splits it at
 * the tabs and sends one answer line per request. The login lives in Serve's locals and ends with
 * the connection, while the log is shared and guarded by m_mutex. The account and the echo are
 * read without that lock, which is why they are set before Start.
 */
#include "fakepttserver.h"

namespace {
std::vector<std::string> Fields(const std::string& line)
{
    // The result has at least one field, even for an empty line, so the caller may read f[0]
    // unchecked. Two tabs in a row keep the empty field between them.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}
}  // namespace

void CFakePttServer::SetAccount(const std::string& deviceId, const std::string& password)
{
    m_strDeviceId = deviceId;
    m_strPassword = password;
}

bool CFakePttServer::Start(uint16_t port)
{
    return m_listener.Start([this](SOCKET sock, int) { Serve(sock); }, port);
}

void CFakePttServer::Stop() { m_listener.Stop(); }

std::vector<std::string> CFakePttServer::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void CFakePttServer::Write(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(line);
    }
    // Called after the lock is released, so an echo that calls Log() does not deadlock.
    if (m_echo)
        m_echo(line);
}

void CFakePttServer::Serve(SOCKET sock)
{
    std::string pending;
    std::string user;  // the device id logged in on this connection
    bool closing = false;
    FakeIo::HoldUntil(sock, nullptr, m_listener.StopEvent(), [&](const std::string& bytes) {
        if (closing)
            return;
        pending += bytes;
        size_t end;
        // One read may bring several requests or only part of one; the unfinished rest stays in
        // pending for the next bytes.
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<std::string> f = Fields(line);
            std::string answer;
            if (f[0] == "LOGIN" && f.size() == 5) {
                if (f[1] == m_strDeviceId && f[2] == m_strPassword) {
                    user = f[1];
                    Write("ptt login " + f[1] + " (" + f[3] + ") group " + f[4] + " accepted");
                    answer = "OK";
                } else {
                    Write("ptt login " + f[1] + " refused");
                    answer = "DENIED";
                }
            } else if ((f[0] == "JOIN" || f[0] == "LEAVE") && f.size() == 3 && !user.empty() && f[2] == user) {
                const bool join = f[0] == "JOIN";
                Write(std::string(join ? "ptt join " : "ptt leave ") + user + " group " + f[1]);
                answer = (join ? "JOINED\t" : "LEFT\t") + f[1];
            } else {
                Write("ptt bad request " + f[0].substr(0, 16));
                answer = "ERROR";
            }
            FakeIo::SendAll(sock, answer + "\n");
        }
        // A request is one short line: more without an end is not a client of ours.
        if (pending.size() > 4096) {
            Write("ptt request too long");
            closing = true;
            shutdown(sock, SD_BOTH);
        }
    });
    if (!user.empty())
        Write("ptt logout " + user);
}
