#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>

// The small HTTP/1.1 client of the device call: one GET on a connected socket, the reply framed by
// Content-Length or chunked coding. Buffers keep a zero byte after their data so they can be
// searched as text. A reply is bounded: more than kMaxHttpReply bytes in either buffer (a header
// section that never ends included) fails it, so the 16-bit counters never wrap.

struct HttpBuffer {
    char* pData;
    uint16_t nCapacity;
    uint16_t nLength;
};

constexpr uint32_t kMaxHttpReply = 60 * 1024;

// The framing found in a header section.
enum HttpBodyFraming { kFramingNone = 0, kFramingChunked = 2, kFramingLength = 3 };

// Time-outs in milliseconds; tests shorten them. nReceive bounds each read, nTotal the whole reply:
// a service that drips a byte now and then cannot hold the call longer than that.
struct HttpTimeouts {
    uint32_t nConnect;
    uint32_t nSend;
    uint32_t nReceive;
    uint32_t nTotal;
};
HttpTimeouts& GetHttpTimeouts();

// False, buffer unchanged, when the data would pass kMaxHttpReply.
bool HttpBufferAppend(HttpBuffer& buffer, const char* data, uint32_t length);
void HttpBufferFree(HttpBuffer& buffer);

// Framing kind of a header text; `length` the Content-Length value (0 without one).
int GetBodyFraming(const char* header, uint32_t& length);
bool IsBodyComplete(const HttpBuffer& body, int framing, uint32_t length);
// Replaces the raw chunked body with its decoded bytes; false (body holding what was decoded) when
// the chunks do not add up.
bool DecodeChunkedBody(HttpBuffer& body);

// Reads one reply into header (through the empty line) and body; false with both freed.
bool ReceiveHttpResponse(SOCKET sock, HttpBuffer& header, HttpBuffer& body);
// Sends "GET url" with the Host header and receives the reply; false with both buffers freed.
bool HttpGet(SOCKET sock, const char* url, const char* host, HttpBuffer& header, HttpBuffer& body);
