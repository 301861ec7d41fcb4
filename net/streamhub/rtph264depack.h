#pragma once
#include <cstdint>
#include <vector>

// Re-assembles H.264 units (single NAL units and FU-A fragments) from the platform's RTP packets into
// Annex B with start codes. Runs on the connection pool's thread of its session only.
// Parameter sets (SPS, PPS, SEI) come back at once, behind a start code in a small buffer of their
// own (the packet is only read: it may lie in the connection pool's receive buffer). Other units are
// built in one 512000-byte buffer. Assembling starts with an IDR slice that follows the parameter sets; a
// sequence gap drops the unit and waits for the next SPS and IDR.
class CRtpH264Depack {
public:
    static constexpr uint32_t kUnitBytes = 512000;
    explicit CRtpH264Depack(uint8_t payloadType = 96);
    ~CRtpH264Depack();
    CRtpH264Depack(const CRtpH264Depack&) = delete;
    CRtpH264Depack& operator=(const CRtpH264Depack&) = delete;

    // One RTP packet. True when a unit is complete: `unit`/`length` point at it (start codes included)
    // until the next call, `stampLow`/`stampHigh` are the completing packet's 64-bit time stamp.
    bool Input(const uint8_t* packet, uint32_t length, const uint8_t*& unit, uint32_t& length_out, uint32_t& stampLow,
               uint32_t& stampHigh);
    // Drops the unit and waits for the next SPS and IDR.
    void Reset();
    bool IsValid() const { return m_pUnit != nullptr; }
    // Counts the resets after broken input, so the session can drop what it gathered from the unit.
    uint32_t GetResetCount() const { return m_nResets; }

private:
    bool Append(const uint8_t* bytes, uint32_t n, const uint8_t* prefix, uint32_t prefixLength);

    uint8_t m_cPayloadType;
    uint8_t* m_pUnit;
    uint32_t m_nFill;
    uint16_t m_wLastSeq;
    bool m_bGotSps;
    bool m_bUnitStart;
    bool m_bAssembling;
    bool m_bParamsSeen;
    uint8_t m_cLastHead[4];
    uint32_t m_nResets;
    std::vector<uint8_t> m_params;  // the last parameter set with its start code
};
