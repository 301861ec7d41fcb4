/*
 * Asks the installed function anew on each GetMain call, so no view pointer is cached here.
 */
#include "map/mapvehicleops.h"
#include <atomic>

namespace {
std::atomic<CMapVehicleOps::MainSource> g_source{nullptr};
}

CMapVehicleOps* CMapVehicleOps::GetMain()
{
    MainSource source = g_source.load();
    return source ? source() : nullptr;
}

void CMapVehicleOps::InstallMainSource(MainSource source) { g_source.store(source); }
