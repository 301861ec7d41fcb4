#include "ivehirun.h"
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"

CIVehiRun::CIVehiRun()
    : CISubsChan(FEEDWATCH_KIND_RUNNING), m_bChanged(false), m_hChanged(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_pfnRunning(nullptr), m_pUser(nullptr)
{
}

CIVehiRun::~CIVehiRun()
{
    m_handOff.Stop(INFINITE);
    StopWork();
    CloseSubs();
    if (m_hChanged)
        CloseHandle(m_hChanged);
}

int CIVehiRun::AddDevice(int key, const char* devId)
{
    {
        CAutoLock guard(&m_lock);
        if (m_devices.count(key))
            return 1;
        FeedDevEntry entry;
        CopyDevIdField(entry.szDevIDNO, devId);
        entry.nKey = static_cast<uint32_t>(key);
        m_devices[key] = entry;
        if (ListChanged())
            return 0;
    }
    HandOff();
    return 0;
}

int CIVehiRun::DelDevice(int key)
{
    {
        CAutoLock guard(&m_lock);
        if (!m_devices.erase(key))
            return 1;
        if (ListChanged())
            return 0;
    }
    HandOff();
    return 0;
}

int CIVehiRun::StartWork()
{
    HandOff();
    return CISubsChan::StartWork();
}

bool CIVehiRun::ListChanged()
{
    const bool pending = m_bChanged;
    m_bChanged = true;
    if (!m_hChanged || (!m_handOff.IsRunning() && !m_handOff.Start(&CIVehiRun::HandOffRoutine, this)))
        return false;
    // A change already pending is taken with this one: the thread is told once per run of changes
    // (each signal is a trip to the kernel, thousands of them for a fleet).
    if (!pending)
        SetEvent(m_hChanged);
    return true;
}

void CIVehiRun::HandOff()
{
    CAutoLock order(&m_handOffLock);
    std::vector<FeedDevEntry> entries;
    {
        CAutoLock guard(&m_lock);
        if (!m_bChanged)
            return;
        m_bChanged = false;
        entries.reserve(m_devices.size());
        for (const auto& d : m_devices)
            entries.push_back(d.second);
    }
    // A refused list is logged by SetDevices; the next change hands the whole list again.
    SetDevices(entries.empty() ? nullptr : entries.data(), static_cast<int>(entries.size()));
}

uint32_t CIVehiRun::HandOffRoutine(void* self)
{
    auto* run = static_cast<CIVehiRun*>(self);
    HANDLE stop = run->m_handOff.GetStopEvent();
    HANDLE waits[2] = {stop, run->m_hChanged};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        // Changes come in runs (a fleet added device by device): one hand-off once the run settled.
        if (WaitForSingleObject(stop, kSettleMs) == WAIT_OBJECT_0)
            break;
        run->HandOff();
    }
    return 0;
}

void CIVehiRun::OnPush(uintptr_t v1, uintptr_t v2, uintptr_t)
{
    if (v1 && v2 >= sizeof(GPSVehiStatus) && m_pfnRunning)
        m_pfnRunning(reinterpret_cast<const GPSVehiStatus*>(v1), m_pUser);
}
