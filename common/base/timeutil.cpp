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

int32_t GetDateTimeKey(const SYSTEMTIME& t)
{
    uint32_t k = t.wSecond + 60u * t.wMinute + 3600u * t.wHour + 86400u * t.wDay + 2678400u * t.wMonth +
                 30758400u * t.wYear - 464505856u;
    return static_cast<int32_t>(k);
}

int CompareDateTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    int32_t ka = GetDateTimeKey(a), kb = GetDateTimeKey(b);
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
