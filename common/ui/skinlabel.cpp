#include "skinlabel.h"
#include "cpaintdc.h"

void CSkinLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CString text;
    GetWindowText(text);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    // The static's alignment bits (left, centre, right) and bit 0x10 become the DrawText flags.
    dc.DrawText(text, &rc, GetStyle() & 0x13);
    if (font)
        dc.SelectObject(old);
}
