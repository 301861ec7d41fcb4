/*
 * Keeps the process-wide application pointer and resource module, reads and writes the program's
 * profile, and runs the application object. The CWinApp constructor publishes the object, so one
 * must exist before AfxWinMain is called. Each profile call picks its store by whether
 * m_strRegistryKey is empty, so SetRegistryKey belongs before the first profile access: values
 * written earlier stay in the INI file and are not found afterwards.
 */
#include "cwinapp.h"
#include <atomic>
#include "moduleactivation.h"
#include "paths.h"
#include "vxcommctrl.h"

namespace {
// Atomic so that any thread may read them; neither pointer owns what it points to.
std::atomic<CWinApp*> g_pApp{nullptr};
std::atomic<HINSTANCE> g_hResource{nullptr};
}

CWinApp* AfxGetApp() { return g_pApp.load(); }

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* p = g_pApp.load();
    // Falls back to the program's module when there is no application object or its handle is
    // null.
    return p && p->m_hInstance ? p->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    HINSTANCE h = g_hResource.load();
    // Storing null with AfxSetResourceHandle brings back the instance handle.
    return h ? h : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE instance) { g_hResource.store(instance); }

void AfxInitDllModule(HINSTANCE dllModule)
{
    AfxSetResourceHandle(dllModule);
    CModuleActivation::SetModule(dllModule);
}

CWinApp::CWinApp(LPCWSTR appName) : m_hInstance(::GetModuleHandleW(nullptr))
{
    // CWinThread defaults to deleting itself at the end of ThreadEntry; the application object
    // belongs to the program instead.
    m_bAutoDelete = FALSE;
    m_strAppName = appName ? CString(appName) : CString(GetProgramName());
    m_strProfileName = m_strAppName;
    g_pApp.store(this);
    BindToCurrentThread();
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Clears the pointer only if it still names this object. The exchange overwrites its first
    // argument on a mismatch, hence the copy in self.
    g_pApp.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitApplication()
{
    EnsureCommonControls();
    return TRUE;
}

void CWinApp::SetRegistryKey(LPCWSTR key)
{
    m_strRegistryKey = key;
    // Resets any profile name set earlier, so a custom one must be assigned after this call.
    m_strProfileName = m_strAppName;
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (m_strRegistryKey.IsEmpty())
        return nullptr;
    CString path = L"Software\\" + m_strRegistryKey + L"\\" + m_strProfileName;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The caller closes the key returned. With create false a missing section gives null, though the
// application key above it is created either way.
HKEY CWinApp::GetSectionKey(LPCWSTR section, bool create)
{
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    LONG r = create ? ::RegCreateKeyExW(app, section, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                    : ::RegOpenKeyExW(app, section, 0, KEY_READ | KEY_WRITE, &key);
    ::RegCloseKey(app);
    return r == ERROR_SUCCESS ? key : nullptr;
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue)
{
    CString result(defaultValue);
    if (m_strRegistryKey.IsEmpty()) {
        // INI profile: grow the buffer until the value fits.
        for (DWORD size = 256; size <= (1u << 20); size *= 2) {
            LPWSTR p = result.GetBufferSetLength(static_cast<int>(size));
            DWORD n = ::GetPrivateProfileStringW(section, entry, defaultValue ? defaultValue : L"", p, size,
                                                 m_strProfileName);
            // A result of size - 1 means the value may have been cut, so the buffer doubles: 255
            // characters in a buffer of 256 go round again with 512. Growth stops after 1,048,576
            // characters, and what was read by then is returned.
            if (n < size - 1) {
                result.ReleaseBuffer(static_cast<int>(n));
                return result;
            }
        }
        result.ReleaseBuffer();
        return result;
    }
    HKEY key = GetSectionKey(section, false);
    if (!key)
        return result;
    DWORD type = 0, bytes = 0;
    // The first query asks only for type and size. Any type other than REG_SZ leaves the default
    // in place.
    if (::RegQueryValueExW(key, entry, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && type == REG_SZ) {
        CString value;
        // One character more than stored, for a value saved without a terminator. "ab" saved with
        // one takes 6 bytes: the buffer holds 4 characters, the first release sets length 3, the
        // second cuts it to 2.
        LPWSTR p = value.GetBufferSetLength(static_cast<int>(bytes / sizeof(wchar_t)) + 1);
        DWORD got = bytes;
        if (::RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(p), &got) == ERROR_SUCCESS) {
            value.ReleaseBuffer(static_cast<int>(got / sizeof(wchar_t)));
            value.ReleaseBuffer();  // drop the stored terminator
            result = value;
        }
    }
    ::RegCloseKey(key);
    return result;
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    if (m_strRegistryKey.IsEmpty())
        return ::WritePrivateProfileStringW(section, entry, value, m_strProfileName);
    // A null entry deletes the whole section, as the INI function does.
    if (!entry)
        return DeleteProfileSection(section);
    HKEY key = GetSectionKey(section, true);
    if (!key)
        return FALSE;
    LONG r;
    if (!value) {
        r = ::RegDeleteValueW(key, entry);
    } else {
        // REG_SZ sizes are in bytes and include the terminator: "ab" gives 6.
        DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
        r = ::RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
    }
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue)
{
    if (m_strRegistryKey.IsEmpty())
        return ::GetPrivateProfileIntW(section, entry, defaultValue, m_strProfileName);
    HKEY key = GetSectionKey(section, false);
    if (!key)
        return static_cast<UINT>(defaultValue);
    // A value larger than four bytes fails the query and, like one of another type, yields the
    // default.
    DWORD type = 0, value = 0, bytes = sizeof(value);
    UINT result = static_cast<UINT>(defaultValue);
    if (::RegQueryValueExW(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) == ERROR_SUCCESS &&
        type == REG_DWORD)
        result = value;
    ::RegCloseKey(key);
    return result;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value)
{
    if (m_strRegistryKey.IsEmpty()) {
        // The longest int, -2147483648, needs 12 characters with its terminator.
        wchar_t text[16];
        _snwprintf(text, 16, L"%d", value);
        text[15] = 0;
        return ::WritePrivateProfileStringW(section, entry, text, m_strProfileName);
    }
    HKEY key = GetSectionKey(section, true);
    if (!key)
        return FALSE;
    // A negative value keeps its bit pattern: -1 is stored as 0xFFFFFFFF, and casting
    // GetProfileInt's result to int gives -1 again.
    DWORD v = static_cast<DWORD>(value);
    LONG r = ::RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

BOOL CWinApp::DeleteProfileSection(LPCWSTR section)
{
    if (m_strRegistryKey.IsEmpty())
        return ::WritePrivateProfileStringW(section, nullptr, nullptr, m_strProfileName);
    HKEY app = GetAppRegistryKey();
    if (!app)
        return FALSE;
    LONG r = ::RegDeleteTreeW(app, section);
    ::RegCloseKey(app);
    // A section that was not there counts as deleted.
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

int AfxWinMain(HINSTANCE instance)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    if (instance)
        pApp->m_hInstance = instance;
    // The object may have been constructed on another thread; the one that runs it must be the
    // bound one.
    pApp->BindToCurrentThread();
    // Run ends by calling ExitInstance itself, so it is called here only when initialization
    // fails.
    int code = (!pApp->InitApplication() || !pApp->InitInstance()) ? pApp->ExitInstance() : pApp->Run();
    AfxOleTermThread();
    return code;
}
