/*
 * Fills a CHOOSECOLORW in the constructor and runs the system colour dialog on it in DoModal.
 */
#include "ccolordialog.h"

namespace {
// The dialog writes the user's custom colours back here, so the next dialog object shows them
// again.
COLORREF g_customColors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* pParent) : m_cc()
{
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.hwndOwner = pParent ? pParent->m_hWnd : nullptr;
    m_cc.rgbResult = initial;
    m_cc.lpCustColors = g_customColors;
    // Without CC_RGBINIT the dialog would ignore rgbResult as its starting colour.
    m_cc.Flags = flags | CC_RGBINIT;
}

// A failed call gives IDCANCEL too.
INT_PTR CColorDialog::DoModal() { return ::ChooseColorW(&m_cc) ? IDOK : IDCANCEL; }
