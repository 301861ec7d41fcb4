#pragma once
#include "cwnd.h"
#include <commdlg.h>

// Colour choice over ChooseColor; the custom colours are kept for the process.
class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* pParent = nullptr);
    virtual ~CColorDialog() {}
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    CHOOSECOLORW m_cc;
};
