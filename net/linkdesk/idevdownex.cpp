/*
 * Requests the device list and delivers it in two runs of records, groups first and then devices,
 * as laid out behind the head.
 */
#include "idevdownex.h"
#include <cstddef>
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "ldwirerecords.h"
#include "packhead.h"

CIDevDownEx::CIDevDownEx() : CIDirDown(2, 32)
{
    uint8_t body[4] = {0};
    SetRequestBody(body, sizeof body);
}

bool CIDevDownEx::IsWhole(const uint8_t* body, uint32_t length) const
{
    const uint32_t head = sizeof(DeviceListHead);
    if (length < head)
        return false;
    const uint64_t groups = ReadU32(body + offsetof(DeviceListHead, dwGroups));
    const uint64_t devices = ReadU32(body + offsetof(DeviceListHead, dwDevices));
    // The length must match exactly, neither short nor with bytes left over. The 64-bit counts
    // keep large values from wrapping to a sum that fits.
    return head + groups * sizeof(GPSGroupInfo) + devices * sizeof(GPSDevInfo) == length;
}

void CIDevDownEx::OnAnswer(const uint8_t* body, uint32_t length)
{
    const uint32_t head = sizeof(DeviceListHead);
    const uint32_t groups = ReadU32(body + offsetof(DeviceListHead, dwGroups));
    const uint32_t devices = ReadU32(body + offsetof(DeviceListHead, dwDevices));
    // The returned end of the groups is where the devices begin.
    const uint64_t groupEnd = DeliverRecords(LINKDESK_DOWN_DATA, body, length, head, groups, sizeof(GPSGroupInfo));
    DeliverRecords(LINKDESK_DOWN_DEVICE, body, length, groupEnd, devices, sizeof(GPSDevInfo));
}
