#pragma once
#include <windows.h>
#include "cstring.h"

class CUiTheme;

// The colours of the main window's panes for the UI style, from color_config.ini in the theme's
// skin folder (section COLOR, "r,g,b"), with built-in defaults per style, and the small routines
// that paint the panes with them. One process-wide instance (GetInstance), loaded once at start-up.
// Members are numbered 1 to 50 in the order of their keys.
class CUiColorStore {
public:
    enum { kCount = 50 };

    CUiColorStore();
    virtual ~CUiColorStore();

    static CUiColorStore& GetInstance();

    // The process's theme; style 2 takes the second default set, every other style the first.
    void LoadColors();
    void LoadColors(const CUiTheme& theme);
    // "r,g,b": missing numbers count 0, further ones are ignored, each is cut to its low 8 bits.
    static COLORREF ReadColor(LPCWSTR iniPath, LPCWSTR key, COLORREF defaultColor);
    static LPCWSTR GetKey(int member);
    static COLORREF GetDefault(int style, int member);

    // Member 1 to 50; 0 for any other number.
    COLORREF GetColor(int member) const;
    COLORREF GetVideoViewColor(BOOL active) const { return GetColor(active ? 27 : 28); }
    // The video tile's own fill, seen around the rounded strip and frame.
    COLORREF GetVideoFrameColor() const { return GetColor(24); }
    COLORREF GetRecordSearchColor() const { return GetColor(44); }
    COLORREF GetPlaybackThumbColor() const { return GetColor(48); }
    COLORREF GetPlaybackProgressColor() const { return GetColor(49); }

    // The style names of UIStyle.ini (styles 1 to UI_COUNT), in the current language.
    static void FillStyleList(HWND hCombo);
    static void FillStyleList(HWND hCombo, LPCWSTR programFolder);

    void PaintMainBack(HDC hdc, const RECT& rect) const;
    void PaintTopBar(HDC hdc, HWND hWnd) const;
    void PaintNavPane(HDC hdc, HWND hWnd) const;
    void PaintDevicePane(HDC hdc, HWND hWnd) const;
    void PaintChannelGroupPane(HDC hdc, HWND hWnd) const;
    void PaintMyMapInfoPane(HDC hdc, const RECT& rect) const;
    void PaintCameraPane(HDC hdc, const RECT& rect) const;
    void PaintBottomBar(HDC hdc, const RECT& rect) const;
    void PaintEventPane(HDC hdc, HWND hWnd) const;
    void PaintViewPane(HDC hdc, const RECT& rect, LPCWSTR title, BOOL noTitle) const;
    void PaintVideoFrame(HDC hdc, HWND hWnd) const;
    void PaintVideoTitle(HDC hdc, HWND hWnd, BOOL active) const;
    void PaintTrackBackBar(HDC hdc, const RECT& rect, BOOL expanded) const;
    void PaintRecordSearchBack(HDC hdc, HWND hWnd) const;
    void PaintResourceSearchPane(HDC hdc, const RECT& rect) const;
    void PaintPlaybackBack(HDC hdc, HWND hWnd) const;
    void PaintRecordInfo(HDC hdc, HWND hWnd) const;
    void PaintRecordInfoFramed(HDC hdc, HWND hWnd) const;

private:
    COLORREF m_clr[kCount];
};
