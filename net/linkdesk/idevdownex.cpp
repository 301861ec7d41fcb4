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

void CIDevDownEx::OnAnswer(const uint8_t* body, uint32_t length)
{
    const uint32_t head = sizeof(DeviceListHead);
    if (length < head)
        return;
    const uint32_t groups = ReadU32(body + offsetof(DeviceListHead, dwGroups));
    const uint32_t devices = ReadU32(body + offsetof(DeviceListHead, dwDevices));
    const uint64_t groupEnd = head + static_cast<uint64_t>(groups) * sizeof(GPSGroupInfo);
    DeliverRecords(LINKDESK_DOWN_DATA, body, length, head, groups, sizeof(GPSGroupInfo));
    // Devices follow every announced group; a cut group table leaves nothing of them to read.
    DeliverRecords(LINKDESK_DOWN_DEVICE, body, length, groupEnd, devices, sizeof(GPSDevInfo));
}
