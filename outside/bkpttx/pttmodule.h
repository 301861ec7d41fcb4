#pragma once
#include <windows.h>

// The control's DLL: its module handle and the count of live objects and server locks that keep it
// loaded (DllCanUnloadNow).
HMODULE PttModule();
void PttModuleAddRef();
void PttModuleRelease();
