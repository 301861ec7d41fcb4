/*
 * Holds the fixed tables that tie device commands to block sizes and panel pages to the commands
 * they read and write. Both lookups scan from the top and return a pointer into static data, or
 * null, so callers must test the result but never free it. A page's exchanges repeat the sizes of
 * the command table, so a changed block size has to be changed in both.
 */
#include "configpagetable.h"
#include "tunedeckres.h"

// Read and write sizes may differ: 0x1100 replies with 324 bytes while 0x1200 takes 81, a quarter
// of that.
const DevCommandRow kDevCommands[] = {
    {0x0200, 0, 0, 0},          {0x0300, 7, 0x0400, 7},    {0x0500, 220, 0x0600, 220}, {0x0B00, 210, 0x0C00, 210},
    {0x0F00, 84, 0x1000, 84},   {0x1100, 324, 0x1200, 81}, {0x1300, 456, 0x1400, 456}, {0x1500, 9, 0, 0},
    {0x1700, 608, 0x1800, 152}, {0x1B00, 9, 0x1C00, 9},    {0x1D00, 836, 0x1E00, 836}, {0x2000, 231, 0x2100, 231},
    {0x2500, 992, 0x2600, 248}, {0x2900, 0, 0, 0},         {0x2D00, 0, 0, 0},          {0x2E00, 0, 0, 0},
    {0x3300, 728, 0x3200, 104}, {0x5100, 38, 0x5200, 38},  {0x5600, 0, 0, 0},          {0x5700, 91, 0x5800, 91},
    {0x5900, 99, 0x5A00, 99},   {0x6600, 5, 0x6500, 5},    {0x6800, 136, 0x6700, 136},
};
const int kDevCommandCount = static_cast<int>(sizeof(kDevCommands) / sizeof(kDevCommands[0]));

const DevCommandRow* FindDevCommand(uint32_t code)
{
    for (const DevCommandRow& row : kDevCommands) {
        // The zero test keeps code 0 from matching a row that has no SET code. Either code finds
        // the same row: 0x0500 and 0x0600 both give the one with 220 bytes.
        if (row.nGet == code || (row.nSet != 0 && row.nSet == code))
            return &row;
    }
    return nullptr;
}

// The pages that exist; the others' slots stay empty.
const ConfigPageRow kConfigPages[] = {
    {kPageSysInfo, 1, IDD_PAGE_SYSINFO, 0, {{0x2000, 231}}, {}},
    {kPageNormal, 2, IDD_PAGE_NORMAL, 0, {{0x0300, 7}, {0x2000, 231}}, {{0x2100, 231}}},
    {kPageNetwork,
     3,
     IDD_PAGE_NETWORK,
     0,
     {{0x0500, 220}, {0x1300, 456}, {0x0F00, 84}},
     {{0x0600, 220}, {0x1000, 84}, {0x1400, 456}}},
    {kPage3g, 5, IDD_PAGE_3G, 0, {{0x5100, 38}}, {{0x5200, 38}}},
    {kPageRecord, 9, IDD_PAGE_RECORD, 0, {{0x1D00, 836}}, {{0x1E00, 836}}},
    {kPageEncodeAudio, 8, IDD_PAGE_ENCODE_AUDIO, 0, {{0x1500, 9}}, {}},
    {kPageEnergy, 13, IDD_PAGE_ENERGY, IDS_LABEL_ENERGY, {{0x6600, 5}}, {{0x6500, 5}}},
    {kPageSerial, 11, IDD_PAGE_SERIAL, 0, {{0x0B00, 210}}, {{0x0C00, 210}}},
    {kPageDataCenter, 12, IDD_PAGE_CENTER, 0, {{0x3300, 728}}, {{0x3200, 104}}},
};
// Exchanges left out of a row are zero-filled, so command 0 marks an unused entry.
const int kConfigPageCount = static_cast<int>(sizeof(kConfigPages) / sizeof(kConfigPages[0]));

const ConfigPageRow* FindConfigPage(int index)
{
    // Rows are not in slot order, so an index cannot be used as a subscript; slot 3, for example,
    // has no row and gives null.
    for (const ConfigPageRow& row : kConfigPages) {
        if (row.nIndex == index)
            return &row;
    }
    return nullptr;
}
