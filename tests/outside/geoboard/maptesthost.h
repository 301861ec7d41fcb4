#pragma once
#include <windows.h>
#include <functional>
#include "geoboard.h"

// A top-level window that holds maps in tests, with the component initialised for its life.
class CMapTestHost {
public:
    CMapTestHost(int width = 640, int height = 480);
    ~CMapTestHost();
    CMapTestHost(const CMapTestHost&) = delete;
    CMapTestHost& operator=(const CMapTestHost&) = delete;

    HWND Hwnd() const { return m_hWnd; }
    // A map centred on the texts at `zoom`, its base map read; null when it could not be made.
    GB_HMAP MakeMap(const wchar_t* longitude, const wchar_t* latitude, int zoom, int mapType = 0);

private:
    HWND m_hWnd;
};

// Dispatches the messages queued for this thread's windows until `done` holds or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 30000);
void PumpMessages();
