/*
 * Reads RTSP heads and SDP bodies line by line without changing them. FindHeaderField returns a
 * pointer into the caller's text, so that text must outlive the value. ParseSdp copies each line
 * into a terminated buffer for sscanf, and an m= line picks the track that the following a= lines
 * fill. It writes only the fields it finds, so ResetTrack has to run first.
 */
#include "rtsptext.h"
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
// The casts matter: tolower is undefined for a negative char.
bool StartsNoCase(const char* text, size_t length, const char* prefix, size_t prefixLength)
{
    if (length < prefixLength)
        return false;
    for (size_t i = 0; i < prefixLength; ++i) {
        if (tolower(static_cast<unsigned char>(text[i])) != tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The line from text to its end, cut to size-1 characters and terminated.
void CopyLine(const char* text, const char* end, char* out, size_t size)
{
    // Size must be at least 1, as the terminator is always written; a size of 512 keeps up to 511
    // characters.
    size_t n = 0;
    while (text + n < end && text[n] != '\r' && text[n] != '\n' && n + 1 < size) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}
}

size_t FindHeaderBlockEnd(const char* text, size_t length)
{
    // Adding to i rather than subtracting from length keeps texts under 4 bytes from wrapping;
    // they give 0.
    for (size_t i = 0; i + 3 < length; ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n' && text[i + 2] == '\r' && text[i + 3] == '\n')
            return i + 4;
    }
    return 0;
}

const char* NextLine(const char* text, const char* end)
{
    while (text < end && *text != '\r' && *text != '\n')
        ++text;
    if (text >= end)
        return nullptr;
    // An empty line is returned as a line of its own: from "a" in "a CR LF CR LF b" the first call
    // stops at the second CR, the next one at "b".
    if (*text == '\r' && text + 1 < end && text[1] == '\n')
        text += 2;
    else
        ++text;
    return text < end ? text : nullptr;
}

// The name must include its colon. An empty value still returns true with length 0, and the value
// is not terminated.
bool FindHeaderField(const char* text, size_t length, const char* name, size_t nameLength, const char*& value,
                     size_t& valueLength)
{
    const char* end = text + length;
    for (const char* line = text; line; line = NextLine(line, end)) {
        if (!StartsNoCase(line, static_cast<size_t>(end - line), name, nameLength))
            continue;
        const char* v = line + nameLength;
        while (v < end && (*v == ' ' || *v == '\t'))
            ++v;
        const char* e = v;
        while (e < end && *e != '\r' && *e != '\n')
            ++e;
        value = v;
        valueLength = static_cast<size_t>(e - v);
        return true;
    }
    return false;
}

void ResetTrack(RtspTrack& track, uint32_t rtpChannel)
{
    memset(&track, 0, sizeof(track));
    // RTCP takes the channel after RTP: 2 for video gives 2 and 3.
    track.dwRtpChannel = rtpChannel;
    track.dwRtcpChannel = rtpChannel + 1;
}

void ParseSdp(const char* text, size_t length, RtspTrack& audio, RtspTrack& video)
{
    const char* end = text + length;
    RtspTrack* track = nullptr;
    for (const char* line = text; line && line < end; line = NextLine(line, end)) {
        bool blank = *line == '\r' || *line == '\n';
        bool field = line + 1 < end && islower(static_cast<unsigned char>(line[0])) && line[1] == '=';
        // The first line that is neither blank nor of the form "x=" ends the SDP, and what follows
        // is ignored.
        if (!blank && !field)
            break;
        if (blank)
            continue;
        char buf[512];
        CopyLine(line, end, buf, sizeof(buf));
        if (buf[0] == 'm') {
            // Cleared first, so the attributes of an unknown medium do not land in the track
            // before it.
            track = nullptr;
            char media[32];
            unsigned short port = 0;
            unsigned payload = 0;
            // The second pattern takes a port with a count, such as "m=video 0/2 RTP/AVP 96",
            // where the first stops at the slash.
            if ((sscanf(buf, "m=%31s %hu RTP/AVP %u", media, &port, &payload) == 3 ||
                 sscanf(buf, "m=%31s %hu/%*u RTP/AVP %u", media, &port, &payload) == 3) &&
                payload <= 127) {
                size_t n = strlen(media);
                if (StartsNoCase("video", 5, media, n) && n <= 5)
                    track = &video;
                else if (StartsNoCase("audio", 5, media, n) && n <= 5)
                    track = &audio;
                if (track)
                    track->cPayloadType = static_cast<uint8_t>(payload);
            }
            continue;
        }
        if (!track)
            continue;
        unsigned pt = 0, rate = 0, channels = 0;
        char encoding[32];
        double start = 0, stop = 0;
        int width = 0, height = 0, frames = 0;
        float fps = 0;
        if (sscanf(buf, "a=rtpmap: %u %31[^/]/%u/%u", &pt, encoding, &rate, &channels) >= 2 ||
            sscanf(buf, "a=rtpmap: %u %31s", &pt, encoding) == 2) {
            // Fits because the scans above stop at 31 characters and szEncoding holds 32.
            strcpy(track->szEncoding, encoding);
        } else if (sscanf(buf, "a=range: npt = %lg - %lg", &start, &stop) == 2) {
            // The largest start and the largest end are kept: 0 - 10 followed by 2 - 8 leaves 2
            // and 10.
            if (start > track->dStart)
                track->dStart = start;
            if (stop > track->dEnd)
                track->dEnd = stop;
        } else if (sscanf(buf, "a=x-dimensions:%d,%d", &width, &height) == 2) {
            track->wWidth = static_cast<uint16_t>(width);
            track->wHeight = static_cast<uint16_t>(height);
        } else if (sscanf(buf, "a=framerate: %f", &fps) == 1) {
            // The fraction is cut off: 29.97 becomes 29.
            track->nFrameRate = static_cast<int>(fps);
        } else if (sscanf(buf, "a=x-framerate: %d", &frames) == 1) {
            track->nFrameRate = frames;
        }
    }
}
