// A logging stand-in for the player plug-in: every entry writes "Name(arguments)" to a log the test
// reads back, and returns the result the test chose for it (0 unless told). Opens hand out 1, 2, 3...
#include <windows.h>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>
#include "reelforge.h"

namespace {
// Shared by the plug-in entries and the FAKE_ controls. Both enter cs around their use of the
// other fields, so a test can change results or read the log while another thread is inside an
// entry.
struct FakeState {
    CRITICAL_SECTION cs;
    std::vector<std::string> log;
    // Keyed by the entry name without its REELFORGE_ prefix. A result found here wins over
    // allResult.
    std::map<std::string, int> results;
    int allResult = 0;
    int nextHandle = 1;
    bool logging = true;
    FakeState() { InitializeCriticalSection(&cs); }
};
FakeState& State()
{
    // Built on the first call. C++ runs this initialisation once even when threads race for it, so
    // cs is ready before anyone enters it.
    static FakeState state;
    return state;
}

// Turns one argument into log text by its type: a const char* becomes quoted text or null, another
// pointer p and its address in hex (0x11 gives p11), and a number its decimal form. A bool counts
// as unsigned and gives 0 or 1.
template <typename T>
std::string Format(T value)
{
    char text[40];
    if constexpr (std::is_same_v<T, const char*>) {
        return value ? std::string("\"") + value + "\"" : std::string("null");
    } else if constexpr (std::is_pointer_v<T>) {
        snprintf(text, sizeof(text), "p%llx",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(reinterpret_cast<const void*>(value))));
    } else if constexpr (std::is_unsigned_v<T>) {
        snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    } else {
        snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    }
    return text;
}

// Joins the formatted arguments with commas, logs the line and looks up the result.
// Record("Pause", 2, 1) logs "Pause(2,1)". The line is built before the lock is taken, so only the
// shared state is used under it.
template <typename... Args>
int Record(const char* name, Args... args)
{
    FakeState& s = State();
    std::string line = name;
    line += "(";
    bool first = true;
    ((line += (first ? "" : ","), line += Format(args), first = false), ...);
    line += ")";
    EnterCriticalSection(&s.cs);
    // Past 4096 lines new ones are dropped until the log is taken; the result is still looked up.
    if (s.logging && s.log.size() < 4096)
        s.log.push_back(line);
    auto it = s.results.find(name);
    int rc = it != s.results.end() ? it->second : s.allResult;
    LeaveCriticalSection(&s.cs);
    return rc;
}

// The Open macros call this only after a result of 0, so a refused Open uses up no number.
int MakeHandle(int* handle)
{
    FakeState& s = State();
    EnterCriticalSection(&s.cs);
    int h = s.nextHandle++;
    LeaveCriticalSection(&s.cs);
    *handle = h;
    return h;
}
}

// The argument list arrives in its own parentheses. FAKE_STRIP takes them off and
// FAKE_PREPEND_NAME puts the entry name in front, so Setup with (a, b) calls Record("Setup", a,
// b). __VA_OPT__ leaves out the comma when the list is empty.
#define FAKE_PLAIN(name, params, args) \
    extern "C" int __stdcall REELFORGE_##name params { return Record FAKE_ARGS_WITH_NAME(#name, args); }
