/*
 * Draws a progress bar with its caption and percentage inside. CalcLayout works out the rectangles
 * and text from plain values, without a window or DC; PaintTo gathers those values from the
 * control and draws the result. OnPaint runs PaintTo on a memory bitmap and copies it over in one
 * step, while OnPrintClient lets it draw straight into the given DC.
 */
#include "xprogressctrl.h"
#include <windows.h>
#include <commctrl.h>
#include "cpaintdc.h"
#include "uifonts.h"

CXProgressCtrl::CXProgressCtrl()
    : m_clrBar(RGB(128, 128, 255)), m_clrBack(RGB(235, 235, 235)), m_clrTextOut(RGB(0, 0, 0)),
      m_clrTextOver(RGB(255, 255, 255)), m_nAlign(1), m_bShowPercent(TRUE)
{
}

CXProgressCtrl::Layout CXProgressCtrl::CalcLayout(const RECT& client, int low, int high, int pos,
                                                  const CString& caption, bool showPercent, bool vertical)
{
    Layout layout;
    // Requiring low below high also keeps the division below from dividing by zero.
    if (!(low < high && low <= pos && pos <= high))
        return layout;
    double fraction = static_cast<double>(pos - low) / (static_cast<double>(high) - low);
    layout.draw = true;
    layout.inner = client;
    ::InflateRect(&layout.inner, -2, -2);
    layout.text = caption;
    if (showPercent) {
        wchar_t percent[16];
        // Adding 0.5 rounds to the nearest whole percent: position 2 of 0 to 3 shows 67.
        _snwprintf(percent, 16, L"%d%% ", static_cast<int>(fraction * 100 + 0.5));
        percent[15] = 0;
        layout.text += percent;
    }
    layout.bar = layout.inner;
    if (vertical) {
        int height = layout.inner.bottom - layout.inner.top;
        // A vertical bar grows upward from the bottom edge: with inner from 10 to 110 and a
        // quarter done, the top is 85.
        layout.bar.top = layout.inner.bottom - static_cast<int>(height * fraction);
    } else {
        int width = layout.inner.right - layout.inner.left;
        // The bar length is cut to whole pixels, not rounded like the percentage: a quarter of 101
        // pixels gives 25.
        layout.bar.right = layout.inner.left + static_cast<int>(fraction * width);
    }
    return layout;
}

// The text goes down twice at the same spot, first whole in m_clrTextOut, then clipped to the bar
// in m_clrTextOver, so a letter crossing the bar's end changes colour partway through.
bool CXProgressCtrl::PaintTo(HDC hdc)
{
    PBRANGE range = {};
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    int pos = GetPos();
    RECT client;
    GetClientRect(&client);
    CString caption;
    GetWindowText(caption);
    bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
    Layout layout = CalcLayout(client, range.iLow, range.iHigh, pos, caption, m_bShowPercent != FALSE, vertical);
    // Leaves before the first drawing call, which is what keeps the DC untouched on a false
    // result.
    if (!layout.draw)
        return false;

    HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    RECT edge = client;
    ::DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_FLAT);
    ::SetBkColor(hdc, m_clrBack);
    ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &layout.inner, nullptr, 0, nullptr);
    ::SetBkMode(hdc, TRANSPARENT);
    // The extent depends on the selected font, so the font has to be selected before this point.
    SIZE size = {};
    ::GetTextExtentPoint32W(hdc, layout.text, layout.text.GetLength(), &size);
    const RECT& in = layout.inner;
    int x, y;
    if (vertical) {
        int h = in.bottom - in.top;
        y = m_nAlign == 0 ? in.bottom : m_nAlign == 2 ? in.top + size.cx : in.bottom - (h - size.cx) / 2;
        x = in.left + ((in.right - in.left) - size.cy) / 2;
    } else {
        int w = in.right - in.left;
        // Centred text 40 wide in an inner area from 2 to 102 starts at 2 + 30 = 32.
        x = m_nAlign == 0 ? in.left : m_nAlign == 2 ? in.right - size.cx : in.left + (w - size.cx) / 2;
        y = in.top + ((in.bottom - in.top) - size.cy) / 2;
    }
    // The bar colour becomes the background colour, so the opaque pass fills the bar.
    ::SetBkColor(hdc, m_clrBar);
    ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &layout.bar, nullptr, 0, nullptr);
    ::SetTextColor(hdc, m_clrTextOut);
    ::ExtTextOutW(hdc, x, y, ETO_OPAQUE, &layout.bar, layout.text, layout.text.GetLength(), nullptr);
    ::SetTextColor(hdc, m_clrTextOver);
    ::ExtTextOutW(hdc, x, y, ETO_CLIPPED, &layout.bar, layout.text, layout.text.GetLength(), nullptr);
    ::SelectObject(hdc, oldFont);
    return true;
}

void CXProgressCtrl::OnPaint()
{
    // Created before the size check, because beginning the paint marks the window as valid;
    // otherwise WM_PAINT would keep coming for an empty client area.
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    HDC mem = ::CreateCompatibleDC(dc.m_hDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc.m_hDC, w, h);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    // When nothing was drawn the bitmap holds no picture, so the copy is skipped and the window
    // keeps its earlier pixels.
    if (PaintTo(mem))
        ::BitBlt(dc.m_hDC, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

// Claims the erase as done; clearing the window before the copy would make it flicker.
BOOL CXProgressCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CXProgressCtrl::OnPrintClient(CDC* pDC, UINT) { PaintTo(pDC->m_hDC); }
