/*
 * Fills the block for a device request and turns the server's packets into status reports. It
 * supplies no ReadData, so the base sends the end of data at once and then waits; the result
 * packet ends the run through Finish.
 */
#include "idevcfgsend.h"
#include <cstddef>
#include <cstring>
#include "ldwirerecords.h"
#include "textconv.h"
#include "ldglobals.h"
#include "packhead.h"

namespace {
const int kDeviceResultPacket = 19;
const int kDeviceProgressPacket = 20;
}

CIDevCfgSend::CIDevCfgSend(uint32_t kind, const char* devId, uint32_t value, const char* text,
                           const UpgradeFileInfo* info)
{
    m_block.nKind = kind;
    CopyDevIdField(m_block.szDevIDNO, devId);
    m_block.nValue = value;
    CopyTextA(reinterpret_cast<char*>(m_block.cField40), sizeof m_block.cField40, text);
    // Without file information the field keeps the zeros of the base constructor.
    if (info)
        memcpy(m_block.cField300, info, sizeof *info);
}

void CIDevCfgSend::OnPacket(int kind, const uint8_t* payload, uint32_t length)
{
    if (kind == kDeviceResultPacket && length >= 4) {
        const uint32_t result = ReadU32(payload);
        if (result == 0)
            Report(LINKDESK_TRANSFER_FINISHED, 0);
        else
            Report(LINKDESK_TRANSFER_FAILED, static_cast<int>(result));
        Finish();
    } else if (kind == kDeviceProgressPacket && length >= sizeof(DeviceProgress)) {
        const uint32_t whole = ReadU32(payload + offsetof(DeviceProgress, dwWhole));
        const uint32_t done = ReadU32(payload + offsetof(DeviceProgress, dwDone));
        // The device's own counts are not trusted to stay within the whole.
        if (whole != 0) {
            // 64 bits hold the product: 50,000,000 times 100 no longer fits in 32. With 50 of 200
            // done the report is 25.
            const uint64_t percent = static_cast<uint64_t>(done) * 100 / whole;
            Report(LINKDESK_TRANSFER_PROGRESS, static_cast<int>(percent < 100 ? percent : 100));
        }
    }
}
