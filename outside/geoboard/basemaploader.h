#pragma once
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include "lock.h"

// Reads the map's data files beside the component once per process, on a worker, so that making a
// map never waits for the disk. Maps ask whether the reading is over; what was read stays until
// the process ends (a second map or a new session reuses it).
class CBaseMapLoader {
public:
    static CBaseMapLoader& Instance();

    // Starts the reading the first time; later calls do nothing.
    void Start();
    // True once the reading is over, whether or not the files were there.
    bool IsComplete() const { return m_bComplete.load(); }
    // Joins the worker (at UnInitialize).
    void Wait();
    // True when the base map file is there and readable as one.
    bool IsDataFilePresent();
    // Folder of the component with a trailing backslash.
    static std::wstring DataFolder();

private:
    CBaseMapLoader();
    void Load();

    CLock m_lock;
    std::thread m_thread;
    bool m_bStarted;
    std::atomic<bool> m_bComplete;
};
