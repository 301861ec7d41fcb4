#pragma once
#include <windows.h>

class CGeoMap;

// The map's child window: paints the map double-buffered and turns the mouse into panning,
// zooming, clicks on what is drawn and the tools of the toolbars.
class CMapWindow {
public:
    // Posted or sent by other threads to the window.
    static const UINT WM_GB_DESTROY = WM_APP + 0x301;
    static const UINT WM_GB_BASEMAP = WM_APP + 0x302;
    static const UINT WM_GB_ADDRESS = WM_APP + 0x303;

    explicit CMapWindow(CGeoMap* map);
    ~CMapWindow();
    CMapWindow(const CMapWindow&) = delete;
    CMapWindow& operator=(const CMapWindow&) = delete;

    HWND Create(HWND parent);
    HWND GetHwnd() const { return m_hWnd; }
    // Draws the whole map into `dc` at the window's size (paints, WM_PRINTCLIENT, tests).
    void Render(HDC dc);

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnSize(int width, int height);

    CGeoMap* m_pMap;
    HWND m_hWnd;
};
