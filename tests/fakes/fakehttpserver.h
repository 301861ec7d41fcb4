#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"

// The platform's web port as far as the client fetches files from it: HTTP/1.1 GET on 127.0.0.1,
// one request per connection, answered from a table of paths. A file may be served whole, cut
// short (the Content-Length still announces the whole file, then the connection closes), stalled
// (cut short, but the connection stays open and silent), or with another status; a path may also
// get no answer at all while its connection stays open. Unknown paths get 404.
class CFakeHttpServer {
public:
    CFakeHttpServer() = default;
    ~CFakeHttpServer() { Stop(); }
    CFakeHttpServer(const CFakeHttpServer&) = delete;
    CFakeHttpServer& operator=(const CFakeHttpServer&) = delete;

    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_listener.Port(); }
    // "http://127.0.0.1:<port>/".
    std::string Root() const;

    // The path as requested, e.g. "/product/vexra/install/logo.png".
    void SetFile(const std::string& path, const std::string& body);
    // Announces the whole body but sends only its first `sentBytes` bytes.
    void SetTruncatedFile(const std::string& path, const std::string& body, size_t sentBytes);
    void SetStatus(const std::string& path, int status);
    // Sends the head and the first `sentBytes` bytes, then nothing more until the client goes.
    void SetStalledFile(const std::string& path, const std::string& body, size_t sentBytes);
    // Reads the request and never answers; the connection stays open until the client goes.
    void SetSilent(const std::string& path);
    // Reads one request's head and gives the target of its "GET <target> HTTP/1.x" line; false for
    // anything else, a head over 16 KB, or a client that goes or stalls.
    static bool ReadGetTarget(SOCKET sock, HANDLE stop, std::string& target);
    // The request paths in the order they arrived.
    std::vector<std::string> Requests() const;
    // Connections held open without an answer (stalled or silent paths) whose client has not gone.
    size_t HeldNow() const;

private:
    struct Entry {
        std::string body;
        size_t sentBytes;
        int status;  // 0: no answer
        bool hold;   // the connection stays open after what was sent
    };
    void Serve(SOCKET sock);

    CFakeTcpListener m_listener;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_files;
    std::vector<std::string> m_requests;
    size_t m_held = 0;
};
