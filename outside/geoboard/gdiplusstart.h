#pragma once

// GDI+ for the component's drawing, started by MAP_Initialize and ended by MAP_UnInitialize (never
// from DllMain, where GDI+ must not start or stop).
bool StartMapGdiPlus();
void StopMapGdiPlus();
