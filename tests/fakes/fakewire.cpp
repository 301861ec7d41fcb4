/*
 * Builds and parses the control header, sub-packets and server record as byte strings, with
 * numbers low byte first. The Put functions append to a string, and the packet builders are chains
 * of them, so the order of calls is the wire layout. The Get functions do not check bounds:
 * ReadHead and TakeSubPackets test the size before they read, and other callers must too.
 */
#include "fakewire.h"

namespace FakeWire {
void PutU8(std::string& s, uint8_t v) { s += static_cast<char>(v); }
void PutU16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& s, const std::string& text, size_t width)
{
    std::string t = text.substr(0, width);
    t.resize(width, '\0');
    s += t;
}
uint16_t GetU16(const std::string& s, size_t at)
{
    // Through uint8_t first: where char is signed, a low byte of 0xFF would otherwise become -1
    // and set the high byte too.
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t GetU32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

std::string Head(uint8_t type, uint16_t command, uint8_t result, uint32_t total, uint16_t sequence,
                 const std::string& session)
{
    std::string h;
    PutU8(h, '#');
    PutU8(h, 8);
    PutU16(h, sequence);
    PutU8(h, result);
    PutU8(h, type);
    PutU16(h, command);
    PutU32(h, total);
    PutText(h, session, 32);
    PutU8(h, 0);
    PutText(h, "", 3);
    return h;
}

std::string Packet(uint8_t type, uint16_t command, uint8_t result, const std::string& body, uint16_t sequence)
{
    return Head(type, command, result, static_cast<uint32_t>(48 + body.size()), sequence) + body;
}

HeadFields ReadHead(const std::string& b)
{
    HeadFields f{};
    if (b.size() < 48)
        return f;
    f.bValid = true;
    f.cMark = static_cast<uint8_t>(b[0]);
    f.cVersion = static_cast<uint8_t>(b[1]);
    f.wSequence = GetU16(b, 2);
    f.cResult = static_cast<uint8_t>(b[4]);
    f.cType = static_cast<uint8_t>(b[5]);
    f.wCommand = GetU16(b, 6);
    f.dwTotal = GetU32(b, 8);
    std::string s = b.substr(12, 32);
    f.session = s.substr(0, s.find('\0'));
    return f;
}

std::string SubHead(int kind, uint16_t length)
{
    std::string s = "@@@dc";
    // Kind 4 becomes 0x44 and 22 becomes 0x56; kinds must fit in six bits.
    PutU8(s, static_cast<uint8_t>(0x40 | (kind & 0x3F)));
    PutU16(s, length);
    return s;
}

std::string SubPacket(int kind, const std::string& body)
{
    // The length counts the 8-byte header and is 16 bits wide, so a body may hold at most 65527
    // bytes.
    return SubHead(kind, static_cast<uint16_t>(8 + body.size())) + body;
}

std::string DataSubPacket(uint32_t value, uint32_t dataKind, const std::string& payload)
{
    std::string body;
    PutU32(body, value);
    PutU32(body, dataKind);
    return SubPacket(16, body + payload);
}

std::string ErrorSubPacket(uint32_t code)
{
    std::string body;
    PutU32(body, code);
    return SubPacket(15, body);
}

std::string ServerRecord(const std::string& a, const std::string& b, const std::string& c, uint16_t port)
{
    std::string r;
    PutText(r, "", 4);
    PutText(r, a, 128);
    PutText(r, b, 32);
    PutText(r, c, 32);
    PutText(r, "", 2);
    PutU16(r, port);
    PutText(r, "", 4);
    return r;
}

void TakeSubPackets(std::string& pending, const std::function<void(int kind, const std::string& sub)>& each)
{
    for (;;) {
        size_t at = pending.find("@@@dc");
        // Everything stays put, even bytes with no marker, since their end may be the start of
        // one. A caller must bound the buffer itself, as Serve in the voice server does.
        if (at == std::string::npos || pending.size() < at + 8)
            return;
        uint16_t len = GetU16(pending, at + 6);
        if (len < 8) {
            // Drops just the marker and what precedes it, so the search goes on right behind it; a
            // length below 8 could not even cover the header.
            pending.erase(0, at + 5);
            continue;
        }
        if (pending.size() < at + len)
            return;
        const std::string sub = pending.substr(at, len);
        pending.erase(0, at + len);
        each(static_cast<uint8_t>(sub[5]) & 0x3F, sub);
    }
}
}
