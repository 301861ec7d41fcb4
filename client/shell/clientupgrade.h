#pragma once
#include <windows.h>
#include "cstring.h"

// The hand-over to the Upgrade program beside this program, and the logged-in server's download page
// for a client newer than its server. Failures are logged, never shown.
namespace ClientUpgrade {

// The Upgrade program beside `modulePath` and its one argument:
// "<program file>;vexra;<server>,<port>;vexra;<web port>". False when the path has no folder.
bool BuildCommand(LPCWSTR modulePath, LPCWSTR server, int port, int webPort, CString& program, CString& argument);
// Starts the Upgrade program beside this program for the directory server the client logs in to and
// the web port the server gave.
void Start(LPCWSTR server, int port, int webPort);
// The download page under the logged-in server's web root.
void OpenDownloadPage(LPCWSTR webRoot);

}  // namespace ClientUpgrade
