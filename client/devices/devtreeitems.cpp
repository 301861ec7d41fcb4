#include "devices/devtreeitems.h"
#include <cwchar>
#include "devices/devbase.h"
#include "devices/realtimereads.h"

int DevTreeDeviceIcon(const CDevBase* device, int showAlarm)
{
    if (!device)
        return 3;
    bool online = device->GetOnline() != 0;
    bool alarm = online && showAlarm && device->GetAlarmFlag() != 0;
    switch (device->GetType()) {
    case 2:
        return alarm ? 14 : (online ? 12 : 13);
    case 3:
        return alarm ? 18 : (online ? 17 : 16);
    default:
        return alarm ? 4 : (online ? 2 : 3);
    }
}

int DevTreeChannelIcon(const CDevBase* device, int channel)
{
    if (!device)
        return 7;
    int id = device->GetId();
    int stream = RealtimeRecordingStream(id, channel);
    if (stream < 0)
        return 7;
    if (RealtimeGetEntryStatus(id, channel, stream) == 0)
        return 10;
    return RealtimeGetEntryFlags(id, channel, stream) != 0 ? 9 : 11;
}

CString DevTreeCountText(const CString& name, int online, int total)
{
    wchar_t counts[48];
    _snwprintf(counts, 48, L"(%d/%d)", online, total);
    counts[47] = 0;
    return name + counts;
}

int CompareDevTreeNames(const CString& a, const CString& b)
{
    // wchar_t is an unsigned 16-bit code unit here: wcscmp is the plain code-unit order.
    int r = wcscmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool DevTreeHasCheckBoxes(const CTreeCtrl* tree) { return tree->SendMessage(TVM_GETIMAGELIST, TVSIL_STATE) != 0; }
