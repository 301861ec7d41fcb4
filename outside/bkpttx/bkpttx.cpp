// BKPttX.ocx: the push-to-talk control's in-process server. It registers itself for the current user
// only (HKCU\Software\Classes), so that a client without administrator rights can install it.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <new>
#include <string>
#include "exportguard.h"
#include "pttcontrol.h"
#include "pttmodule.h"

namespace {
// Set once on attach, before an export can run. It gives the file path for registration, owns the
// panel's window class and reaches the controls through PttModule().
HMODULE g_hModule;
LONG g_nLocks;  // live objects and server locks

const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{F14C33DB-83D1-4D3D-826F-85082C76A012}";

// Runs for each control created, so it first looks for a class registered earlier: registering the
// same name twice for one module fails, and the second control would then be refused.
bool RegisterPanelClass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(g_hModule, CPttControl::PanelClassName(), &wc))
        return true;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = CPttControl::PanelProc;
    wc.hInstance = g_hModule;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = CPttControl::PanelClassName();
    return RegisterClassExW(&wc) != 0;
}

// Makes the controls. DllGetClassObject hands out the one static instance, so nothing here is
// allocated or deleted. A host holding the factory raises the module's count and thereby keeps the
// DLL loaded.
class CPttClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One static object: its count is the module's.
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        PttModuleAddRef();
        // Fixed numbers, because no lifetime hangs on them: the object is static and the real
        // count is in g_nLocks.
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        PttModuleRelease();
        return 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (!RegisterPanelClass())
            return E_FAIL;
        // A new control starts with one reference, held here. QueryInterface raises it to 2 and
        // Release brings it back to 1, which is the caller's. If the interface is unknown, Release
        // goes from 1 to 0 and deletes the control.
        CPttControl* control = new (std::nothrow) CPttControl();
        if (!control)
            return E_OUTOFMEMORY;
        HRESULT hr = control->QueryInterface(riid, ppv);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            PttModuleAddRef();
        else
            PttModuleRelease();
        return S_OK;
    }
};
CPttClassFactory g_factory;

// The size is in bytes and includes the closing zero, as REG_SZ wants: "Apartment" has 9
// characters, so (9 + 1) * 2 = 20 bytes are written.
bool SetValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Creates the key or opens the one already there, so registering again overwrites the old values.
// A null name sets the key's default value. With withValue false only the key itself is made, as
// for Control, where its presence is the whole message.
bool WriteKey(const std::wstring& path, const wchar_t* name, const std::wstring& value, bool withValue = true)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool done = !withValue || SetValue(key, name, value);
    RegCloseKey(key);
    return done;
}
}  // namespace

HMODULE PttModule() { return g_hModule; }
// Each control calls this in its constructor and PttModuleRelease in its destructor.
// DllCanUnloadNow answers S_OK only while the two balance.
void PttModuleAddRef() { InterlockedIncrement(&g_nLocks); }
void PttModuleRelease() { InterlockedDecrement(&g_nLocks); }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_hModule = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded while the process goes on: a later load may sit elsewhere.
        UnregisterClassW(CPttControl::PanelClassName(), instance);
    }
    return TRUE;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
try {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_BKPttX))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}
VX_EXPORT_CATCH(E_UNEXPECTED)

extern "C" HRESULT __stdcall DllCanUnloadNow()
try {
    return g_nLocks == 0 ? S_OK : S_FALSE;
}
VX_EXPORT_CATCH(S_FALSE)

extern "C" HRESULT __stdcall DllRegisterServer()
try {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(g_hModule, path, MAX_PATH);
    // A path that does not fit returns MAX_PATH, so a cut path is refused here and not written to
    // the registry.
    if (n == 0 || n >= MAX_PATH)
        return SELFREG_E_CLASS;
    const std::wstring key = kClassKey;
    if (!WriteKey(key, nullptr, L"BKPttX Control") || !WriteKey(key + L"\\InprocServer32", nullptr, path) ||
        !WriteKey(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") ||
        !WriteKey(key + L"\\Control", nullptr, L"", false))
        return SELFREG_E_CLASS;
    return S_OK;
}
VX_EXPORT_CATCH(SELFREG_E_CLASS)

extern "C" HRESULT __stdcall DllUnregisterServer()
try {
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey);
    // A missing key counts as success, so unregistering twice, or without having registered, is no
    // error.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
VX_EXPORT_CATCH(SELFREG_E_CLASS)
