#pragma once
#include <windows.h>

// Base of the wrappers that load a plug-in by path and bind its entry points by name.
// Loaded and unloaded on the main thread.
class CPluginLibrary {
public:
    CPluginLibrary();
    // Frees the module and clears with the base behaviour (derived parts are gone by then).
    virtual ~CPluginLibrary();
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    // Unloads, loads the path (its own folder searched first for what it needs) and returns
    // ResolveExports(); 0 when it cannot be loaded.
    virtual int Load(LPCTSTR path);
#ifndef UNICODE
    // The same by a wide path: a folder whose name the ANSI code page cannot hold still loads.
    int LoadWide(const wchar_t* path);
#endif
    virtual int Unload();
    // Non-zero when every entry point the wrapper needs was bound.
    virtual int ResolveExports();
    virtual int ClearExports();

    HMODULE GetModule() const { return m_hModule; }
    LPCTSTR GetPath() const { return m_szPath; }
    const wchar_t* GetWidePath() const { return m_wszPath; }

protected:
    // Binds one entry point by its exact name; false when it is missing.
    template <typename Fn>
    bool Bind(Fn& entry, const char* name)
    {
        FARPROC p = m_hModule ? GetProcAddress(m_hModule, name) : nullptr;
        entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(p));
        return entry != nullptr;
    }

private:
    void ReleaseModule();

    HMODULE m_hModule;
    TCHAR m_szPath[MAX_PATH];
    wchar_t m_wszPath[MAX_PATH];
};
