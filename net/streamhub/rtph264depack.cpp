/*
 * Input lets packets through in stages: nothing before an SPS, parameter packets at once, and
 * other units only from an IDR on. After that each packet must carry the next sequence number,
 * Append adds its payload to m_pUnit, and the marker bit hands the unit out. A gap or a failed
 * Append calls Reset, which closes the stages again.
 */
#include "rtph264depack.h"
#include <cstring>
#include <new>

namespace {
const uint8_t kStartCode[4] = {0, 0, 0, 1};
// Bytes 4 to 11 of the packet header are read as one 64-bit stamp, low word first and least
// significant byte first, unlike the sequence number.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
}

// The first m_wLastSeq is never compared, as a parameter packet overwrites it before an IDR can
// get through.
CRtpH264Depack::CRtpH264Depack(uint8_t payloadType)
    : m_cPayloadType(payloadType), m_pUnit(new (std::nothrow) uint8_t[kUnitBytes]), m_nFill(0), m_wLastSeq(1234),
      m_bGotSps(false), m_bUnitStart(true), m_bAssembling(false), m_bParamsSeen(false), m_nResets(0)
{
    memset(m_cLastHead, 0, sizeof(m_cLastHead));
    m_params.reserve(256);
}

CRtpH264Depack::~CRtpH264Depack() { delete[] m_pUnit; }

void CRtpH264Depack::Reset()
{
    ++m_nResets;
    m_nFill = 0;
    m_bGotSps = false;
    m_bUnitStart = true;
    m_bAssembling = false;
    m_bParamsSeen = false;
}

bool CRtpH264Depack::Append(const uint8_t* bytes, uint32_t n, const uint8_t* prefix, uint32_t prefixLength)
{
    // One byte always stays free: with 511000 bytes filled, 999 more are accepted and 1000 are
    // refused.
    if (!m_pUnit || n + prefixLength >= kUnitBytes - m_nFill)
        return false;
    if (prefixLength) {
        memcpy(m_pUnit + m_nFill, prefix, prefixLength);
        m_nFill += prefixLength;
    }
    memcpy(m_pUnit + m_nFill, bytes, n);
    m_nFill += n;
    return true;
}

bool CRtpH264Depack::Input(const uint8_t* packet, uint32_t length, const uint8_t*& unit, uint32_t& unitLength,
                           uint32_t& stampLow, uint32_t& stampHigh)
{
    if (!packet || length <= 12 || (packet[0] >> 6) != 2 || (packet[1] & 0x7F) != m_cPayloadType)
        return false;
    memcpy(m_cLastHead, packet, 4);
    const uint16_t seq = static_cast<uint16_t>((packet[2] << 8) | packet[3]);
    const bool marker = (packet[1] & 0x80) != 0;
    const uint8_t nalType = packet[12] & 0x1F;
    const bool fua = nalType == 28;
    if (fua && length < 14)
        return false;
    // In a fragment the real type sits in the second byte. 7C 85 gives 0x7C & 0x1F = 28 and 0x85 &
    // 0x1F = 5 with the start bit set: the first piece of an IDR.
    const uint8_t type = fua ? (packet[13] & 0x1F) : nalType;
    const bool fragmentStart = fua && (packet[13] & 0x80) != 0;
    if (type == 7)
        m_bGotSps = true;
    if (!m_bGotSps) {
        m_wLastSeq = seq;
        return false;
    }
    if (!fua && (type == 7 || type == 8 || type == 6)) {
        m_bParamsSeen = true;
        m_wLastSeq = seq;
        stampLow = ReadLe32(packet + 4);
        stampHigh = ReadLe32(packet + 8);
        m_params.assign(kStartCode, kStartCode + 4);
        m_params.insert(m_params.end(), packet + 12, packet + length);
        unit = m_params.data();
        // Twelve header bytes go and four start code bytes come, so a 100-byte packet gives 92.
        unitLength = length - 8;
        return true;
    }
    if (m_bUnitStart && !m_bAssembling) {
        // Waiting for the key picture: only an IDR slice that follows the parameter sets starts a unit.
        // A whole IDR in one packet (marker set) starts and completes one.
        if (!m_bParamsSeen || type != 5 || (fua && !fragmentStart)) {
            if (type != 5)
                m_bParamsSeen = false;
            m_wLastSeq = seq;
            return false;
        }
        // Stays set until Reset, so the pictures after the IDR pass without this test.
        m_bAssembling = true;
    }
    // The cast makes 0 follow 65535. A repeated packet counts as a gap too.
    if (seq != static_cast<uint16_t>(m_wLastSeq + 1)) {
        Reset();
        m_wLastSeq = seq;
        return false;
    }
    m_wLastSeq = seq;
    bool stored;
    if (!fua) {
        stored = Append(packet + 12, length - 12, kStartCode, 4);
    } else if (fragmentStart) {
        // The one-byte unit header is rebuilt from both fragment bytes: (0x7C & 0xE0) | 5 = 0x65.
        uint8_t prefix[5] = {0, 0, 0, 1, static_cast<uint8_t>((packet[12] & 0xE0) | type)};
        stored = Append(packet + 14, length - 14, prefix, 5);
    } else if (m_nFill == 0) {
        stored = false;  // a continuation with no unit begun: the unit is broken
    } else {
        stored = Append(packet + 14, length - 14, nullptr, 0);
    }
    if (!stored) {
        Reset();
        return false;
    }
    if (!marker)
        return false;
    stampLow = ReadLe32(packet + 4);
    stampHigh = ReadLe32(packet + 8);
    unit = m_pUnit;
    unitLength = m_nFill;
    // Only the count is cleared; the bytes stay readable for the caller until the next packet is
    // appended.
    m_nFill = 0;
    if ((m_pUnit[4] & 0x1F) == 5)
        m_bUnitStart = false;
    return true;
}
