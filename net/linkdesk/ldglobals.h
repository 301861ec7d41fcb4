#pragma once
#include <cstdint>

// Library-wide state of linkdesk that is not an object.

// The retry count of commands, downloads and transfers (initial 2, kept within 1..10).
int GetRecntCount();
void SetRecntCount(int count);

// WinSock 2.2 held by the library: started on load (and again by an Initialize after an
// UnInitialize), cleaned up once the last datagram of the session has gone out.
void StartLibraryWinsock();
void CleanupLibraryWinsock();
bool IsLibraryWinsockStarted();

// A 32-byte device id field from a host's or caller's text: at most 31 characters read and copied,
// the rest zero.
void CopyDevIdField(char* field32, const char* text);
