// The download exports: Open, register, set, Start, Stop, Close over the CIDirDown requests.
#include <new>
#include "connthread.h"
#include "iappinfodown.h"
#include "iarmshielddown.h"
#include "idevdownex.h"
#include "idevipdown.h"
#include "imaplineadd.h"
#include "imaptabdown.h"
#include "ioilresistancedown.h"
#include "ioilresistanceset.h"
#include "iuserinfodown.h"
#include "iusertransparent.h"
#include "iusrlistdown.h"
#include "linkdesk.h"

namespace {
template <class T>
int OpenDown(LINKDESK_HANDLE* handle, T* object)
{
    if (handle)
        *handle = object;
    else
        delete object;
    return 0;
}

CIDirDown* Down(LINKDESK_HANDLE handle) { return static_cast<CIDirDown*>(handle); }

int RegA(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    if (!handle)
        return 1;
    Down(handle)->SetDownCallback(user, callback);
    return 0;
}

int StartDown(LINKDESK_HANDLE handle) { return handle ? Down(handle)->Start() : 1; }
int StopDown(LINKDESK_HANDLE handle) { return handle ? Down(handle)->Stop() : 1; }

int CloseDown(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    CIDirDown* down = Down(handle);
    DeleteConnection(down, down->IsOwnThread(), [](CIDirDown* d) { d->Stop(); });
    return 0;
}
}

extern "C" {

int __stdcall LINKDESK_DOWNOpenAppInfo(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIAppInfoDown);
}
int __stdcall LINKDESK_DOWNRegAppInfoCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_DOWNStartAppInfo(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_DOWNStopAppInfo(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_DOWNCloseAppInfo(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_DEVOpenDevDownEx(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIDevDownEx);
}
int __stdcall LINKDESK_DEVSetCharEx(LINKDESK_HANDLE handle, int flag)
{
    // Callers must pass a valid handle; a null one is still refused rather than dereferenced.
    if (!handle)
        return 1;
    static_cast<CIDevDownEx*>(handle)->SetCharEx(flag);
    return 0;
}
int __stdcall LINKDESK_DEVRegDevDownCBEx(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_DEVStartDevDownEx(LINKDESK_HANDLE handle, int, int) { return StartDown(handle); }
int __stdcall LINKDESK_DEVStopDevDownEx(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_DEVCloseDevDownEx(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_DEVOpenArmShieldDown(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIArmShieldDown);
}
int __stdcall LINKDESK_DEVRegArmShieldDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_DEVStartArmShieldDown(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_DEVStopArmShieldDown(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_DEVCloseArmShieldDown(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_DEVOpenMapTabDown(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIMapTabDown);
}
int __stdcall LINKDESK_DEVRegMapTabDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_DEVStartMapTabDown(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_DEVStopMapTabDown(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_DEVCloseMapTabDown(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_DEVOpenUserInfoDown(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIUserInfoDown);
}
int __stdcall LINKDESK_DEVRegUserInfoDownCB(LINKDESK_HANDLE handle, void* user, LINKDESK_UserInfoCB callback)
{
    if (!handle)
        return 1;
    Down(handle)->SetUserInfoCallback(user, callback);
    return 0;
}
int __stdcall LINKDESK_DEVSetUserInfoConfigDown(LINKDESK_HANDLE handle, uint32_t flag)
{
    if (!handle)
        return 1;
    static_cast<CIUserInfoDown*>(handle)->SetVariant(flag);
    return 0;
}
int __stdcall LINKDESK_DEVStartUserInfoDown(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_DEVStopUserInfoDown(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_DEVCloseUserInfoDown(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_DEVOpenGetDevIP(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIDevIPDown);
}
int __stdcall LINKDESK_DEVSetGetDevIPCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_DEVStartGetDevIP(LINKDESK_HANDLE handle, const char* devIds, int count)
{
    if (!handle)
        return 1;
    CIDevIPDown* down = static_cast<CIDevIPDown*>(handle);
    if (!down->SetDevices(devIds, count))
        return 1;
    return down->Start();
}
int __stdcall LINKDESK_DEVStopGetDevIPt(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_DEVCloseGetDevIP(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_USROpenDownUsrList(LINKDESK_HANDLE* handle, uint32_t value, int)
{
    return OpenDown(handle, new (std::nothrow) CIUsrListDown(value));
}
int __stdcall LINKDESK_USRSetDownUsrListCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_USRStartDownUsrList(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_USRStopDownUsrList(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_USRCloseDownUsrList(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_USROpenDevOliResistance(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIOilResistanceDown);
}
int __stdcall LINKDESK_USRSetDevOliResistanceCB(LINKDESK_HANDLE handle, void* user, LINKDESK_DownCB callback)
{
    return RegA(handle, user, callback);
}
int __stdcall LINKDESK_USRStartDevOliResistance(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_USRStopDevOliResistance(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_USRCloseDevOliResistance(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_MCSetDevOliResistance(const void* records, int count, void* user, LINKDESK_DownCB callback,
                                             LINKDESK_HANDLE* handle)
{
    // A count no request can carry is refused before anything is allocated for it.
    if (records && !CIDirDown::FitsRequest(count, CIOilResistanceDown::kRecordBytes, 4)) {
        if (handle)
            *handle = nullptr;
        return 1;
    }
    CIOilResistanceSet* set = new (std::nothrow) CIOilResistanceSet(records, count);
    if (set) {
        set->SetDownCallback(user, callback);
        set->Start();
    }
    return OpenDown(handle, set);
}
int __stdcall LINKDESK_CMDAddMapLine(const void* lineTable, void* user, LINKDESK_DownCB callback,
                                     LINKDESK_HANDLE* handle)
{
    CIMapLineAdd* add = new (std::nothrow) CIMapLineAdd(lineTable);
    if (add) {
        add->SetDownCallback(user, callback);
        add->Start();
    }
    return OpenDown(handle, add);
}
int __stdcall LINKDESK_CMDReleaseHandle(LINKDESK_HANDLE handle) { return CloseDown(handle); }

int __stdcall LINKDESK_OpenUserTransparent(LINKDESK_HANDLE* handle)
{
    return OpenDown(handle, new (std::nothrow) CIUserTransparent);
}
int __stdcall LINKDESK_RegUserTransparentCB(LINKDESK_HANDLE handle, void* user, LINKDESK_UserTransCB callback)
{
    if (!handle)
        return 1;
    Down(handle)->SetUserTransCallback(user, callback);
    return 0;
}
int __stdcall LINKDESK_SetUserTransData(LINKDESK_HANDLE handle, const void* data, int length)
{
    if (!handle)
        return 1;
    Down(handle)->SetRequestBody(data, length > 0 ? static_cast<size_t>(length) : 0);
    return 0;
}
int __stdcall LINKDESK_StartUserTransparent(LINKDESK_HANDLE handle) { return StartDown(handle); }
int __stdcall LINKDESK_StopUserTransparent(LINKDESK_HANDLE handle) { return StopDown(handle); }
int __stdcall LINKDESK_CloseUserTransparent(LINKDESK_HANDLE handle) { return CloseDown(handle); }

}  // extern "C"
