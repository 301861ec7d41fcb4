/*
 * Passes DeliverRecords the count at offset 0 and 1064-byte records starting at byte 4.
 */
#include "ioilresistancedown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

void CIOilResistanceDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    DeliverRecords(LINKDESK_DOWN_DATA, body, length, 4, CountAt(body, length, 0), kRecordBytes);
}
