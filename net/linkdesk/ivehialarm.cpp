/*
 * Turns the host's packed array of 32-byte device texts into feedwatch entries, and checks each
 * pushed alarm before it reaches the host's callback. Pushes that are null, too short or too long
 * are dropped without a word to the host.
 */
#include "ivehialarm.h"
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"

namespace {
const uint32_t kDevIdBytes = 32;
}

int CIVehiAlarm::SetAlarmDevices(const char* devIds, int count)
{
    std::vector<FeedDevEntry> entries;
    // A null array or a count of 0 or less leaves the vector empty, so SetDevices gets an empty
    // list.
    if (devIds && count > 0) {
        try {
            entries.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            return 1;  // no exception crosses the interface
        }
        for (int i = 0; i < count; ++i) {
            CopyDevIdField(entries[i].szDevIDNO, devIds + static_cast<size_t>(i) * kDevIdBytes);
            entries[i].nKey = 0;
        }
    }
    return SetDevices(entries.empty() ? nullptr : entries.data(), static_cast<int>(entries.size()));
}

void CIVehiAlarm::OnPush(uintptr_t v1, uintptr_t v2, uintptr_t)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(v1);
    const uintptr_t length = v2;
    // The upper bound keeps the length positive when it is cast to int below.
    if (!data || length < sizeof(GPSAlarmInfo) || length > 0x7FFFFFFF || !m_pfnAlarm)
        return;
    // The host reads the device-change notice behind a type-131 record: without it there is nothing
    // safe to hand on.
    uint16_t type;
    // Copied rather than read through a cast, so the pushed data need not be aligned.
    memcpy(&type, data + offsetof(GPSAlarmInfo, wAlarmType), sizeof type);
    if (type == GPS_ALARM_TYPE_DEV_CHANGE && length < sizeof(GPSAlarmInfo) + GPS_DEV_CHANGE_NOTICE_BYTES)
        return;
    m_pfnAlarm(data, static_cast<int>(length), m_pUser);
}
