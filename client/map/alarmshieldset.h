#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include "lock.h"

// The process-wide set of alarm types the logged-in user has shielded. The post-login download and
// the shield dialog replace it; the alarm intake asks it from the main thread. Every operation takes
// the set's lock.
class CAlarmShieldSet {
public:
    CAlarmShieldSet();
    virtual ~CAlarmShieldSet();
    CAlarmShieldSet(const CAlarmShieldSet&) = delete;
    CAlarmShieldSet& operator=(const CAlarmShieldSet&) = delete;

    static CAlarmShieldSet& GetInstance();

    bool Contains(int32_t type);
    // Replaces the content; a null array with a non-zero count empties the set.
    void Assign(const int32_t* types, size_t count);
    void Assign(const std::set<int32_t>& types);
    // A copy of the content in ascending order.
    std::set<int32_t> GetTypes();

private:
    CLock m_lock;
    std::set<int32_t> m_types;
};
