/*
 * Maps a device sub-type to a configuration plug-in and loads each library on first use.
 * LoadForDeviceType settles the final path first, looks that path up in the map, and only then
 * creates, loads and stores a wrapper. Later requests that end at the same path get the same
 * wrapper back. The map owns the wrappers, while the current pointer only borrows one for
 * PreTranslate.
 */
#include "pluginhost/configpluginmanager.h"
#include "core/langconfig.h"
#include "paths.h"
#include "textconv.h"

namespace {
CConfigPluginManager* g_pManager = nullptr;
}

CConfigPluginManager& CConfigPluginManager::Instance()
{
    if (!g_pManager)
        g_pManager = new CConfigPluginManager();
    return *g_pManager;
}

void CConfigPluginManager::ReleaseInstance()
{
    delete g_pManager;
    g_pManager = nullptr;
}

CConfigPluginManager::~CConfigPluginManager()
{
    for (auto& entry : m_plugins) {
        entry.second->Unload();
        delete entry.second;
    }
    m_plugins.clear();
}

CConfigPlugin* CConfigPluginManager::LoadForDeviceType(int subType)
{
    const LPCWSTR folder = GetPluginFolder();
    wchar_t path[MAX_PATH * 2] = {};
    wchar_t language[16] = {};
    _snwprintf(path, MAX_PATH, L"%stunedeck_%d.dll", folder, subType);
    // Path and language folder are chosen together. Sub-type 7 with its own file gives
    // "tunedeck_7.dll" and "7"; without that file, or for sub-type 0, both become the default.
    if (subType != 0 && FileExists(path)) {
        _snwprintf(language, 16, L"%d", subType);
    } else {
        _snwprintf(path, MAX_PATH, L"%stunedeck_default.dll", folder);
        wcscpy(language, L"default");
    }
    path[MAX_PATH - 1] = 0;
    char key[MAX_PATH * 2] = {};
    // The key is taken after the fallback, so sub-types without a library of their own share one
    // default wrapper.
    WideToAnsi(path, key, sizeof(key));
    auto found = m_plugins.find(key);
    if (found != m_plugins.end())
        return found->second;

    CConfigPlugin* plugin = new CConfigPlugin();
    plugin->Load(path);
    wchar_t langPath[MAX_PATH * 2] = {};
    _snwprintf(langPath, MAX_PATH * 2 - 1, L"%s%s%s\\%s", folder, L"MDVRConfig\\", language,
               static_cast<LPCWSTR>(CLangConfig::GetInstance().GetLanguageName()));
    // Set once per library: a later request returns from the map above and does not pass the path
    // again.
    plugin->SetLangPath(langPath);
    m_plugins[key] = plugin;
    return plugin;
}

int CConfigPluginManager::PreTranslate(MSG* message) { return m_pCurrent ? m_pCurrent->PreTranslate(message) : 0; }
