/*
 * Turns plug-in exports found by name into ordinary method calls with a fixed fallback.
 * ResolveExports fills the entry slots, requiring one export and accepting gaps in the others, and
 * ClearExports empties them. Each call-through tests its slot first. Where a path is passed, the
 * wide export is preferred and the ANSI one receives a converted temporary. The configuration
 * panel answers 0 or a null window for a missing export, the report and RFID panels answer 1,
 * which the page host reads as failure.
 */
#include "pluginhost/pluginwrappers.h"
#include <string>
#include "paths.h"
#include "textconv.h"

namespace {
// Empty means that no folder was set and the program folder applies.
wchar_t g_szPluginFolder[MAX_PATH] = {};

// A wide path in the ANSI code page; null stays null.
class CAnsiPath {
public:
    // The null flag is kept apart from the text, so that a null path does not reach the plug-in as
    // an empty string.
    explicit CAnsiPath(LPCWSTR path) : m_bNull(path == nullptr), m_szText()
    {
        if (path)
            WideToAnsi(path, m_szText, sizeof(m_szText));
    }
    const char* Get() const { return m_bNull ? nullptr : m_szText; }

private:
    bool m_bNull;
    // The text lives inside the object. Used as a temporary in a call's arguments, it lasts until
    // that call returns, so a plug-in that needs the path later has to keep its own copy.
    char m_szText[MAX_PATH * 2];
};
}  // namespace

LPCWSTR GetPluginFolder() { return g_szPluginFolder[0] ? g_szPluginFolder : GetProgramFolder(); }

// The folder is stored as given, and callers append file names directly to it, so it must end with
// a separator. Null and an empty string both bring back the program folder.
void SetPluginFolder(LPCWSTR folder) { CopyTextW(g_szPluginFolder, MAX_PATH, folder ? folder : L""); }

// ---- device configuration panel ----

CConfigPlugin::CConfigPlugin() { CConfigPlugin::ClearExports(); }

CConfigPlugin::~CConfigPlugin() = default;

int CConfigPlugin::ResolveExports()
{
    // The one required export. Without it the library is unloaded and 1 is returned; the results
    // of the other binds are ignored because their call-throughs cope with an empty slot.
    if (!Bind(m_pfnSetConfigFunction, "MDVR_SetConfigFunction")) {
        Unload();
        return 1;
    }
    Bind(m_pfnIsLoadConfigFile, "MDVR_IsLoadConfigFile");
    Bind(m_pfnGetDisplayWidth, "MDVR_GetDisplayWidth");
    Bind(m_pfnGetDisplayHeight, "MDVR_GetDisplayHeight");
    Bind(m_pfnSetLangPath, "MDVR_SetLangPath");
    Bind(m_pfnSetLangPathW, "MDVR_SetLangPathW");
    Bind(m_pfnDisplayConfig, "MDVR_DisplayConfig");
    Bind(m_pfnDisplayConfigW, "MDVR_DisplayConfigW");
    Bind(m_pfnPreTranslate, "MDVR_DllPreTranslateMessage");
    Bind(m_pfnActivePage, "MDVR_ActivePage");
    Bind(m_pfnSaveLocalCfgFile, "MDVR_SaveLocalCfgFile");
    Bind(m_pfnSaveLocalCfgFileW, "MDVR_SaveLocalCfgFileW");
    return 0;
}

