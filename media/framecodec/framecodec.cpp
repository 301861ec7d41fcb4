// The exported functions: decoder and handle bookkeeping around CPluginDecoder.
#include <windows.h>
#include <cstring>
#include <new>
#include "exportguard.h"
#include "framecodec.h"
#include "livehandles.h"
#include "logwriter.h"
#include "plugindecoder.h"

namespace {
// DllMain stores the instance here on attach. GetOwnFolder needs it because GetModuleFileNameW
// with a null module would name the host's program instead of this DLL.
HMODULE g_hModule = nullptr;
// The process-wide decoder; made by FRAMECODEC_Initialize, which streamhub calls once.
CPluginDecoder* g_pDecoder = nullptr;

// Null means the process-wide decoder; any other value must be a decoder this module handed out.
CDecoderBase* ResolveDecoder(CDecoderBase* decoder)
{
    // The result can be null in two ways: a non-null argument that is not in the live list, or a
    // null argument before FRAMECODEC_Initialize has made the decoder. Callers therefore test the
    // result before they use it.
    return decoder ? LiveHandlesOf<CDecoderBase>().Find(decoder) : g_pDecoder;
}

// A handle that was closed, or never handed out, comes back as null, so the exports test the
// result before reading pDecoder or nPluginHandle from it. This lookup leaves the record in the
// list; the Close exports use Take instead, which also removes it.
DecoderHandle* LiveHandle(DecoderHandle* handle) { return LiveHandlesOf<DecoderHandle>().Find(handle); }

// Gives the DLL's folder without the trailing backslash: C:\App\framecodec.dll becomes C:\App. On
// failure the folder is empty, and CPluginDecoder then has no place to look for its plug-in. The
// size counts characters, not bytes.
void GetOwnFolder(wchar_t* folder, size_t size)
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(g_hModule, path, MAX_PATH);
    // GetModuleFileNameW returns 0 on failure and the full buffer size when it had to cut the
    // path. A cut path would lead to a wrong folder, so both cases are treated as having no path.
    if (length == 0 || length >= MAX_PATH)
        path[0] = 0;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash)
        *slash = 0;
    // lstrcpynW copies at most size - 1 characters and adds the terminating zero, so the output is
    // a proper string even when the folder is too long for it.
    lstrcpynW(folder, path, static_cast<int>(size));
}

