#include "imaptabdown.h"
#include "imaptabdown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

void CIMapTabDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    if (length < 12)
        return;
    const uint32_t markers = ReadU32(body);
    const uint32_t lines = ReadU32(body + 4);
    DeliverRecords(LINKDESK_DOWN_MAP_MARKER, body, length, 12, markers, kMarkerBytes);
    DeliverRecords(LINKDESK_DOWN_MAP_LINE, body, length, 12 + static_cast<uint64_t>(markers) * kMarkerBytes, lines, kLineBytes);
}

