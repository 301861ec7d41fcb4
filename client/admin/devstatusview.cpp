/*
 * Turns the fixed-offset bytes of a status record into fields ready for display. Read overwrites
 * all the fields of one object, so the object can be used again for the next record; the helpers
 * above it bound each text by its field's width and build little-endian numbers byte by byte. The
 * static methods share no state with it: they match an answer to a device or map a code to a text.
 * Read takes its pointer unchecked, so the caller must hand it a full record.
 */
#include "admin/devstatusview.h"
#include <cstdio>
#include <cstring>
#include "devices/devrecords.h"

namespace {
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

std::string Text(const uint8_t* p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::wstring Wide(const std::string& text)
{
    std::wstring out(text.size() + 1, L'\0');
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return out;
}

// The value counts hundredths: 12345 gives "123.45" and -50 gives "-0.50".
std::wstring Hundredths(int32_t value)
{
    wchar_t text[32];
    swprintf(text, 32, L"%.2f", value / 100.0);
    return text;
}
}  // namespace

bool CDevStatusView::IsFor(const MCAnswer* answer, const char* idno)
{
    if (!answer || !answer->nValue1 || !idno)
        return false;
    const char* own = reinterpret_cast<const char*>(answer->nValue1);
    return strncmp(own, idno, 32) == 0;
}

void CDevStatusView::Read(const uint8_t* r, int channels)
{
    version = Wide(Text(r, 128));
    machineType = r[128] | r[129] << 8;
    diskCount = static_cast<int8_t>(r[132]);
    channelCount = static_cast<int8_t>(r[133]);
    wireless = U32(r + 172) != 0;
    netType = static_cast<int>(U32(r + 176));
    netAddress = Text(r + 184, 32);
    wifi = U32(r + 216) != 0;
    wifiAddress = Text(r + 256, 32);
    // The order is crossed: the word at 352 feeds flagsB and the one at 356 flagsA.
    const uint32_t b = U32(r + 352), a = U32(r + 356);
    transfers = static_cast<int32_t>(U32(r + 360));
    disks.clear();
    // Only the rows are clamped; diskCount keeps the reported number. Eight entries of 8 bytes
    // from 288 end at 352, where the flag words begin.
    const int shown = diskCount < 0 ? 0 : diskCount > kMaxDisks ? kMaxDisks : diskCount;
    for (int i = 0; i < shown; ++i) {
        const uint8_t* d = r + 288 + 8 * i;
        disks.push_back({std::to_wstring(i + 1), Hundredths(static_cast<int32_t>(U32(d))),
                         Hundredths(static_cast<int32_t>(U32(d + 4)))});
    }
    flagsA.clear();
    flagsB.clear();
    for (int i = 0; i < channels; ++i) {
        // The channel test comes first, so the shift stays below 16 and later channels read false.
        // A word of 5 sets channels 0 and 2.
        flagsA.push_back(i < kFlagChannels && ((a >> i) & 1));
        flagsB.push_back(i < kFlagChannels && ((b >> i) & 1));
    }
}

int CDevStatusView::MachineTypeTextId(int machineType, const DevInfoRecord* device)
{
    if (machineType == 2)
        return 69429;
    if (machineType != 1)
        return 0;
    const int kind = device ? device->cSettings[2] : 0;
    return kind == 2 ? 63028 : kind == 3 ? 63034 : 63033;
}

const wchar_t* CDevStatusView::NetTypeName(int type)
{
    static const wchar_t* const names[] = {L"2G", L"3G-EVDO", L"3G-WCDMA", L"TD-WCDMA", L"LTE"};
    return type >= 0 && type < 5 ? names[type] : nullptr;
}
