// The transfer exports: uploads, configuration set, device upgrade, configuration download, the
// upgrade-file identification and the digest helper.
#include <new>
#include "connthread.h"
#include "exportguard.h"
#include "igetdevcfg.h"
#include "idevcfgsend.h"
#include "iupload.h"
#include "linkdesk.h"
#include "livehandles.h"
#include "md5digest.h"
#include "paths.h"
#include "upgradefile.h"

namespace {
// Uploads and configuration sends are one family (CIDataSend); each export works on one kind of it.
int OpenSend(LINKDESK_HANDLE* handle, CIDataSend* send) { return OpenHandle(handle, send, 1); }
// Finds a send of either kind. Callers that need one kind narrow the result with dynamic_cast,
// which also gives null for null, so a dead handle and a handle of the other kind are refused by
// the same test.
CIDataSend* DataSend(LINKDESK_HANDLE h) { return LiveHandlesOf<CIDataSend>().Find(h); }
CIUpload* Upload(LINKDESK_HANDLE h) { return dynamic_cast<CIUpload*>(DataSend(h)); }
// Configuration set and device upgrade both use this class, so the SetDCfg and DU exports share
// the helpers below.
CIDevCfgSend* Send(LINKDESK_HANDLE h) { return dynamic_cast<CIDevCfgSend*>(DataSend(h)); }
CIGetDevCfg* GetCfg(LINKDESK_HANDLE h) { return LiveHandlesOf<CIGetDevCfg>().Find(h); }

// `T` is the kind the export accepts. The callback is set on the object of that kind, and a send
// of another kind is left untouched.
template <class T>
int SetSendMsg(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
{
    T* send = dynamic_cast<T*>(DataSend(handle));
    if (!send)
        return 1;
    send->SetMsgCallback(user, callback);
    return 0;
}
int StartSend(LINKDESK_HANDLE handle)
{
    CIDevCfgSend* send = Send(handle);
    return send ? send->Start() : 1;
}
int StopSend(LINKDESK_HANDLE handle)
{
    CIDevCfgSend* send = Send(handle);
    return send ? send->Stop() : 1;
}
// Closes a live send of the kind T; another kind or a dead value is refused.
template <class T>
int CloseSendAs(LINKDESK_HANDLE handle)
{
    // The kind is checked before Take because Take withdraws the handle. Taking first would make a
    // live send of the other kind unreachable just because the wrong close was called.
    if (!dynamic_cast<T*>(DataSend(handle)))
        return 1;
    CIDataSend* send = LiveHandlesOf<CIDataSend>().Take(handle);
    // Tested again because another thread may close the same handle between the lookup and Take;
    // the one that gets null must not delete.
    if (!send)
        return 1;
    // A close from a message callback runs on the send's own thread, so DeleteConnection is told
    // which thread this is and how to stop the send.
    DeleteConnection(send, send->IsOwnThread(), [](CIDataSend* s) { s->Stop(); });
    return 0;
}
int CloseSend(LINKDESK_HANDLE handle) { return CloseSendAs<CIDevCfgSend>(handle); }
}

extern "C" {

// The ANSI forms take paths in the ANSI code page; the W forms take any path.
int __stdcall LINKDESK_GetDevUpgradeFileInfoW(const wchar_t* path, UpgradeFileInfo* info)
try {
    if (!path || !info)
        return 1;
    // A return of 1 does not mean that `info` is untouched: for an empty file the type and name
    // are still filled in, with a size of zero.
    return IdentifyUpgradeFile(path, *info) ? 0 : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_GetDevUpgradeFileInfo(const char* path, UpgradeFileInfo* info)
try {
    // The converted path is a temporary that lives until the whole call has returned, so the
    // pointer stays valid. A null path stays null and is refused by the W form.
    return LINKDESK_GetDevUpgradeFileInfoW(path ? TextToWide(path).c_str() : nullptr, info);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULOpenDevUpgradeFileW(LINKDESK_HANDLE* handle, const UpgradeFileInfo* info, const wchar_t* path)
try {
    // Cleared first because building the path string may throw, and the caller must then find null
    // and not an old value.
    if (handle)
        *handle = nullptr;
    // A missing `info` becomes a zeroed one, so the constructor gets a non-null pointer in either
    // case. The parameter-file upload below is the one that passes null.
    UpgradeFileInfo copy{};
    if (info)
        copy = *info;
    // `copy` ends with this call, so the upload must not keep the pointer beyond its constructor.
    return OpenSend(handle, new (std::nothrow) CIUpload(path ? path : L"", &copy));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULOpenDevUpgradeFile(LINKDESK_HANDLE* handle, const UpgradeFileInfo* info, const char* path)
try {
    // The handle is null before the path's conversion may fail for want of memory.
    if (handle)
        *handle = nullptr;
    return LINKDESK_ULOpenDevUpgradeFileW(handle, info, TextToWide(path).c_str());
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULOpenDevParamFileW(LINKDESK_HANDLE* handle, const wchar_t* path)
try {
    // The handle is null before the path's copy may fail for want of memory.
    if (handle)
        *handle = nullptr;
    return OpenSend(handle, new (std::nothrow) CIUpload(path ? path : L"", nullptr));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULOpenDevParamFile(LINKDESK_HANDLE* handle, const char* path)
try {
    // The handle is null before the path's conversion may fail for want of memory.
    if (handle)
        *handle = nullptr;
    return LINKDESK_ULOpenDevParamFileW(handle, TextToWide(path).c_str());
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULSetUploadMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
try {
    return SetSendMsg<CIUpload>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULStartUpload(LINKDESK_HANDLE handle)
try {
    CIUpload* upload = Upload(handle);
    // Starting needs an upload: a configuration send gives null here and 1 to the caller, although
    // it is in the same family.
    return upload ? upload->StartUpload() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULStopUpload(LINKDESK_HANDLE handle)
try {
    CIUpload* upload = Upload(handle);
    return upload ? upload->StopUpload() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULGetDestFileName(LINKDESK_HANDLE handle, uint32_t* value, char* text)
try {
    CIUpload* upload = Upload(handle);
    if (!upload)
        return 1;
    uint32_t v = 0;
    // The export has no size parameter, so 260 is a promise made for the caller: `text` needs room
    // for that many characters.
    upload->GetDestination(v, text, 260);
    // The number goes through a local, so a caller that wants just the text may pass null for
    // `value`.
    if (value)
        *value = v;
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULCloseUpload(LINKDESK_HANDLE handle)
try {
    return CloseSendAs<CIUpload>(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULOpenSetDevCfg(LINKDESK_HANDLE* handle, const char* devId, uint32_t value, const char* text)
try {
    // The first argument separates the two uses of this class: 4 with no file information here, 2
    // with the caller's information in DUOpenDevUpgrade.
    return OpenSend(handle, new (std::nothrow) CIDevCfgSend(4, devId, value, text, nullptr));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULSetSetDCfgMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
try {
    return SetSendMsg<CIDevCfgSend>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULStartSetDevCfg(LINKDESK_HANDLE handle)
try {
    return StartSend(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULStopSetDevCfg(LINKDESK_HANDLE handle)
try {
    return StopSend(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_ULCloseSetDevCfg(LINKDESK_HANDLE handle)
try {
    return CloseSend(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DUOpenDevUpgrade(LINKDESK_HANDLE* handle, const char* devId, const UpgradeFileInfo* info,
                                        uint32_t value, const char* text)
try {
    return OpenSend(handle, new (std::nothrow) CIDevCfgSend(2, devId, value, text, info));
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DUSetDevUpMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
try {
    return SetSendMsg<CIDevCfgSend>(handle, user, callback);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DUStartDevUpgrade(LINKDESK_HANDLE handle)
try {
    return StartSend(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DUStopDevUgprade(LINKDESK_HANDLE handle)
try {
    return StopSend(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DUCloseDevUpgrade(LINKDESK_HANDLE handle)
try {
    return CloseSend(handle);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DLOpenGetDevCfg(LINKDESK_HANDLE* handle, const char* devId)
try {
    // Downloads are not part of the CIDataSend family. They have their own lookup by class, so no
    // kind check is needed in the DL exports.
    return OpenHandle(handle, new (std::nothrow) CIGetDevCfg(devId), 1);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DLSetGetDCfgMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
try {
    CIGetDevCfg* cfg = GetCfg(handle);
    if (!cfg)
        return 1;
    // The cast does not convert anything: both callback types must keep the same parameters and
    // calling convention.
    cfg->SetMsgCallback(user, reinterpret_cast<NetMsgCallback>(callback));
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DLSetGetDCfgDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_CfgDataCB callback)
try {
    CIGetDevCfg* cfg = GetCfg(handle);
    if (!cfg)
        return 1;
    cfg->SetDataCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DLStartGetDevCfg(LINKDESK_HANDLE handle)
try {
    CIGetDevCfg* cfg = GetCfg(handle);
    return cfg ? cfg->StartStream() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DLStopGetDevCfg(LINKDESK_HANDLE handle)
try {
    CIGetDevCfg* cfg = GetCfg(handle);
    return cfg ? cfg->Stop() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_DLCloseGetDevCfg(LINKDESK_HANDLE handle)
try {
    // Take alone decides here, with no kind to check first; null covers a handle that is already
    // closed.
    CIGetDevCfg* cfg = LiveHandlesOf<CIGetDevCfg>().Take(handle);
    if (!cfg)
        return 1;
    DeleteConnection(cfg, cfg->IsOwnThread(), [](CIGetDevCfg* c) { c->Stop(); });
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_Md5Encrypt(const char* text, char* buffer, int size)
try {
    // 33 bytes hold 32 digits and the closing zero. The test is made on the signed value, since a
    // negative size would turn into a huge one in the cast below.
    if (!buffer || size < 33)
        return 1;
    return Md5HexOfText(text, buffer, static_cast<size_t>(size), false) ? 0 : 1;
}
VX_EXPORT_CATCH(1)

}  // extern "C"
