/*
 * Makes up a vehicle's files for a day from seeded random numbers and stores none of them: a
 * listing, a search or a lookup by name runs Make again and gets the same files for the same
 * vehicle, day and source. SetClip cuts a clip into access units, which FrameAt repeats under
 * rising stamps and MediaBytes adds up into file sizes. Sizes therefore depend on the clip, and
 * the held days on SetToday, so both belong before the first listing. The setters take no lock.
 */
#include "fakerecordings.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include "fakertspserver.h"

namespace {
// A small generator of its own, so the files do not change with the library's.
struct Random {
    uint32_t s;
    // This generator never leaves state 0, so a zero seed is replaced by a fixed nonzero one.
    explicit Random(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Both ends are included: Between(60, 300) is 60 plus Next() modulo 241. Each call uses up one
    // draw, so adding, removing or reordering calls changes the values that follow from the same
    // generator.
    uint32_t Between(uint32_t low, uint32_t high) { return low + Next() % (high - low + 1); }
};

uint32_t Seed(const std::string& idno, int channel, int year, int month, int day)
{
    // FNV-1a over the characters, then over the four numbers, each mixed in whole. Make also
    // passes channel values no real channel uses, 99 and 200 upwards, to get separate sequences
    // for the same day.
    uint32_t h = 2166136261u;
    for (char c : idno)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    for (int v : {channel, year, month, day})
        h = (h ^ static_cast<uint32_t>(v)) * 16777619u;
    return h;
}

int64_t DayNumber(int year, int month, int day)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    FILETIME ft;
    if (!SystemTimeToFileTime(&t, &ft))
        return -1;
    // A FILETIME counts 100 ns ticks, 864000000000 to a day, so the number rises by one per day
    // across month and year ends.
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) /
                                864000000000ull);
}

std::string Hms(uint32_t s)
{
    char text[8];
    snprintf(text, sizeof text, "%02u%02u%02u", s / 3600, s % 3600 / 60, s % 60);
    return text;
}

// Part of the server's naming: "XXXXXXXX-yymmdd-hhmmss-hhmmss-200T0C00.grec", 43 characters.
std::string GrecName(const std::string& idno, int year, int month, int day, uint32_t start, uint32_t end, int type,
                     int channel)
{
    char name[64];
    // The type digit is 1 for normal and 2 for alarm, and channels count from 1 here: a normal
    // file of channel 0 ends in "20010100.grec", an alarm file of channel 3 in "20020400.grec".
    snprintf(name, sizeof name, "XXXXXXXX-%02d%02d%02d-%s-%s-200%c0%d00.grec", year % 100, month, day,
             Hms(start).c_str(), Hms(end).c_str(), type ? '2' : '1', channel + 1);
    return "/storage/" + idno + "/" + name;
}

// The device's naming: "Hyyyymmdd-hhmmss-Tcc" and the channel mask as two hexadecimal digits, ".mdv".
std::string MdvName(int year, int month, int day, uint32_t start, int type, int channel, uint32_t mask)
{
    char name[64];
    snprintf(name, sizeof name, "H%04d%02d%02d-%s-%c%02d%02X.mdv", year, month, day, Hms(start).c_str(),
             type ? 'A' : 'N', channel == 98 ? 98 : channel, mask & 0xFF);
    return std::string("/mnt/sd1/record/") + name;
}
}

CFakeRecordings::CFakeRecordings() : m_nYear(0), m_nMonth(0), m_nDay(0), m_nKeyEvery(25), m_qwLoopBytes(0) {}

void CFakeRecordings::SetClip(const std::string& annexB)
{
    m_units.clear();
    m_keys.clear();
    m_qwLoopBytes = 0;
    std::string pending;
    for (const std::string& nal : SplitAnnexB(annexB)) {
        if (nal.empty())
            continue;
        const int type = static_cast<uint8_t>(nal[0]) & 0x1F;
        // Parameter sets and other units wait in pending and go out in front of the next slice.
        // Each slice closes an access unit, so the clip needs one slice per picture; units after
        // the last slice are dropped. The length 4 is needed because the text starts with a zero
        // byte.
        pending += std::string("\0\0\0\1", 4) + nal;
        if (type == 1 || type == 5) {
            m_units.push_back(pending);
            m_keys.push_back(type == 5);
            m_qwLoopBytes += 20 + pending.size();
            pending.clear();
        }
    }
}

