/*
 * Sends one GET and collects its reply in two heap buffers. HttpGet formats and sends the request;
 * ReceiveHttpResponse then reads to the empty line, divides the bytes into header and body, and
 * reads on until the framing calls the body complete. A chunked body is decoded last. All growth
 * goes through HttpBufferAppend, which keeps the size bound. After success the caller owns both
 * buffers and releases them with HttpBufferFree.
 */
#include "admin/httpreply.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "tcphelpers.h"

namespace {
const char kHeaderEnd[] = "\r\n\r\n";
const char kLineEnd[] = "\r\n";
const char kChunked[] = "Transfer-Encoding: chunked";
const char kContentLength[] = "Content-Length: ";

// The first occurrence of a text within the buffer's bytes; -1 when absent.
long FindIn(const char* data, uint32_t length, const char* text, uint32_t from = 0)
{
    const size_t n = strlen(text);
    for (uint32_t i = from; i + n <= length; ++i)
        if (memcmp(data + i, text, n) == 0)
            return static_cast<long>(i);
    return -1;
}
}  // namespace

HttpTimeouts& GetHttpTimeouts()
{
    // One shared instance: a change made through the reference applies to later replies, while a
    // reply being received keeps the copy it took at its start.
    static HttpTimeouts timeouts{10000, 10000, 90000, 20000};
    return timeouts;
}

bool HttpBufferAppend(HttpBuffer& buffer, const char* data, uint32_t length)
{
    const uint32_t needed = static_cast<uint32_t>(buffer.nLength) + length;
    if (needed > kMaxHttpReply)
        return false;
    // A full buffer must grow too, since the zero needs a byte of its own. A null buffer gets a
    // block even for zero bytes, so a successful append leaves pData readable as text.
    if (!buffer.pData || needed >= buffer.nCapacity) {
        // Room for the zero after the data; never beyond what the 16-bit capacity holds.
        uint32_t capacity = (needed & ~3u) + 10240;
        // For 301 bytes the capacity is 300 + 10240 = 10540. The upper limit is 61440 + 4 = 61444,
        // which still fits 16 bits.
        if (capacity > kMaxHttpReply + 4)
            capacity = kMaxHttpReply + 4;
        char* grown = static_cast<char*>(calloc(capacity, 1));
        if (!grown)
            return false;
        if (buffer.pData && buffer.nLength)
            memcpy(grown, buffer.pData, buffer.nLength);
        // The old block goes only after its bytes are copied, so a failed allocation above leaves
        // the buffer intact.
        free(buffer.pData);
        buffer.pData = grown;
        buffer.nCapacity = static_cast<uint16_t>(capacity);
    }
    if (length)
        memcpy(buffer.pData + buffer.nLength, data, length);
    buffer.nLength = static_cast<uint16_t>(needed);
    buffer.pData[needed] = 0;
    return true;
}

void HttpBufferFree(HttpBuffer& buffer)
{
    free(buffer.pData);
    buffer = HttpBuffer{nullptr, 0, 0};
}

int GetBodyFraming(const char* header, uint32_t& length)
{
    length = 0;
    if (!header)
        return kFramingNone;
    // Chunked is tested first and so wins when both headers are present.
    if (strstr(header, kChunked))
        return kFramingChunked;
    const char* found = strstr(header, kContentLength);
    if (!found)
        return kFramingNone;
    // Digits only, bounded: a value past the reply's bound can never be complete anyway.
    uint64_t value = 0;
    for (const char* p = found + strlen(kContentLength); *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull;
    }
    length = static_cast<uint32_t>(value);
    return kFramingLength;
}

bool IsBodyComplete(const HttpBuffer& body, int framing, uint32_t length)
{
    if (framing == kFramingChunked)
        return body.nLength >= 4 && memcmp(body.pData + body.nLength - 4, kHeaderEnd, 4) == 0;
    if (framing == kFramingLength)
        return body.nLength >= length;
    // Without either framing the body never counts as complete: ReceiveHttpResponse reads until a
    // read or an append fails, and then returns false.
    return false;
}

