#pragma once
#include <cstdint>

// The clock a play handle shows its pictures by: when the frame at the head of its queue is due. It
// reads no time of its own (the handle passes the tick), so its rules can be driven step by step.
//
// Playback (a recording): each picture is due when its stamp is on the play clock, which starts at
// the first picture shown and again after Restart (a pause, a reset, a new position). A gap in the
// stamps plays as time up to kGapBoundMs; a stamp that goes back or jumps further starts the clock
// again; a picture more than kLateBoundMs late (the feeder ran dry, the machine is slow) starts it
// again from itself rather than hurrying on. Sound follows the clock its pictures set.
//
// Live (real time and fluent): paced by the stamps within the delay bounds, but never held back from
// when the frames arrive: a picture early by more than two steps with nothing newer queued is a jump
// in the recorder's clock (paced again from it), and a delay that stands over a run of pictures
// (a recorder's clock that runs fast) is taken back.
class CPacer {
public:
    enum Mode { kRecording, kRealTime, kFluent };
    struct Head {
        uint64_t stamp;      // microseconds
        uint32_t arrival;    // the tick it was fed at
        bool sound;          // a sound frame (recordings only)
        bool newest;         // nothing is queued behind it
        uint64_t newestStamp;  // the stamp of the last frame queued
    };
    static constexpr uint32_t kGapBoundMs = 2000;
    static constexpr uint32_t kLateBoundMs = 500;
    static constexpr uint32_t kDefaultStepMs = 40;
    // The longest step between two stamps taken as the stream's pace.
    static constexpr uint32_t kLongestStepMs = 1000;
    // Live: pictures over which a standing delay is looked for.
    static constexpr int kDriftRun = 8;

    CPacer();
    void SetMode(Mode mode);
    void SetDelay(int leastMs, int mostMs);
    // The next picture starts the clock.
    void Restart();
    // Milliseconds until the head is due at `now`; 0: take it now (the clock has moved as taking it
    // needs).
    uint32_t Due(const Head& head, uint32_t now);
    bool IsBased() const { return m_bBased; }

private:
    uint32_t DueRecording(const Head& head, uint32_t now);
    uint32_t DueLive(const Head& head, uint32_t now);
    void Base(uint64_t stamp, uint32_t tick);
    void NoteStep(uint64_t stamp);

    Mode m_mode;
    int m_nLeastDelay;
    int m_nMostDelay;
    bool m_bBased;
    uint64_t m_qwBaseStamp;
    uint32_t m_dwBaseTick;
    bool m_bHavePrev;
    uint64_t m_qwPrevStamp;
    uint32_t m_dwPrevDue;
    uint32_t m_dwStep;
    // Live: the least time a picture of the current run was held after it arrived, and the run's length.
    uint32_t m_dwRunLeastHold;
    int m_nRun;
};
