/*
 * Keeps two process-wide values, a bounded count and the Winsock-started flag, which are touched
 * by interlocked calls alone, and offers a helper that fills 32-byte device fields.
 */
#include "ldglobals.h"
#include <winsock2.h>
#include <windows.h>
#include <cstring>
#include "textconv.h"

namespace {
volatile LONG g_nRecntCount = 2;
volatile LONG g_nWinsockStarted = 0;
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
int GetRecntCount() { return static_cast<int>(InterlockedCompareExchange(&g_nRecntCount, 0, 0)); }

// Clamps to 1 through 10: -3 becomes 1, 25 becomes 10.
void SetRecntCount(int count)
{
    if (count <= 0)
        count = 1;
    else if (count >= 10)
        count = 10;
    InterlockedExchange(&g_nRecntCount, count);
}

void StartLibraryWinsock()
{
    if (InterlockedCompareExchange(&g_nWinsockStarted, 1, 0) == 0) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
}

void CleanupLibraryWinsock()
{
    // Flipping the flag from 1 to 0 lets one caller clean up; repeated calls do nothing.
    if (InterlockedCompareExchange(&g_nWinsockStarted, 0, 1) == 1)
        WSACleanup();
}

bool IsLibraryWinsockStarted() { return InterlockedCompareExchange(&g_nWinsockStarted, 0, 0) != 0; }

void CopyDevIdField(char* field32, const char* text)
{
    // Clears the whole field, so no old bytes remain behind a short text.
    memset(field32, 0, 32);
    CopyTextA(field32, 32, text);
}
