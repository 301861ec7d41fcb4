#pragma once
#include <windows.h>
#include "cbutton.h"

// A button showing a colour swatch. Pressing it opens a small palette under it; the operator picks
// by moving the mouse and releasing it over a cell, or anywhere on the screen (an eyedropper), or
// through the system colour dialog. A new colour reaches the parent as a click and the companion
// window (when set) as six hexadecimal digits.
class CColorButton : public CButton {
public:
    enum { kPaletteWidth = 191, kPaletteHeight = 150, kSetColorMessage = WM_USER + 1, kDialogMessage = WM_USER + 2 };

    CColorButton();
    ~CColorButton() override;

    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_crColor; }
    CString GetColorText() const;
    HWND m_hCompanion;

    BOOL IsPaletteOpen() const { return m_bPaletteOpen; }
    HWND GetPaletteWnd() const { return m_hPalette; }
    HCURSOR GetEyedropperCursor() const { return m_hEyedropper; }
    // Opens the palette under the button; FALSE when it could not be made.
    BOOL OpenPalette();
    void ClosePalette();

    // Colour of a palette cell (column + row x 19), CLR_INVALID outside the grid.
    static COLORREF CellColor(int cell);
    // The cell under a point relative to the palette's window rectangle; -1 on a grid line.
    static int CellAt(int dx, int dy);
    // Where the palette opens for a button's window rectangle on a screen of this size.
    static POINT PalettePosition(const RECT& button, int screenWidth, int screenHeight);
    // The button's face into a DC over the client rectangle.
    void DrawFace(HDC hdc, const RECT& client);

    void DrawItem(LPDRAWITEMSTRUCT) override {}
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HCURSOR MakeEyedropper();

    COLORREF m_crColor;
    HWND m_hPalette;
    BOOL m_bPaletteOpen;
    HCURSOR m_hEyedropper;
};
