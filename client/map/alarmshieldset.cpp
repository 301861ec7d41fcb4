/*
 * Holds a set of alarm types that threads can query while another replaces it. Each replacement is
 * a whole new set, so a reader sees either the old types or the new ones, not a mixture.
 */
#include "map/alarmshieldset.h"

CAlarmShieldSet& CAlarmShieldSet::GetInstance()
{
    static CAlarmShieldSet set;
    return set;
}

CAlarmShieldSet::CAlarmShieldSet() = default;

CAlarmShieldSet::~CAlarmShieldSet() = default;

bool CAlarmShieldSet::Contains(int32_t type)
{
    CAutoLock guard(&m_lock);
    return m_types.count(type) != 0;
}

void CAlarmShieldSet::Assign(const int32_t* types, size_t count)
{
    std::set<int32_t> fresh;
    // A null array leaves the new set empty, which clears all types whatever the count.
    if (types)
        fresh.insert(types, types + count);
    Assign(fresh);
}

void CAlarmShieldSet::Assign(const std::set<int32_t>& types)
{
    // Built outside the lock, swapped in under it: a reader never waits for the copy.
    std::set<int32_t> fresh(types);
    CAutoLock guard(&m_lock);
    // The old set now sits in the local, which is destroyed after the guard, so freeing it also
    // happens outside the lock.
    m_types.swap(fresh);
}

std::set<int32_t> CAlarmShieldSet::GetTypes()
{
    CAutoLock guard(&m_lock);
    return m_types;
}
