#pragma once
#include <stdint.h>
#include <windows.h>
#include "tunedeck.h"

// Frame constants: every request carries this magic and 1 in its three header fields.
const uint32_t kFrameMagic = 0xABBA3AA3;
const int kFrameOverhead = 16;  // head (14) and checksum (2)
const int kFrameMaxPayload = TUNEDECK_DATA_SIZE - kFrameOverhead;

// The device's parameter commands: the read (GET) code, its reply block's size, and the write (SET)
// code with its payload size (0 when the block cannot be written).
struct DevCommandRow {
    uint32_t nGet;
    int nReplySize;
    uint32_t nSet;
    int nSetSize;
};
extern const DevCommandRow kDevCommands[];
extern const int kDevCommandCount;
// The row of a GET or SET code, or null.
const DevCommandRow* FindDevCommand(uint32_t code);

// Commands the panel sends outside the page table.
const uint32_t kCmdGetTime = 0x0300;
const uint32_t kCmdSetTime = 0x0400;
const uint32_t kCmdGetSysInfo = 0x2000;
const uint32_t kCmdSetSysInfo = 0x2100;
const uint32_t kCmdGetChannelEncode = 0x1700;
const uint32_t kCmdSearchRecords = 0x2D00;
const uint32_t kCmdSearchSnapshots = 0x2E00;
const uint32_t kCmdScanWifi = 0x5600;

// One exchange of a page: a command and its block's size.
struct PageExchange {
    uint32_t nCommand;
    int nSize;
};

// A page of the panel: its slot in the page table, its place in the tree, its template, its fixed tree
// label (an id of the plug-in's own string table, not the client's; 0: the page's title from the panel's
// language file), what Refresh reads and what Set writes, in order.
struct ConfigPageRow {
    int nIndex;
    int nTreeOrder;
    UINT nIdd;
    int nFixedLabelId;
    PageExchange gets[3];
    PageExchange sets[3];
};
extern const ConfigPageRow kConfigPages[];
extern const int kConfigPageCount;
// The row of a page index, or null.
const ConfigPageRow* FindConfigPage(int index);

// Page table slots.
const int kPageSlots = 18;
const int kPageSysInfo = 0;
const int kPageNormal = 1;
const int kPageNetwork = 2;
const int kPageWifi = 3;
const int kPage3g = 4;
const int kPagePortBind = 5;
const int kPageEncode = 6;
const int kPageRecord = 7;
const int kPageRecordSearch = 10;
const int kPageAlarm = 11;
const int kPageSnapshotSearch = 12;
const int kPageSerial = 13;
const int kPageDataCenter = 14;
const int kPageMainten = 15;
const int kPageEncodeAudio = 16;
const int kPageEnergy = 17;
