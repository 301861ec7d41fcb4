#pragma once
#include "cstring.h"

// The four reads the device trees make of the realtime session registry (the local recordings of
// live channels), keyed by (device id, channel, main-stream flag). The registry lives with the live
// video code, which the device library does not link; the program installs its reads once at
// start-up. Until then every key has no entry. Main thread only.
struct RealtimeRecordingReads {
    int (*pfnContains)(int deviceId, int channel, int mainStream);
    // The recorder's stream state; 0 without an entry.
    int (*pfnGetEntryStatus)(int deviceId, int channel, int mainStream);
    // The recorder's record state; 0 without an entry.
    int (*pfnGetEntryFlags)(int deviceId, int channel, int mainStream);
    // The recorder's current file; empty without an entry.
    CString (*pfnGetRecordFileName)(int deviceId, int channel, int mainStream);
};

// Set once: false (the first table stays) when a table is installed already or a read is missing.
bool InstallRealtimeRecordingReads(const RealtimeRecordingReads& reads);

int RealtimeContains(int deviceId, int channel, int mainStream);
int RealtimeGetEntryStatus(int deviceId, int channel, int mainStream);
int RealtimeGetEntryFlags(int deviceId, int channel, int mainStream);
CString RealtimeGetRecordFileName(int deviceId, int channel, int mainStream);

// The stream whose recording a channel's icon and tip show: the sub stream's when one runs, else the
// main stream's (a recording started on the main stream must show as well); -1 when neither runs.
int RealtimeRecordingStream(int deviceId, int channel);

// The registry's changes the tree's commands and feeds make: start and stop a recording, the count
// of running ones, and a failed recorder's entry removed. The recorder comes from a posted message
// and may be gone: FindRecorder answers only for a recorder the registry still holds.
struct RealtimeRecordingWrites {
    void (*pfnAdd)(int deviceId, int channel, int mainStream, int recordKind);
    void (*pfnRemove)(int deviceId, int channel, int mainStream);
    int (*pfnGetCount)();
    bool (*pfnFindRecorder)(void* recorder, int& deviceId, int& channel);
    void (*pfnRemoveFor)(void* recorder);
};

// Set once, as the reads.
bool InstallRealtimeRecordingWrites(const RealtimeRecordingWrites& writes);

void RealtimeAdd(int deviceId, int channel, int mainStream, int recordKind);
void RealtimeRemove(int deviceId, int channel, int mainStream);
int RealtimeGetCount();
bool RealtimeFindRecorder(void* recorder, int& deviceId, int& channel);
void RealtimeRemoveFor(void* recorder);
