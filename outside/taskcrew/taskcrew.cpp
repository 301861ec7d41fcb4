// The exported interface: a table of pools by small handle, so a stale or wrong handle is refused
// instead of followed.
#include <windows.h>
#include <map>
#include <memory>
#include <mutex>
#include "exportguard.h"
#include "taskcrew.h"
#include "taskpool.h"

namespace {
std::mutex g_tableMutex;
std::map<TASKCREW_HANDLE, std::shared_ptr<CTaskPool>> g_pools;
TASKCREW_HANDLE g_nextHandle = 1;
bool g_initialized = false;

std::shared_ptr<CTaskPool> FindPool(TASKCREW_HANDLE pool)
{
    std::lock_guard<std::mutex> guard(g_tableMutex);
    auto it = g_pools.find(pool);
    return it == g_pools.end() ? nullptr : it->second;
}
}

int TASKCREW_API TASKCREW_Initialize(void)
try {
    std::lock_guard<std::mutex> guard(g_tableMutex);
    g_initialized = true;
    return 0;
}
VX_EXPORT_CATCH(1)

int TASKCREW_API TASKCREW_UnInitialize(void)
try {
    std::map<TASKCREW_HANDLE, std::shared_ptr<CTaskPool>> left;
    {
        std::lock_guard<std::mutex> guard(g_tableMutex);
        // A pool cannot join its own thread: from a Run, nothing is stopped.
        for (auto& p : g_pools) {
            if (p.second->IsPoolThread(GetCurrentThreadId()))
                return 1;
        }
        left.swap(g_pools);
        g_initialized = false;
    }
    for (auto& p : left)
        p.second->Stop();
    return 0;
}
VX_EXPORT_CATCH(1)

TASKCREW_HANDLE TASKCREW_API TASKCREW_StartTaskcrew(int threads)
try {
    if (threads < 1 || threads > 64)
        return 0;
    try {
        TASKCREW_HANDLE handle;
        {
            std::lock_guard<std::mutex> guard(g_tableMutex);
            if (!g_initialized)
                return 0;
            handle = g_nextHandle++;
        }
        auto pool = std::make_shared<CTaskPool>(handle);
        if (!pool->Start(threads)) {
            pool->Stop();
            return 0;
        }
        std::lock_guard<std::mutex> guard(g_tableMutex);
        g_pools[handle] = pool;
        return handle;
    } catch (...) {
        return 0;
    }
}
VX_EXPORT_CATCH(0)

int TASKCREW_API TASKCREW_StopTaskcrew(TASKCREW_HANDLE pool)
try {
    std::shared_ptr<CTaskPool> p = FindPool(pool);
    if (!p || p->IsPoolThread(GetCurrentThreadId()))
        return 1;
    {
        std::lock_guard<std::mutex> guard(g_tableMutex);
        g_pools.erase(pool);
    }
    return p->Stop();
}
VX_EXPORT_CATCH(1)

int TASKCREW_API TASKCREW_AddTPThread(TASKCREW_HANDLE pool, CTaskcrewTask* task)
try {
    // The pool marks the task as its own before it makes the task's entry: an add that fails after the
    // mark (no memory) takes the mark back, or the task could never join a pool again.
    const bool free = task && task->m_uPoolWord[0] == 0;
    try {
        std::shared_ptr<CTaskPool> p = FindPool(pool);
        return p ? p->Add(task) : 1;
    } catch (...) {
        if (free)
            InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&task->m_uPoolWord[0]), nullptr,
                                              reinterpret_cast<void*>(pool));
        return 1;
    }
}
VX_EXPORT_CATCH(1)

int TASKCREW_API TASKCREW_DelTPThread(TASKCREW_HANDLE pool, CTaskcrewTask* task)
try {
    std::shared_ptr<CTaskPool> p = FindPool(pool);
    return p ? p->Remove(task) : 1;
}
VX_EXPORT_CATCH(1)
