#pragma once
// taskcrew: a small pool of worker threads that call the Run of every task added to it, again and again,
// until the task is removed. Exported by plain name (taskcrew.def).
#include <windows.h>
#include <stdint.h>

#define TASKCREW_API __stdcall

// A pool is named by a non-zero handle; 0 means none.
typedef uintptr_t TASKCREW_HANDLE;

// Results of CTaskcrewTask::Run.
#define TASKCREW_RUN_IDLE 1  // done for now: the thread may pause before the next pass
#define TASKCREW_RUN_AGAIN 2 // more work waits: the next pass follows without a pause

#ifdef __cplusplus
// Base of every task. The pool never deletes a task: its owner removes it (TASKCREW_DelTPThread) and then
// deletes it. The two words after the table pointer belong to the pool; they stay zero while the task is
// in no pool, and the owner never touches them.
class CTaskcrewTask {
public:
    CTaskcrewTask() : m_uPoolWord{0, 0} {}
    virtual ~CTaskcrewTask() {}
    CTaskcrewTask(const CTaskcrewTask&) = delete;
    CTaskcrewTask& operator=(const CTaskcrewTask&) = delete;

    // Called on one of the pool's threads, never on two at once for one task. Returns TASKCREW_RUN_IDLE
    // or TASKCREW_RUN_AGAIN. After a pass in which no task asked for another, the pool waits about 10 ms.
    virtual int Run() = 0;

    volatile uintptr_t m_uPoolWord[2];
};
#else
typedef struct CTaskcrewTask CTaskcrewTask;  // a C++ object: C hosts only pass it through
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 0. Call once before the first pool is started.
int TASKCREW_API TASKCREW_Initialize(void);
// Stops every pool still running (as TASKCREW_StopTaskcrew), then 0; 1 (and nothing stopped) on a pool thread.
int TASKCREW_API TASKCREW_UnInitialize(void);

// Starts a pool of `threads` worker threads (1 to 64). The pool handle, or 0 when not initialised, the
// count is out of range or a thread cannot be made.
TASKCREW_HANDLE TASKCREW_API TASKCREW_StartTaskcrew(int threads);
// Stops the pool: no Run starts afterwards, Runs under way are waited for, the tasks still added are
// forgotten (not deleted). 0; 1 for an unknown handle or when called on one of the pool's own threads.
int TASKCREW_API TASKCREW_StopTaskcrew(TASKCREW_HANDLE pool);

// Adds a task; its Run is called from the next pass on. 0; 1 for an unknown pool, a null task, or a task
// that is in a pool already.
int TASKCREW_API TASKCREW_AddTPThread(TASKCREW_HANDLE pool, CTaskcrewTask* task);
// Removes a task. From any thread but the task's own Run: returns only after a Run of it under way has
// returned, and no Run of it starts afterwards; the caller must not hold a lock that this Run takes.
// From inside the task's own Run: returns at once, and that Run is the last. 0; 1 for an unknown pool
// or a task that is not in it.
int TASKCREW_API TASKCREW_DelTPThread(TASKCREW_HANDLE pool, CTaskcrewTask* task);

#ifdef __cplusplus
}
#endif
