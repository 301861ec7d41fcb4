#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <cstdint>

extern "C" uint32_t VxTestTickSource();

int main(int argc, char** argv)
{
    // Keep the exported tick source in the program even when no test names it.
    volatile auto keep = &VxTestTickSource;
    (void)keep;
    // A crash must end the run, not wait for a dialog nobody will answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    WSACleanup();
    return rc;
}
