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

bool CHandleSet::Remove(const void* value)
{
    CAutoLock guard(&m_lock);
    return m_values.erase(value) != 0;
}
