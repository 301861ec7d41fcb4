// A small logging player plug-in for the cell tests: the entries a video cell reaches, each writing one
// line the test reads back ("OpenStream 1572864", "Attr 1073741825,0,-3,0,0,0,0 28", "Input <type>"),
// and InputFrameData answering what the test scripted for its n-th call. The entries a cell does not
// use are left out (framecodec answers them with a failure).
#include <windows.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "reelforge.h"

namespace {
CRITICAL_SECTION* Lock()
{
    static CRITICAL_SECTION cs;
    static bool made = [] {
        InitializeCriticalSection(&cs);
        return true;
    }();
    (void)made;
    return &cs;
}
std::vector<std::string> g_log;
std::map<int, int> g_inputResults;  // call number (from 1) -> result
int g_inputCalls = 0;
int g_nextHandle = 1;

void Log(const std::string& line)
{
    EnterCriticalSection(Lock());
    g_log.push_back(line);
    LeaveCriticalSection(Lock());
}
}

extern "C" {
int __stdcall REELFORGE_Initialize() { return 0; }
int __stdcall REELFORGE_UnInitialize() { return 0; }
int __stdcall REELFORGE_OpenPlayHandle(int* handle)
{
    EnterCriticalSection(Lock());
    *handle = g_nextHandle++;
    LeaveCriticalSection(Lock());
    Log("OpenPlayHandle");
    return 0;
}
int __stdcall REELFORGE_ClosePlayHandle(int)
{
    Log("ClosePlayHandle");
    return 0;
}
int __stdcall REELFORGE_SetPlayWnd(int, HWND window)
{
    Log(window ? "SetPlayWnd window" : "SetPlayWnd null");
    return 0;
}
int __stdcall REELFORGE_OpenStream(int, const uint8_t*, int, int bytes)
{
    Log("OpenStream " + std::to_string(bytes));
    return 0;
}
int __stdcall REELFORGE_SetStreamMode(int, int mode)
{
    Log("Mode " + std::to_string(mode));
    return 0;
}
int __stdcall REELFORGE_SetStreamAttr(int, const void* attr, int length)
{
    std::string line = "Attr ";
    const int32_t* words = static_cast<const int32_t*>(attr);
    for (int i = 0; attr && i < length / 4; ++i)
        line += (i ? "," : "") + std::to_string(words[i]);
    Log(line + " " + std::to_string(length));
    return 0;
}
int __stdcall REELFORGE_InputFrameData(int, const uint8_t*, int length, int type, uint32_t, uint32_t)
{
    EnterCriticalSection(Lock());
    int call = ++g_inputCalls;
    auto it = g_inputResults.find(call);
    int result = it == g_inputResults.end() ? 0 : it->second;
    LeaveCriticalSection(Lock());
    Log("Input " + std::to_string(type) + " " + std::to_string(length));
    return result;
}
int __stdcall REELFORGE_ResetStream(int)
{
    Log("ResetStream");
    return 0;
}
int __stdcall REELFORGE_SetDelayTime(int, int least, int most)
{
    Log("Delay " + std::to_string(least) + " " + std::to_string(most));
    return 0;
}
int __stdcall REELFORGE_SetDisplayCallBack(int, void* user, REELFORGE_DISPLAYCB callback)
{
    Log(callback ? "Display set" : "Display cleared");
    return 0;
}
int __stdcall REELFORGE_PlaySound(int)
{
    Log("PlaySound");
    return 0;
}
int __stdcall REELFORGE_StopSound(int)
{
    Log("StopSound");
    return 0;
}

// Test controls.
void __cdecl FAKE_SetInputResult(int call, int result)
{
    EnterCriticalSection(Lock());
    g_inputResults[g_inputCalls + call] = result;
    LeaveCriticalSection(Lock());
}
// The lines since the last call, each ending in '\n', cut to the buffer.
void __cdecl FAKE_TakeLog(char* out, int size)
{
    std::string all;
    EnterCriticalSection(Lock());
    for (const auto& line : g_log)
        all += line + "\n";
    g_log.clear();
    LeaveCriticalSection(Lock());
    snprintf(out, size, "%s", all.c_str());
}
}