#define FAKE_ARGS_WITH_NAME(n, args) FAKE_PREPEND_NAME(n, FAKE_STRIP args)
#define FAKE_STRIP(...) __VA_ARGS__
#define FAKE_PREPEND_NAME(n, ...) (n __VA_OPT__(, ) __VA_ARGS__)
// An Open that fails writes no handle.
#define FAKE_OPEN(name, params, args)                                          \
    extern "C" int __stdcall REELFORGE_##name REELFORGE_WITH_OUT_HANDLE params \
    {                                                                          \
        int rc = Record FAKE_ARGS_WITH_NAME(#name, args);                      \
        if (rc == 0)                                                           \
            MakeHandle(handle);                                                \
        return rc;                                                             \
    }
#define FAKE_OPEN0(name)                                   \
    extern "C" int __stdcall REELFORGE_##name(int* handle) \
    {                                                      \
        int rc = Record(#name);                            \
        if (rc == 0)                                       \
            MakeHandle(handle);                            \
        return rc;                                         \
    }
#define FAKE_HANDLE(name, params, args)                                            \
    extern "C" int __stdcall REELFORGE_##name REELFORGE_WITH_HANDLE params         \
    {                                                                              \
        return Record FAKE_ARGS_WITH_NAME(#name, REELFORGE_ARGS_WITH_HANDLE args); \
    }
#define FAKE_HANDLE0(name) \
    extern "C" int __stdcall REELFORGE_##name(int handle) { return Record(#name, handle); }

// The last macro makes the block entries. The two lists further down pass the empty FAKE_BLOCK for
// it, which leaves their block entries to the functions written out by hand.
REELFORGE_ENTRIES_LIFETIME(FAKE_PLAIN, FAKE_OPEN, FAKE_OPEN0, FAKE_HANDLE, FAKE_HANDLE0, FAKE_HANDLE0, FAKE_HANDLE)
REELFORGE_ENTRIES_SETUP(FAKE_PLAIN, FAKE_OPEN, FAKE_OPEN0, FAKE_HANDLE, FAKE_HANDLE0, FAKE_HANDLE0, FAKE_HANDLE)
// The block entries fill their blocks with a pattern the test knows: word i = 100 + i.
#define FAKE_BLOCK(name, params, args)
REELFORGE_ENTRIES_PLAY(FAKE_PLAIN, FAKE_OPEN, FAKE_OPEN0, FAKE_HANDLE, FAKE_HANDLE0, FAKE_HANDLE0, FAKE_BLOCK)
REELFORGE_ENTRIES_FILES_AUDIO(FAKE_PLAIN, FAKE_OPEN, FAKE_OPEN0, FAKE_HANDLE, FAKE_HANDLE0, FAKE_HANDLE0, FAKE_BLOCK)

namespace {
// The block is filled whatever result the entry returns, so a test can tell whether framecodec
// passes on the data of a failed call. Twelve bytes become 100, 101 and 102.
void FillPattern(void* block, size_t bytes)
{
    auto* words = static_cast<uint32_t*>(block);
    for (size_t i = 0; i < bytes / 4; ++i)
        words[i] = static_cast<uint32_t>(100 + i);
}
}

extern "C" int __stdcall REELFORGE_SearchFrame(int handle, int mode, uint32_t stampLow, uint32_t stampHigh,
                                               ReelFramePosition* found)
{
    FillPattern(found, sizeof(*found));
    // The pointer is logged as 1 or 0, since the address of the caller's block is not known
    // beforehand.
    return Record("SearchFrame", handle, mode, stampLow, stampHigh, found != nullptr);
}

extern "C" int __stdcall REELFORGE_GetFileInfo(int handle, ReelFileInfo* info)
{
    FillPattern(info, sizeof(*info));
    return Record("GetFileInfo", handle, info != nullptr);
}

extern "C" int __stdcall REELFORGE_ReadFileInfo(int handle, ReelFileInfo* info)
{
    FillPattern(info, sizeof(*info));
    return Record("ReadFileInfo", handle, info != nullptr);
}

// Test controls.
extern "C" void __cdecl FAKE_SetResult(const char* name, int result)
{
    FakeState& s = State();
    EnterCriticalSection(&s.cs);
    s.results[name] = result;
    LeaveCriticalSection(&s.cs);
}

// The result of every entry without its own; forgets the entries' own results.
extern "C" void __cdecl FAKE_SetAllResults(int result)
{
    FakeState& s = State();
    EnterCriticalSection(&s.cs);
    // As this drops the results set by name, a test calls FAKE_SetAllResults first and
    // FAKE_SetResult after it.
    s.results.clear();
    s.allResult = result;
    LeaveCriticalSection(&s.cs);
}

extern "C" void __cdecl FAKE_SetLogging(int on)
{
    FakeState& s = State();
    EnterCriticalSection(&s.cs);
    s.logging = on != 0;
    LeaveCriticalSection(&s.cs);
}

// The lines logged since the last call, each ending in '\n', cut to the buffer.
extern "C" void __cdecl FAKE_TakeLog(char* out, int size)
{
    FakeState& s = State();
    std::string all;
    EnterCriticalSection(&s.cs);
    for (const auto& line : s.log)
        all += line + "\n";
    s.log.clear();
    LeaveCriticalSection(&s.cs);
    // Copies at most size - 1 characters and ends them with a null. The log is already cleared, so
    // the part that does not fit is gone.
    lstrcpynA(out, all.c_str(), size);
}

// The handle the next Open will hand out.
extern "C" int __cdecl FAKE_PeekNextHandle()
{
    FakeState& s = State();
    EnterCriticalSection(&s.cs);
    int h = s.nextHandle;
    LeaveCriticalSection(&s.cs);
    return h;
}
