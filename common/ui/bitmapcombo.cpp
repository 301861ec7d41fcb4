/*
 * Paints a combo box's closed face and its list items without the system's own look. A paint
 * request copies the window's current pixels into an off-screen bitmap, draws the face over them
 * and copies the result back in one step, which avoids flicker; a print request draws the face
 * straight into the DC it is given. The face is laid out from its ends inwards: the widths of the
 * left and right bitmaps decide what is left for the middle bitmap and the text. Face and list
 * items share one font, which lives as long as the control.
 */
#include "bitmapcombo.h"
#include "cpaintdc.h"
#include "cwinapp.h"

namespace {
const int kItemHeight = 18;

// Draws a resource bitmap stretched into the rectangle; its width, 0 when it cannot be loaded.
int DrawBitmap(HDC hdc, UINT id, int x, int width, int height, bool atRightEdge, int right)
{
    if (!id)
        return 0;
    HBITMAP bitmap = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
    if (!bitmap)
        return 0;
    BITMAP info = {};
    ::GetObjectW(bitmap, sizeof(info), &info);
    // A negative width asks for the bitmap's own width; the middle bitmap instead gets the width
    // of the gap it has to fill.
    int w = width >= 0 ? width : info.bmWidth;
    // At the right edge x is ignored, because the start depends on a width known only once the
    // bitmap is loaded.
    int left = atRightEdge ? right - info.bmWidth : x;
    HDC mem = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::StretchBlt(hdc, left, 0, w, height, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(bitmap);
    return info.bmWidth;
}
}  // namespace

CBitmapCombo::CBitmapCombo() : m_nLeftBitmap(0), m_nRightBitmap(0), m_nMiddleBitmap(0)
{
    m_hFaceFont = ::CreateFontW(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

CBitmapCombo::~CBitmapCombo()
{
    // The window goes before the font it may still be drawing with.
    if (m_hWnd)
        DestroyWindow();
    if (m_hFaceFont)
        ::DeleteObject(m_hFaceFont);
}

DWORD CBitmapCombo::AdjustStyle(DWORD style)
{
    // CBS_DROPDOWNLIST is 3, so the OR turns a simple (1) or editable drop-down (2) style into a
    // list as well. CBS_HASSTRINGS makes the box keep the text that DrawItem reads back.
    return (style & ~0x0CUL) | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
}

BOOL CBitmapCombo::Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
{
    return CComboBox::Create(AdjustStyle(style), rect, pParent, id);
}

void CBitmapCombo::PaintFace(HDC hdc)
{
    RECT rc;
    GetClientRect(&rc);
    int height = rc.bottom - rc.top;
    // The ends come first because the middle needs their widths: in a client area 100 wide, ends
    // of 10 and 20 leave 70 starting at 10. An end without a bitmap counts as 0.
    int leftWidth = DrawBitmap(hdc, m_nLeftBitmap, rc.left, -1, height, false, rc.right);
    int rightWidth = DrawBitmap(hdc, m_nRightBitmap, 0, -1, height, true, rc.right);
    if (m_nMiddleBitmap)
        DrawBitmap(hdc, m_nMiddleBitmap, rc.left + leftWidth, rc.right - rightWidth - rc.left - leftWidth, height,
                   false, rc.right);

    COLORREF face = IsWindowEnabled() ? RGB(251, 250, 251) : RGB(212, 208, 200);
    ::SetBkColor(hdc, face);
    RECT area = {rc.left + leftWidth, rc.top + 2, rc.right - rightWidth, rc.bottom - 2};
    ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);

    CString text;
    GetWindowText(text);
    HGDIOBJ oldFont = ::SelectObject(hdc, m_hFaceFont);
    RECT textRect = area;
    textRect.left += 2;
    ::DrawTextW(hdc, text, text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(hdc, oldFont);
}

void CBitmapCombo::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    if (rc.right <= 0 || rc.bottom <= 0)
        return;
    HDC mem = ::CreateCompatibleDC(dc.m_hDC);
    // Made from the paint DC, not from mem: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would have no colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc.m_hDC, rc.right, rc.bottom);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    // What the face leaves (the strips above and below it) keeps the window's own look.
    ::BitBlt(mem, 0, 0, rc.right, rc.bottom, dc.m_hDC, 0, 0, SRCCOPY);
    PaintFace(mem);
    ::BitBlt(dc.m_hDC, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
}

void CBitmapCombo::OnSetFocus(CWnd* pOldWnd) { CComboBox::OnSetFocus(pOldWnd); }

// Items nobody else draws: the item text in the face font, highlighted when selected.
void CBitmapCombo::DrawItem(LPDRAWITEMSTRUCT p)
{
    // An item ID of -1 comes for an empty list, where there is no text to fetch.
    if (!p || p->itemID == static_cast<UINT>(-1))
        return;
    bool selected = (p->itemState & ODS_SELECTED) != 0;
    ::SetBkColor(p->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetTextColor(p->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ::ExtTextOutW(p->hDC, 0, 0, ETO_OPAQUE, &p->rcItem, nullptr, 0, nullptr);
    CString text;
    GetLBText(static_cast<int>(p->itemID), text);
    HGDIOBJ oldFont = ::SelectObject(p->hDC, m_hFaceFont);
    RECT textRect = p->rcItem;
    textRect.left += 2;
    ::DrawTextW(p->hDC, text, text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(p->hDC, oldFont);
}

void CBitmapCombo::MeasureItem(LPMEASUREITEMSTRUCT p)
{
    if (p)
        p->itemHeight = kItemHeight;
}

void CBitmapCombo::OnPrintClient(CDC* pDC, UINT) { PaintFace(pDC->m_hDC); }
