#pragma once
// The rows the platform's log queries hand over, as the report window reads them. Little-endian,
// packed, sizes asserted; only the named fields are read.
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>
#endif

#pragma pack(push, 1)

// One row of the user operation log.
typedef struct _tagUserLogRecord {
    uint32_t nUserID;
    uint32_t nFamily;  // 1 client login, 2 device control, 3 media service
    uint32_t nSubType;
    char szDevIDNO[40];
    char szParam1[256];
    char szParam2[256];
    char szParam3[256];
    char szParam4[256];
    uint32_t nTime;  // packed date-time
    uint8_t cReserved[64];
} UserLogRecord;
static_assert(sizeof(UserLogRecord) == 1144, "UserLogRecord is 1144 bytes");

// The head of one transparent-data or voltage row; the data follow it.
typedef struct _tagTransparentDataRecord {
    uint32_t nValue0;
    char szDevIDNO[36];
    uint16_t wTime[8];  // SYSTEMTIME: year, month, day of week, day, hour, minute, second, milliseconds
    uint32_t nLength;
} TransparentDataRecord;
static_assert(sizeof(TransparentDataRecord) == 60, "TransparentDataRecord head is 60 bytes");

// The count a query reports before its rows.
typedef struct _tagQueryCountRecord {
    uint32_t nTotal;
    uint32_t nValue4;
    uint32_t nValue8;
} QueryCountRecord;
static_assert(sizeof(QueryCountRecord) == 12, "QueryCountRecord is 12 bytes");

// The data of one item of the chooser's tree: a user, or a terminal (id 0).
typedef struct _tagTreeItemRecord {
    uint32_t nID;
    char szDevIDNO[36];
} TreeItemRecord;
static_assert(sizeof(TreeItemRecord) == 40, "TreeItemRecord is 40 bytes");

#pragma pack(pop)

// One sub-packet carries at most this many data bytes behind a row's head; linkdesk's parser holds
// 10240 bytes and pads every row with zeros behind what arrived.
#define REPORT_MAX_ROW_DATA 10164u
