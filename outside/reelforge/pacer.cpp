#include "pacer.h"

CPacer::CPacer()
    : m_mode(kRealTime), m_nLeastDelay(0), m_nMostDelay(1000), m_bBased(false), m_qwBaseStamp(0), m_dwBaseTick(0),
      m_bHavePrev(false), m_qwPrevStamp(0), m_dwPrevDue(0), m_dwStep(kDefaultStepMs), m_dwRunLeastHold(0), m_nRun(0)
{
}

void CPacer::SetMode(Mode mode)
{
    m_mode = mode;
    Restart();
}

void CPacer::SetDelay(int leastMs, int mostMs)
{
    m_nLeastDelay = leastMs;
    m_nMostDelay = mostMs;
}

void CPacer::Restart()
{
    m_bBased = false;
    m_bHavePrev = false;
    m_nRun = 0;
}

void CPacer::Base(uint64_t stamp, uint32_t tick)
{
    m_bBased = true;
    m_qwBaseStamp = stamp;
    m_dwBaseTick = tick;
}

void CPacer::NoteStep(uint64_t stamp)
{
    if (!m_bHavePrev || stamp <= m_qwPrevStamp)
        return;
    const uint64_t stepMs = (stamp - m_qwPrevStamp) / 1000;
    if (stepMs > 0 && stepMs <= kLongestStepMs)
        m_dwStep = static_cast<uint32_t>(stepMs);
}

uint32_t CPacer::Due(const Head& head, uint32_t now)
{
    return m_mode == kRecording ? DueRecording(head, now) : DueLive(head, now);
}

uint32_t CPacer::DueRecording(const Head& head, uint32_t now)
{
    if (head.sound) {
        // Sound never moves the clock; outside what its pictures span it plays as it comes.
        if (!m_bBased || !m_bHavePrev || head.stamp < m_qwBaseStamp ||
            head.stamp > m_qwPrevStamp + kGapBoundMs * 1000ull)
            return 0;
        const int32_t early =
            static_cast<int32_t>(m_dwBaseTick + static_cast<uint32_t>((head.stamp - m_qwBaseStamp) / 1000) - now);
        return early > 0 ? static_cast<uint32_t>(early) : 0;
    }
    if (!m_bBased || !m_bHavePrev) {
        Base(head.stamp, now);
    } else if (head.stamp < m_qwPrevStamp) {
        Base(head.stamp, m_dwPrevDue + m_dwStep);
    } else if ((head.stamp - m_qwPrevStamp) / 1000 > kGapBoundMs) {
        Base(head.stamp, m_dwPrevDue + kGapBoundMs);
    } else {
        NoteStep(head.stamp);
    }
    uint32_t due = m_dwBaseTick + static_cast<uint32_t>((head.stamp - m_qwBaseStamp) / 1000);
    const int32_t early = static_cast<int32_t>(due - now);
    if (early > 0)
        return static_cast<uint32_t>(early);
    if (static_cast<uint32_t>(-early) > kLateBoundMs) {
        Base(head.stamp, now);
        due = now;
    }
    m_bHavePrev = true;
    m_qwPrevStamp = head.stamp;
    m_dwPrevDue = due;
    return 0;
}

uint32_t CPacer::DueLive(const Head& head, uint32_t now)
{
    // Real time keeps the delay at the least delay: while the frames queued behind this one span less,
    // it is paced by the stamps; with that much or more queued it is shown at once and pacing starts
    // again from it.
    bool catchUp = false;
    if (m_mode == kRealTime)
        catchUp = head.newestStamp >= head.stamp &&
                  (head.newestStamp - head.stamp) / 1000 >= static_cast<uint64_t>(m_nLeastDelay);
    if (catchUp || !m_bBased || head.stamp < m_qwBaseStamp)
        Base(head.stamp, now);
    NoteStep(head.stamp);
    const uint64_t offsetMs = (head.stamp - m_qwBaseStamp) / 1000;
    const int32_t early = static_cast<int32_t>(m_dwBaseTick + static_cast<uint32_t>(offsetMs) - now);
    const bool jump = early > m_nMostDelay || offsetMs > 0x7FFFFFFF ||
                      (head.newest && early > 2 * static_cast<int32_t>(m_dwStep));
    if (jump) {
        // The recorder's clock jumped: start pacing again from this frame.
        Base(head.stamp, now);
        m_nRun = 0;
    } else if (early > 0) {
        return static_cast<uint32_t>(early);
    }
    // How long it waited after it came; a run of pictures that all waited more than half a step means
    // the stamps run ahead of the arrivals (a fast clock), and that delay is taken back.
    const uint32_t hold = static_cast<int32_t>(now - head.arrival) > 0 ? now - head.arrival : 0;
    if (m_nRun == 0 || hold < m_dwRunLeastHold)
        m_dwRunLeastHold = hold;
    if (++m_nRun == kDriftRun) {
        if (m_dwRunLeastHold > m_dwStep / 2)
            m_dwBaseTick -= m_dwRunLeastHold;
        m_nRun = 0;
    }
    m_bHavePrev = true;
    m_qwPrevStamp = head.stamp;
    m_dwPrevDue = now;
    return 0;
}
