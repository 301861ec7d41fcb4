/*
 * Splits the answer into a head with two counts, the markers, and the lines that start where the
 * markers end.
 */
#include "imaptabdown.h"
#include "imaptabdown.h"
#include <cstddef>
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "ldwirerecords.h"
#include "packhead.h"

void CIMapTabDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    const uint32_t head = sizeof(MapTableHead);
    if (length < head)
        return;
    const uint32_t markers = ReadU32(body + offsetof(MapTableHead, dwMarkers));
    const uint32_t lines = ReadU32(body + offsetof(MapTableHead, dwLines));
    DeliverRecords(LINKDESK_DOWN_MAP_MARKER, body, length, head, markers, kMarkerBytes);
    // The offset needs 64 bits: 7000000 markers of 672 bytes already make 4704000000, past the
    // 32-bit range.
    DeliverRecords(LINKDESK_DOWN_MAP_LINE, body, length, head + static_cast<uint64_t>(markers) * kMarkerBytes, lines,
                   kLineBytes);
}
