#include "timeutil.h"
#include <atomic>

namespace {
using TickSource = uint32_t (*)();

TickSource ResolveTickSource()
{
    // Looked up in the program file, so every module of one process follows the same clock.
    HMODULE exe = GetModuleHandleW(nullptr);
    FARPROC p = exe ? GetProcAddress(exe, "VxTestTickSource") : nullptr;
    return p ? reinterpret_cast<TickSource>(reinterpret_cast<void*>(p)) : nullptr;
}

uint32_t SystemTick() { return static_cast<uint32_t>(GetTickCount()); }
}

uint32_t GetTickNow()
{
    static std::atomic<TickSource> source{nullptr};
    TickSource s = source.load(std::memory_order_acquire);
    if (!s) {
        s = ResolveTickSource();
        if (!s)
            s = &SystemTick;
        source.store(s, std::memory_order_release);
    }
    return s();
}

bool HasTickElapsed(uint32_t stamp, uint32_t interval)
{
    uint32_t now = GetTickNow();
    if (now >= stamp)
        return now - stamp >= interval;
    return static_cast<uint32_t>(now - stamp - 1u) >= interval;
}

void FormatDateTimeA(CAnsiString& destination, const SYSTEMTIME& t)
{
    destination.Format("%4d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

namespace {
// Seconds from 2000-01-01 00:00:00 on the proleptic Gregorian calendar. Fields are taken as they
// stand, so an out-of-range day or month still gives a stable order.
int64_t SecondsSince2000(const SYSTEMTIME& t)
{
    // Days from the civil date (March-based years, so the leap day ends a year).
    const int64_t month = t.wMonth;
    const int64_t year = static_cast<int64_t>(t.wYear) - (month <= 2 ? 1 : 0);
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + t.wDay - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 730425;  // 730425: 2000-01-01 from 0000-03-01
    return days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}
}

int32_t GetDateTimeKey(const SYSTEMTIME& t) { return static_cast<int32_t>(static_cast<uint32_t>(SecondsSince2000(t))); }

int CompareDateTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // Compared in full width, so the order holds even where a 32-bit key would wrap.
    const int64_t ka = SecondsSince2000(a), kb = SecondsSince2000(b);
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

int32_t DiffSystemTimeSeconds(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    FILETIME fa{}, fb{};
    SystemTimeToFileTime(&a, &fa);
    SystemTimeToFileTime(&b, &fb);
    int64_t va = (static_cast<int64_t>(fa.dwHighDateTime) << 32) | fa.dwLowDateTime;
    int64_t vb = (static_cast<int64_t>(fb.dwHighDateTime) << 32) | fb.dwLowDateTime;
    int64_t d = va - vb;
    int64_t s = (d < 0 ? -d : d) / 10000000;
    return static_cast<int32_t>(d < 0 ? -s : s);
}

void TimeToSystemTime(SYSTEMTIME& destination, time_t time)
{
    destination = SYSTEMTIME{};
    struct tm tmv {};
    if (localtime_s(&tmv, &time) != 0)
        return;
    destination.wYear = static_cast<WORD>(tmv.tm_year + 1900);
    destination.wMonth = static_cast<WORD>(tmv.tm_mon + 1);
    destination.wDayOfWeek = static_cast<WORD>(tmv.tm_wday);
    destination.wDay = static_cast<WORD>(tmv.tm_mday);
    destination.wHour = static_cast<WORD>(tmv.tm_hour);
    destination.wMinute = static_cast<WORD>(tmv.tm_min);
    destination.wSecond = static_cast<WORD>(tmv.tm_sec);
}
