/*
 * Builds the folder and name for a snapshot from its device, channel and time, and moves the
 * picture there. File runs the whole sequence: day folder, file name, a free path, then the move.
 * The device store is locked only while names are read from it, not during the file work.
 */
#include "video/pictures/snapshotfiling.h"
#include <cwchar>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "paths.h"
#include "core/recordhelpers.h"

namespace SnapshotFiling {

CString DayFolder(LPCWSTR captureFolder, int deviceId, const SYSTEMTIME& time)
{
    CString device;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        if (CDevBase* dev = store.FindById(deviceId))
            device = MakeSafePathComponent(dev->GetName() + L"(" + dev->GetIdno() + L")");
    }
    // Covers both an unknown device and one whose name comes out empty: device 42 then gets the
    // folder "42".
    if (device.IsEmpty())
        device.Format(L"%d", deviceId);
    CString folder;
    folder.Format(L"%s%s\\%04d-%02d-%02d", captureFolder ? captureFolder : L"", device.GetString(), time.wYear,
                  time.wMonth, time.wDay);
    return folder;
}

CString FileName(int deviceId, int channel, const SYSTEMTIME& time, bool remote)
{
    CString channelName;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* dev = store.FindById(deviceId);
        // The channel is checked against the device's count before its name is asked for; out of
        // range leaves the name empty.
        if (dev && channel >= 0 && channel < dev->GetChannelCount())
            channelName = dev->GetChannelName(channel);
    }
    // An unknown channel keeps its empty part; a known one never brings a separator or a device name.
    if (!channelName.IsEmpty())
        channelName = MakeSafePathComponent(channelName);
    CString name;
    name.Format(L"%s-%04d%02d%02d-%02d%02d%02d%s", channelName.GetString(), time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond, remote ? L".JPG" : L".BMP");
    return name;
}

CString FreePath(LPCWSTR folder, LPCWSTR name)
{
    const CString base = CString(folder ? folder : L"") + L"\\";
    const CString file(name ? name : L"");
    if (!FileExists(base + file))
        return base + file;
    // The number goes before the last dot: "a.b.JPG" splits into "a.b" and ".JPG". A name without
    // a dot is all stem.
    const int dot = file.ReverseFind(L'.');
    const CString stem = dot < 0 ? file : file.Left(dot);
    const CString ext = dot < 0 ? CString() : file.Mid(dot);
    // Numbering starts at 2, since the plain name counts as the first, and stops at 999; after
    // that the empty result makes File fail.
    for (int n = 2; n < 1000; ++n) {
        CString candidate;
        candidate.Format(L"%s%s (%d)%s", base.GetString(), stem.GetString(), n, ext.GetString());
        if (!FileExists(candidate))
            return candidate;
    }
    return CString();
}

CString File(LPCWSTR captureFolder, LPCWSTR picture, int deviceId, int channel, const SYSTEMTIME& time, bool remote)
{
    if (!picture || !*picture)
        return CString();
    const CString folder = DayFolder(captureFolder, deviceId, time);
    // The move does not create missing folders, so the chain has to exist first. Copying is
    // allowed in the move because the source may be on another volume.
    CreateFolderChain(folder);
    const CString target = FreePath(folder, FileName(deviceId, channel, time, remote));
    // Without MOVEFILE_REPLACE_EXISTING: a name taken between the check and the move fails the move
    // instead of replacing that picture.
    if (target.IsEmpty() || !::MoveFileExW(picture, target, MOVEFILE_COPY_ALLOWED))
        return CString();
    return target;
}
}
