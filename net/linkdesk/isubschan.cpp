#include "isubschan.h"
#include <winsock2.h>
#include <cstddef>
#include <cstring>
#include <vector>
#include "idirlogin.h"
#include "ldglobals.h"
#include "linkdeskrecords.h"

namespace {
const uint32_t kDevIdBytes = 32;
}

CISubsChan::CISubsChan(int kind) : m_hSubs(nullptr)
{
    if (FEEDWATCH_OpenSubscribe(&m_hSubs, kind) != 0 || !m_hSubs) {
        m_hSubs = nullptr;
        return;
    }
    sockaddr_in address{};
    char session[64] = {0};
    char host[32] = {0};
    uint16_t port = 0;
    if (CIDirLogin::SnapshotLoggedIn(address, session, sizeof session)) {
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&address.sin_addr);
        wsprintfA(host, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        port = ntohs(address.sin_port);
    }
    SecureZeroMemory(session, sizeof session);
    FEEDWATCH_SetSubsServer(m_hSubs, host, port);
    FEEDWATCH_SetSubsDataCB(m_hSubs, this, &CISubsChan::OnData);
}

CISubsChan::~CISubsChan() { CloseSubs(); }

void CISubsChan::CloseSubs()
{
    if (m_hSubs)
        FEEDWATCH_CloseSubscribe(m_hSubs);
    m_hSubs = nullptr;
}

int CISubsChan::StartWork() { return m_hSubs ? FEEDWATCH_StartWork(m_hSubs) : 1; }
int CISubsChan::StopWork() { return m_hSubs ? FEEDWATCH_StopWork(m_hSubs) : 1; }

void CISubsChan::SetDevices(const FeedDevEntry* entries, int count)
{
    if (m_hSubs)
        FEEDWATCH_SetSubsDevice(m_hSubs, count > 0 ? entries : nullptr, count > 0 ? count : 0);
}

void CALLBACK CISubsChan::OnData(uintptr_t v1, uintptr_t v2, uintptr_t v3, void* user)
{
    if (user)
        static_cast<CISubsChan*>(user)->OnPush(v1, v2, v3);
}

void CIVehiAlarm::SetAlarmDevices(const char* devIds, int count)
{
    std::vector<FeedDevEntry> entries;
    if (devIds && count > 0) {
        entries.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            CopyDevIdField(entries[i].szDevIDNO, devIds + static_cast<size_t>(i) * kDevIdBytes);
            entries[i].nKey = 0;
        }
    }
    SetDevices(entries.empty() ? nullptr : entries.data(), static_cast<int>(entries.size()));
}

void CIVehiAlarm::OnPush(uintptr_t v1, uintptr_t v2, uintptr_t)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(v1);
    const uintptr_t length = v2;
    if (!data || length < sizeof(GPSAlarmInfo) || length > 0x7FFFFFFF || !m_pfnAlarm)
        return;
    // The host reads the device-change notice behind a type-131 record: without it there is nothing
    // safe to hand on.
    uint16_t type;
    memcpy(&type, data + offsetof(GPSAlarmInfo, wAlarmType), sizeof type);
    if (type == GPS_ALARM_TYPE_DEV_CHANGE && length < sizeof(GPSAlarmInfo) + GPS_DEV_CHANGE_NOTICE_BYTES)
        return;
    m_pfnAlarm(data, static_cast<int>(length), m_pUser);
}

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
    SendList();
    return 0;
}

int CIVehiRun::DelDevice(int key)
{
    CAutoLock guard(&m_lock);
    if (!m_devices.erase(key))
        return 1;
    SendList();
    return 0;
}

void CIVehiRun::SendList()
{
    std::vector<FeedDevEntry> entries;
    entries.reserve(m_devices.size());
    for (const auto& d : m_devices)
        entries.push_back(d.second);
    SetDevices(entries.empty() ? nullptr : entries.data(), static_cast<int>(entries.size()));
}

void CIVehiRun::OnPush(uintptr_t v1, uintptr_t v2, uintptr_t)
{
    if (v1 && v2 >= sizeof(GPSVehiStatus) && m_pfnRunning)
        m_pfnRunning(reinterpret_cast<const GPSVehiStatus*>(v1), m_pUser);
}
