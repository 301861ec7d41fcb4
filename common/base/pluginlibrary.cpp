#include "pluginlibrary.h"

CPluginLibrary::CPluginLibrary() : m_hModule(nullptr), m_szPath() {}

CPluginLibrary::~CPluginLibrary()
{
    ReleaseModule();
    CPluginLibrary::ClearExports();
}

void CPluginLibrary::ReleaseModule()
{
    if (m_hModule) {
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

int CPluginLibrary::Load(LPCTSTR path)
{
    Unload();
    lstrcpyn(m_szPath, path ? path : TEXT(""), MAX_PATH);
    m_hModule = LoadLibraryEx(m_szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hModule)
        return 0;
    return ResolveExports();
}

int CPluginLibrary::Unload()
{
    ReleaseModule();
    return ClearExports();
}

int CPluginLibrary::ResolveExports() { return 0; }
int CPluginLibrary::ClearExports() { return 0; }
