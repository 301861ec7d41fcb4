// The status poll and subscription exports (VS, VR, VA).
#include <new>
#include "connthread.h"
#include "exportguard.h"
#include "ivehialarm.h"
#include "ivehirun.h"
#include "ivehistatus.h"
#include "linkdesk.h"
#include "livehandles.h"

namespace {
// These three lookups go by class, so an export finds a handle as the kind of object it works on.
// Null is turned into a return of 1 by the callers.
CIVehiStatus* Status(LINKDESK_HANDLE h) { return LiveHandlesOf<CIVehiStatus>().Find(h); }
CIVehiRun* Run(LINKDESK_HANDLE h) { return LiveHandlesOf<CIVehiRun>().Find(h); }
CIVehiAlarm* Alarm(LINKDESK_HANDLE h) { return LiveHandlesOf<CIVehiAlarm>().Find(h); }
}

extern "C" {

// Open creates the object and its handle without starting anything; the callback and the devices
// are set through separate calls, and Start is one more.
int __stdcall LINKDESK_VSOpenVehiStatus(LINKDESK_HANDLE* handle)
try {
    return OpenHandle(handle, new (std::nothrow) CIVehiStatus, 1);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VSSetStatusCB(LINKDESK_HANDLE handle, void* user, LINKDESK_StatusCB callback)
try {
    auto* object = Status(handle);
    if (!object)
        return 1;
    object->SetCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VSSetStatusDevice(LINKDESK_HANDLE handle, const char* devIds, int count)
try {
    auto* object = Status(handle);
    if (!object)
        return 1;
    // The 0 below says that the handle was live. It tells the caller nothing about the device list
    // itself.
    object->SetDevices(devIds, count);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VSStartVSChan(LINKDESK_HANDLE handle)
try {
    auto* object = Status(handle);
    // The object's own result is passed on, so a 1 from here can mean a dead handle or whatever
    // Start means by it.
    return object ? object->Start() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VSStopVSChan(LINKDESK_HANDLE handle)
try {
    auto* object = Status(handle);
    return object ? object->Stop() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VSCloseVehiStatus(LINKDESK_HANDLE handle)
try {
    // The handle stops being valid before the object goes, so a second close finds nothing and
    // returns 1.
    CIVehiStatus* status = LiveHandlesOf<CIVehiStatus>().Take(handle);
    if (!status)
        return 1;
    // The status object is closed as a connection: DeleteConnection learns whether the call comes
    // from the object's own thread, as it would from inside a callback, and gets the way to stop
    // it.
    DeleteConnection(status, status->IsOwnThread(), [](CIVehiStatus* s) { s->Stop(); });
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VROpenVehiRun(LINKDESK_HANDLE* handle)
try {
    return OpenHandle(handle, new (std::nothrow) CIVehiRun, 1);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VRSetRunningCB(LINKDESK_HANDLE handle, void* user, LINKDESK_RunningCB callback)
try {
    auto* object = Run(handle);
    if (!object)
        return 1;
    object->SetCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VRAddDevice(LINKDESK_HANDLE handle, int key, const char* devId)
try {
    auto* object = Run(handle);
    // The caller chooses the key, and VRDelDevice later names the device by that key alone, so the
    // caller has to remember it.
    return object ? object->AddDevice(key, devId) : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VRDelDevice(LINKDESK_HANDLE handle, int key)
try {
    auto* object = Run(handle);
    return object ? object->DelDevice(key) : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VRStartVRChan(LINKDESK_HANDLE handle)
try {
    auto* object = Run(handle);
    return object ? object->StartWork() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VRStopVRChan(LINKDESK_HANDLE handle)
try {
    auto* object = Run(handle);
    return object ? object->StopWork() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VRCloseVehiRun(LINKDESK_HANDLE handle)
try {
    CIVehiRun* object = LiveHandlesOf<CIVehiRun>().Take(handle);
    if (!object)
        return 1;
    // Unlike the status close, no Stop is called here: work still running is left to the
    // destructor to end.
    delete object;
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VAOpenVehiAlarm(LINKDESK_HANDLE* handle)
try {
    return OpenHandle(handle, new (std::nothrow) CIVehiAlarm, 1);
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VASetAlarmDevice(LINKDESK_HANDLE handle, const char* devIds, int count)
try {
    auto* object = Alarm(handle);
    // Passes on the object's result, where VSSetStatusDevice answers 0 for any live handle.
    return object ? object->SetAlarmDevices(devIds, count) : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VASetAlarmInfoCB(LINKDESK_HANDLE handle, void* user, LINKDESK_AlarmCB callback)
try {
    auto* object = Alarm(handle);
    if (!object)
        return 1;
    object->SetCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VAStartVAChan(LINKDESK_HANDLE handle)
try {
    auto* object = Alarm(handle);
    return object ? object->StartWork() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VAStopVAChan(LINKDESK_HANDLE handle)
try {
    auto* object = Alarm(handle);
    return object ? object->StopWork() : 1;
}
VX_EXPORT_CATCH(1)

int __stdcall LINKDESK_VACloseVehiAlarm(LINKDESK_HANDLE handle)
try {
    CIVehiAlarm* object = LiveHandlesOf<CIVehiAlarm>().Take(handle);
    if (!object)
        return 1;
    // Closed like VR, by a plain delete after Take has withdrawn the handle.
    delete object;
    return 0;
}
VX_EXPORT_CATCH(1)

}  // extern "C"
