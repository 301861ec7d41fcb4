/*
 * Builds a request of a count, four zero bytes and one 32-byte id field per device, and passes the
 * answer's 68-byte records to the host.
 */
#include "idevipdown.h"
#include <cstring>
#include <vector>
#include "ldglobals.h"
#include "linkdeskrecords.h"
#include "packhead.h"

namespace {
const uint32_t kDevIPRecordBytes = 68;
const uint32_t kDevIdBytes = 32;
}

bool CIDevIPDown::SetDevices(const char* devIds, int count)
{
    if (!devIds || count < 0)
        count = 0;
    // Checked before the body is built, so a refused count leaves the earlier request as it was;
    // three ids take 8 + 3 * 32 = 104 bytes.
    if (!FitsRequest(count, kDevIdBytes, 8))
        return false;
    std::vector<uint8_t> body(8 + static_cast<size_t>(count) * kDevIdBytes, 0);
    WriteU32(body.data(), static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i)
        CopyDevIdField(reinterpret_cast<char*>(body.data() + 8 + i * kDevIdBytes), devIds + i * kDevIdBytes);
    SetRequestBody(body.data(), body.size());
    return true;
}

void CIDevIPDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    DeliverRecords(LINKDESK_DOWN_DATA, body, length, 8, CountAt(body, length, 0), kDevIPRecordBytes);
}
