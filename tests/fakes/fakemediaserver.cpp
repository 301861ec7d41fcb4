/*
 * Reads a client's requests from a socket, makes answer heads that echo the last request's
 * sequence, and splits the client's stream into sub-packets. AnswerHead needs a ReadRequest before
 * it.
 */
#include "fakemediaserver.h"

bool CFakeMediaConn::ReadRequest(uint32_t timeoutMs)
{
    std::string bytes;
    if (!FakeIo::RecvExact(m_sock, 48, bytes, timeoutMs, m_hStop))
        return false;
    head = FakeWire::ReadHead(bytes);
    // Limits the body to 4096 bytes and keeps the subtraction below from wrapping.
    if (!head.bValid || head.dwTotal < 48 || head.dwTotal > 48 + 4096)
        return false;
    body.clear();
    return head.dwTotal == 48 || FakeIo::RecvExact(m_sock, head.dwTotal - 48, body, timeoutMs, m_hStop);
}

std::string CFakeMediaConn::AnswerHead(uint8_t result) const
{
    return FakeWire::Head(3, static_cast<uint16_t>(head.wCommand + 1), result, 48, head.wSequence);
}

// Discards what arrives; the unsigned tick difference stays right when the counter wraps.
void CFakeMediaConn::Hold(uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        std::string bytes;
        if (FakeIo::RecvSome(m_sock, bytes, 50, m_hStop) == 0 || WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            return;
    }
}

bool CFakeMediaConn::NextClientSub(int& kind, std::string& bytes, uint32_t timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        // Marker, kind byte and 16-bit length take 8 bytes, and the length counts from the marker.
        size_t at = m_pending.find("@@@dc");
        if (at != std::string::npos && m_pending.size() >= at + 8) {
            uint16_t length = FakeWire::GetU16(m_pending, at + 6);
            if (length < 8) {
                // Drops only the marker, so the search goes on behind it.
                m_pending.erase(0, at + 5);
                continue;
            }
            if (m_pending.size() >= at + length) {
                kind = static_cast<uint8_t>(m_pending[at + 5]) & 0x3F;
                bytes = m_pending.substr(at, length);
                // Bytes ahead of the marker go too; later ones wait for the next call.
                m_pending.erase(0, at + length);
                return true;
            }
        }
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        std::string more;
        int n = FakeIo::RecvSome(m_sock, more, timeoutMs - spent, m_hStop);
        if (n <= 0)
            return false;
        m_pending += more;
    }
}
