/*
 * Builds the request bodies of the directory downloads and cuts their answers into records for the
 * host. Constructors and setters store a body ahead of the run; once an answer is in, OnAnswer
 * reads the counts or the mask at its head and passes on pointers into the body, not copies. The
 * record sizes here fix where each following record begins.
 */
#include "idirdownloads.h"
#include "linkdeskrecords.h"
#include "packhead.h"
#include "ldglobals.h"
#include <cstring>
#include <vector>

namespace {
// Indexed by the part's bit number in the answer's mask.
const uint32_t kUserInfoPartBytes[6] = {4, 1028, 144, 552, 4, 28};
const uint32_t kUserRecordBytes = 68;
const uint32_t kDevIPRecordBytes = 68;
const uint32_t kDevIdBytes = 32;
const uint32_t kAppInfoBytes = 328;

uint32_t CountAt(const uint8_t* body, uint32_t length, uint32_t offset)
{
    return offset + 4 <= length ? ReadU32(body + offset) : 0;
}
}

CIAppInfoDown::CIAppInfoDown() : CIDirDown(6, 17)
{
    // A fixed 260-byte body: five letters, then zeros that also terminate the text.
    uint8_t body[260] = {0};
    memcpy(body, "vexra", 5);
    SetRequestBody(body, sizeof body);
}

void CIAppInfoDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    // The host reads a whole application record from the pointer: a shorter answer would be over-read.
    if (length >= kAppInfoBytes)
        CallA(1, reinterpret_cast<intptr_t>(body));
}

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
    // Widened before multiplying, as a large group count times the record size can pass 32 bits
    // and would then point back into the body.
    const uint64_t groupEnd = 8 + static_cast<uint64_t>(groups) * sizeof(GPSGroupInfo);
    DeliverRecords(1, body, length, 8, groups, sizeof(GPSGroupInfo));
    // Devices follow every announced group; a cut group table leaves nothing of them to read.
    DeliverRecords(0, body, length, groupEnd, devices, sizeof(GPSDevInfo));
}

void CIArmShieldDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    DeliverRecords(1, body, length, 4, CountAt(body, length, 0), 4);
}

void CIMapTabDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    if (length < 12)
        return;
    const uint32_t markers = ReadU32(body);
    const uint32_t lines = ReadU32(body + 4);
    DeliverRecords(4, body, length, 12, markers, kMarkerBytes);
    // The line tables start behind all announced markers: two markers put the first one at 12 + 2
    // * 672 = 1356.
    DeliverRecords(5, body, length, 12 + static_cast<uint64_t>(markers) * kMarkerBytes, lines, kLineBytes);
}

CIMapLineAdd::CIMapLineAdd(const void* lineTable) : CIDirDown(6, 25)
{
    // The zero fill is what goes out for a null table; otherwise the caller's memory must hold all
    // kLineBytes.
    std::vector<uint8_t> table(CIMapTabDown::kLineBytes, 0);
    if (lineTable)
        memcpy(table.data(), lineTable, table.size());
    SetRequestBody(table.data(), table.size());
}

void CIMapLineAdd::OnAnswer(const uint8_t* body, uint32_t length)
{
    // Here the callback value is the number itself, not a pointer; an answer of under four bytes
    // gives 0.
    CallA(1, static_cast<intptr_t>(CountAt(body, length, 0)));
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
    // Parts that are present lie back to back in bit order. Mask 5 puts part 0 at offset 4 and
    // part 2 at 8, ending at 152. A part that is cut short ends the loop, since nothing after it
    // can be placed.
    for (int part = 0; part < 6; ++part) {
        if (!(mask & (1u << part)))
            continue;
        const uint32_t size = kUserInfoPartBytes[part];
        if (offset + size > length)
            break;
        CallB(1, part, reinterpret_cast<intptr_t>(body + offset));
        offset += size;
    }
}

CIUserTransparent::CIUserTransparent() : CIDirDown(6, 50) { m_bEndNotice = false; }

void CIUserTransparent::OnAnswer(const uint8_t* body, uint32_t length)
{
    // The whole body goes out as one piece, and the false lets it through even when the host set
    // no user pointer.
    CallC(3, body, static_cast<int>(length), false);
}

CIUsrListDown::CIUsrListDown(uint32_t value) : CIDirDown(6, 52)
{
    uint8_t body[4];
    WriteU32(body, value);
    SetRequestBody(body, sizeof body);
}

void CIUsrListDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    // Records begin at offset 20, though only the count in the first four bytes is read.
    DeliverRecords(1, body, length, 20, CountAt(body, length, 0), kUserRecordBytes);
}

void CIOilResistanceDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    DeliverRecords(1, body, length, 4, CountAt(body, length, 0), kRecordBytes);
}

CIOilResistanceSet::CIOilResistanceSet(const void* records, int count) : CIDirDown(6, 54)
{
    if (!records || count < 0)
        count = 0;
    std::vector<uint8_t> body(4 + static_cast<size_t>(count) * CIOilResistanceDown::kRecordBytes, 0);
    WriteU32(body.data(), static_cast<uint32_t>(count));
    // A null pointer has had its count forced to 0, so the copy is skipped and a bare zero count
    // is sent.
    if (count)
        memcpy(body.data() + 4, records, body.size() - 4);
    SetRequestBody(body.data(), body.size());
}

// The body is ignored: this runs only after the server's result code was 0, so being called is
// itself the success.
void CIOilResistanceSet::OnAnswer(const uint8_t*, uint32_t) { CallA(1, 0); }

void CIDevIPDown::SetDevices(const char* devIds, int count)
{
    if (!devIds || count < 0)
        count = 0;
    std::vector<uint8_t> body(8 + static_cast<size_t>(count) * kDevIdBytes, 0);
    WriteU32(body.data(), static_cast<uint32_t>(count));
    // Ids are read at a fixed 32-byte step, not one string after another: id 2 comes from devIds +
    // 64 and goes to body offset 72.
    for (int i = 0; i < count; ++i)
        CopyDevIdField(reinterpret_cast<char*>(body.data() + 8 + i * kDevIdBytes), devIds + i * kDevIdBytes);
    SetRequestBody(body.data(), body.size());
}

void CIDevIPDown::OnAnswer(const uint8_t* body, uint32_t length)
{
    DeliverRecords(1, body, length, 8, CountAt(body, length, 0), kDevIPRecordBytes);
}
