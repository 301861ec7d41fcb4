#include "realtimereads.h"

namespace {
RealtimeRecordingReads g_reads = {};
bool g_installed = false;
}

bool InstallRealtimeRecordingReads(const RealtimeRecordingReads& reads)
{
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

int RealtimeRecordingStream(int deviceId, int channel)
{
    if (RealtimeContains(deviceId, channel, 0))
        return 0;
    if (RealtimeContains(deviceId, channel, 1))
        return 1;
    return -1;
}