bool DecodeChunkedBody(HttpBuffer& body)
{
    HttpBuffer decoded{nullptr, 0, 0};
    bool ok = false;
    uint32_t at = 0;
    const uint32_t total = body.nLength;
    for (;;) {
        const long lineEnd = FindIn(body.pData, total, kLineEnd, at);
        if (lineEnd < 0)
            break;
        // Hexadecimal digits; anything after them (a chunk extension) is ignored. A size past the
        // raw body can never fit, so the count stops growing there.
        uint64_t size = 0;
        uint32_t i = at;
        for (; i < static_cast<uint32_t>(lineEnd); ++i) {
            const char c = body.pData[i];
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0)
                break;
            size = size * 16 + static_cast<uint64_t>(digit);
            if (size > total)
                size = static_cast<uint64_t>(total) + 1;
        }
        if (size == 0) {
            ok = true;
            break;
        }
        const uint64_t dataStart = static_cast<uint64_t>(lineEnd) + 2;
        // Take "4", CRLF, "abcd", CRLF, "0", CRLF, CRLF, 14 bytes in all: the first line ends at
        // 1, the data starts at 3, the closing CRLF is found at 7, and the next size line starts
        // at 9. The 64-bit sum cannot wrap before it is compared.
        if (dataStart + size + 2 > total || memcmp(body.pData + dataStart + size, kLineEnd, 2) != 0)
            break;
        if (!HttpBufferAppend(decoded, body.pData + dataStart, static_cast<uint32_t>(size)))
            break;
        at = static_cast<uint32_t>(dataStart + size + 2);
    }
    HttpBufferFree(body);
    // A body that decodes to nothing still gets a block holding just the zero.
    if (!decoded.pData)
        HttpBufferAppend(decoded, "", 0);
    // The decoded block passes to body, so it is not freed here.
    body = decoded;
    return ok;
}

bool ReceiveHttpResponse(SOCKET sock, HttpBuffer& header, HttpBuffer& body)
{
    header = HttpBuffer{nullptr, 0, 0};
    body = HttpBuffer{nullptr, 0, 0};
    const HttpTimeouts timeouts = GetHttpTimeouts();
    const ULONGLONG deadline = GetTickCount64() + timeouts.nTotal;
    // Each read waits at most what is left of the whole reply's time; none left fails the read.
    auto receive = [&](char* into, int size) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return 0;
        const ULONGLONG left = deadline - now;
        // With the default limits, a read begun 5 seconds into the reply may wait 15 seconds, not
        // 90.
        const uint32_t wait = left < timeouts.nReceive ? static_cast<uint32_t>(left) : timeouts.nReceive;
        return ReceiveWithTimeout(sock, into, size, wait);
    };
    HttpBuffer collected{nullptr, 0, 0};
    char piece[512];
    long end = -1;
    while (end < 0) {
        const int got = receive(piece, 256);
        // A header section that never ends fails at the reply's bound.
        if (got <= 0 || !HttpBufferAppend(collected, piece, static_cast<uint32_t>(got))) {
            HttpBufferFree(collected);
            return false;
        }
        // Searched again from just before the new bytes: the end may straddle two reads.
        const uint32_t from = collected.nLength > static_cast<uint32_t>(got) + 3 ? collected.nLength - got - 3 : 0;
        // Three old bytes are enough for a four-byte marker: with 356 bytes held, 100 of them new,
        // the search starts at 253.
        end = FindIn(collected.pData, collected.nLength, kHeaderEnd, from);
    }
    // The header keeps its empty line. With the marker at 120 it takes 124 bytes, and if 256 were
    // collected, the other 132 begin the body.
    const uint32_t headerLength = static_cast<uint32_t>(end) + 4;
    bool ok = HttpBufferAppend(header, collected.pData, headerLength) &&
              HttpBufferAppend(body, collected.pData + headerLength, collected.nLength - headerLength);
    HttpBufferFree(collected);
    uint32_t length = 0;
    const int framing = ok ? GetBodyFraming(header.pData, length) : kFramingNone;
    while (ok && !IsBodyComplete(body, framing, length)) {
        const int got = receive(piece, 512);
        ok = got > 0 && HttpBufferAppend(body, piece, static_cast<uint32_t>(got));
    }
    if (ok && framing == kFramingChunked)
        ok = DecodeChunkedBody(body);
    if (!ok) {
        HttpBufferFree(header);
        HttpBufferFree(body);
    }
    return ok;
}

bool HttpGet(SOCKET sock, const char* url, const char* host, HttpBuffer& header, HttpBuffer& body)
{
    // Both buffers are overwritten without being freed, so a caller that reuses them must free
    // them first.
    header = HttpBuffer{nullptr, 0, 0};
    body = HttpBuffer{nullptr, 0, 0};
    char request[2048];
    const int length = _snprintf(request, sizeof(request),
                                 "GET %s HTTP/1.1\r\nHost: %s\r\nConnection: keep-alive\r\n\r\n", url ? url : "",
                                 host ? host : "");
    // A request that does not fit is not sent cut short.
    if (length < 0 || length >= static_cast<int>(sizeof(request)))
        return false;
    // A partly sent request counts as failed, and no reply is awaited.
    if (SendWithTimeout(sock, request, length, GetHttpTimeouts().nSend) != length)
        return false;
    return ReceiveHttpResponse(sock, header, body);
}
