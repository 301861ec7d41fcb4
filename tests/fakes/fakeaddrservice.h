#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"

// The platform's address service as far as the device call goes: HTTP on 127.0.0.1, one request
// per connection, "GET http://host:port/devicecall.aspx?account=..&devId=..&phone=.." (or the bare
// path) answered by
// {"ErrorCode":"N"}. The code comes from a resolver (device number, phone): by default 0 for any
// device with a phone, 3 without. The reply's shape is switchable, to try the client's framing.
class CFakeAddrService {
public:
    enum class Shape {
        Length,      // Content-Length, one write
        Chunked,     // chunked coding, one write
        Split,       // Content-Length, header and body cut across several writes
        LongHeader,  // a header section over 256 bytes
        NoFraming,   // neither length nor chunks; the connection closes after the body
        Oversize,    // a body of 70,000 bytes
        Stall,       // part of the body, then silence while the client stays
        Letter,      // the value with a letter inside ("1x" and the code)
        Unquoted,    // the value without quotes
    };
    using Resolver = std::function<int(const std::string& number, const std::string& phone)>;

    CFakeAddrService();
    ~CFakeAddrService() { Stop(); }
    CFakeAddrService(const CFakeAddrService&) = delete;
    CFakeAddrService& operator=(const CFakeAddrService&) = delete;

    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_listener.Port(); }

    void SetResolver(Resolver resolver);
    void SetShape(Shape shape);
    Shape GetShape() const;
    // "length", "chunked", "split", "header", "noframing", "oversize", "stall", "letter", "unquoted";
    // false for another name.
    bool SetShapeByName(const std::string& name);
    static const char* ShapeNames();
    // The request targets as sent, in the order they came.
    std::vector<std::string> Requests() const;
    // The decoded value of a query key of a target; empty when absent.
    static std::string QueryValue(const std::string& target, const std::string& key);

private:
    void Serve(SOCKET sock);

    CFakeTcpListener m_listener;
    mutable std::mutex m_mutex;
    Resolver m_resolver;
    Shape m_shape;
    std::vector<std::string> m_requests;
};
