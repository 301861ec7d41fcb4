// The transfer exports: uploads, configuration set, device upgrade, configuration download, the
// upgrade-file identification and the digest helper.
#include <new>
#include "connthread.h"
#include "igetdevcfg.h"
#include "idevcfgsend.h"
#include "iupload.h"
#include "linkdesk.h"
#include "md5digest.h"
#include "upgradefile.h"

namespace {
template <class T>
int OpenObject(LINKDESK_HANDLE* handle, T* object)
{
    if (handle)
        *handle = object;
    else
        delete object;
    return 0;
}
CIUpload* Upload(LINKDESK_HANDLE h) { return static_cast<CIUpload*>(h); }
CIDevCfgSend* Send(LINKDESK_HANDLE h) { return static_cast<CIDevCfgSend*>(h); }
CIGetDevCfg* GetCfg(LINKDESK_HANDLE h) { return static_cast<CIGetDevCfg*>(h); }

int SetSendMsg(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
{
    if (!handle)
        return 1;
    static_cast<CIDataSend*>(handle)->SetMsgCallBack(user, callback);
    return 0;
}
int StartSend(LINKDESK_HANDLE handle) { return handle ? Send(handle)->Start() : 1; }
int StopSend(LINKDESK_HANDLE handle) { return handle ? Send(handle)->Stop() : 1; }
int CloseSend(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    CIDataSend* send = Send(handle);
    DeleteConnection(send, send->IsOwnThread(), [](CIDataSend* s) { s->Stop(); });
    return 0;
}
}

extern "C" {

int __stdcall LINKDESK_GetDevUpgradeFileInfo(const char* path, UpgradeFileInfo* info)
{
    if (!path || !info)
        return 1;
    IdentifyUpgradeFile(path, *info);
    return 0;
}

int __stdcall LINKDESK_ULOpenDevUpgradeFile(LINKDESK_HANDLE* handle, const UpgradeFileInfo* info, const char* path)
{
    UpgradeFileInfo copy{};
    if (info)
        copy = *info;
    return OpenObject(handle, new (std::nothrow) CIUpload(path, &copy));
}
int __stdcall LINKDESK_ULOpenDevParamFile(LINKDESK_HANDLE* handle, const char* path)
{
    return OpenObject(handle, new (std::nothrow) CIUpload(path, nullptr));
}
int __stdcall LINKDESK_ULSetUploadMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
{
    return SetSendMsg(handle, user, callback);
}
int __stdcall LINKDESK_ULStartUpload(LINKDESK_HANDLE handle) { return handle ? Upload(handle)->StartUpload() : 1; }
int __stdcall LINKDESK_ULStopUpload(LINKDESK_HANDLE handle) { return handle ? Upload(handle)->StopUpload() : 1; }
int __stdcall LINKDESK_ULGetDestFileName(LINKDESK_HANDLE handle, uint32_t* value, char* text)
{
    if (!handle)
        return 1;
    uint32_t v = 0;
    Upload(handle)->GetDestination(v, text, 260);
    if (value)
        *value = v;
    return 0;
}
int __stdcall LINKDESK_ULCloseUpload(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    CIUpload* upload = Upload(handle);
    DeleteConnection(upload, upload->IsOwnThread(), [](CIUpload* u) { u->Stop(); });
    return 0;
}

int __stdcall LINKDESK_ULOpenSetDevCfg(LINKDESK_HANDLE* handle, const char* devId, uint32_t value, const char* text)
{
    return OpenObject(handle, new (std::nothrow) CIDevCfgSend(4, devId, value, text, nullptr));
}
int __stdcall LINKDESK_ULSetSetDCfgMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
{
    return SetSendMsg(handle, user, callback);
}
int __stdcall LINKDESK_ULStartSetDevCfg(LINKDESK_HANDLE handle) { return StartSend(handle); }
int __stdcall LINKDESK_ULStopSetDevCfg(LINKDESK_HANDLE handle) { return StopSend(handle); }
int __stdcall LINKDESK_ULCloseSetDevCfg(LINKDESK_HANDLE handle) { return CloseSend(handle); }

int __stdcall LINKDESK_DUOpenDevUpgrade(LINKDESK_HANDLE* handle, const char* devId, const UpgradeFileInfo* info,
                                        uint32_t value, const char* text)
{
    return OpenObject(handle, new (std::nothrow) CIDevCfgSend(2, devId, value, text, info));
}
int __stdcall LINKDESK_DUSetDevUpMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
{
    return SetSendMsg(handle, user, callback);
}
int __stdcall LINKDESK_DUStartDevUpgrade(LINKDESK_HANDLE handle) { return StartSend(handle); }
int __stdcall LINKDESK_DUStopDevUgprade(LINKDESK_HANDLE handle) { return StopSend(handle); }
int __stdcall LINKDESK_DUCloseDevUpgrade(LINKDESK_HANDLE handle) { return CloseSend(handle); }

int __stdcall LINKDESK_DLOpenGetDevCfg(LINKDESK_HANDLE* handle, const char* devId)
{
    return OpenObject(handle, new (std::nothrow) CIGetDevCfg(devId));
}
int __stdcall LINKDESK_DLSetGetDCfgMsgCB(LINKDESK_HANDLE handle, void* user, LINKDESK_TransferMsgCB callback)
{
    if (!handle)
        return 1;
    GetCfg(handle)->SetMsgCallBack(user, reinterpret_cast<NetMsgCallBack>(callback));
    return 0;
}
int __stdcall LINKDESK_DLSetGetDCfgDataCB(LINKDESK_HANDLE handle, void* user, LINKDESK_CfgDataCB callback)
{
    if (!handle)
        return 1;
    GetCfg(handle)->SetDataCallBack(user, callback);
    return 0;
}
int __stdcall LINKDESK_DLStartGetDevCfg(LINKDESK_HANDLE handle) { return handle ? GetCfg(handle)->StartStream() : 1; }
int __stdcall LINKDESK_DLStopGetDevCfg(LINKDESK_HANDLE handle) { return handle ? GetCfg(handle)->Stop() : 1; }
int __stdcall LINKDESK_DLCloseGetDevCfg(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    CIGetDevCfg* cfg = GetCfg(handle);
    DeleteConnection(cfg, cfg->IsOwnThread(), [](CIGetDevCfg* c) { c->Stop(); });
    return 0;
}

int __stdcall LINKDESK_Md5Encrypt(const char* text, char* buffer, int size)
{
    if (!buffer || size < 33)
        return 1;
    return Md5HexOfText(text, buffer, static_cast<size_t>(size), false) ? 0 : 1;
}

}  // extern "C"
