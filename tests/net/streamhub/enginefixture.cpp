/*
 * Brings up the socket layer before the task pool, then registers the media manager as a task;
 * later calls return at the pool check.
 */
#include "enginefixture.h"
#include "imediamgr.h"
#include "iochannel.h"
#include "sockyard.h"
#include "taskcrew.h"

void StartEnginePools()
{
    if (GetStreamhubPool())
        return;
    SOCKYARD_Initialize();
    SOCKYARD_StartSockyard(128, 2000);
    TASKCREW_Initialize();
    TASKCREW_HANDLE pool = TASKCREW_StartTaskcrew(2);
    SetStreamhubPool(pool);
    CIMediaMgr* mgr = CIMediaMgr::GetInstance();
    if (TASKCREW_AddTPThread(pool, mgr) == 0)
        mgr->SetInPool(1);
}
