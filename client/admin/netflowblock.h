#pragma once
#include <cstdint>
#include "cstring.h"

#pragma pack(push, 1)
// A device's traffic block as it reports it and takes it back (little-endian, MB). The bytes the
// client does not interpret are sent back as last read.
struct NetFlowBlock {
    int32_t nMonitor;         // 0 off, 1 on
    int32_t nDayRemind;       // 0 or 1
    int32_t nMonthRemind;     // 0 or 1
    float fDayLimit;          // MB
    float fMonthLimit;        // MB
    int32_t nDayThreshold;    // percent of the daily limit
    int32_t nMonthThreshold;  // percent of the monthly limit
    int32_t nSettleDay;       // 1 to 31
    uint8_t cOpaque1[32];
    float fUsedToday;      // MB
    float fUsedThisMonth;  // MB
    uint8_t cOpaque2[36];
};
#pragma pack(pop)
static_assert(sizeof(NetFlowBlock) == 108, "NetFlowBlock is 108 bytes");

// The traffic arithmetic the dialogs share.
class CNetFlowRules {
public:
    static constexpr int kMaxCorrection = 10240;

    static bool IsLeapYear(int year);
    // Days of a month (1 to 12) of a year.
    static int DaysInMonth(int year, int month);
    // Days until the settlement day counted from today's day of the month.
    static int DaysUntilSettlement(int today, int settleDay, int year, int month);
    // A month correction: digits, or digits with one inner decimal point, from 0 to 10240.
    static bool ParseCorrection(const CString& text, double& value);
    // "%0.2f".
    static CString FormatMb(double value);
    // A limit field: the value as read when the field still shows what it was filled with (its
    // whole-number text), else the field's number.
    static float LimitFromField(const CString& field, float asRead);
    // The whole-number text a limit field is filled with.
    static CString LimitText(float value);
};
