#include "pluginwrappers.h"
#include <string>
#include "paths.h"
#include "textconv.h"

namespace {
wchar_t g_szPluginFolder[MAX_PATH] = {};

// A wide path in the ANSI code page; null stays null.
class CAnsiPath {
public:
    explicit CAnsiPath(LPCWSTR path) : m_bNull(path == nullptr), m_szText()
    {
        if (path)
            WideToAnsi(path, m_szText, sizeof(m_szText));
    }
    const char* Get() const { return m_bNull ? nullptr : m_szText; }

private:
    bool m_bNull;
    char m_szText[MAX_PATH * 2];
};
}  // namespace

LPCWSTR GetPluginFolder() { return g_szPluginFolder[0] ? g_szPluginFolder : GetProgramFolder(); }

void SetPluginFolder(LPCWSTR folder) { CopyTextW(g_szPluginFolder, MAX_PATH, folder ? folder : L""); }

// ---- device configuration panel ----

CConfigPlugin::CConfigPlugin() { CConfigPlugin::ClearExports(); }

CConfigPlugin::~CConfigPlugin() = default;

int CConfigPlugin::ResolveExports()
{
    if (!Bind(m_pfnSetConfigFunction, "MDVR_SetConfigFunction")) {
        Unload();
        return 1;
    }
    Bind(m_pfnIsLoadConfigFile, "MDVR_IsLoadConfigFile");
    Bind(m_pfnGetDisplayWidth, "MDVR_GetDisplayWidth");
    Bind(m_pfnGetDisplayHeight, "MDVR_GetDisplayHeight");
    Bind(m_pfnSetLangPath, "MDVR_SetLangPath");
    Bind(m_pfnDisplayConfig, "MDVR_DisplayConfig");
    Bind(m_pfnPreTranslate, "MDVR_DllPreTranslateMessage");
    Bind(m_pfnActivePage, "MDVR_ActivePage");
    Bind(m_pfnSaveLocalCfgFile, "MDVR_SaveLocalCfgFile");
    return 0;
}

int CConfigPlugin::ClearExports()
{
    m_pfnIsLoadConfigFile = nullptr;
    m_pfnGetDisplayWidth = nullptr;
    m_pfnGetDisplayHeight = nullptr;
    m_pfnSetConfigFunction = nullptr;
    m_pfnSetLangPath = nullptr;
    m_pfnDisplayConfig = nullptr;
    m_pfnPreTranslate = nullptr;
    m_pfnActivePage = nullptr;
    m_pfnSaveLocalCfgFile = nullptr;
    return 0;
}

int CConfigPlugin::IsLoadConfigFile() { return m_pfnIsLoadConfigFile ? m_pfnIsLoadConfigFile() : 0; }
int CConfigPlugin::GetDisplayWidth() { return m_pfnGetDisplayWidth ? m_pfnGetDisplayWidth() : 0; }
int CConfigPlugin::GetDisplayHeight() { return m_pfnGetDisplayHeight ? m_pfnGetDisplayHeight() : 0; }
int CConfigPlugin::ActivePage() { return m_pfnActivePage ? m_pfnActivePage() : 0; }

int CConfigPlugin::SetConfigFunction(TransparentFn transparent, FileFn file, void* user)
{
    return m_pfnSetConfigFunction ? m_pfnSetConfigFunction(transparent, file, user) : 0;
}

int CConfigPlugin::SetLangPath(LPCWSTR path) { return m_pfnSetLangPath ? m_pfnSetLangPath(CAnsiPath(path).Get()) : 0; }

HWND CConfigPlugin::DisplayConfig(HWND parent, LPCWSTR path)
{
    return m_pfnDisplayConfig ? m_pfnDisplayConfig(parent, CAnsiPath(path).Get()) : nullptr;
}

int CConfigPlugin::PreTranslate(MSG* message) { return m_pfnPreTranslate ? m_pfnPreTranslate(message) : 0; }

int CConfigPlugin::SaveLocalCfgFile(LPCWSTR path, int value)
{
    return m_pfnSaveLocalCfgFile ? m_pfnSaveLocalCfgFile(CAnsiPath(path).Get(), value) : 0;
}

// ---- report panel ----

CReportPlugin::CReportPlugin() { CReportPlugin::ClearExports(); }

CReportPlugin::~CReportPlugin() = default;

