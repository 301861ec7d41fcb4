#include "idevdownex.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

CIDevDownEx::CIDevDownEx() : CIDirDown(2, 32)
{
    uint8_t body[4] = {0};
    SetRequestBody(body, sizeof body);
}

void CIDevDownEx::OnAnswer(const uint8_t* body, uint32_t length)
{
    if (length < 8)
        return;
    const uint32_t groups = ReadU32(body);
    const uint32_t devices = ReadU32(body + 4);
    const uint64_t groupEnd = 8 + static_cast<uint64_t>(groups) * sizeof(GPSGroupInfo);
    DeliverRecords(LINKDESK_DOWN_DATA, body, length, 8, groups, sizeof(GPSGroupInfo));
    // Devices follow every announced group; a cut group table leaves nothing of them to read.
    DeliverRecords(LINKDESK_DOWN_DEVICE, body, length, groupEnd, devices, sizeof(GPSDevInfo));
}

