#include <windows.h>
#include "shell/clientapp.h"

// The one application object; InitInstance runs the client and returns FALSE, so the exit follows.
static CClientApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) { return AfxWinMain(instance); }
