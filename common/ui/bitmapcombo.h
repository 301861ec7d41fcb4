#pragma once
#include <windows.h>
#include "ccombobox.h"

// A drop-down list whose closed face is painted flat with the selected text in its own face font,
// between optional left, right and middle bitmaps (resource ids; 0 = none). Combos made with Create
// are owner-drawn; their list items are drawn here in the face font.
class CBitmapCombo : public CComboBox {
public:
    CBitmapCombo();
    ~CBitmapCombo() override;

    // Forces a drop-down list with owner-drawn items of variable height that keeps its strings.
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id);
    static DWORD AdjustStyle(DWORD style);

    // The face into the DC over the client rectangle.
    void PaintFace(HDC hdc);

    void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT pMeasureItem) override;
    void OnPaint() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;

    UINT m_nLeftBitmap;
    UINT m_nRightBitmap;
    UINT m_nMiddleBitmap;

private:
    HFONT m_hFaceFont;
};
