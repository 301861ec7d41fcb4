// Small stand-ins of the three plug-ins the client loads by name. One source builds several
// libraries: PLUGIN_CONFIG, PLUGIN_REPORT or PLUGIN_RFID picks the family, WITHOUT_REQUIRED leaves out
// the export the host requires, WITH_CHARSET gives the report one the export that takes the session's
// text encoding. Every call is appended to the process's environment variable
// VX_PLUGIN_LOG as "<file name>:<call>;", which outlives the library's unloading.
// VX_PLUGIN_FAIL_OPEN=1 makes the OpenHandle exports fail.
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>

#define EXPORT extern "C" __declspec(dllexport)

namespace {
HMODULE g_module = nullptr;

void Log(const std::string& call)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_module, path, MAX_PATH);
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    char old[16384] = {};
    GetEnvironmentVariableA("VX_PLUGIN_LOG", old, sizeof(old));
    std::string text = std::string(old) + name + ":" + call + ";";
    SetEnvironmentVariableA("VX_PLUGIN_LOG", text.c_str());
}

#if defined(PLUGIN_REPORT) || defined(PLUGIN_RFID)
bool FailOpen()
{
    char value[8] = {};
    return GetEnvironmentVariableA("VX_PLUGIN_FAIL_OPEN", value, sizeof(value)) && value[0] == '1';
}

// The panel window: a static child that fills its parent when moved.
struct Panel {
    HWND hWnd;
};

int Open(HWND parent, void** handle, const char* call)
{
    Log(call);
    if (!parent || !handle || FailOpen())
        return 1;
    HWND child = CreateWindowExW(0, L"STATIC", L"plugin", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr, nullptr,
                                 nullptr);
    if (!child)
        return 1;
    *handle = new Panel{child};
    return 0;
}

int Close(void* handle, const char* call)
{
    Log(call);
    if (!handle)
        return 1;
    Panel* panel = static_cast<Panel*>(handle);
    if (IsWindow(panel->hWnd))
        DestroyWindow(panel->hWnd);
    delete panel;
    return 0;
}

int Move(void* handle, const char* call)
{
    Log(call);
    if (!handle)
        return 1;
    Panel* panel = static_cast<Panel*>(handle);
    RECT rc = {};
    GetClientRect(GetParent(panel->hWnd), &rc);
    MoveWindow(panel->hWnd, 0, 0, rc.right, rc.bottom, TRUE);
    return 0;
}
#endif
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        Log("attach");
    } else if (reason == DLL_PROCESS_DETACH) {
        Log("detach");
    }
    return TRUE;
}

#if defined(PLUGIN_CONFIG)
EXPORT int WINAPI MDVR_IsLoadConfigFile()
{
    Log("IsLoadConfigFile");
    return 0;
}
EXPORT int WINAPI MDVR_GetDisplayWidth()
{
    Log("GetDisplayWidth");
    return 640;
}
#ifndef WITHOUT_REQUIRED
EXPORT int WINAPI MDVR_SetConfigFunction(void*, void*, void* user)
{
    char text[64];
    _snprintf(text, sizeof(text), "SetConfigFunction(%p)", user);
    Log(text);
    return 0;
}
#endif
EXPORT int WINAPI MDVR_SetLangPath(const char* path)
{
    Log(std::string("SetLangPath(") + (path ? path : "null") + ")");
    return 0;
}
EXPORT int WINAPI MDVR_DllPreTranslateMessage(MSG* message)
{
    // Takes the Tab key, as a panel with its own focus order would.
    Log("PreTranslate");
    return message && message->message == WM_KEYDOWN && message->wParam == VK_TAB ? 1 : 0;
}
EXPORT int WINAPI MDVR_SaveLocalCfgFile(const char* path, int value)
{
    Log(std::string("SaveLocalCfgFile(") + (path ? path : "null") + "," + std::to_string(value) + ")");
    return 5;
}
#elif defined(PLUGIN_REPORT)
#ifndef WITHOUT_REQUIRED
EXPORT int WINAPI REPORT_Initialize()
{
    Log("Initialize");
    return 0;
}
#endif
EXPORT int WINAPI REPORT_UnInitialize()
{
    Log("UnInitialize");
    return 0;
}
EXPORT int WINAPI REPORT_SetCompetence(const char*)
{
    Log("SetCompetence");
    return 0;
}
EXPORT int WINAPI REPORT_SetThemePath(const char*)
{
    Log("SetThemePath");
    return 0;
}
EXPORT int WINAPI REPORT_SetLangPath(const char* path)
{
    Log(std::string("SetLangPath(") + (path ? path : "null") + ")");
    return 0;
}
#ifdef WITH_CHARSET
EXPORT int WINAPI REPORT_SetCharSet(int utf8)
{
    Log("SetCharSet(" + std::to_string(utf8) + ")");
    return 0;
}
#endif
EXPORT int WINAPI REPORT_OpenHandle(HWND parent, void** handle) { return Open(parent, handle, "OpenHandle"); }
EXPORT int WINAPI REPORT_CloseHandle(void* handle) { return Close(handle, "CloseHandle"); }
EXPORT int WINAPI REPORT_MoveWnd(void* handle) { return Move(handle, "MoveWnd"); }
// Logs the count and, per record, the device number (byte 4) and the name (byte 36) in hex.
EXPORT int WINAPI REPORT_SetDevList(void* handle, const unsigned char* records, int count)
{
    std::string text = std::string("SetDevList(") + (handle ? "h" : "null") + "," + (records ? "a" : "null") + "," +
                       std::to_string(count);
    for (int i = 0; records && i < count; ++i) {
        const unsigned char* record = records + static_cast<size_t>(i) * 856;
        text += ",";
        text += reinterpret_cast<const char*>(record + 4);
        text += "=";
        for (const unsigned char* c = record + 36; *c && c < record + 36 + 32; ++c) {
            char hex[3];
            _snprintf(hex, sizeof(hex), "%02x", *c);
            text += hex;
        }
    }
    Log(text + ")");
    return handle ? 0 : 1;
}
#elif defined(PLUGIN_RFID)
#ifndef WITHOUT_REQUIRED
EXPORT int WINAPI RFID_Initialize()
{
    Log("Initialize");
    return 0;
}
#endif
EXPORT int WINAPI RFID_UnInitialize()
{
    Log("UnInitialize");
    return 0;
}
EXPORT int WINAPI RFID_SetLangPath(const char* path)
{
    Log(std::string("SetLangPath(") + (path ? path : "null") + ")");
    return 0;
}
EXPORT int WINAPI RFID_OpenHandle(HWND parent, void** handle) { return Open(parent, handle, "OpenHandle"); }
EXPORT int WINAPI RFID_CloseHandle(void* handle) { return Close(handle, "CloseHandle"); }
EXPORT int WINAPI RFID_MoveWnd(void* handle) { return Move(handle, "MoveWnd"); }
#endif
