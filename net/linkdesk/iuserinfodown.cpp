/*
 * Sends a 4-byte flag as the request and splits the answer, a 32-bit mask followed by the parts
 * whose bits are set, into one callback per part.
 */
#include "iuserinfodown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

namespace {
const uint32_t kUserInfoPartBytes[6] = {4, 1028, 144, 552, 4, 28};
}

CIUserInfoDown::CIUserInfoDown() : CIDirDown(6, 49) { SetVariant(0); }

void CIUserInfoDown::SetVariant(uint32_t flag)
{
    uint8_t body[4];
    WriteU32(body, flag);
    SetRequestBody(body, sizeof body);
}

void CIUserInfoDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    if (length < 4)
        return;
    const uint32_t mask = ReadU32(body);
    uint64_t offset = 4;
    for (int part = 0; part < 6; ++part) {
        if (!(mask & (1u << part)))
            continue;
        const uint32_t size = kUserInfoPartBytes[part];
        // Each offset builds on the sizes before it, so a cut part ends the walk. With mask 5,
        // part 0 lies at byte 4 and part 2 at byte 8, ending at 152.
        if (offset + size > length)
            break;
        CallUserInfo(LINKDESK_USERINFO_PART, part, reinterpret_cast<intptr_t>(body + offset));
        offset += size;
    }
}