// Wraps a new plug-in handle and records it as live; null on no memory.
DecoderHandle* NewHandle(CDecoderBase* decoder, int pluginHandle)
{
    auto* made = new (std::nothrow) DecoderHandle{decoder, pluginHandle};
    // A record that is not in the live list would be refused by every later call, its Close
    // included. It is therefore deleted here and reported like a failed allocation, and the caller
    // still has to close the plug-in handle.
    if (made && !LiveHandlesOf<DecoderHandle>().Add(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

// A plug-in handle that could not be wrapped is closed by the Close that matches its Open, since
// nobody else will ever hold it.
void CloseOrphan(CDecoderBase* decoder, const char* openName, int pluginHandle)
{
    // The names must match the entry names exactly, because VX_FC_OPEN_BODY passes the entry name
    // turned into a string. An Open entry added to the list needs a row here too: a name without a
    // row falls through the loop and its plug-in handle stays open.
    static const struct {
        const char* open;
        int (CDecoderBase::*close)(int);
    } kPairs[] = {
        {"OpenPlayHandle", &CDecoderBase::ClosePlayHandle},
        {"OpenWriter", &CDecoderBase::CloseWriter},
        {"OpenReader", &CDecoderBase::CloseReader},
        {"OpenAudioCapture", &CDecoderBase::CloseAudioCapture},
        {"OpenAudioEncoder", &CDecoderBase::CloseAudioEncoder},
        {"OpenAudioPlayer", &CDecoderBase::CloseAudioPlayer},
    };
    for (const auto& pair : kPairs) {
        // The call in this branch goes through a pointer to a virtual member, so it reaches the
        // override of the actual decoder. Its result is dropped, since the export answers
        // FRAMECODEC_ERR_REFUSED either way.
        if (strcmp(pair.open, openName) == 0) {
            (decoder->*pair.close)(pluginHandle);
            return;
        }
    }
}
}

extern "C" {

// Can be called again: later calls return the same decoder and only retry the plug-in if it is not
// loaded yet. The argument is not used.
CDecoderBase* __stdcall FRAMECODEC_Initialize(void* value)
try {
    if (!g_pDecoder) {
        wchar_t folder[MAX_PATH];
        GetOwnFolder(folder, MAX_PATH);
        auto* made = new (std::nothrow) CPluginDecoder(folder);
        // The global is set only after the decoder is in the live list. If either step fails it
        // stays null, and the next call starts from the beginning.
        if (!made || !LiveHandlesOf<CDecoderBase>().Add(made)) {
            delete made;
            return nullptr;
        }
        g_pDecoder = made;
    }
    // A plug-in already loaded stays: its play threads may be running, and unloading it would take
    // their code away.
    if (!g_pDecoder->IsPluginLoaded())
        g_pDecoder->LoadPlugin();
    g_pDecoder->Initialize();
    // The decoder is returned even when no plug-in was found, so a non-null result does not prove
    // that one is loaded. Operations forwarded to the plug-in then answer FRAMECODEC_ERR_NO_ENTRY,
    // while the record-name functions and GetFrmType work without it.
    return g_pDecoder;
}
// Supplies the handler for the function-level try above, so it has to follow the closing brace
// directly. The argument must suit the return type: null for exports that return a pointer, an
// error code for the others.
VX_EXPORT_CATCH(nullptr)

CDecoderBase* __stdcall FRAMECODEC_GetDecHandle()
try {
    // Null until FRAMECODEC_Initialize has succeeded once. FRAMECODEC_UnInitialize does not reset
    // it.
    return g_pDecoder;
}
VX_EXPORT_CATCH(nullptr)

int __stdcall FRAMECODEC_UnInitialize(CDecoderBase* decoder)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    // With no decoder there is nothing to shut down, and that counts as success; the other exports
    // refuse in this case.
    if (!d)
        return 0;
    // Only the plug-in's own shutdown entry is called. The decoder object, its place in the live
    // list and the loaded DLL all stay, so a later FRAMECODEC_Initialize finds the plug-in loaded
    // and skips LoadPlugin.
    d->UnInitialize();
    return 0;
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_GetFileHeadLength(CDecoderBase* decoder, int* length)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    if (!d)
        return FRAMECODEC_ERR_REFUSED;
    // Only the missing-entry code is passed on; any other answer of the plug-in becomes 0. A
    // result of 0 thus says that the entry was there, not that it reported success.
    return d->GetFileHeadLength(length) == FRAMECODEC_ERR_NO_ENTRY ? FRAMECODEC_ERR_NO_ENTRY : 0;
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_SetDDrawParam(CDecoderBase* decoder, int rgb16)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    if (!d)
        return FRAMECODEC_ERR_REFUSED;
    // Reduced in the same way as in FRAMECODEC_GetFileHeadLength: a missing entry is reported, any
    // other plug-in result becomes 0.
    return d->SetDDrawParam(rgb16) == FRAMECODEC_ERR_NO_ENTRY ? FRAMECODEC_ERR_NO_ENTRY : 0;
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_GetFrmType(CDecoderBase* decoder, int streamType, int* mapped)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    // The output pointer is tested here because CPluginDecoder::GetFrmType writes through it
    // without a test of its own.
    if (!d || !mapped)
        return FRAMECODEC_ERR_REFUSED;
    return d->GetFrmType(streamType, mapped);
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_IFrameToBMP(DecoderHandle* handle, const uint8_t* data, int length, const char* path)
try {
    DecoderHandle* live = LiveHandle(handle);
    if (!live)
        return FRAMECODEC_ERR_REFUSED;
    // The handle serves only to find the decoder; the plug-in's handle is not passed on, as this
    // entry takes none.
    return live->pDecoder->IFrameToBMP(data, length, path);
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_MakeRecName(CDecoderBase* decoder, const SYSTEMTIME* start, const SYSTEMTIME* endTime,
                                     int channel, int recordType, char* out)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    if (!d)
        return FRAMECODEC_ERR_REFUSED;
    // The pointers are checked in CPluginDecoder::MakeRecName, which answers 1 for a null start or
    // out.
    return d->MakeRecName(start, endTime, channel, recordType, out);
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_MakeRecFind(CDecoderBase* decoder, char* out)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    if (!d)
        return FRAMECODEC_ERR_REFUSED;
    return d->MakeRecFind(out);
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_GetRecFileInfo(CDecoderBase* decoder, const char* path, RecFileInfo* out)
try {
    CDecoderBase* d = ResolveDecoder(decoder);
    if (!d)
        return FRAMECODEC_ERR_REFUSED;
    return d->GetRecFileInfo(path, out);
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_SearchFrame(DecoderHandle* handle, int mode, uint32_t stampLow, uint32_t stampHigh,
                                     ReelFramePosition* found)
try {
    DecoderHandle* live = LiveHandle(handle);
    if (!live)
        return FRAMECODEC_ERR_REFUSED;
    // The plug-in writes into a local record, so the caller's buffer changes only on success, and
    // found may be null when just the result matters.
    ReelFramePosition local = {};
    int rc = live->pDecoder->SearchFrame(live->nPluginHandle, mode, stampLow, stampHigh, &local);
    if (rc == 0 && found)
        memcpy(found, &local, sizeof(local));
    return rc;
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

}  // extern "C"

namespace {
// Words 0-3 to bytes 0-15, word 5 to bytes 32-35, word 4 to bytes 40-43; the rest stays.
void CopyFileInfo(const ReelFileInfo& from, PlayFileInfo* to)
{
    if (!to)
        return;
    to->dwWidth = from.dwWidth;
    to->dwHeight = from.dwHeight;
    to->dwFrameCount = from.dwFrameCount;
    to->dwDurationMs = from.dwDurationMs;
    to->dwFrameRate = from.dwFrameRate;
    to->dwStartStampLow = from.dwStartStampLow;
}
}

extern "C" {

int __stdcall FRAMECODEC_GetFileInfo(DecoderHandle* handle, PlayFileInfo* info)
try {
    DecoderHandle* live = LiveHandle(handle);
    if (!live)
        return FRAMECODEC_ERR_REFUSED;
    // Zeroed first because the copy below happens for any result but a missing entry: fields the
    // plug-in leaves alone reach the caller as 0, not as stack contents.
    ReelFileInfo local = {};
    if (live->pDecoder->GetFileInfo(live->nPluginHandle, &local) == FRAMECODEC_ERR_NO_ENTRY)
        return FRAMECODEC_ERR_NO_ENTRY;
    CopyFileInfo(local, info);
    return 0;
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

int __stdcall FRAMECODEC_ReadFileInfo(DecoderHandle* handle, PlayFileInfo* info)
try {
    DecoderHandle* live = LiveHandle(handle);
    if (!live)
        return FRAMECODEC_ERR_REFUSED;
    ReelFileInfo local = {};
    int rc = live->pDecoder->ReadFileInfo(live->nPluginHandle, &local);
    // Stricter than FRAMECODEC_GetFileInfo: the plug-in's result is returned unchanged, and the
    // caller's record is written only when it is 0.
    if (rc == 0)
        CopyFileInfo(local, info);
    return rc;
}
VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

// The generic exports, one per plug-in entry of the list.
#define VX_FC_PLAIN(name, params, args)
#define VX_FC_BLOCK(name, params, args)
#define VX_FC_ARGS_WITH_PLUGIN(...) (live->nPluginHandle, __VA_ARGS__)
#define VX_FC_ARGS_WITH_OUT(...) (&plugin, __VA_ARGS__)
// On success a handle record is made; on any other result nothing is written.
#define VX_FC_OPEN_BODY(name, call)                 \
    try {                                           \
        CDecoderBase* d = ResolveDecoder(decoder);  \
        if (!d || !handle)                          \
            return FRAMECODEC_ERR_REFUSED;          \
        int plugin = 0;                             \
        if (d->call != 0)                           \
            return FRAMECODEC_ERR_REFUSED;          \
        DecoderHandle* made = NewHandle(d, plugin); \
        if (!made) {                                \
            CloseOrphan(d, #name, plugin);          \
            return FRAMECODEC_ERR_REFUSED;          \
        }                                           \
        *handle = made;                             \
        return 0;                                   \
    }                                               \
    VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)
#define VX_FC_OPEN(name, params, args) \
    int __stdcall FRAMECODEC_##name FRAMECODEC_WITH_DECODER params VX_FC_OPEN_BODY(name, name VX_FC_ARGS_WITH_OUT args)
#define VX_FC_OPEN0(name) \
    int __stdcall FRAMECODEC_##name(CDecoderBase* decoder, DecoderHandle** handle) VX_FC_OPEN_BODY(name, name(&plugin))
#define VX_FC_HANDLE(name, params, args)                          \
    int __stdcall FRAMECODEC_##name FRAMECODEC_WITH_HANDLE params \
    try {                                                         \
        DecoderHandle* live = LiveHandle(handle);                 \
        if (!live)                                                \
            return FRAMECODEC_ERR_REFUSED;                        \
        return live->pDecoder->name VX_FC_ARGS_WITH_PLUGIN args;  \
    }                                                             \
    VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)
#define VX_FC_HANDLE0(name)                                \
    int __stdcall FRAMECODEC_##name(DecoderHandle* handle) \
    try {                                                  \
        DecoderHandle* live = LiveHandle(handle);          \
        if (!live)                                         \
            return FRAMECODEC_ERR_REFUSED;                 \
        return live->pDecoder->name(live->nPluginHandle);  \
    }                                                      \
    VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)
// The record is freed whatever the plug-in answers: the caller forgets the handle in any case.
#define VX_FC_CLOSE(name)                                                  \
    int __stdcall FRAMECODEC_##name(DecoderHandle* handle)                 \
    try {                                                                  \
        DecoderHandle* live = LiveHandlesOf<DecoderHandle>().Take(handle); \
        if (!live)                                                         \
            return FRAMECODEC_ERR_REFUSED;                                 \
        live->pDecoder->name(live->nPluginHandle);                         \
        delete live;                                                       \
        return 0;                                                          \
    }                                                                      \
    VX_EXPORT_CATCH(FRAMECODEC_ERR_REFUSED)

REELFORGE_ENTRY_LIST(VX_FC_PLAIN, VX_FC_OPEN, VX_FC_OPEN0, VX_FC_HANDLE, VX_FC_HANDLE0, VX_FC_CLOSE, VX_FC_BLOCK)

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_hModule = instance;
        // Stops the thread attach and detach notifications, which this function has no use for.
        DisableThreadLibraryCalls(instance);
        CLogWriter::GetInstance()->SetModuleName("framecodec");
        break;
    // The reserved argument is non-null when the process is ending and null when the DLL is being
    // unloaded, so the steps after the test run only for an unload.
    case DLL_PROCESS_DETACH:
        // At process exit the other threads are gone already: touch nothing.
        if (reserved)
            break;
        // The plug-in is neither called nor unloaded from here, whether or not the host shut it
        // down first: its threads may still run and need the loader lock we hold. The decoder and
        // the plug-in are left behind on purpose.
        g_pDecoder = nullptr;
        CLogWriter::ReleaseInstance();
        break;
    default:
        break;
    }
    // The system looks at this value only on process attach, where FALSE would make the load fail.
    return TRUE;
}
