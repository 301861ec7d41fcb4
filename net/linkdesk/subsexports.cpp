// The status poll and subscription exports (VS, VR, VA).
#include <new>
#include "connthread.h"
#include "ivehialarm.h"
#include "ivehirun.h"
#include "ivehistatus.h"
#include "linkdesk.h"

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
CIVehiStatus* Status(LINKDESK_HANDLE h) { return static_cast<CIVehiStatus*>(h); }
CIVehiRun* Run(LINKDESK_HANDLE h) { return static_cast<CIVehiRun*>(h); }
CIVehiAlarm* Alarm(LINKDESK_HANDLE h) { return static_cast<CIVehiAlarm*>(h); }
}

extern "C" {

int __stdcall LINKDESK_VSOpenVehiStatus(LINKDESK_HANDLE* handle)
{
    return OpenObject(handle, new (std::nothrow) CIVehiStatus);
}
int __stdcall LINKDESK_VSSetStatusCB(LINKDESK_HANDLE handle, void* user, LINKDESK_StatusCB callback)
{
    if (!handle)
        return 1;
    Status(handle)->SetCallBack(user, callback);
    return 0;
}
int __stdcall LINKDESK_VSSetStatusDevice(LINKDESK_HANDLE handle, const char* devIds, int count)
{
    if (!handle)
        return 1;
    Status(handle)->SetDevices(devIds, count);
    return 0;
}
int __stdcall LINKDESK_VSStartVSChan(LINKDESK_HANDLE handle) { return handle ? Status(handle)->Start() : 1; }
int __stdcall LINKDESK_VSStopVSChan(LINKDESK_HANDLE handle) { return handle ? Status(handle)->Stop() : 1; }
int __stdcall LINKDESK_VSCloseVehiStatus(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    CIVehiStatus* status = Status(handle);
    DeleteConnection(status, status->IsOwnThread(), [](CIVehiStatus* s) { s->Stop(); });
    return 0;
}

int __stdcall LINKDESK_VROpenVehiRun(LINKDESK_HANDLE* handle)
{
    return OpenObject(handle, new (std::nothrow) CIVehiRun);
}
int __stdcall LINKDESK_VRSetRunningCB(LINKDESK_HANDLE handle, void* user, LINKDESK_RunningCB callback)
{
    if (!handle)
        return 1;
    Run(handle)->SetCallBack(user, callback);
    return 0;
}
int __stdcall LINKDESK_VRAddDevice(LINKDESK_HANDLE handle, int key, const char* devId)
{
    return handle ? Run(handle)->AddDevice(key, devId) : 1;
}
int __stdcall LINKDESK_VRDelDevice(LINKDESK_HANDLE handle, int key) { return handle ? Run(handle)->DelDevice(key) : 1; }
int __stdcall LINKDESK_VRStartVRChan(LINKDESK_HANDLE handle) { return handle ? Run(handle)->StartWork() : 1; }
int __stdcall LINKDESK_VRStopVRChan(LINKDESK_HANDLE handle) { return handle ? Run(handle)->StopWork() : 1; }
int __stdcall LINKDESK_VRCloseVehiRun(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    delete Run(handle);
    return 0;
}

int __stdcall LINKDESK_VAOpenVehiAlarm(LINKDESK_HANDLE* handle)
{
    return OpenObject(handle, new (std::nothrow) CIVehiAlarm);
}
int __stdcall LINKDESK_VASetAlarmDevice(LINKDESK_HANDLE handle, const char* devIds, int count)
{
    if (!handle)
        return 1;
    return Alarm(handle)->SetAlarmDevices(devIds, count);
}
int __stdcall LINKDESK_VASetAlarmInfoCB(LINKDESK_HANDLE handle, void* user, LINKDESK_AlarmCB callback)
{
    if (!handle)
        return 1;
    Alarm(handle)->SetCallBack(user, callback);
    return 0;
}
int __stdcall LINKDESK_VAStartVAChan(LINKDESK_HANDLE handle) { return handle ? Alarm(handle)->StartWork() : 1; }
int __stdcall LINKDESK_VAStopVAChan(LINKDESK_HANDLE handle) { return handle ? Alarm(handle)->StopWork() : 1; }
int __stdcall LINKDESK_VACloseVehiAlarm(LINKDESK_HANDLE handle)
{
    if (!handle)
        return 1;
    delete Alarm(handle);
    return 0;
}

}  // extern "C"
