// The exported interface of streamhub.dll: loading, start and stop, the session and the directory
// server. Each kind of channel has its exports in a file of its own.
#include "connthread.h"
#include "streamhub.h"
#include <cstring>
#include <new>
#include "exportguard.h"
#include "framecodec.h"
#include "imediamgr.h"
#include "iochannel.h"
#include "logwriter.h"
#include "sockyard.h"
#include "taskcrew.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        CLogWriter::GetInstance()->SetModuleName("streamhub");
    } else if (reason == DLL_PROCESS_DETACH) {
        // Nothing here waits for the pools' threads (the loader lock is held): the host ends them with
        // STREAMHUB_UnInitialize. Only then is the manager, with what its map still holds, deleted here.
        if (!reserved && !GetStreamhubPool())
            CIMediaMgr::DeleteInstance();
        CLogWriter::ReleaseInstance();
    }
    return TRUE;
}

extern "C" {

int STREAMHUB_API STREAMHUB_Initialize(void* decoder)
try {
    if (GetStreamhubPool())
        return 0;
    FRAMECODEC_Initialize(decoder);
    SOCKYARD_Initialize();
    SOCKYARD_StartSockyard(128, 2000);
    TASKCREW_Initialize();
    TASKCREW_HANDLE pool = TASKCREW_StartTaskcrew(2);
    SetStreamhubPool(pool);
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    mgr->SetDecoder(reinterpret_cast<uintptr_t>(decoder));
    if (pool && !mgr->IsInPool() && TASKCREW_AddTPThread(pool, mgr) == 0)
        mgr->SetInPool(1);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_UnInitialize(void)
try {
    TASKCREW_HANDLE pool = GetStreamhubPool();
    if (!pool)
        return 0;
    FRAMECODEC_UnInitialize(nullptr);
    SOCKYARD_StopSockyard();
    SOCKYARD_UnInitialize();
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    if (mgr->IsInPool()) {
        TASKCREW_DelTPThread(pool, mgr);
        mgr->SetInPool(0);
    }
    TASKCREW_StopTaskcrew(pool);
    SetStreamhubPool(0);
    TASKCREW_UnInitialize();
    return 0;
}
VX_EXPORT_CATCH(1)

intptr_t STREAMHUB_API STREAMHUB_GetDecHandle(int)
try {
    return reinterpret_cast<intptr_t>(FRAMECODEC_GetDecHandle());
}
VX_EXPORT_CATCH(0)

int STREAMHUB_API STREAMHUB_SetSession(const char* session)
try {
    CIMediaMgr::GetInstance()->SetSession(session);
    return 0;
}
VX_EXPORT_CATCH(1)

int STREAMHUB_API STREAMHUB_SetDirSvr(const char* host, int port)
try {
    CIMediaMgr::GetInstance()->SetDirSvr(host, static_cast<uint16_t>(port));
    return 0;
}
VX_EXPORT_CATCH(1)
}