void CFakeRecordings::SetToday(int year, int month, int day)
{
    m_nYear = year;
    m_nMonth = month;
    m_nDay = day;
}

void CFakeRecordings::GetToday(int& year, int& month, int& day) const
{
    if (m_nYear) {
        year = m_nYear;
        month = m_nMonth;
        day = m_nDay;
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    year = now.wYear;
    month = now.wMonth;
    day = now.wDay;
}

bool CFakeRecordings::IsHeld(int year, int month, int day) const
{
    int y, m, d;
    GetToday(y, m, d);
    const int64_t asked = DayNumber(year, month, day);
    const int64_t today = DayNumber(y, m, d);
    // Today and the six days before it: if today is day 100, days 94 to 100 pass and 93 does not.
    // A date that does not exist gives -1 and fails the first test.
    return asked >= 0 && asked <= today && asked > today - 7;
}

size_t CFakeRecordings::FrameCount(uint32_t seconds) const
{
    // The extra frame is the one at the very end: 60 seconds give 60 * 25 + 1 = 1501 frames.
    return m_units.empty() ? 0 : static_cast<size_t>(seconds) * (1000000 / kFrameUs) + 1;
}

bool CFakeRecordings::IsKey(size_t index) const
{
    // Both conditions must hold, as a picture that is not a key frame in the clip cannot be
    // started from. With clip key frames every 50 units and m_nKeyEvery 25, index 25 stays
    // ordinary and index 50 is a key frame.
    return m_keys[index % m_units.size()] && (m_nKeyEvery == 0 || index % m_nKeyEvery == 0);
}

CFakeRecordings::Frame CFakeRecordings::FrameAt(uint64_t startStamp, size_t index) const
{
    // Needs a clip, since the units' count is the divisor; FrameCount gives 0 without one. The
    // frame points into m_units, so it holds only until the next SetClip.
    const size_t unit = index % m_units.size();
    return Frame{IsKey(index), startStamp + static_cast<uint64_t>(index) * kFrameUs, &m_units[unit]};
}

size_t CFakeRecordings::KeyFrameAtOrBefore(uint32_t positionMs) const
{
    if (m_units.empty())
        return 0;
    // 1999 ms gives 1999000 / 40000 = 49, from where the loop steps back to a key frame, or to 0.
    // The result is not limited to the file's length; the caller compares it with FrameCount.
    size_t index = static_cast<size_t>(static_cast<uint64_t>(positionMs) * 1000 / kFrameUs);
    while (index > 0 && !IsKey(index))
        --index;
    return index;
}

uint64_t CFakeRecordings::MediaBytes(uint32_t seconds) const
{
    const size_t frames = FrameCount(seconds);
    if (frames == 0)
        return 168;
    // Whole passes come from the stored total and only the remainder is summed: 1501 frames of a
    // 100-unit clip are 15 passes and one more unit.
    const size_t loops = frames / m_units.size();
    uint64_t bytes = 168 + loops * m_qwLoopBytes;
    for (size_t i = 0; i < frames % m_units.size(); ++i)
        bytes += 20 + m_units[i].size();
    return bytes;
}

uint64_t CFakeRecordings::StartStamp(int year, int month, int day, uint32_t second)
{
    // For example, ten seconds into 2000-01-02 gives (1 * 86400 + 10) * 1000000 = 86410000000. The
    // date must be valid and not before 2000.
    const int64_t days = DayNumber(year, month, day) - DayNumber(2000, 1, 1);
    return (static_cast<uint64_t>(days) * 86400 + second) * 1000000ull;
}

std::vector<CFakeRecordings::File> CFakeRecordings::Make(const CFakeFleet::Vehicle& v, int year, int month, int day,
                                                          bool onDevice) const
{
    std::vector<File> files;
    if (!IsHeld(year, month, day))
        return files;
    auto add = [&](int channel, uint32_t mask, uint32_t start, uint32_t end, int type, int kind) {
        File f;
        f.channel = channel;
        f.mask = mask;
        f.start = start;
        f.end = end;
        f.type = type;
        f.fileKind = kind;
        if (kind == 2) {
            // Channel 2 gets mask 4, so its name ends in "04.mdv". Channels from 8 up do not fit
            // the two digits and get 00. Only the name carries this mask; f.mask stays as passed
            // in.
            const uint32_t nameMask = channel == 98 ? mask : channel < 8 ? 1u << channel : 0;
            f.name = onDevice ? MdvName(year, month, day, start, type, channel, nameMask)
                              : GrecName(v.idno, year, month, day, start, end, type, channel);
            const uint64_t bytes = MediaBytes(Span(f));
            f.size = bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
        } else if (kind == 1) {
            char name[96];
            snprintf(name, sizeof name, "%s/%04d%02d%02d-%s-CH%02d.jpg", onDevice ? "/mnt/sd1/picture" : "/storage/pictures",
                     year, month, day, Hms(start).c_str(), channel + 1);
            f.name = name;
            f.size = 20000 + Seed(v.idno, channel, year, month, day) % 20000;
        } else {
            char name[64];
            snprintf(name, sizeof name, "/mnt/sd1/log/%04d%02d%02d.log", year, month, day);
            f.name = name;
            f.size = 4096 + start;
        }
        files.push_back(f);
    };
    for (int ch = 0; ch < v.nChannels; ++ch) {
        // The seed leaves out onDevice, so the device and the servers list the same recordings and
        // hourly pictures under their own names.
        Random r(Seed(v.idno, ch, year, month, day));
        // The vehicle whose days end over midnight: its first channel's day begins at 00:00:00 with a
        // ten-minute file; both its first channels' files end a minute before 23:50:00.
        const bool midnight = v.idno == kMidnightVehicle && ch <= kMidnightChannel + 1;
        const uint32_t last = midnight ? kMidnightStart - 60 : 86399;
        uint32_t first = r.Between(0, 1200);
        if (midnight && ch == kMidnightChannel) {
            add(ch, 0, 0, 600, 0, 2);
            // Puts the next file 60 to 1260 seconds after the ten-minute one, so the two never
            // overlap.
            first = 600 + 60 + first;
        }
        for (uint32_t t = first; t < last;) {
            const uint32_t length = r.Between(600, 1800);
            const uint32_t end = std::min<uint32_t>(t + length, last);
            if (end > t)
                add(ch, 0, t, end, 0, 2);
            t = end + r.Between(60, 1800);
        }
        // On the first channel the end, 600, lies below the start, 85800; Span reads that as 600 +
        // 86400 - 85800 = 1200 seconds.
        if (midnight)
            add(ch, 0, kMidnightStart, ch == kMidnightChannel ? kMidnightEnd : 86399, 0, 2);
        const uint32_t alarms = r.Between(2, 5);
        for (uint32_t i = 0; i < alarms; ++i) {
            // 86000 plus at most 300 stays below 86400, so an alarm file never runs over midnight.
            // It may overlap normal files.
            const uint32_t start = r.Between(0, 86000);
            add(ch, 0, start, start + r.Between(60, 300), 1, 2);
        }
        for (uint32_t hour = 0; hour < 24; ++hour)
            add(ch, 0, hour * 3600 + r.Between(0, 59), 0, 0, 1);
    }
    // The hourly pictures were added with end 0, which Span would take for a run into the next
    // day. With end equal to start they last 0 seconds.
    for (File& f : files)
        if (f.fileKind == 1)
            f.end = f.start;
    if (onDevice) {
        // The device also keeps the pictures it took between the hourly ones it uploads.
        for (int ch = 0; ch < v.nChannels; ++ch) {
            Random extra(Seed(v.idno, 200 + ch, year, month, day));
            for (uint32_t hour = 0; hour < 24; ++hour)
                for (uint32_t quarter = 1; quarter < 4; ++quarter)
                    if (extra.Between(0, 3) != 0) {
                        const uint32_t at = hour * 3600 + quarter * 900 + extra.Between(0, 59);
                        add(ch, 0, at, at, 0, 1);
                    }
        }
        Random r(Seed(v.idno, 99, year, month, day));
        add(0, 0, r.Between(0, 86000), 0, 0, 4);
        files.back().end = files.back().start;
        if (v.nType == 1 && v.nChannels >= 2) {
            // Files of several channels: masks of two channels up to all of them.
            for (int n = 2; n <= v.nChannels && n <= 8; ++n) {
                uint32_t mask = 0;
                for (int k = 0; k < n; ++k)
                    mask |= 1u << ((k + static_cast<int>(r.Between(0, 7))) % v.nChannels);
                // The picks above can hit the same channel twice: with 4 channels, k 0 drawing 5
                // and k 1 drawing 4 both give bit 1. Bits are added until n are set, which is
                // possible because n never exceeds nChannels.
                while (static_cast<int>(__builtin_popcount(mask)) < n)
                    mask |= 1u << r.Between(0, static_cast<uint32_t>(v.nChannels - 1));
                const uint32_t start = r.Between(0, 84000);
                add(98, mask, start, start + r.Between(300, 900), 0, 2);
            }
        }
    }
    // Stable, so files with the same start keep the order they were added in and repeated listings
    // agree.
    std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.start < b.start; });
    return files;
}

