// A plug-in for the loader tests. Built twice: whole, and without its second entry point.
#include <windows.h>

extern "C" __declspec(dllexport) int SAMPLE_Open(int value) { return value + 1; }
#ifndef SAMPLE_PARTIAL
extern "C" __declspec(dllexport) int SAMPLE_Close() { return 77; }
#endif
