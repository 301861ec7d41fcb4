#pragma once
// tapedeck: our local-recording component. Every export is stdcall and returns 0 for success,
// non-zero for a bad handle or a failure. Handles are small ids (they travel as 32-bit values).
// Initialize and UnInitialize run on the caller's thread and make no window; ManageRec makes its
// window on the calling thread, which must run a message loop.
#include <windows.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert in C11
#endif

#define TAPEDECK_API __stdcall

#pragma pack(push, 1)
// One record file found by a local search: 696 bytes.
typedef struct TapedeckFileRecord {
    wchar_t szDevIdno[64];   // 0: device number text
    wchar_t szPath[260];     // 128: full path of the file
    SYSTEMTIME stStart;      // 648
    SYSTEMTIME stEnd;        // 664
    uint32_t dwChannel;      // 680: from 0
    uint32_t dwRecordType;   // 684: 0 normal, 1 alarm
    uint32_t dwReserved;     // 688
    uint32_t dwSize;         // 692: bytes
} TapedeckFileRecord;
#pragma pack(pop)
static_assert(sizeof(TapedeckFileRecord) == 696, "696-byte local record");

// A recording's state: a TAPEDECK_REC_ code (below); value unused. On tapedeck's thread.
typedef void(__stdcall* TapedeckRecMsgCB)(int code, int value, void* user);
// A local search's state (any call means it ended) and its found files (valid during the call).
typedef void(__stdcall* TapedeckSearchMsgCB)(int code, int value, void* user);
typedef void(__stdcall* TapedeckSearchDataCB)(const TapedeckFileRecord* record, void* user);

#ifdef __cplusplus
extern "C" {
#endif
// decoder: the process-wide decoder handle; folder: the login's relative path ("\vexra\<login>\"),
// placed on the recording drives. Initialising again replaces both. A path with ".." or a drive is
// refused (1). The first initialisation starts the disk manager vaultkeep.dll from the program's
// folder, which chooses each recording's drive: without it, 1 with the reason in the log. Zeros for
// the three values that follow.
int TAPEDECK_API TAPEDECK_Initialize(intptr_t decoder, const wchar_t* folder, int reserved1, int reserved2,
                                  int reserved3);
// Closes the record manager, finishes every open recording and forgets the login; harmless without
// Initialize.
int TAPEDECK_API TAPEDECK_UnInitialize(void);
int TAPEDECK_API TAPEDECK_SetLanguage(const wchar_t* language);
// Shows the record manager (the files of the login's folder on every drive of the disk manager, those
// of its device folders as "device\day\file") owned by parent, with a "Disks..." button that runs the
// disk manager's dialog; value: a 32-bit 0.
// 1 when not initialised.
int TAPEDECK_API TAPEDECK_ManageRec(HWND parent, int* value);

// Recording of live channels. One file per handle, "YYYYMMDD-HHMMSS-CHnn-k.tdrec" (channel from 1,
// record kind k), in the day's folder "YYYY-MM-DD" of a folder named after the device number (made
// path-safe) below the login's folder, on the drive the disk manager chooses when the file opens (the
// last one's when it still has room); the drive counts the recording until the file is closed.
// OpenRecHandle: 1 and a null handle when not initialised or without a device number. The file is
// opened on the handle's own writer thread once a callback is set or the first frame came.
int TAPEDECK_API TAPEDECK_OpenRecHandle(const wchar_t* devIdno, int devId, int channel, int recordKind,
                                     void** handle);
// The callback comes on the writer thread with one of the TAPEDECK_REC_ codes. With a null callback:
// returns once no call of the old one runs, and none comes afterwards.
#define TAPEDECK_REC_WRITING 0       // the file is open (again once the key frame ending an overflow is written)
#define TAPEDECK_REC_OPEN_FAILED 1   // the file could not be opened
#define TAPEDECK_REC_WRITE_FAILED 2  // a write failed
#define TAPEDECK_REC_OVERFLOW 3      // the queue overflowed: frames are dropped up to the next key frame
int TAPEDECK_API TAPEDECK_SetRecMsgCB(void* handle, void* user, TapedeckRecMsgCB callback);
// Copies the frame into the handle's bounded queue and returns at once: 0, or TAPEDECK_REC_OVERFLOW when
// it was dropped; once the file could not be opened or written, TAPEDECK_REC_OPEN_FAILED or
// TAPEDECK_REC_WRITE_FAILED for every frame.
int TAPEDECK_API TAPEDECK_InputRecData(void* handle, const void* data, int length, int frameType, uint32_t stampA,
                                    uint32_t stampB);
// The current file's full path into 260 characters; empty until the file is open.
int TAPEDECK_API TAPEDECK_GetFileName(void* handle, wchar_t* name);
// Writes what is queued, closes the file and forgets the handle; no callback afterwards.
int TAPEDECK_API TAPEDECK_CloseRecHandle(void* handle);

// Search of local recordings.
int TAPEDECK_API TAPEDECK_OpenSearchHandle(void** handle);
int TAPEDECK_API TAPEDECK_SetSearchMsgCB(void* handle, void* user, TapedeckSearchMsgCB callback);
int TAPEDECK_API TAPEDECK_SetSearchDataCB(void* handle, void* user, TapedeckSearchDataCB callback);
int TAPEDECK_API TAPEDECK_StartSearch(void* handle, const wchar_t* devIdno, int channel, int recordType, int year,
                                   int month, int day, int startSecond, int endSecond);
int TAPEDECK_API TAPEDECK_StopSearch(void* handle);
int TAPEDECK_API TAPEDECK_CloseSearchHandle(void* handle);
#ifdef __cplusplus
}
#endif
