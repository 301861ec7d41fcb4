#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Text helpers over RTSP answers and SDP. Every text is given with its length and need not be
// terminated; nothing is read past the length.

// The length of the header block up to and including the first empty line (CR LF CR LF), or 0 when
// the block is not complete yet.
size_t FindHeaderBlockEnd(const char* text, size_t length);
// The first line beginning with the name (case-insensitive): its value after spaces and tabs and the
// value's length up to the line end. False when no line has it.
bool FindHeaderField(const char* text, size_t length, const char* name, size_t nameLength, const char*& value,
                     size_t& valueLength);
// The start of the next line after CR, LF or CR LF; null at the end of the text.
const char* NextLine(const char* text, const char* end);

// One media track of the SDP.
struct RtspTrack {
    uint32_t dwRtpChannel;
    uint32_t dwRtcpChannel;
    uint8_t cPayloadType;
    char szEncoding[32];
    char szControl[260];  // never filled: empty
    double dStart;
    double dEnd;
    int nFrameRate;
    uint16_t wWidth;
    uint16_t wHeight;
};
void ResetTrack(RtspTrack& track, uint32_t rtpChannel);
// Fills the audio and video tracks from an SDP body. Lines are read with a bound: an overlong line or
// field is cut, never copied past its field.
void ParseSdp(const char* text, size_t length, RtspTrack& audio, RtspTrack& video);
