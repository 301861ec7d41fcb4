#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "mappainter.h"

class CGeoMap;
class CPopupWnd;

// The map's child window: paints the map double-buffered and turns the mouse into panning,
// zooming, clicks on what is drawn and the tools of the toolbars. Marker and menu callbacks run
// from here, on the window's thread.
class CMapWindow {
public:
    // Posted or sent by other threads to the window.
    static const UINT WM_GB_DESTROY = WM_APP + 0x301;
    static const UINT WM_GB_BASEMAP = WM_APP + 0x302;
    static const UINT WM_GB_ADDRESS = WM_APP + 0x303;
    static const wchar_t kClassName[];

    explicit CMapWindow(CGeoMap* map);
    ~CMapWindow();
    CMapWindow(const CMapWindow&) = delete;
    CMapWindow& operator=(const CMapWindow&) = delete;

    HWND Create(HWND parent);
    HWND GetHwnd() const { return m_hWnd; }
    // Draws the whole map into `dc` at the window's size (paints, WM_PRINTCLIENT, tests).
    void Render(HDC dc);
    void ClosePopup();

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnSize(int width, int height);
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y, bool buttonDown);
    void OnLButtonUp(int x, int y);
    void OnLButtonDblClk(int x, int y);
    void OnRButtonUp(int x, int y);
    void OnMouseWheel(int delta, int screenX, int screenY);
    void OnButton(int button);
    void OnToolClick(int x, int y);
    void FinishDrag(int x, int y);
    void FinishPolygon();
    void SendArea(int kind, const std::vector<POINT>& corners);
    void ZoomBy(int steps, double x, double y);
    void OpenPopupAt(int x, int y);
    void ShowVehicleMenu(void* vehicle, int x, int y);
    void UpdateTooltip(int x, int y);
    void CancelTool();
    std::wstring LongitudeText(double x, double y) const;

    CGeoMap* m_pMap;
    HWND m_hWnd;
    HWND m_hTooltip;
    int m_nTooltipButton;
    std::unique_ptr<CPopupWnd> m_pPopup;

    int m_nActiveTool;
    CToolPreview m_preview;
    bool m_bMouseDown;
    bool m_bDragging;
    int m_nPressedButton;
    POINT m_ptDown;
    POINT m_ptLast;
};
