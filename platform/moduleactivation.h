#pragma once
#include <windows.h>

// The activation context of a DLL that carries windows: its own manifest (resource 2, which
// binds comctl32 version 6) is active while the layer creates windows and registers control
// classes for it, whatever the host program's manifest says. In a program, or before
// AfxInitDllModule named the DLL, a scope does nothing: the process's own manifest holds.
class CModuleActivation {
public:
    CModuleActivation();
    ~CModuleActivation();
    CModuleActivation(const CModuleActivation&) = delete;
    CModuleActivation& operator=(const CModuleActivation&) = delete;

    // The DLL whose manifest to activate; its context is made on first use, outside DllMain.
    static void SetModule(HINSTANCE dllModule);

private:
    ULONG_PTR m_cookie;
    bool m_active;
};
