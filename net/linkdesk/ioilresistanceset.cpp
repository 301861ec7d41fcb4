/*
 * Builds the whole request in the constructor, a 32-bit count followed by the records, and reports
 * an answer as one data call without reading its body.
 */
#include "ioilresistanceset.h"
#include "ioilresistancedown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

CIOilResistanceSet::CIOilResistanceSet(const void* records, int count) : CIDirDown(6, 54)
{
    if (!records || count < 0)
        count = 0;
    // Two records give 4 + 2 * 1064 = 2132 bytes.
    std::vector<uint8_t> body(4 + static_cast<size_t>(count) * CIOilResistanceDown::kRecordBytes, 0);
    WriteU32(body.data(), static_cast<uint32_t>(count));
    if (count)
        memcpy(body.data() + 4, records, body.size() - 4);
    SetRequestBody(body.data(), body.size());
}

void CIOilResistanceSet::OnAnswer(const uint8_t*, uint32_t) { CallDown(LINKDESK_DOWN_DATA, 0); }
