#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The platform's wire formats written and read byte by byte from the protocol tables, on purpose
// without the client's own codec: a misreading of the tables then cannot pass on both sides.
namespace FakeWire {
void PutU8(std::string& s, uint8_t v);
void PutU16(std::string& s, uint16_t v);
void PutU32(std::string& s, uint32_t v);
// A fixed-width text field: the text cut to `width` bytes, zero-padded (no terminator when full).
void PutText(std::string& s, const std::string& text, size_t width);
uint16_t GetU16(const std::string& s, size_t at);
uint32_t GetU32(const std::string& s, size_t at);

// 48-byte control header: '#', 8, sequence, result, type, command, total, session[32], 0, 0 0 0.
std::string Head(uint8_t type, uint16_t command, uint8_t result, uint32_t total, uint16_t sequence = 0,
                 const std::string& session = "");
// Header and body; total = 48 + body.
std::string Packet(uint8_t type, uint16_t command, uint8_t result, const std::string& body, uint16_t sequence = 0);

struct HeadFields {
    bool bValid;  // 48 bytes were there
    uint8_t cMark, cVersion, cResult, cType;
    uint16_t wSequence, wCommand;
    uint32_t dwTotal;
    std::string session;  // up to 32 characters, without the padding
};
HeadFields ReadHead(const std::string& bytes);

// "@@@dc", 0x40 | kind, u16 length (8 + body), body.
std::string SubPacket(int kind, const std::string& body = "");
// A sub-packet header with any length field, for broken streams.
std::string SubHead(int kind, uint16_t length);
// Kind 16: u32 value, u32 data kind, payload.
std::string DataSubPacket(uint32_t value, uint32_t dataKind, const std::string& payload);
// Kind 15: u32 error code.
std::string ErrorSubPacket(uint32_t code);
// Takes every whole sub-packet off the front of `pending`, handing `each` its kind and its bytes
// (header included). Bytes before a marker and a length field below 8 are skipped; a partial
// sub-packet stays for the next call.
void TakeSubPackets(std::string& pending, const std::function<void(int kind, const std::string& sub)>& each);

// The key of a (type, command) pair in a server's tables.
inline uint32_t CommandKey(uint8_t type, uint16_t command) { return (static_cast<uint32_t>(type) << 16) | command; }

// 204-byte server record: 4 unused, A[128], B[32], C[32], 2 unused, u16 port, 4 unused.
std::string ServerRecord(const std::string& a, const std::string& b, const std::string& c, uint16_t port);
}
