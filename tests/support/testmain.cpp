#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include "testwatchdog.h"

extern "C" uint32_t VxTestTickSource();

namespace {
// "module+offset" of a code address, so a crash can be placed with addr2line or objdump.
void WhereIs(DWORD64 address, char* text, size_t size)
{
    HMODULE module = nullptr;
    char path[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(address), &module) &&
        module)
        GetModuleFileNameA(module, path, sizeof path);
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    snprintf(text, size, "%s+0x%llx", name,
             static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)));
}

// A crash must end the test program with a line saying where and in which test, never start a
// debugger that waits: the faulting thread's frames are walked from its context by the unwind data.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    char where[MAX_PATH + 32];
    WhereIs(reinterpret_cast<DWORD64>(r->ExceptionAddress), where, sizeof where);
    fprintf(stderr, "test program crashed: exception 0x%08lx at %p (%s) in %s, thread %lu\n",
            static_cast<unsigned long>(r->ExceptionCode), r->ExceptionAddress, where,
            TestWatchdog::Running().c_str(), GetCurrentThreadId());
    CONTEXT context = *info->ContextRecord;
    for (int frame = 0; frame < 24 && context.Rip; ++frame) {
        WhereIs(context.Rip, where, sizeof where);
        fprintf(stderr, "  #%d %s\n", frame, where);
        DWORD64 base = 0;
        RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (!function) {
            // A leaf function: its return address is at the stack's top.
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handlerData = nullptr;
        DWORD64 establisher = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &establisher,
                         nullptr);
    }
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The runner (tools/wine-test.sh) gives every test program a temporary folder of its own; as %TEMP%
// and %TMP% it reaches the program's own temporary files and those of every program it starts.
void UseOwnTemporaryFolder()
{
    const DWORD size = GetEnvironmentVariableW(L"VEXRA_TEST_TEMP", nullptr, 0);
    if (size == 0)
        return;
    std::wstring folder(size, L'\0');
    folder.resize(GetEnvironmentVariableW(L"VEXRA_TEST_TEMP", &folder[0], size));
    CreateDirectoryW(folder.c_str(), nullptr);
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
    SetEnvironmentVariableW(L"TMP", folder.c_str());
}
}

int main(int argc, char** argv)
{
    UseOwnTemporaryFolder();
    // Keep the exported tick source in the program even when no test names it.
    volatile auto keep = &VxTestTickSource;
    (void)keep;
    // A crash must end the run, not wait for a dialog nobody will answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&ReportCrash);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    testing::InitGoogleTest(&argc, argv);
    // No test program may outlive its result: CTest would wait for it until its own time-out.
    TestWatchdog::Start(VX_TEST_BOUND_S, VX_TEST_CASE_BOUND_S);
    int rc = RUN_ALL_TESTS();
    TestWatchdog::ResultKnown(rc);
    WSACleanup();
    // The result is known: end here. At a normal exit Windows kills the other threads wherever they
    // are (inside a pool's lock, say) and then runs every DLL's detach code; under load that teardown
    // was seen to hang a finished test program until CTest's time-out. Tests that care about unloading
    // unload their libraries themselves.
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(rc));
    return rc;
}
