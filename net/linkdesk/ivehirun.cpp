#include "ivehirun.h"
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"

CIVehiRun::~CIVehiRun()
{
    StopWork();
    CloseSubs();
}

int CIVehiRun::AddDevice(int key, const char* devId)
{
    CAutoLock guard(&m_lock);
    if (m_devices.count(key))
        return 1;
    FeedDevEntry entry;
    CopyDevIdField(entry.szDevIDNO, devId);
    entry.nKey = static_cast<uint32_t>(key);
    m_devices[key] = entry;
    // A list the subscription refused is not the list: the device is not added.
    if (SendList() != 0) {
        m_devices.erase(key);
        return 1;
    }
    return 0;
}

int CIVehiRun::DelDevice(int key)
{
    CAutoLock guard(&m_lock);
    auto it = m_devices.find(key);
    if (it == m_devices.end())
        return 1;
    const FeedDevEntry entry = it->second;
    m_devices.erase(it);
    if (SendList() != 0) {
        m_devices[key] = entry;
        return 1;
    }
    return 0;
}

int CIVehiRun::SendList()
{
    std::vector<FeedDevEntry> entries;
    entries.reserve(m_devices.size());
    for (const auto& d : m_devices)
        entries.push_back(d.second);
    return SetDevices(entries.empty() ? nullptr : entries.data(), static_cast<int>(entries.size()));
}

void CIVehiRun::OnPush(uintptr_t v1, uintptr_t v2, uintptr_t)
{
    if (v1 && v2 >= sizeof(GPSVehiStatus) && m_pfnRunning)
        m_pfnRunning(reinterpret_cast<const GPSVehiStatus*>(v1), m_pUser);
}
