/*
 * Forwards recording queries and changes to functions the program supplies in two tables, one for
 * reads and one for writes. Each table is copied into file-level state once and guarded by its own
 * flag, so one can work while the other is still absent. Until its table arrives, a read answers
 * 0, false or an empty name, and a change is dropped without notice.
 */
#include "devices/realtimereads.h"

namespace {
RealtimeRecordingReads g_reads = {};
bool g_installed = false;
}

bool InstallRealtimeRecordingReads(const RealtimeRecordingReads& reads)
{
    // A table is taken whole or refused, so the forwarding calls test only the flag and not each
    // pointer.
    if (g_installed || !reads.pfnContains || !reads.pfnGetEntryStatus || !reads.pfnGetEntryFlags ||
        !reads.pfnGetRecordFileName)
        return false;
    g_reads = reads;
    g_installed = true;
    return true;
}

int RealtimeContains(int deviceId, int channel, int mainStream)
{
    return g_installed ? g_reads.pfnContains(deviceId, channel, mainStream) : 0;
}

int RealtimeGetEntryStatus(int deviceId, int channel, int mainStream)
{
    return g_installed ? g_reads.pfnGetEntryStatus(deviceId, channel, mainStream) : 0;
}

int RealtimeGetEntryFlags(int deviceId, int channel, int mainStream)
{
    return g_installed ? g_reads.pfnGetEntryFlags(deviceId, channel, mainStream) : 0;
}

CString RealtimeGetRecordFileName(int deviceId, int channel, int mainStream)
{
    return g_installed ? g_reads.pfnGetRecordFileName(deviceId, channel, mainStream) : CString();
}

// Stream 0 is asked first, so with recordings on both streams the result is 0, and 1 comes back
// only when stream 0 has none. Before the reads are installed both lookups give 0 and the result
// is -1.
int RealtimeRecordingStream(int deviceId, int channel)
{
    if (RealtimeContains(deviceId, channel, 0))
        return 0;
    if (RealtimeContains(deviceId, channel, 1))
        return 1;
    return -1;
}

namespace {
RealtimeRecordingWrites g_writes = {};
bool g_writesInstalled = false;
}

bool InstallRealtimeRecordingWrites(const RealtimeRecordingWrites& writes)
{
    if (g_writesInstalled || !writes.pfnAdd || !writes.pfnRemove || !writes.pfnGetCount || !writes.pfnFindRecorder ||
        !writes.pfnRemoveFor)
        return false;
    g_writes = writes;
    g_writesInstalled = true;
    return true;
}

void RealtimeAdd(int deviceId, int channel, int mainStream, int recordKind)
{
    if (g_writesInstalled)
        g_writes.pfnAdd(deviceId, channel, mainStream, recordKind);
}

void RealtimeRemove(int deviceId, int channel, int mainStream)
{
    if (g_writesInstalled)
        g_writes.pfnRemove(deviceId, channel, mainStream);
}

int RealtimeGetCount() { return g_writesInstalled ? g_writes.pfnGetCount() : 0; }

bool RealtimeFindRecorder(void* recorder, int& deviceId, int& channel)
{
    // On a null recorder or without a table, deviceId and channel stay unwritten, so callers must
    // check the result before using them.
    return g_writesInstalled && recorder && g_writes.pfnFindRecorder(recorder, deviceId, channel);
}

void RealtimeRemoveFor(void* recorder)
{
    if (g_writesInstalled && recorder)
        g_writes.pfnRemoveFor(recorder);
}
