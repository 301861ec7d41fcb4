// A small configuration panel plug-in for the host dialog's tests, installed under the names the host
// looks for. Its panel is a static child filling the given parent; showing it reads the device
// information through the host (one GET 0x2000) as a real panel's first page does. Every call is
// appended to the environment variable VX_PANEL_LOG as "<file name>:<call>;". TESTPANEL_Exchange
// makes one exchange through the registered callback, TESTPANEL_TransferFile hands a file to the
// file callback (both -1 when none is registered).
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "tunedeck.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {
HMODULE g_module = nullptr;
ConfigExchangeCallback g_exchange = nullptr;
ConfigFileCallback g_file = nullptr;
void* g_user = nullptr;

void Log(const std::string& call)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_module, path, MAX_PATH);
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    static char old[65536];
    old[0] = 0;
    GetEnvironmentVariableA("VX_PANEL_LOG", old, sizeof(old));
    std::string text = std::string(old) + name + ":" + call + ";";
    SetEnvironmentVariableA("VX_PANEL_LOG", text.c_str());
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

EXPORT int WINAPI MDVR_IsLoadConfigFile() { return 0; }
EXPORT int WINAPI MDVR_GetDisplayWidth() { return TUNEDECK_DISPLAY_WIDTH; }
EXPORT int WINAPI MDVR_GetDisplayHeight() { return TUNEDECK_DISPLAY_HEIGHT; }
EXPORT int WINAPI MDVR_ActivePage() { return 1; }
EXPORT int WINAPI MDVR_SaveLocalCfgFile(const char*, int) { return 1; }
EXPORT int WINAPI MDVR_DllPreTranslateMessage(MSG*) { return 0; }
EXPORT int WINAPI MDVR_SetLangPath(const char* path)
{
    Log(std::string("SetLangPath(") + (path ? path : "null") + ")");
    return 1;
}
EXPORT int WINAPI MDVR_SetConfigFunction(ConfigExchangeCallback exchange, ConfigFileCallback file, void* user)
{
    Log(std::string("SetConfigFunction(") + (exchange && file && user ? "set" : "null") + ")");
    g_exchange = exchange;
    g_file = file;
    g_user = user;
    return 1;
}
EXPORT int WINAPI TESTPANEL_TransferFile(int flag, const char* path)
{
    return g_file ? g_file(flag, path, g_user) : -1;
}
EXPORT int WINAPI TESTPANEL_Exchange(int mode, TransparentData* in, TransparentData* out)
{
    return g_exchange ? g_exchange(mode, in, out, g_user) : -1;
}
EXPORT HWND WINAPI MDVR_DisplayConfig(HWND parent, const char*)
{
    RECT rc = {};
    GetClientRect(parent, &rc);
    HWND panel = CreateWindowExW(0, L"STATIC", L"panel", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom, parent,
                                 nullptr, nullptr, nullptr);
    char text[64];
    _snprintf(text, sizeof(text), "DisplayConfig(%ldx%ld)", rc.right, rc.bottom);
    Log(text);
    // GET 0x2000, no payload: the frame of the device information.
    static const unsigned char kRead[] = {0xAB, 0xBA, 0x3A, 0xA3, 1, 0, 1, 0, 0, 0x20, 0, 1, 0, 0, 0x02, 0x65};
    TransparentData in = {}, out = {};
    in.nLength = sizeof(kRead);
    memcpy(in.data, kRead, sizeof(kRead));
    const int result = g_exchange ? g_exchange(TUNEDECK_MODE_GET, &in, &out, g_user) : -1;
    std::string name;
    if (result == 1 && out.nLength >= 16 + 56)
        name.assign(reinterpret_cast<const char*>(out.data + 14),
                    strnlen(reinterpret_cast<const char*>(out.data + 14), 56));
    Log("read=" + std::to_string(result) + "," + name);
    return panel;
}
