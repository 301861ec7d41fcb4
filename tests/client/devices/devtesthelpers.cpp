/*
 * Builds the raw device and group records that tests feed to the device model, each field put at a
 * fixed byte offset. MakeRecord and MakeGroup fill zeroed records, MakeDevice reads the type and
 * online state back from the offsets MakeRecord used, and MergeRecords turns lists of records into
 * the objects a store merges. The time helpers pack, convert and pin date-times; SetNow and its
 * callback share one stored value, which holds until UseSystemNow.
 */
#include "devtesthelpers.h"
#include <cstring>
#include <ctime>
#include "devices/devclock.h"
#include "devices/devfactory.h"

namespace DevTest {
void PutText(void* record, size_t offset, const std::string& text, size_t width)
{
    // Clearing the whole field first leaves no old bytes behind a shorter text. A text of `width`
    // bytes or more has no closing zero: 40 characters in a 32-byte field keep the first 32, which
    // GetText still reads, as its strnlen stops at the width.
    char* p = static_cast<char*>(record) + offset;
    memset(p, 0, width);
    memcpy(p, text.data(), text.size() < width ? text.size() : width);
}
void PutI32(void* record, size_t offset, int32_t value) { memcpy(static_cast<char*>(record) + offset, &value, 4); }
void PutU8(void* record, size_t offset, uint8_t value) { static_cast<uint8_t*>(record)[offset] = value; }
int32_t GetI32(const void* record, size_t offset)
{
    int32_t v;
    memcpy(&v, static_cast<const char*>(record) + offset, 4);
    return v;
}
std::string GetText(const void* record, size_t offset, size_t width)
{
    const char* p = static_cast<const char*>(record) + offset;
    return std::string(p, strnlen(p, width));
}

DevInfoRecord MakeRecord(int id, const std::string& idno, const std::string& name, int type, int channels, int online,
                         int parent)
{
    DevInfoRecord r;
    memset(&r, 0, sizeof(r));
    PutI32(&r, 0, id);
    PutText(&r, 4, idno, 32);
    PutText(&r, 36, name, 32);
    PutI32(&r, 84, type);
    PutI32(&r, 92, parent);
    PutI32(&r, 96, online);
    PutU8(&r, 104, static_cast<uint8_t>(channels));
    return r;
}

CDevBase* MakeDevice(const DevInfoRecord& record)
{
    // The type at offset 84 chooses the class; when the factory gives null, so does this method.
    CDevBase* d = CDevFactory::CreateDevice(GetI32(&record, 84));
    if (d) {
        d->SetDeviceInfo(record);
        d->SetOnline(GetI32(&record, 96));
    }
    return d;
}

void MergeRecords(CDevStore& store, const std::vector<DevInfoRecord>& devices, const std::vector<GPSGroupInfo>& groups)
{
    DevObjectMap d;
    GroupObjectMap g;
    for (const auto& r : devices) {
        CDevBase* device = MakeDevice(r);
        if (device)
            d[device->GetId()] = device;
    }
    for (const auto& r : groups) {
        CDevGroup* group = new CDevGroup;
        group->SetRecord(r);
        g[r.nGroupID] = group;
    }
    store.MergeFrom(d, g);
    // What the maps still hold after the merge is deleted here, so the store must not keep
    // pointers to it.
    for (auto& e : d)
        delete e.second;
    for (auto& e : g)
        delete e.second;
}

GPSGroupInfo MakeGroup(int id, const std::string& name, int parent)
{
    GPSGroupInfo g;
    memset(&g, 0, sizeof(g));
    PutI32(&g, 0, id);
    PutText(&g, 4, name, 32);
    PutI32(&g, 36, parent);
    return g;
}

uint32_t Packed(int year, int month, int day, int hour, int minute, int second)
{
    // The fields take 6, 4, 5, 5, 6 and 6 bits from the lowest up, so years run from 2000 to 2063
    // and a value too large would spill into its neighbour. 2026-12-14 10:00:00 gives 26 + 768 +
    // 14336 + 327680 = 342810.
    return static_cast<uint32_t>(year - 2000) | (static_cast<uint32_t>(month) << 6) |
           (static_cast<uint32_t>(day) << 10) | (static_cast<uint32_t>(hour) << 15) |
           (static_cast<uint32_t>(minute) << 20) | (static_cast<uint32_t>(second) << 26);
}

SYSTEMTIME LocalOf(time_t t)
{
    struct tm v {};
    localtime_s(&v, &t);
    SYSTEMTIME s{};
    // A tm counts years from 1900 and months from 0; the weekday and milliseconds stay zero.
    s.wYear = static_cast<WORD>(v.tm_year + 1900);
    s.wMonth = static_cast<WORD>(v.tm_mon + 1);
    s.wDay = static_cast<WORD>(v.tm_mday);
    s.wHour = static_cast<WORD>(v.tm_hour);
    s.wMinute = static_cast<WORD>(v.tm_min);
    s.wSecond = static_cast<WORD>(v.tm_sec);
    return s;
}

namespace {
SYSTEMTIME g_now;
void FixedNow(SYSTEMTIME& now) { now = g_now; }
}
void SetNow(const SYSTEMTIME& now)
{
    g_now = now;
    SetDevNowSource(&FixedNow);
}
void UseSystemNow() { SetDevNowSource(nullptr); }
}
