#pragma once
#include <atomic>
#include <stdint.h>
#include <vector>

// The ids handed to one running query (user ids, or device numbers in 32-byte slots). The query's
// status callback (linkdesk's thread) and the next start (window thread) both release it: whoever
// takes it by the exchange frees it, so it is freed exactly once.
class CQueryIdArray {
public:
    CQueryIdArray();
    ~CQueryIdArray();
    CQueryIdArray(const CQueryIdArray&) = delete;
    CQueryIdArray& operator=(const CQueryIdArray&) = delete;

    // Takes bytes as the running query's array; a previous one is freed. Returns what the query reads.
    const uint8_t* Put(std::vector<uint8_t> bytes);
    // Frees the array; true when there was one.
    bool Release();
    bool IsHeld() const { return m_pBytes.load() != nullptr; }

private:
    std::atomic<std::vector<uint8_t>*> m_pBytes;
};
