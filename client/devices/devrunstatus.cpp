#include "devices/devrunstatus.h"
#include <windows.h>
#include <cstring>
#include <ctime>
#include "devices/devclock.h"
#include "devices/gpshelpers.h"
#include "devices/gpsconverter.h"
#include "timeutil.h"

CDevRunStatus::CDevRunStatus() : m_status{}, m_nServiceState(DEV_SERVICE_NORMAL), m_nDayCount(0) {}

namespace {
// Records of a device in another time zone may be stamped up to a day and more ahead of ours.
const int32_t kMaxFixAheadSeconds = 2 * 86400;

// Calendar order of two unpacked times. The date key's 356-day years would put the first days of
// January before late December, and no record would be taken for two weeks after New Year.
int CompareCalendar(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    const WORD SYSTEMTIME::*fields[] = {&SYSTEMTIME::wYear, &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                        &SYSTEMTIME::wHour, &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond};
    for (auto f : fields) {
        if (a.*f != b.*f)
            return a.*f > b.*f ? 1 : -1;
    }
    return 0;
}
}

bool CDevRunStatus::IsPlausibleFixTime(uint32_t packed, const SYSTEMTIME& now)
{
    SYSTEMTIME fix;
    UnpackDateTime(packed, fix);
    FILETIME check;
    // The fields are range-checked here: the conversion below would take hour 25 as the next day.
    if (fix.wHour > 23 || fix.wMinute > 59 || fix.wSecond > 59 || !SystemTimeToFileTime(&fix, &check))
        return false;
    return DiffSystemTimeSeconds(fix, now) <= kMaxFixAheadSeconds;
}

bool CDevRunStatus::Update(const GPSVehiStatus& status, bool onlyIfNewer)
{
    GPSVehiStatus converted = status;
    CGpsConverter::ConvertStatusGps(converted);
    SYSTEMTIME now;
    if (onlyIfNewer)
        GetDevNow(now);
    CAutoLock guard(&m_lock);
    if (onlyIfNewer) {
        if (!IsPlausibleFixTime(status.gps.nValue0, now))
            return false;
        SYSTEMTIME incoming, held;
        UnpackDateTime(status.gps.nValue0, incoming);
        UnpackDateTime(m_status.gps.nValue0, held);
        if (CompareCalendar(incoming, held) <= 0)
            return false;
    }
    m_status = converted;
    return true;
}

void CDevRunStatus::Copy(GPSVehiStatus& out) const
{
    CAutoLock guard(&m_lock);
    out = m_status;
}

GPSVehiStatus CDevRunStatus::GetStatus() const
{
    GPSVehiStatus copy;
    Copy(copy);
    return copy;
}

void CDevRunStatus::TakeStatusFrom(const CDevRunStatus& other)
{
    GPSVehiStatus copy = other.GetStatus();
    CAutoLock guard(&m_lock);
    m_status = copy;
}

bool CDevRunStatus::CheckBits() const
{
    CAutoLock guard(&m_lock);
    uint32_t packed = m_status.gps.nValue0;
    return (packed & 0x3F) != 0 && (packed & 0x3C0) != 0;
}

namespace {
bool AddDays(SYSTEMTIME& t, int days)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(&t, &ft))
        return false;
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    v.QuadPart += static_cast<int64_t>(days) * 864000000000LL;
    ft.dwLowDateTime = v.LowPart;
    ft.dwHighDateTime = v.HighPart;
    return FileTimeToSystemTime(&ft, &t) != 0;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}
}

void CDevRunStatus::ComputeServiceState(const DevInfoRecord& record)
{
    if (record.cValues216[DEVINFO_SERVICE_FLAG] == 0) {
        m_nServiceState = DEV_SERVICE_NORMAL;
        return;
    }
    // A start the runtime cannot turn into a calendar time leaves the period unknown: normal.
    time_t start = static_cast<time_t>(record.nValue220);
    struct tm local {};
    if (localtime_s(&local, &start) != 0) {
        m_nServiceState = DEV_SERVICE_NORMAL;
        return;
    }
    SYSTEMTIME end{};
    end.wYear = static_cast<WORD>(local.tm_year + 1900);
    end.wMonth = static_cast<WORD>(local.tm_mon + 1);
    end.wDay = static_cast<WORD>(local.tm_mday);
    end.wHour = static_cast<WORD>(local.tm_hour);
    end.wMinute = static_cast<WORD>(local.tm_min);
    end.wSecond = static_cast<WORD>(local.tm_sec);
    if (!AddDays(end, static_cast<int8_t>(record.cValues216[DEVINFO_SERVICE_DAYS]))) {
        m_nServiceState = DEV_SERVICE_NORMAL;
        return;
    }
    int months = static_cast<int8_t>(record.cValues216[DEVINFO_SERVICE_MONTHS]);
    for (int i = 0; i < months; ++i) {
        if (end.wMonth == 12) {
            end.wMonth = 1;
            ++end.wYear;
        } else {
            ++end.wMonth;
        }
    }
    // A day that the month reached does not have (31 January plus a month) becomes its last day.
    int last = DaysInMonth(end.wYear, end.wMonth);
    if (end.wDay > last)
        end.wDay = static_cast<WORD>(last);

    SYSTEMTIME now;
    GetDevNow(now);
    int32_t s = DiffSystemTimeSeconds(end, now);
    int days = s / 86400;
    if (s >= 1)
        ++days;
    else if (s <= -2)
        --days;
    m_nDayCount = days;
    if (days < 0)
        m_nServiceState = DEV_SERVICE_EXPIRED;
    else if (days <= 7)
        m_nServiceState = DEV_SERVICE_ENDING;
    else
        m_nServiceState = DEV_SERVICE_NORMAL;
}
