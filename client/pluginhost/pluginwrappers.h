#pragma once
#include <windows.h>
#include <string>
#include "pluginlibrary.h"

struct _tagTransparentData;

// The wrappers of the three plug-ins the client loads by file name: the device configuration panel,
// the report panel and the RFID panel. Each binds its plug-in's exports into entry slots; a slot stays
// null when its export is missing, and its call-through then returns a fixed value, so a plug-in that
// lacks an export never takes the host down. A plug-in without its required export is unloaded at
// once. Main thread only.

// Where plug-ins and their data folders are looked for: the program folder, with a trailing
// backslash. Tests point it at a folder of their own (null: back to the program folder).
LPCWSTR GetPluginFolder();
void SetPluginFolder(LPCWSTR folder);

// The device configuration panel, one library per device sub-type.
class CConfigPlugin : public CPluginLibrary {
public:
    // mode 0 reads, -1 writes; non-zero on success.
    typedef int(WINAPI* TransparentFn)(int mode, _tagTransparentData* input, _tagTransparentData* output, void* user);
    typedef int(WINAPI* FileFn)(int direction, const char* path, void* user);

    CConfigPlugin();
    ~CConfigPlugin() override;

    int ResolveExports() override;
    int ClearExports() override;

    // Each gives 0 when its export is missing. A path goes to the plug-in's wide export where it has one,
    // else in the ANSI code page.
    int IsLoadConfigFile();
    int GetDisplayWidth();
    int GetDisplayHeight();
    int SetConfigFunction(TransparentFn transparent, FileFn file, void* user);
    int SetLangPath(LPCWSTR path);
    HWND DisplayConfig(HWND parent, LPCWSTR path);
    int PreTranslate(MSG* message);
    int ActivePage();
    int SaveLocalCfgFile(LPCWSTR path, int value);

private:
    int(WINAPI* m_pfnIsLoadConfigFile)();
    int(WINAPI* m_pfnGetDisplayWidth)();
    int(WINAPI* m_pfnGetDisplayHeight)();
    int(WINAPI* m_pfnSetConfigFunction)(TransparentFn, FileFn, void*);
    int(WINAPI* m_pfnSetLangPath)(const char*);
    int(WINAPI* m_pfnSetLangPathW)(const wchar_t*);
    HWND(WINAPI* m_pfnDisplayConfig)(HWND, const char*);
    HWND(WINAPI* m_pfnDisplayConfigW)(HWND, const wchar_t*);
    int(WINAPI* m_pfnPreTranslate)(MSG*);
    int(WINAPI* m_pfnActivePage)();
    int(WINAPI* m_pfnSaveLocalCfgFile)(const char*, int);
    int(WINAPI* m_pfnSaveLocalCfgFileW)(const wchar_t*, int);
};

// What a page host asks of a panel plug-in, the report and the RFID panels alike: the same exports
// under each plug-in's own prefix. Each call gives 1 when its export is missing, else the export's result;
// the language path goes to the wide export where the plug-in has one, else in the ANSI code page.
class CPanelPlugin : public CPluginLibrary {
public:
    // prefix: what the plug-in's export names begin with ("REPORT_", "RFID_").
    explicit CPanelPlugin(const char* prefix);
    ~CPanelPlugin() override;

    int ResolveExports() override;
    int ClearExports() override;

    int Initialize();
    int UnInitialize();
    int SetLangPath(LPCWSTR path);
    int OpenHandle(HWND parent, void** handle);
    int CloseHandle(void* handle);
    int MoveWnd(void* handle);

protected:
    // The export named by the prefix and `name`.
    template <typename Fn>
    bool BindPanel(Fn& entry, const char* name)
    {
        return Bind(entry, (std::string(m_prefix) + name).c_str());
    }

private:
    const char* m_prefix;
    int(WINAPI* m_pfnInitialize)();
    int(WINAPI* m_pfnUnInitialize)();
    int(WINAPI* m_pfnSetLangPath)(const char*);
    int(WINAPI* m_pfnSetLangPathW)(const wchar_t*);
    int(WINAPI* m_pfnOpenHandle)(HWND, void**);
    int(WINAPI* m_pfnCloseHandle)(void*);
    int(WINAPI* m_pfnMoveWnd)(void*);
};

// The report panel (one of three variants chosen by the feature bits).
class CReportPlugin : public CPanelPlugin {
public:
    CReportPlugin();
    ~CReportPlugin() override;

    int ResolveExports() override;
    int ClearExports() override;

    // count 856-byte device records (null and 0 for none).
    int SetDevList(void* handle, const void* records, int count);
    // How the session's device texts are encoded (non-zero UTF-8); 1 from a plug-in without the export,
    // which then reads the records' texts in the ANSI code page.
    int SetCharSet(int utf8);

private:
    int(WINAPI* m_pfnSetDevList)(void*, const void*, int);
    int(WINAPI* m_pfnSetCharSet)(int);
};

// The RFID panel.
class CRfidPlugin : public CPanelPlugin {
public:
    CRfidPlugin() : CPanelPlugin("RFID_") {}
};
