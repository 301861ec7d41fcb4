/*
 * Installs one object for the whole video layer by storing it here and in each of the four roles.
 */
#include "video/core/videoservices.h"
#include <atomic>

namespace {
const CVideoServices g_defaults;
std::atomic<const CVideoServices*> g_installed{nullptr};
}

CVideoServices::~CVideoServices() {}

const CVideoServices& CVideoServices::Get()
{
    const CVideoServices* installed = g_installed.load();
    return installed ? *installed : g_defaults;
}

void CVideoServices::Install(const CVideoServices* services)
{
    g_installed = services;
    // Null converts to a null base pointer, so removing the whole returns each role to its
    // defaults.
    CVideoSettings::Install(services);
    CVideoWindows::Install(services);
    CVideoActions::Install(services);
    CVideoMenus::Install(services);
}