int CReportPlugin::ResolveExports()
{
    if (!Bind(m_pfnInitialize, "REPORT_Initialize")) {
        Unload();
        return 1;
    }
    Bind(m_pfnUnInitialize, "REPORT_UnInitialize");
    Bind(m_pfnSetCompetence, "REPORT_SetCompetence");
    Bind(m_pfnSetThemePath, "REPORT_SetThemePath");
    Bind(m_pfnSetLangPath, "REPORT_SetLangPath");
    Bind(m_pfnOpenHandle, "REPORT_OpenHandle");
    Bind(m_pfnCloseHandle, "REPORT_CloseHandle");
    Bind(m_pfnSetDevList, "REPORT_SetDevList");
    Bind(m_pfnMoveWnd, "REPORT_MoveWnd");
    return 0;
}

int CReportPlugin::ClearExports()
{
    m_pfnInitialize = nullptr;
    m_pfnUnInitialize = nullptr;
    m_pfnSetCompetence = nullptr;
    m_pfnSetThemePath = nullptr;
    m_pfnSetLangPath = nullptr;
    m_pfnOpenHandle = nullptr;
    m_pfnCloseHandle = nullptr;
    m_pfnSetDevList = nullptr;
    m_pfnMoveWnd = nullptr;
    return 0;
}

int CReportPlugin::Initialize() { return m_pfnInitialize ? m_pfnInitialize() : 1; }
int CReportPlugin::UnInitialize() { return m_pfnUnInitialize ? m_pfnUnInitialize() : 1; }
int CReportPlugin::SetLangPath(LPCWSTR path) { return m_pfnSetLangPath ? m_pfnSetLangPath(CAnsiPath(path).Get()) : 1; }
int CReportPlugin::OpenHandle(HWND parent, void** handle)
{
    return m_pfnOpenHandle ? m_pfnOpenHandle(parent, handle) : 1;
}
int CReportPlugin::CloseHandle(void* handle) { return m_pfnCloseHandle ? m_pfnCloseHandle(handle) : 1; }
int CReportPlugin::MoveWnd(void* handle) { return m_pfnMoveWnd ? m_pfnMoveWnd(handle) : 1; }

int CReportPlugin::SetDevList(void* handle, const void* records, int count)
{
    return m_pfnSetDevList ? m_pfnSetDevList(handle, records, count) : 1;
}

// ---- RFID panel ----

CRfidPlugin::CRfidPlugin() { CRfidPlugin::ClearExports(); }

CRfidPlugin::~CRfidPlugin() = default;

int CRfidPlugin::ResolveExports()
{
    if (!Bind(m_pfnInitialize, "RFID_Initialize")) {
        Unload();
        return 1;
    }
    Bind(m_pfnUnInitialize, "RFID_UnInitialize");
    Bind(m_pfnSetThemePath, "RFID_SetThemePath");
    Bind(m_pfnSetLangPath, "RFID_SetLangPath");
    Bind(m_pfnOpenHandle, "RFID_OpenHandle");
    Bind(m_pfnCloseHandle, "RFID_CloseHandle");
    Bind(m_pfnMoveWnd, "RFID_MoveWnd");
    return 0;
}

int CRfidPlugin::ClearExports()
{
    m_pfnInitialize = nullptr;
    m_pfnUnInitialize = nullptr;
    m_pfnSetThemePath = nullptr;
    m_pfnSetLangPath = nullptr;
    m_pfnOpenHandle = nullptr;
    m_pfnCloseHandle = nullptr;
    m_pfnMoveWnd = nullptr;
    return 0;
}

int CRfidPlugin::Initialize() { return m_pfnInitialize ? m_pfnInitialize() : 1; }
int CRfidPlugin::UnInitialize() { return m_pfnUnInitialize ? m_pfnUnInitialize() : 1; }
int CRfidPlugin::SetLangPath(LPCWSTR path) { return m_pfnSetLangPath ? m_pfnSetLangPath(CAnsiPath(path).Get()) : 1; }
int CRfidPlugin::OpenHandle(HWND parent, void** handle)
{
    return m_pfnOpenHandle ? m_pfnOpenHandle(parent, handle) : 1;
}
int CRfidPlugin::CloseHandle(void* handle) { return m_pfnCloseHandle ? m_pfnCloseHandle(handle) : 1; }
int CRfidPlugin::MoveWnd(void* handle) { return m_pfnMoveWnd ? m_pfnMoveWnd(handle) : 1; }
