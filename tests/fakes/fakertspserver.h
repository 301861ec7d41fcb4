#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "fakeservercore.h"

// Splits an Annex B H.264 stream into NAL units (start codes removed).
std::vector<std::string> SplitAnnexB(const std::string& stream);

// What one connection of the fake RTSP server does; every connection runs the same script.
struct FakeRtspScript {
    std::string expectedPath;        // the decoded Base64 path the URL must carry ("" = not checked)
    uint32_t playDelayMs = 0;        // late PLAY answer
    bool answerPlay = true;          // false: PLAY is never answered
    std::string refuse;              // every request of this method is answered 454, and nothing follows
    bool omitCSeqOnOptions = false;  // the OPTIONS answer comes without CSeq (then again, properly)
    bool overlongSdp = false;        // SDP with fields far beyond any sensible length
    int loops = 1;                   // times the clip is sent
    uint32_t frameIntervalMs = 0;    // pause after each access unit
    // frameIntervalMs is the period of the access units by the clock, as a camera sends them: the
    // time spent sending is not added to it (a sender late by more than a second starts over from now).
    // Paced so, the sender sleeps between units and reads the client's requests once a second, which
    // spares the wineserver it shares with the client under test all but one call a unit.
    bool paceByClock = false;
    int gapInFuaOfFrame = -1;        // this access unit's second FU-A fragment is left out
    int garbageBeforeFrame = -1;     // junk bytes (not '$', not "RTSP") before this access unit
    size_t garbageBurst = 0;         // that many more junk bytes with them
    int closeAfterFrames = -1;       // the connection is closed after this many access units
    int badLengthAtFrame = -1;       // an interleaved frame whose length runs past everything sent
    bool senderReport = false;       // an RTCP sender report on channel 3 after PLAY
    bool audioAfterFrame = false;    // one payload-97 audio packet after the second access unit
    std::string streamHeader;        // sent as a payload-99 packet (the stream header) before the first access unit
    bool holdAfterClip = true;       // keep the connection open (reading) after the clip until stopped
};

// An RTSP server on 127.0.0.1 that checks the client's requests (CRLF line ends, CSeq counting up from
// 1, the URL's decoded path, Session and Transport lines) and, after PLAY, sends the clip as RTP
// interleaved on channel 2: single NAL units up to 1400 bytes, FU-A beyond; the marker bit on the last
// packet of each picture; the platform's 64-bit time stamp (microseconds) little-endian in bytes 4-11.
class CFakeRtspServer {
public:
    CFakeRtspServer() {}
    ~CFakeRtspServer() { Stop(); }
    bool Start(const std::string& clip, const FakeRtspScript& script);
    void Stop() { m_tcp.Stop(); }
    uint16_t Port() const { return m_tcp.Port(); }
    int Connections() const { return m_tcp.Accepted(); }
    // Every check that failed, as text; empty when the client spoke correctly.
    std::vector<std::string> Errors();
    // The methods received, in order, over all connections.
    std::vector<std::string> Methods();
    std::vector<std::string> Requests();  // whole request texts
    std::string RtcpReply();              // the bytes of the client's first interleaved frame on channel 3
    int AccessUnitsSent() const { return m_nUnitsSent; }  // over all connections
    int ConnectionsEnded() const { return m_nEnded; }
    // The clip's time stamp of access unit i (microseconds).
    static uint64_t StampOf(int unit) { return 1000000000ull + static_cast<uint64_t>(unit) * 40000; }
    // The access units of the clip: each the NAL units of one picture (parameter sets with the IDR).
    const std::vector<std::vector<std::string>>& Units() const { return m_units; }

private:
    struct Conn {
        SOCKET sock = INVALID_SOCKET;
        std::string pending;
        uint32_t expectedCSeq = 1;
        bool optionsAnsweredBadly = false;
        bool playing = false;
    };
    void Serve(SOCKET sock, int index);
    bool ReadRequest(SOCKET sock, std::string& pending, std::string& request, HANDLE stop);
    // Answers one request; false when the connection is to end.
    bool HandleRequest(Conn& conn, const std::string& request, HANDLE stop);
    // Requests that came while the clip is being sent (SET_PARAMETER, TEARDOWN), answered in between.
    bool PollRequests(Conn& conn, HANDLE stop);
    void ConsumeInterleaved(std::string& pending);
    void Error(const std::string& text);
    bool SendClip(Conn& conn, HANDLE stop);

    CFakeTcpListener m_tcp;
    FakeRtspScript m_script;
    std::vector<std::vector<std::string>> m_units;
    std::mutex m_mutex;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_methods;
    std::vector<std::string> m_requests;
    std::string m_rtcpReply;
    std::atomic<int> m_nUnitsSent{0};
    std::atomic<int> m_nEnded{0};
};
