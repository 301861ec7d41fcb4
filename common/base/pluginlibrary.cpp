/*
 * Loads a module by path and keeps that path in both TCHAR and wide form. A load drops the
 * previous module, stores the new path, opens it and returns what ResolveExports reports about
 * binding the entry points.
 */
#include "pluginlibrary.h"

CPluginLibrary::CPluginLibrary() : m_hModule(nullptr), m_szPath(), m_wszPath() {}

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
#ifdef UNICODE
    Unload();
    lstrcpynW(m_szPath, path ? path : L"", MAX_PATH);
    lstrcpynW(m_wszPath, m_szPath, MAX_PATH);
    m_hModule = LoadLibraryExW(m_wszPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hModule)
        return 0;
    // A zero from ResolveExports leaves the module loaded; the next load, Unload or the destructor
    // frees it.
    return ResolveExports();
#else
    wchar_t wide[MAX_PATH] = {};
    if (path && path[0] && !MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH))
        wide[0] = 0;
    return LoadWide(wide);
#endif
}

#ifndef UNICODE
int CPluginLibrary::LoadWide(const wchar_t* path)
{
    Unload();
    lstrcpynW(m_wszPath, path ? path : L"", MAX_PATH);
    if (!WideCharToMultiByte(CP_ACP, 0, m_wszPath, -1, m_szPath, MAX_PATH, nullptr, nullptr))
        m_szPath[0] = 0;
    m_hModule = LoadLibraryExW(m_wszPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_hModule)
        return 0;
    return ResolveExports();
}
#endif

int CPluginLibrary::Unload()
{
    // The module goes first, so GetModule already returns null when ClearExports runs.
    ReleaseModule();
    return ClearExports();
}

int CPluginLibrary::ResolveExports() { return 0; }
int CPluginLibrary::ClearExports() { return 0; }
