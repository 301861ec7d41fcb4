#pragma once
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "basemap.h"
#include "gazetteer.h"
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
    // Read-only once IsComplete gives true; empty when a file was missing or damaged.
    const CBaseMap& BaseMap() const { return m_baseMap; }
    const CGazetteer& Gazetteer() const { return m_gazetteer; }
    // The base map's points of a level in Web Mercator world units (x, y pairs), worked out once on
    // the worker so that a frame only scales and shifts them; null when nothing was read.
    const double* WorldPoints(int level) const;

private:
    CBaseMapLoader();
    void Load();

    CLock m_lock;
    std::thread m_thread;
    bool m_bStarted;
    std::atomic<bool> m_bComplete;
    CBaseMap m_baseMap;
    CGazetteer m_gazetteer;
    std::vector<double> m_world[CBaseMap::kLevelCount];
};
