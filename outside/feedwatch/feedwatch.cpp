// The exported calls of feedwatch. Handles are the subscription objects; every call checks that the
// handle is one it gave out and has not closed, so a stale handle gives 1 instead of a crash.
#include <winsock2.h>
#include <windows.h>
#include <new>
#include "exportguard.h"
#include "feedsubscription.h"
#include "feedwatch.h"
#include "livehandles.h"
#include "lock.h"

namespace {
// Subscriptions are opened only between Initialize and UnInitialize.
CLock g_stateLock;
bool g_bInitialized = false;

CLiveHandles<CFeedSubscription>& Open() { return LiveHandlesOf<CFeedSubscription>(); }

// Looks the handle up; the object stays valid while the caller does not close it concurrently.
CFeedSubscription* Find(FEEDWATCH_HANDLE handle) { return Open().Find(handle); }
}

extern "C" int __stdcall FEEDWATCH_Initialize(int)
try {
    CAutoLock guard(&g_stateLock);
    g_bInitialized = true;
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_UnInitialize(void)
try {
    {
        CAutoLock guard(&g_stateLock);
        g_bInitialized = false;
    }
    for (CFeedSubscription* p : Open().TakeAll())
        delete p;  // stops its thread first
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_SetSession(const char* session)
try {
    CFeedSubscription::SetSession(session);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_OpenSubscribe(FEEDWATCH_HANDLE* handle, int kind)
try {
    if (!handle)
        return 1;
    *handle = nullptr;
    if (kind != FEEDWATCH_KIND_RUNNING && kind != FEEDWATCH_KIND_ALARM)
        return 1;
    CAutoLock guard(&g_stateLock);
    if (!g_bInitialized)
        return 1;
    return OpenHandle(handle, new (std::nothrow) CFeedSubscription(kind), 1);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_SetSubsServer(FEEDWATCH_HANDLE handle, const char* host, unsigned short port)
try {
    CFeedSubscription* p = Find(handle);
    if (!p || !host)
        return 1;
    p->SetServer(host, port);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_SetSubsDataCB(FEEDWATCH_HANDLE handle, void* user, FEEDWATCH_DataCB callback)
try {
    CFeedSubscription* p = Find(handle);
    if (!p)
        return 1;
    p->SetCallback(user, callback);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_SetSubsDevice(FEEDWATCH_HANDLE handle, const FeedDevEntry* entries, int count)
try {
    CFeedSubscription* p = Find(handle);
    if (!p)
        return 1;
    try {
        return p->SetDevices(entries, count);
    } catch (...) {
        return 1;
    }
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_StartWork(FEEDWATCH_HANDLE handle)
try {
    CFeedSubscription* p = Find(handle);
    return p ? p->Start() : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_StopWork(FEEDWATCH_HANDLE handle)
try {
    CFeedSubscription* p = Find(handle);
    return p ? p->Stop() : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_CloseSubscribe(FEEDWATCH_HANDLE handle)
try {
    CFeedSubscription* p = Open().Take(handle);
    if (!p)
        return 1;
    delete p;
    return 0;
}
VX_EXPORT_CATCH(1)
