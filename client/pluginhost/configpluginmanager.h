#pragma once
#include <windows.h>
#include <map>
#include <string>
#include "pluginhost/pluginwrappers.h"

// The device configuration plug-ins loaded so far, one per library file (keyed by its full path in the
// ANSI code page, compared bytewise), and the one whose panel is on screen. A plug-in stays loaded
// until the manager is released at exit; a file that failed to load or was rejected keeps its empty
// wrapper, so it is never tried again. Main thread only.
class CConfigPluginManager {
public:
    static CConfigPluginManager& Instance();
    // Unloads and deletes every plug-in, in map order; no plug-in export is called.
    static void ReleaseInstance();

    // "tunedeck_<subType>.dll" when it exists and the sub-type is not 0, else the shared
    // "tunedeck_default.dll". Never null.
    CConfigPlugin* LoadForDeviceType(int subType);
    void SetCurrent(CConfigPlugin* plugin) { m_pCurrent = plugin; }
    CConfigPlugin* GetCurrent() const { return m_pCurrent; }
    // The shown panel's keyboard handling; non-zero when it consumed the message.
    int PreTranslate(MSG* message);
    size_t GetCount() const { return m_plugins.size(); }

private:
    CConfigPluginManager() : m_pCurrent(nullptr) {}
    ~CConfigPluginManager();

    std::map<std::string, CConfigPlugin*> m_plugins;
    CConfigPlugin* m_pCurrent;
};
