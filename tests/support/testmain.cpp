#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include "testwatchdog.h"

extern "C" uint32_t VxTestTickSource();

namespace {
// A crash must end the test program with a line saying where, never start a debugger that waits.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    fprintf(stderr, "test program crashed: exception 0x%08lx at %p\n", static_cast<unsigned long>(r->ExceptionCode),
            r->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
}

int main(int argc, char** argv)
{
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
