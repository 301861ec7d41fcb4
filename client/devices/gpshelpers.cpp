/*
 * Converts between a SYSTEMTIME and one 32-bit value by shifts and masks, without checking that
 * the fields form a real date. 5 March 2024 at midnight packs to 24 + (3 << 6) + (5 << 10) = 5336.
 */
#include "devices/gpshelpers.h"

void UnpackDateTime(uint32_t packed, SYSTEMTIME& t)
{
    t = SYSTEMTIME{};
    t.wYear = static_cast<WORD>(2000 + (packed & 0x3F));
    t.wMonth = static_cast<WORD>((packed >> 6) & 0xF);
    t.wDay = static_cast<WORD>((packed >> 10) & 0x1F);
    t.wHour = static_cast<WORD>((packed >> 15) & 0x1F);
    t.wMinute = static_cast<WORD>((packed >> 20) & 0x3F);
    t.wSecond = static_cast<WORD>((packed >> 26) & 0x3F);
}

uint32_t PackDateTime(const SYSTEMTIME& t)
{
    // Six bits hold the years 2000 to 2063; 2064 would wrap round to 2000.
    return (static_cast<uint32_t>(t.wYear - 2000) & 0x3F) | (static_cast<uint32_t>(t.wMonth & 0xF) << 6) |
           (static_cast<uint32_t>(t.wDay & 0x1F) << 10) | (static_cast<uint32_t>(t.wHour & 0x1F) << 15) |
           (static_cast<uint32_t>(t.wMinute & 0x3F) << 20) | (static_cast<uint32_t>(t.wSecond & 0x3F) << 26);
}
