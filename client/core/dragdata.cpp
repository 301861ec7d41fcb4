/*
 * Packs and unpacks the fixed byte records that a drag carries, and registers the clipboard
 * formats that name them. A drop target gets its format from CDragFormats::Get, copies the bytes
 * out with ReadBlock and passes them to the matching Decode function. The decoders check the size
 * before reading and leave their outputs untouched when they refuse a block.
 */
#include "core/dragdata.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "coledataobject.h"

namespace {
// The position here is the index given to CDragFormats::Get, so the order matters and an index
// must lie in 0 to 3.
const wchar_t* const kNames[] = {L"V_DEV_NODE_DRAG", L"V_DEV_CHN_DRAG", L"V_VIDEO_DRAG", L"V_CHN_GROUP_DRAG"};

std::string TwoValues(int first, int second)
{
    const int32_t values[2] = {first, second};
    return std::string(reinterpret_cast<const char*>(values), sizeof(values));
}

int32_t ValueAt(const void* data, size_t offset)
{
    // Copied with memcpy because the data need not be aligned for an int32_t. The caller must have
    // checked that four bytes follow the offset.
    int32_t value = 0;
    memcpy(&value, static_cast<const char*>(data) + offset, sizeof(value));
    return value;
}
}

CDragFormats::CDragFormats(RegisterFn registerFormat)
    : m_pRegister(registerFormat ? registerFormat : &RegisterClipboardFormatW), m_formats()
{
}

CDragFormats& CDragFormats::GetInstance()
{
    static CDragFormats formats;
    return formats;
}

UINT CDragFormats::Get(int which)
{
    // A registration that failed (0) is tried again on the next request.
    if (m_formats[which] == 0)
        m_formats[which] = m_pRegister(kNames[which]);
    return m_formats[which];
}

namespace DragData {
std::string EncodeDevNode(int kind, int value) { return TwoValues(kind, value); }

bool DecodeDevNode(const void* data, size_t size, int* kind, int* value)
{
    if (!data || size < kDevNodeSize)
        return false;
    // The kind is checked before either output is written; the value is passed on unchecked.
    const int32_t k = ValueAt(data, 0);
    if (k < kNodeRoot || k > kNodeDevice)
        return false;
    *kind = k;
    *value = ValueAt(data, 4);
    return true;
}

std::string EncodeDevChn(int deviceId, int channel) { return TwoValues(deviceId, channel); }

bool DecodeDevChn(const void* data, size_t size, int* deviceId, int* channel)
{
    if (!data || size < kDevChnSize)
        return false;
    *deviceId = ValueAt(data, 0);
    *channel = ValueAt(data, 4);
    return true;
}

bool DecodeDevChnDevice(const void* data, size_t size, int* deviceId)
{
    // Needs only the first four bytes, so it accepts a block that is too short for DecodeDevChn.
    if (!data || size < sizeof(int32_t))
        return false;
    *deviceId = ValueAt(data, 0);
    return true;
}

std::string EncodeVideo(int index, int paneKind)
{
    // The index lies at byte 8 and the pane kind at byte 16, as DecodeVideo reads them; the other
    // bytes stay zero.
    std::string record(kVideoSize, '\0');
    const int32_t i = index, k = paneKind;
    memcpy(&record[8], &i, sizeof(i));
    memcpy(&record[16], &k, sizeof(k));
    return record;
}

bool DecodeVideo(const void* data, size_t size, int* index, int* paneKind)
{
    if (!data || size < kVideoSize)
        return false;
    *index = ValueAt(data, 8);
    *paneKind = ValueAt(data, 16);
    return true;
}

std::string EncodeChnGroup(const std::string& ansiName)
{
    std::string record(kChnGroupSize, '\0');
    // At most kChnGroupSize - 1 bytes are copied, so a long name is cut and a terminating zero
    // always remains.
    memcpy(&record[0], ansiName.data(), std::min(ansiName.size(), kChnGroupSize - 1));
    return record;
}

bool DecodeChnGroup(const void* data, size_t size, std::string* ansiName)
{
    if (!data || size < kChnGroupSize)
        return false;
    const char* p = static_cast<const char*>(data);
    // The search stays inside the record, and a name without a terminator is refused.
    const void* end = memchr(p, 0, kChnGroupSize);
    if (!end)
        return false;
    ansiName->assign(p, static_cast<const char*>(end));
    return true;
}

bool ReadBlock(COleDataObject* data, UINT format, size_t maxSize, std::string* bytes)
{
    bytes->clear();
    if (!data || !format || !data->IsDataAvailable(static_cast<CLIPFORMAT>(format)))
        return false;
    STGMEDIUM medium = {};
    if (!data->GetData(static_cast<CLIPFORMAT>(format), &medium))
        return false;
    bool read = false;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        // GlobalSize can exceed the size asked for at allocation, so the copy is capped at maxSize
        // and the decoders accept more bytes than their record needs.
        const size_t size = std::min<size_t>(GlobalSize(medium.hGlobal), maxSize);
        if (const char* p = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
            bytes->assign(p, p + size);
            GlobalUnlock(medium.hGlobal);
            read = true;
        }
    }
    // After GetData succeeds the medium belongs to this function, so it is released whatever its
    // type. The bytes have to be copied before this point.
    ReleaseStgMedium(&medium);
    return read;
}
}
