/*
 * Sends one 32-bit value as the request and passes DeliverRecords the answer's count at offset 0
 * and 68-byte records starting at byte 20.
 */
#include "iusrlistdown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

namespace {
const uint32_t kUserRecordBytes = 68;
}

CIUsrListDown::CIUsrListDown(uint32_t value) : CIDirDown(6, 52)
{
    uint8_t body[4];
    WriteU32(body, value);
    SetRequestBody(body, sizeof body);
}

void CIUsrListDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    DeliverRecords(LINKDESK_DOWN_DATA, body, length, 20, CountAt(body, length, 0), kUserRecordBytes);
}
