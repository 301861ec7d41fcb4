#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "fakemediaserver.h"

// The vehicles' end of listen, talk and broadcast: plain media sessions whose request's block
// kind (2, 3, 4) says which. Each vehicle speaks a steady tone of its own (ToneHz of its index) as
// an audio head and 20 ms frames paced by the clock; what the client sends in talk and broadcast is
// decoded by the codec its head names and measured. Offline or busy vehicles refuse talk (kind 5
// result 6) and listen (result 7). Every session is kept for tests and written to the log as it ends.
class CFakeVoiceServer {
public:
    struct Session {
        std::string kind;                  // "listen", "talk" or "broadcast"
        std::vector<std::string> devices;  // listen, talk: the one asked for; broadcast: every entry listed
        int channel = 0;                   // of the request
        std::vector<uint32_t> answers;     // broadcast: the kind-23 status of each entry, in the order sent
        uint32_t refused = 0;              // the kind-5 result that refused the session, 0 when it ran
        int toneHz = 0;                    // the vehicle's tone sent (listen, talk)
        double secondsSent = 0;            // of that tone
        uint32_t codec = 0;                // named by the client's head (0: none came)
        double seconds = 0;                // of the client's sound decoded
        int loudestHz = 0;                 // of that sound, 0 when it was silent
        bool ended = false;
    };
    // What the server needs to know of a vehicle: its place in the fleet and whether it is online;
    // false for a device the fleet does not hold.
    using Find = std::function<bool(const std::string& idno, size_t& index, bool& online)>;

    static const uint32_t kRefuseTalk = 6;
    static const uint32_t kRefuseListen = 7;
    static const int kToneAmplitude = 8000;  // about -12 dBFS: a louder voice of the operator stands out

    CFakeVoiceServer();
    ~CFakeVoiceServer() { Stop(); }
    CFakeVoiceServer(const CFakeVoiceServer&) = delete;
    CFakeVoiceServer& operator=(const CFakeVoiceServer&) = delete;

    // `codec` goes into the address answer (the client's encoder) and is what the vehicles send in.
    bool Start(uint32_t codec, Find find, std::function<void(const std::string&)> log);
    void Stop();
    uint16_t Port() const { return m_media.Port(); }
    uint32_t Codec() const { return m_codec; }
    // The address answer of a voice channel (request kind 1, block kinds 2 to 4): the server record
    // and the codec after it. False for any other request.
    bool AnswerAddress(uint32_t requestKind, uint32_t blockKind, uint8_t& result, std::string& body) const;

    // 350 to 2950 Hz on multiples of 50, neighbouring indices far apart; repeats after 53 vehicles.
    static int ToneHz(size_t index);
    void SetBusy(const std::string& idno, bool busy);
    bool IsBusy(const std::string& idno);
    std::vector<Session> Sessions();

private:
    void Serve(CFakeMediaConn& conn);
    // The kind-5 answer (0 or the refusal) of a device for this kind of session.
    uint32_t Refusal(const std::string& idno, uint32_t refusal, size_t& index);
    size_t Begin(const Session& session);
    template <class F>
    void Update(size_t at, F change)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        change(m_sessions[at]);
    }
    void End(size_t at);

    uint32_t m_codec;
    Find m_find;
    std::function<void(const std::string&)> m_log;
    CFakeMediaServer m_media;
    std::mutex m_mutex;  // the sessions and the busy set
    std::vector<Session> m_sessions;
    std::set<std::string> m_busy;
};
