/*
 * Answers a client's HTTP requests with a small error code, in whatever framing a test has chosen.
 * The listener hands each connection to Serve, which reads one request target, notes it, asks the
 * resolver for the code and writes the reply in the current shape. One mutex guards the resolver,
 * the shape and the request list, since a test may change or read them while a connection is being
 * served. Serve works on its own copies, so a change counts from the next request on and leaves a
 * reply under way alone.
 */
#include "fakeaddrservice.h"
#include "fakehttpserver.h"
#include <chrono>
#include <thread>

namespace {
const struct {
    const char* name;
    CFakeAddrService::Shape shape;
} kShapes[] = {
    {"length", CFakeAddrService::Shape::Length},       {"chunked", CFakeAddrService::Shape::Chunked},
    {"split", CFakeAddrService::Shape::Split},         {"header", CFakeAddrService::Shape::LongHeader},
    {"noframing", CFakeAddrService::Shape::NoFraming}, {"oversize", CFakeAddrService::Shape::Oversize},
    {"stall", CFakeAddrService::Shape::Stall},         {"letter", CFakeAddrService::Shape::Letter},
    {"unquoted", CFakeAddrService::Shape::Unquoted},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Hex(size_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%zx", value);
    return text;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
}  // namespace

CFakeAddrService::CFakeAddrService() : m_shape(Shape::Length)
{
    m_resolver = [](const std::string&, const std::string& phone) { return phone.empty() ? 3 : 0; };
}

bool CFakeAddrService::Start(uint16_t port)
{
    return m_listener.Start([this](SOCKET sock, int) { Serve(sock); }, port);
}

void CFakeAddrService::Stop() { m_listener.Stop(); }

void CFakeAddrService::SetResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_resolver = std::move(resolver);
}

void CFakeAddrService::SetShape(Shape shape)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_shape = shape;
}

CFakeAddrService::Shape CFakeAddrService::GetShape() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_shape;
}

bool CFakeAddrService::SetShapeByName(const std::string& name)
{
    for (const auto& s : kShapes)
        if (name == s.name) {
            // SetShape locks the mutex itself, so it must not be held here: a std::mutex cannot be
            // taken twice by one thread.
            SetShape(s.shape);
            return true;
        }
    return false;
}

const char* CFakeAddrService::ShapeNames()
{
    // Repeats the names of kShapes by hand and in the same order; a shape added to the table has
    // to be added here as well.
    return "length chunked split header noframing oversize stall letter unquoted";
}

std::vector<std::string> CFakeAddrService::Requests() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_requests;
}

std::string CFakeAddrService::QueryValue(const std::string& target, const std::string& key)
{
    size_t query = target.find('?');
    if (query == std::string::npos)
        return std::string();
    // With "&" put in front, the first parameter is found like the later ones, and a key matches
    // only as a whole: "Id" does not hit "devId=5".
    std::string rest = "&" + target.substr(query + 1);
    size_t at = rest.find("&" + key + "=");
    if (at == std::string::npos)
        return std::string();
    at += key.size() + 2;
    size_t end = rest.find('&', at);
    std::string raw = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Decodes %XX, so "%41" becomes "A". An escape that is cut short or has no hex digits
        // stays as it stands, and "+" is not turned into a space.
        if (raw[i] == '%' && i + 2 < raw.size() + 0 && HexDigit(raw[i + 1]) >= 0 && HexDigit(raw[i + 2]) >= 0) {
            value.push_back(static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2])));
            i += 2;
        } else {
            value.push_back(raw[i]);
        }
    }
    return value;
}

void CFakeAddrService::Serve(SOCKET sock)
{
    std::string target;
    if (!CFakeHttpServer::ReadGetTarget(sock, m_listener.StopEvent(), target))
        return;
    Shape shape;
    Resolver resolver;
    {
        // The target is noted before the reply goes out, so a client that has its answer finds its
        // request in Requests(). The resolver is copied and called after the lock is released, so
        // it may call the methods that lock this mutex.
        std::lock_guard<std::mutex> g(m_mutex);
        m_requests.push_back(target);
        shape = m_shape;
        resolver = m_resolver;
    }
    // The client names the whole URL ("http://host:port/path?query"), as a proxy request would.
    std::string path = target;
    if (path.compare(0, 7, "http://") == 0) {
        size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? std::string("/") : path.substr(slash);
    }
    // Code 2 answers a target that is not a device call with a query.
    int code = 2;
    if (path.compare(0, 17, "/devicecall.aspx?") == 0)
        code = resolver(QueryValue(path, "devId"), QueryValue(path, "phone"));
    std::string value = std::to_string(code);
    std::string body;
    if (shape == Shape::Unquoted)
        body = "{\"ErrorCode\":" + value + "}";
    else if (shape == Shape::Letter)
        body = "{\"ErrorCode\":\"1x" + value + "\"}";
    else if (shape == Shape::Oversize)
        body = "{\"ErrorCode\":\"" + value + "\",\"Pad\":\"" + std::string(70000, 'p') + "\"}";
    else
        body = "{\"ErrorCode\":\"" + value + "\"}";
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";
    // Six lines of 75 bytes each add 450 bytes to the header section.
    if (shape == Shape::LongHeader)
        for (int i = 0; i < 6; ++i)
            head += "X-Padding-" + std::to_string(i) + ": " + std::string(60, 'a' + i) + "\r\n";
    switch (shape) {
    case Shape::Chunked: {
        // Two chunks, one with an extension, then the last chunk.
        const size_t half = body.size() / 2;
        FakeIo::SendAll(sock, head + "Transfer-Encoding: chunked\r\n\r\n" + Hex(half) + ";ext=1\r\n" +
                                  body.substr(0, half) + "\r\n" + Hex(body.size() - half) + "\r\n" + body.substr(half) +
                                  "\r\n0\r\n\r\n");
        break;
    }
    case Shape::Split: {
        const std::string whole = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // The cuts fall inside the status line, inside the name "Content-Length" and 7 bytes
        // before the end of the body. They must ascend, as each piece runs from the last cut to
        // the next; the pause after each keeps the pieces apart in time.
        const size_t cuts[] = {10, head.size() + 5, whole.size() - 7, whole.size()};
        size_t at = 0;
        for (size_t cut : cuts) {
            FakeIo::SendAll(sock, whole.substr(at, cut - at));
            at = cut;
            Pause();
        }
        break;
    }
    case Shape::NoFraming:
        FakeIo::SendAll(sock, head + "Connection: close\r\n\r\n" + body);
        break;
    case Shape::Stall:
        // The length promises the whole body but 5 bytes follow, so the client is left waiting for
        // the rest.
        FakeIo::SendAll(sock, head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5));
        // Silent while the client stays.
        FakeIo::HoldUntil(sock, nullptr, m_listener.StopEvent(), [](const std::string&) {});
        return;
    default:
        FakeIo::SendAll(sock, head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        break;
    }
    // Ends the sending side only. For NoFraming this is what marks the end of the body.
    shutdown(sock, SD_SEND);
    // The client closes first; what it still sends is read and dropped.
    FakeIo::ReceiveUntil(
        sock, m_listener.StopEvent(), [] { return false; }, [](const std::string&) {}, 5000);
}
