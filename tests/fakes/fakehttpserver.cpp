/*
 * Serves canned answers to HTTP GET requests, one per connection. The Set functions store an Entry
 * for a path, and Serve looks it up to decide what to announce, how much to send and whether to
 * keep the connection open. The table, the request log and the count of held connections share
 * m_mutex; Serve copies the entry out so that no lock is held while it sends or waits.
 */
#include "fakehttpserver.h"

namespace {
const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
}

bool CFakeHttpServer::Start(uint16_t port)
{
    return m_listener.Start([this](SOCKET sock, int) { Serve(sock); }, port);
}

void CFakeHttpServer::Stop() { m_listener.Stop(); }

std::string CFakeHttpServer::Root() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/"; }

void CFakeHttpServer::SetFile(const std::string& path, const std::string& body)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Replaces whatever was set for the path before; a connection already being answered keeps its
    // own copy.
    m_files[path] = Entry{body, body.size(), 200, false};
}

void CFakeHttpServer::SetTruncatedFile(const std::string& path, const std::string& body, size_t sentBytes)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // The clamp makes a `sentBytes` beyond the end serve the whole file.
    m_files[path] = Entry{body, sentBytes < body.size() ? sentBytes : body.size(), 200, false};
}

void CFakeHttpServer::SetStalledFile(const std::string& path, const std::string& body, size_t sentBytes)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_files[path] = Entry{body, sentBytes < body.size() ? sentBytes : body.size(), 200, true};
}

void CFakeHttpServer::SetSilent(const std::string& path)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Status 0 keeps Serve from sending even a head, and the hold flag keeps the connection open.
    m_files[path] = Entry{std::string(), 0, 0, true};
}

void CFakeHttpServer::SetStatus(const std::string& path, int status)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_files[path] = Entry{std::string(), 0, status, false};
}

std::vector<std::string> CFakeHttpServer::Requests() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_requests;
}

size_t CFakeHttpServer::HeldNow() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_held;
}

bool CFakeHttpServer::ReadGetTarget(SOCKET sock, HANDLE stop, std::string& target)
{
    // A client on a loaded machine may connect and write its request seconds later; a request the
    // fake dropped would read as one never made.
    const uint32_t kRequestWaitMs = 60000;
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        if (FakeIo::RecvSome(sock, request, kRequestWaitMs, stop) <= 0)
            return false;
    }
    // "GET <target> HTTP/1.x"
    size_t space = request.find(' ');
    // Without the check, npos + 1 would wrap to 0 and the search would start over. For "GET /a.png
    // HTTP/1.1" the spaces are at 3 and 10, which leaves the 6 characters "/a.png".
    size_t second = space == std::string::npos ? std::string::npos : request.find(' ', space + 1);
    if (request.compare(0, 4, "GET ") != 0 || second == std::string::npos)
        return false;
    target = request.substr(space + 1, second - space - 1);
    return true;
}

void CFakeHttpServer::Serve(SOCKET sock)
{
    std::string path;
    if (!ReadGetTarget(sock, m_listener.StopEvent(), path))
        return;
    // The answer for a path not in the table; 9 is the length of the text.
    Entry entry{"not found", 9, 404, false};
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Logged before the lookup and before any answer, so unknown paths are listed too, and a
        // client that has its answer can already find its request in Requests().
        m_requests.push_back(path);
        auto found = m_files.find(path);
        if (found != m_files.end())
            entry = found->second;
    }
    if (entry.status != 0) {
        // The length announced is that of the whole body, while only sentBytes of it follow: 300
        // of 1000 bytes still go out under a Content-Length of 1000.
        std::string head = "HTTP/1.1 " + std::to_string(entry.status) + " " + Reason(entry.status) + "\r\n" +
                           "Content-Type: application/octet-stream\r\n" +
                           "Content-Length: " + std::to_string(entry.body.size()) + "\r\n" +
                           "Connection: close\r\n\r\n";
        FakeIo::SendAll(sock, head + entry.body.substr(0, entry.sentBytes));
    }
    if (entry.hold) {
        // A server that hangs: it neither sends nor closes while the client stays.
        {
            std::lock_guard<std::mutex> g(m_mutex);
            ++m_held;
        }
        // Waits without the lock; holding it here would block the other connections and HeldNow()
        // itself.
        FakeIo::HoldUntil(sock, nullptr, m_listener.StopEvent(), [](const std::string&) {});
        std::lock_guard<std::mutex> g(m_mutex);
        --m_held;
        return;
    }
    // A cut-short answer ends with the connection, as a server that went away would.
    shutdown(sock, SD_SEND);
}
