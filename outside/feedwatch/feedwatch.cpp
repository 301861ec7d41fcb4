// The exported calls of feedwatch. Handles are the subscription objects; every call checks that the
// handle is one it gave out and has not closed, so a stale handle gives 1 instead of a crash.
#include <winsock2.h>
#include <windows.h>
#include <new>
#include <set>
#include "exportguard.h"
#include "feedsubscription.h"
#include "feedwatch.h"
#include "lock.h"

namespace {
CLock g_registryLock;
std::set<CFeedSubscription*>* g_pOpen = nullptr;

// Looks the handle up; the object stays valid while the caller does not close it concurrently.
CFeedSubscription* Find(FEEDWATCH_HANDLE handle)
{
    CAutoLock guard(&g_registryLock);
    CFeedSubscription* p = static_cast<CFeedSubscription*>(handle);
    return (g_pOpen && p && g_pOpen->count(p)) ? p : nullptr;
}
}

extern "C" int __stdcall FEEDWATCH_Initialize(int)
try {
    CAutoLock guard(&g_registryLock);
    if (!g_pOpen)
        g_pOpen = new (std::nothrow) std::set<CFeedSubscription*>();
    return g_pOpen ? 0 : 1;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall FEEDWATCH_UnInitialize(void)
try {
    std::set<CFeedSubscription*>* open;
    {
        CAutoLock guard(&g_registryLock);
        open = g_pOpen;
        g_pOpen = nullptr;
    }
    if (open) {
        for (CFeedSubscription* p : *open)
            delete p;  // stops its thread first
        delete open;
    }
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
    CAutoLock guard(&g_registryLock);
    if (!g_pOpen)
        return 1;
    CFeedSubscription* p = new (std::nothrow) CFeedSubscription(kind);
    if (!p)
        return 1;
    try {
        g_pOpen->insert(p);
    } catch (...) {
        delete p;
        return 1;
    }
    *handle = p;
    return 0;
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
    CFeedSubscription* p = static_cast<CFeedSubscription*>(handle);
    {
        CAutoLock guard(&g_registryLock);
        if (!g_pOpen || !p || !g_pOpen->erase(p))
            return 1;
    }
    delete p;
    return 0;
}
VX_EXPORT_CATCH(1)
