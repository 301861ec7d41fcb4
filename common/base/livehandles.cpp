/*
 * Keeps a locked set of addresses that are compared and never dereferenced; the results of insert
 * and erase tell a caller whether its own call changed the set.
 */
#include "livehandles.h"

bool CHandleSet::Add(const void* value)
{
    CAutoLock guard(&m_lock);
    try {
        return m_values.insert(value).second;
    } catch (...) {
        return false;
    }
}

bool CHandleSet::Contains(const void* value) const
{
    CAutoLock guard(&m_lock);
    return m_values.count(value) != 0;
}

std::vector<const void*> CHandleSet::TakeAll()
{
    CAutoLock guard(&m_lock);
    std::vector<const void*> all(m_values.begin(), m_values.end());
    m_values.clear();
    return all;
}

bool CHandleSet::Remove(const void* value)
{
    CAutoLock guard(&m_lock);
    return m_values.erase(value) != 0;
}
