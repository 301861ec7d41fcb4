#pragma once
// tapedeck: our local-recording component. Every export is stdcall and returns 0 for success,
// non-zero for a bad handle or a failure. Handles are small ids (they travel as 32-bit values).
// Initialize and UnInitialize run on the caller's thread and make no window; ManageRec makes its
// window on the calling thread, which must run a message loop.
#include <windows.h>
#include <cstdint>

#pragma pack(push, 1)
// One record file found by a local search: 696 bytes.
struct TapedeckFileRecord {
    wchar_t szDevIdno[64];   // 0: device number text
    wchar_t szPath[260];     // 128: full path of the file
    SYSTEMTIME stStart;      // 648
    SYSTEMTIME stEnd;        // 664
    uint32_t dwChannel;      // 680: from 0
    uint32_t dwRecordType;   // 684: 0 normal, 1 alarm
    uint32_t dwReserved;     // 688
    uint32_t dwSize;         // 692: bytes
};
#pragma pack(pop)
static_assert(sizeof(TapedeckFileRecord) == 696, "696-byte local record");

// A recording's state: code 0 recording, any other code failed; value unused. On tapedeck's thread.
typedef void(__stdcall* TapedeckRecMsgCB)(int code, int value, void* user);
// A local search's state (any call means it ended) and its found files (valid during the call).
typedef void(__stdcall* TapedeckSearchMsgCB)(int code, int value, void* user);
typedef void(__stdcall* TapedeckSearchDataCB)(const TapedeckFileRecord* record, void* user);

extern "C" {
// decoder: the process-wide decoder handle; folder: the login's relative path ("\vexra\<login>\"),
// placed on the recording drive. Initialising again replaces both. A path with ".." or a drive is
// refused (1). Zeros for the three values that follow.
int __stdcall TAPEDECK_Initialize(intptr_t decoder, const wchar_t* folder, int reserved1, int reserved2,
                                  int reserved3);
// Closes the record manager and forgets the login; harmless without Initialize.
int __stdcall TAPEDECK_UnInitialize(void);
int __stdcall TAPEDECK_SetLanguage(const wchar_t* language);
// Shows the record manager (the files of the login's folder) owned by parent; value: a 32-bit 0.
// 1 when not initialised.
int __stdcall TAPEDECK_ManageRec(HWND parent, int* value);

// Recording of live channels.
int __stdcall TAPEDECK_OpenRecHandle(const wchar_t* devIdno, int devId, int channel, int recordKind,
                                     void** handle);
int __stdcall TAPEDECK_SetRecMsgCB(void* handle, void* user, TapedeckRecMsgCB callback);
int __stdcall TAPEDECK_InputRecData(void* handle, const void* data, int length, int frameType, uint32_t stampA,
                                    uint32_t stampB);
// The current file name into 260 characters.
int __stdcall TAPEDECK_GetFileName(void* handle, wchar_t* name);
int __stdcall TAPEDECK_CloseRecHandle(void* handle);

// Search of local recordings.
int __stdcall TAPEDECK_OpenSearchHandle(void** handle);
int __stdcall TAPEDECK_SetSearchMsgCB(void* handle, void* user, TapedeckSearchMsgCB callback);
int __stdcall TAPEDECK_SetSearchDataCB(void* handle, void* user, TapedeckSearchDataCB callback);
int __stdcall TAPEDECK_StartSearch(void* handle, const wchar_t* devIdno, int channel, int recordType, int year,
                                   int month, int day, int startSecond, int endSecond);
int __stdcall TAPEDECK_StopSearch(void* handle);
int __stdcall TAPEDECK_CloseSearchHandle(void* handle);
}
