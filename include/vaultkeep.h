#pragma once
// vaultkeep: the recording-disk manager. A recording component initialises it with its own folder
// name, asks it which drive to record on and tells it how many recordings each drive takes; the
// library keeps the spare room of the enabled drives above its floor by deleting the oldest
// recording days under the cleanup folder: the recorder's own files of the day folders it writes at
// <cleanup folder>\<login>\<device>\<YYYY-MM-DD>, never today's. Bound by plain name
// (vaultkeep.def); callable from any thread of the host. Every text is UTF-16; a drive letter is one
// character 'C' to 'Z'.
#include <windows.h>
#include <stdint.h>

#define VAULTKEEP_API __stdcall

// Results.
#define VAULTKEEP_OK 0
#define VAULTKEEP_FAILED 1  // no drive with room, a refused value, a stale panel handle

// One drive of the table, as VAULTKEEP_GetAllDiskInfo fills it.
#pragma pack(push, 4)
typedef struct _tagDISKINFO {
    wchar_t cDisk;       // drive letter, upper case
    uint16_t wReserved;  // padding: left as the caller's buffer had it
    uint32_t dwTotal;    // capacity, MB
    uint32_t dwFree;     // free space available to the process, MB, as last measured
    int32_t nEnable;     // 0: not recorded on; any other value: may be recorded on
} DISKINFO;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(DISKINFO) == 16, "DISKINFO");
#endif

// The most drives the table can hold (C to Z): the room VAULTKEEP_GetAllTheDiskInfo needs.
#define VAULTKEEP_MAX_DISKS 24
// The smallest reserve in MB that a drive keeps free.
#define VAULTKEEP_MIN_RESERVE 1024

#ifdef __cplusplus
extern "C" {
#endif

// appFolder: the caller's folder name with a leading and a trailing backslash (settings under the
// user's application data), or null; settingsPath: a settings file used as it is, or null. With
// mapNetDisks non-zero, the network drives of the settings are connected first. Scans the drives and
// starts the cleanup. 0.
int VAULTKEEP_API VAULTKEEP_Initialize(const wchar_t* appFolder, const wchar_t* settingsPath, int mapNetDisks);
// Stops the cleanup and frees the table. 0.
int VAULTKEEP_API VAULTKEEP_UnInitialize(void);
// The language file: a name in the "vaultkeep" folder beside the program. 0.
int VAULTKEEP_API VAULTKEEP_SetLanguage(const wchar_t* fileName);
// The caption of the library's message boxes. 0.
int VAULTKEEP_API VAULTKEEP_SetAppTitle(const wchar_t* title);
// Runs the disk-management dialog modally; its window handle goes to *dialog while it runs. 0 once
// closed; 1 when it could not be made.
int VAULTKEEP_API VAULTKEEP_DiskManage(int unused, HWND* dialog);
// Makes the disk panel as a child covering the parent's client area; its handle goes to *panel. 0;
// 1 when it could not be made.
int VAULTKEEP_API VAULTKEEP_ShowDiskManage(HWND parent, HWND* panel);
// 0 when the panel checked and saved its settings; 1 for a null or stale handle or a refused save.
int VAULTKEEP_API VAULTKEEP_SaveDiskConfig(HWND panel);
// 0 and the drive for a new recording in *letter (the preferred one when it qualifies); 1 when no
// drive has room (*letter untouched).
int VAULTKEEP_API VAULTKEEP_GetValidDisk(int unused, wchar_t preferred, wchar_t* letter);
// add non-zero: one more recording on the drive; 0: one less, never below 0. 0.
int VAULTKEEP_API VAULTKEEP_AlterDiskCount(wchar_t letter, int add);
// counts[i] becomes the use count of letter first+i, for the letters in the table. 0.
int VAULTKEEP_API VAULTKEEP_SetDiskUseCount(int* counts, int count, unsigned short first);
// 1 when the drive's free space is more than the reserve (room); 0 when not or not measurable.
int VAULTKEEP_API VAULTKEEP_IsDiskFull(wchar_t letter);
// 0 when the drive is in the table and enabled (may record); 1 otherwise.
int VAULTKEEP_API VAULTKEEP_IsDiskWrite(wchar_t letter);
// *count in: room of records (ignored for a null array); out: drives in the table. Fills
// min(room, drives) records in letter order. 0 (nothing stored through a null count).
int VAULTKEEP_API VAULTKEEP_GetAllDiskInfo(DISKINFO* records, int* count);
// One record per drive of the table; records has room for VAULTKEEP_MAX_DISKS. 0.
int VAULTKEEP_API VAULTKEEP_GetAllTheDiskInfo(DISKINFO* records);
// The cleanup folder relative to each drive's root: plain steps only, not a system folder. 0; 1 when
// refused (the folder in force stays).
int VAULTKEEP_API VAULTKEEP_SetDelPath(const wchar_t* folder);
// *value = 1 when old days are deleted when space runs short, else 0. 0.
int VAULTKEEP_API VAULTKEEP_GetDiskNoSpaceOperateType(int* value);
// Writes the setting; 0 also ends automatic deletion at once, 1 takes effect at the next start. 0.
int VAULTKEEP_API VAULTKEEP_SetDiskNoSpaceOperateType(int value);
// *value = the reserve in force, MB. 0.
int VAULTKEEP_API VAULTKEEP_GetReservedSpace(int* value);
// Writes the reserve setting (in force from the next start) when it is VAULTKEEP_MIN_RESERVE or more
// and the enabled drives can keep it with 5120 MB to spare above it, by their capacities and by what
// can be freed (their free room now and the old recordings the cleanup may delete): 0; otherwise 1
// and nothing written.
int VAULTKEEP_API VAULTKEEP_SetReservedSpace(int value);

#ifdef __cplusplus
}
#endif