// Every slot bound in ResolveExports must be emptied here too, or a call-through could jump into a
// library that is no longer loaded.
int CConfigPlugin::ClearExports()
{
    m_pfnIsLoadConfigFile = nullptr;
    m_pfnGetDisplayWidth = nullptr;
    m_pfnGetDisplayHeight = nullptr;
    m_pfnSetConfigFunction = nullptr;
    m_pfnSetLangPath = nullptr;
    m_pfnSetLangPathW = nullptr;
    m_pfnDisplayConfig = nullptr;
    m_pfnDisplayConfigW = nullptr;
    m_pfnPreTranslate = nullptr;
    m_pfnActivePage = nullptr;
    m_pfnSaveLocalCfgFile = nullptr;
    m_pfnSaveLocalCfgFileW = nullptr;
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

// The wide exports take a profile or program folder the ANSI code page cannot spell; older plug-ins have
// the ANSI ones only.
int CConfigPlugin::SetLangPath(LPCWSTR path)
{
    // The wide export wins even when both exist, and the path then reaches the plug-in without any
    // conversion.
    if (m_pfnSetLangPathW)
        return m_pfnSetLangPathW(path);
    return m_pfnSetLangPath ? m_pfnSetLangPath(CAnsiPath(path).Get()) : 0;
}

HWND CConfigPlugin::DisplayConfig(HWND parent, LPCWSTR path)
{
    if (m_pfnDisplayConfigW)
        return m_pfnDisplayConfigW(parent, path);
    // With neither export the result is a null window, so the caller has to test it before use.
    return m_pfnDisplayConfig ? m_pfnDisplayConfig(parent, CAnsiPath(path).Get()) : nullptr;
}

int CConfigPlugin::PreTranslate(MSG* message) { return m_pfnPreTranslate ? m_pfnPreTranslate(message) : 0; }

int CConfigPlugin::SaveLocalCfgFile(LPCWSTR path, int value)
{
    if (m_pfnSaveLocalCfgFileW)
        return m_pfnSaveLocalCfgFileW(path, value);
    return m_pfnSaveLocalCfgFile ? m_pfnSaveLocalCfgFile(CAnsiPath(path).Get(), value) : 0;
}

// ---- report and RFID panels ----

CPanelPlugin::CPanelPlugin(const char* prefix) : m_prefix(prefix) { CPanelPlugin::ClearExports(); }

CPanelPlugin::~CPanelPlugin() = default;

int CPanelPlugin::ResolveExports()
{
    // BindPanel puts the prefix in front: "REPORT_" and "Initialize" look up "REPORT_Initialize".
    // This export is the required one for both panels.
    if (!BindPanel(m_pfnInitialize, "Initialize")) {
        Unload();
        return 1;
    }
    BindPanel(m_pfnUnInitialize, "UnInitialize");
    BindPanel(m_pfnSetLangPath, "SetLangPath");
    BindPanel(m_pfnSetLangPathW, "SetLangPathW");
    BindPanel(m_pfnOpenHandle, "OpenHandle");
    BindPanel(m_pfnCloseHandle, "CloseHandle");
    BindPanel(m_pfnMoveWnd, "MoveWnd");
    return 0;
}

int CPanelPlugin::ClearExports()
{
    m_pfnInitialize = nullptr;
    m_pfnUnInitialize = nullptr;
    m_pfnSetLangPath = nullptr;
    m_pfnSetLangPathW = nullptr;
    m_pfnOpenHandle = nullptr;
    m_pfnCloseHandle = nullptr;
    m_pfnMoveWnd = nullptr;
    return 0;
}

// 1 stands for a missing export, so it cannot be told apart from a plug-in that itself returns 1.
int CPanelPlugin::Initialize() { return m_pfnInitialize ? m_pfnInitialize() : 1; }
int CPanelPlugin::UnInitialize() { return m_pfnUnInitialize ? m_pfnUnInitialize() : 1; }
// The wide export takes a program folder the ANSI code page cannot spell; older plug-ins have the ANSI one only.
int CPanelPlugin::SetLangPath(LPCWSTR path)
{
    if (m_pfnSetLangPathW)
        return m_pfnSetLangPathW(path);
    return m_pfnSetLangPath ? m_pfnSetLangPath(CAnsiPath(path).Get()) : 1;
}
int CPanelPlugin::OpenHandle(HWND parent, void** handle)
{
    // When the export is missing, the handle is not written, so the caller must set it beforehand
    // and look at the result.
    return m_pfnOpenHandle ? m_pfnOpenHandle(parent, handle) : 1;
}
int CPanelPlugin::CloseHandle(void* handle) { return m_pfnCloseHandle ? m_pfnCloseHandle(handle) : 1; }
int CPanelPlugin::MoveWnd(void* handle) { return m_pfnMoveWnd ? m_pfnMoveWnd(handle) : 1; }

// While the base constructor runs, a virtual call does not reach this class, so the two slots
// added here are cleared in this constructor.
CReportPlugin::CReportPlugin() : CPanelPlugin("REPORT_") { CReportPlugin::ClearExports(); }

CReportPlugin::~CReportPlugin() = default;

int CReportPlugin::ResolveExports()
{
    // On failure the base has already unloaded the library, so there is nothing left to bind from.
    // The report panel's own two exports are optional.
    if (CPanelPlugin::ResolveExports() != 0)
        return 1;
    Bind(m_pfnSetDevList, "REPORT_SetDevList");
    Bind(m_pfnSetCharSet, "REPORT_SetCharSet");
    return 0;
}

int CReportPlugin::ClearExports()
{
    m_pfnSetDevList = nullptr;
    m_pfnSetCharSet = nullptr;
    // The base slots are cleared through this call; an override that left it out would keep them
    // pointing into the old library.
    return CPanelPlugin::ClearExports();
}

int CReportPlugin::SetDevList(void* handle, const void* records, int count)
{
    return m_pfnSetDevList ? m_pfnSetDevList(handle, records, count) : 1;
}

int CReportPlugin::SetCharSet(int utf8) { return m_pfnSetCharSet ? m_pfnSetCharSet(utf8) : 1; }
