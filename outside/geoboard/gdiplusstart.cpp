/*
 * Starts GDI+ once and keeps its token; a nonzero token means running, so a repeated start or stop
 * does nothing.
 */
#include "gdiplusstart.h"
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

namespace {
ULONG_PTR g_token = 0;
}

bool StartMapGdiPlus()
{
    if (g_token)
        return true;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&g_token, &input, nullptr) == Gdiplus::Ok;
}

void StopMapGdiPlus()
{
    if (g_token)
        Gdiplus::GdiplusShutdown(g_token);
    g_token = 0;
}
