#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "lock.h"

class CGeoMap;

// The component's handle tables. Maps, markers and tracks get small ids from one counter that never
// goes back, so a freed or made-up handle is never found and a handle of one kind never passes as
// another. A map found here stays alive while its finder holds it, even if it is freed meanwhile.
class CGeoRegistry {
public:
    static CGeoRegistry& Instance();

    // False when already initialised.
    bool Initialize();
    bool IsInitialized();
    // Empties the tables; the caller frees the maps it gets (their windows first).
    std::vector<std::shared_ptr<CGeoMap>> UnInitialize();

    uintptr_t NewId();
    // False when not initialised.
    bool AddMap(uintptr_t id, const std::shared_ptr<CGeoMap>& map);
    std::shared_ptr<CGeoMap> FindMap(const void* handle);
    std::shared_ptr<CGeoMap> TakeMap(const void* handle);
    std::vector<std::shared_ptr<CGeoMap>> AllMaps();

    bool AddTrack(uintptr_t track, const std::shared_ptr<CGeoMap>& map);
    std::shared_ptr<CGeoMap> FindTrackMap(const void* track);
    void ForgetTrack(uintptr_t track);

private:
    CGeoRegistry();

    CLock m_lock;
    bool m_bInitialized;
    uintptr_t m_nNextId;
    std::map<uintptr_t, std::shared_ptr<CGeoMap>> m_maps;
    std::map<uintptr_t, std::weak_ptr<CGeoMap>> m_tracks;
};