std::vector<CFakeRecordings::File> CFakeRecordings::Files(const CFakeFleet::Vehicle& vehicle, int year, int month,
                                                           int day, bool onDevice) const
{
    return Make(vehicle, year, month, day, onDevice);
}

std::vector<CFakeRecordings::File> CFakeRecordings::Search(const CFakeFleet::Vehicle& vehicle, int year, int month,
                                                            int day, bool onDevice, int fileKind, int channel,
                                                            int recordType, uint32_t begin, uint32_t end) const
{
    std::vector<File> out;
    for (const File& f : Make(vehicle, year, month, day, onDevice)) {
        if (f.fileKind != fileKind)
            continue;
        // A file of several channels also matches when its mask has the channel's bit: mask 5
        // matches channel 2, as 5 >> 2 & 1 is 1. The range test keeps the shift below the mask's
        // 32 bits.
        if (channel != -1 && f.channel != channel && !(f.channel == 98 && channel >= 0 && channel < 32 &&
                                                       (f.mask >> channel & 1)))
            continue;
        if (recordType != -1 && f.type != recordType)
            continue;
        // Files that only touch the window count too. Start plus Span is used instead of f.end so
        // that the midnight recording reaches 85800 + 1200 = 87000 and a search from 86000 finds
        // it.
        if (f.start + Span(f) < begin || f.start > end)
            continue;
        out.push_back(f);
    }
    return out;
}

bool CFakeRecordings::FindFile(const CFakeFleet::Vehicle& vehicle, const std::string& name, File& file, int& year,
                               int& month, int& day) const
{
    int y, m, d;
    GetToday(y, m, d);
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    FILETIME ft;
    SystemTimeToFileTime(&t, &ft);
    uint64_t ticks = static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    // The name is not parsed: each held day is made again, newest first, with device names before
    // server names, until one is equal. Stepping back in ticks takes care of month and year ends.
    // An unknown name costs 14 runs of Make.
    for (int back = 0; back < 7; ++back) {
        FILETIME f;
        const uint64_t at = ticks - static_cast<uint64_t>(back) * 864000000000ull;
        f.dwLowDateTime = static_cast<DWORD>(at);
        f.dwHighDateTime = static_cast<DWORD>(at >> 32);
        SYSTEMTIME s;
        FileTimeToSystemTime(&f, &s);
        for (bool onDevice : {true, false})
            for (const File& candidate : Make(vehicle, s.wYear, s.wMonth, s.wDay, onDevice))
                if (candidate.name == name) {
                    file = candidate;
                    year = s.wYear;
                    month = s.wMonth;
                    day = s.wDay;
                    return true;
                }
    }
    return false;
}
