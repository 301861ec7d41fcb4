/*
 * Reads one length-prefixed request from a connection, sends the short answer to it and packs file
 * records for a search script. ReadRequest has to succeed first, because Answer takes its command
 * and sequence from the head stored there.
 */
#include "fakesearchserver.h"

bool CFakeSearchConn::ReadRequest(uint32_t timeoutMs)
{
    std::string bytes;
    if (!FakeIo::RecvExact(m_sock, 48, bytes, timeoutMs, m_hStop))
        return false;
    head = FakeWire::ReadHead(bytes);
    // The total includes the 48-byte head: 136 leaves 88 bytes of body, and more than 4096 is
    // refused.
    if (!head.bValid || head.dwTotal < 48 || head.dwTotal > 48 + 4096)
        return false;
    body.clear();
    return head.dwTotal == 48 || FakeIo::RecvExact(m_sock, head.dwTotal - 48, body, timeoutMs, m_hStop);
}

bool CFakeSearchConn::Answer(uint8_t result)
{
    return Send(FakeWire::Head(4, static_cast<uint16_t>(head.wCommand + 1), result, 48, head.wSequence));
}

void CFakeSearchConn::Hold(uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        std::string bytes;
        // A quiet 50 ms slice gives -1, so -1 alone does not end the hold.
        if (FakeIo::RecvSome(m_sock, bytes, 50, m_hStop) == 0 || WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            return;
    }
}

std::string FakeWire::SourceRecord(const std::string& name, uint32_t begin, uint32_t end, uint32_t v296, uint32_t v300,
                                   uint32_t v304, uint32_t v308, uint32_t v312)
{
    std::string s;
    PutText(s, name, 256);
    PutU32(s, begin);
    PutU32(s, end);
    s.append(32, '\x5A');
    PutU32(s, v296);
    PutU32(s, v300);
    PutU32(s, v304);
    PutU32(s, v308);
    PutU32(s, v312);
    return s;
}
