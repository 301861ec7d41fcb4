/*
 * Asks for the application record with a fixed 260-byte body and passes the answer to the callback
 * as a pointer.
 */
#include "iappinfodown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

namespace {
const uint32_t kAppInfoBytes = 328;
}

CIAppInfoDown::CIAppInfoDown() : CIDirDown(6, 17)
{
    uint8_t body[260] = {0};
    // Five characters without a terminator; the zeroed rest of the body ends the text.
    memcpy(body, "vexra", 5);
    SetRequestBody(body, sizeof body);
}

bool CIAppInfoDown::IsWhole(const uint8_t* body, uint32_t length) const { return body && length >= kAppInfoBytes; }

void CIAppInfoDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    CallDown(LINKDESK_DOWN_DATA, reinterpret_cast<intptr_t>(body));
}
