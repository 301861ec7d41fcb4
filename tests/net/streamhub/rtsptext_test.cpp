/*
 * Feeds hand-written RTSP answers and SDP texts to the parsers and checks the positions, value
 * spans and track fields that come back. The parsers take a pointer and a length, and two checks
 * pass less than the whole string to show that the length ends the text. The SDP tests reset both
 * tracks before ParseSdp fills them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "rtsptext.h"

TEST(RtspText, HeaderBlockEndAndFields)
{
    // The lower-case name and the blanks before the values (two spaces, a tab) make the lookups
    // below pass only if case is ignored and leading blanks are skipped.
    std::string answer = "RTSP/1.0 200 OK\r\ncseq:  7\r\nSession:\t12AB;timeout=60\r\n\r\nbody";
    EXPECT_EQ(answer.size() - 4, FindHeaderBlockEnd(answer.data(), answer.size()));
    EXPECT_EQ(0u, FindHeaderBlockEnd(answer.data(), answer.size() - 6));  // the empty line not there yet
    const char* v = nullptr;
    size_t n = 0;
    ASSERT_TRUE(FindHeaderField(answer.data(), answer.size(), "CSeq:", 5, v, n));
    EXPECT_EQ("7", std::string(v, n));
    ASSERT_TRUE(FindHeaderField(answer.data(), answer.size(), "Session:", 8, v, n));
    EXPECT_EQ("12AB;timeout=60", std::string(v, n));
    EXPECT_FALSE(FindHeaderField(answer.data(), answer.size(), "Content-Length:", 15, v, n));
    // A field cut off at the end of the text is read up to the end, never beyond.
    std::string cut = "CSeq: 123";
    ASSERT_TRUE(FindHeaderField(cut.data(), 7, "CSeq:", 5, v, n));
    EXPECT_EQ("1", std::string(v, n));
    // One break of each kind: a lone CR, a lone LF and a CRLF pair. The pair counts as one break,
    // so the line after c is d and not an empty one.
    std::string lines = "a\rb\nc\r\nd";
    const char* end = lines.data() + lines.size();
    const char* l = NextLine(lines.data(), end);
    EXPECT_EQ('b', *l);
    l = NextLine(l, end);
    EXPECT_EQ('c', *l);
    l = NextLine(l, end);
    EXPECT_EQ('d', *l);
    EXPECT_EQ(nullptr, NextLine(l, end));
}

TEST(RtspText, SdpFillsTheTracksAndStopsAtALineThatDoesNotCount)
{
    std::string sdp =
        "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=x-dimensions:704,576\r\n"
        "a=framerate:25.0\r\na=range: npt = 0 - 30.5\r\nm=AUDIO 0/2 RTP/AVP 97\r\n"
        "a=rtpmap:97 G726/8000/1\r\na=x-framerate: 8\r\nX-bad line\r\nm=video 0 RTP/AVP 99\r\n";
    RtspTrack audio, video;
    ResetTrack(audio, 0);
    ResetTrack(video, 2);
    ParseSdp(sdp.data(), sdp.size(), audio, video);
    EXPECT_EQ(96, video.cPayloadType);  // the m= line after the bad line is not read
    EXPECT_STREQ("H264", video.szEncoding);
    EXPECT_EQ(704, video.wWidth);
    EXPECT_EQ(576, video.wHeight);
    EXPECT_EQ(25, video.nFrameRate);
    EXPECT_DOUBLE_EQ(30.5, video.dEnd);
    EXPECT_EQ(97, audio.cPayloadType);
    EXPECT_STREQ("G726", audio.szEncoding);
    EXPECT_EQ(8, audio.nFrameRate);
    // The reset with 2 gives RTP channel 2 and RTCP channel 3, and parsing leaves both as they
    // were.
    EXPECT_EQ(2u, video.dwRtpChannel);
    EXPECT_EQ(3u, video.dwRtcpChannel);
}

TEST(RtspText, OverlongSdpFieldsAreCutInsideTheirFields)
{
    std::string sdp = "m=" + std::string(5000, 'v') + " 0 RTP/AVP 96\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 " +
                      std::string(9000, 'H') + "/90000\r\na=x-dimensions:" + std::string(3000, '9') + ",1\r\n";
    RtspTrack audio, video;
    ResetTrack(audio, 0);
    ResetTrack(video, 2);
    ParseSdp(sdp.data(), sdp.size(), audio, video);
    EXPECT_EQ(96, video.cPayloadType);
    // Of the 9000 letters 31 are kept, with the terminator right after them.
    EXPECT_EQ(31u, strlen(video.szEncoding));
    EXPECT_EQ(0, audio.cPayloadType);
}
