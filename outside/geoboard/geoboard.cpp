#include "geoboard.h"
#include <cstdint>
#include <string>
#include "exportguard.h"
#include "lock.h"
#include "logwriter.h"

// Until the map view comes, the component keeps its settings and logs each call, so the start-up
// and shutdown order can be checked from its log.
namespace {
CLock g_lock;

int g_nInitCount = 0;
std::string g_language;
int g_nSkin = 0;

CLogWriter* Log()
{
    static CLogWriter* log = [] {
        CLogWriter* writer = CLogWriter::GetInstance();
        writer->SetModuleName("geoboard");
        return writer;
    }();
    return log;
}

std::string Narrow(const wchar_t* text)
{
    if (!text)
        return std::string();
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(bytes > 0 ? bytes : 1, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, text, -1, &s[0], bytes, nullptr, nullptr);
    s.resize(strlen(s.c_str()));
    return s;
}
}

extern "C" int __stdcall MAP_Initialize(void)
try {
    g_lock.Lock();
    ++g_nInitCount;
    int count = g_nInitCount;
    g_lock.Unlock();
    Log()->Write(2, "MAP_Initialize (%d)", count);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall MAP_InitLangague(const wchar_t* language)
try {
    std::string name = Narrow(language).substr(0, 64);
    g_lock.Lock();
    g_language = name;
    g_lock.Unlock();
    Log()->Write(2, "MAP_InitLangague %s", name.c_str());
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall MAP_LoadSkin(int skin)
try {
    g_lock.Lock();
    g_nSkin = skin;
    g_lock.Unlock();
    Log()->Write(2, "MAP_LoadSkin %d", skin);
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall MAP_UnInitialize(void)
try {
    g_lock.Lock();
    bool was = g_nInitCount > 0;
    g_nInitCount = 0;
    g_lock.Unlock();
    Log()->Write(2, was ? "MAP_UnInitialize" : "MAP_UnInitialize (not initialised)");
    return 0;
}
VX_EXPORT_CATCH(1)

// Until the map view draws vehicles, a vehicle's menu is only logged, one line per call, so the
// menu builder's calls can be read back in order.
extern "C" int __stdcall MAP_SetVehiMenu(void* map, void* vehicle, int menu, const wchar_t* text, int hasItems)
try {
    std::string caption = Narrow(text).substr(0, 256);
    Log()->Write(
        2, "MAP_SetVehiMenu %I64u %I64u %d %d %s", static_cast<unsigned __int64>(reinterpret_cast<uintptr_t>(map)),
        static_cast<unsigned __int64>(reinterpret_cast<uintptr_t>(vehicle)), menu, hasItems ? 1 : 0, caption.c_str());
    return 0;
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall MAP_SetVehiPopMenuName(void* map, void* vehicle, int menu, int item, const wchar_t* text)
try {
    std::string caption = Narrow(text).substr(0, 256);
    Log()->Write(2, "MAP_SetVehiPopMenuName %I64u %I64u %d %d %s",
                 static_cast<unsigned __int64>(reinterpret_cast<uintptr_t>(map)),
                 static_cast<unsigned __int64>(reinterpret_cast<uintptr_t>(vehicle)), menu, item, caption.c_str());
    return 0;
}
VX_EXPORT_CATCH(1)
