#pragma once
#include <cstdint>

// The rows one answer from the servers may bring into the client: the first `most` are taken, every
// one after them is refused and counted, and the first refusal is the moment to end the query and
// tell the operator. Not locked: its owner keeps it under the lock of the rows it guards.
class CAnswerBound {
public:
    explicit CAnswerBound(uint64_t most) : m_nMost(most) {}

    // A new answer.
    void Reset()
    {
        m_nTaken = 0;
        m_nRefused = 0;
    }
    enum Verdict {
        kTake,
        kFirstRefused,  // refused, and the first: end the query and tell the operator
        kRefused,
    };
    Verdict Offer()
    {
        if (m_nTaken < m_nMost) {
            ++m_nTaken;
            return kTake;
        }
        return m_nRefused++ == 0 ? kFirstRefused : kRefused;
    }
    // Another bound, from the next answer on.
    void SetMost(uint64_t most) { m_nMost = most; }
    uint64_t GetMost() const { return m_nMost; }
    uint64_t GetTaken() const { return m_nTaken; }
    uint64_t GetRefused() const { return m_nRefused; }
    bool IsOver() const { return m_nRefused != 0; }

private:
    uint64_t m_nMost;
    uint64_t m_nTaken = 0;
    uint64_t m_nRefused = 0;
};
