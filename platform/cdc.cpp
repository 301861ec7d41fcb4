/*
 * Holds the longer CDC methods and a per-thread table of temporary wrappers. FromHandle fills the
 * table and DeleteTempMap empties it.
 */
#include "cdc.h"
#include <memory>
#include <unordered_map>

namespace {
thread_local std::unordered_map<HDC, std::unique_ptr<CDC>>* t_temporary = nullptr;
}

CDC::~CDC()
{
    if (m_hDC && m_bDeleteOnDestroy)
        ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC hdc)
{
    if (!hdc)
        return nullptr;
    if (!t_temporary)
        t_temporary = new std::unordered_map<HDC, std::unique_ptr<CDC>>;
    // A new handle gets an empty slot here; a known one gives the same wrapper again until
    // DeleteTempMap.
    auto& slot = (*t_temporary)[hdc];
    if (!slot) {
        slot.reset(new CDC);
        slot->m_hDC = hdc;
        // The DC belongs to whoever supplied the handle, so freeing the wrapper must not delete
        // it.
        slot->m_bDeleteOnDestroy = false;
    }
    return slot.get();
}

// Pointers that FromHandle gave out on this thread dangle after this.
void CDC::DeleteTempMap()
{
    if (t_temporary)
        t_temporary->clear();
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return ok;
}

void CDC::FillSolidRect(const RECT& rect, COLORREF color)
{
    // ETO_OPAQUE with no text paints the rectangle in the background colour, which saves making a
    // brush.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight)
{
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Top and left stop one pixel short, so the shared corners take bottomRight. In a 10 by 5
    // rectangle at (0, 0) the top line covers x 0 to 8 and the left line y 0 to 3.
    FillSolidRect(rect.left, rect.top, w - 1, 1, topLeft);
    FillSolidRect(rect.left, rect.top, 1, h - 1, topLeft);
    FillSolidRect(rect.right - 1, rect.top, 1, h, bottomRight);
    FillSolidRect(rect.left, rect.bottom - 1, w, 1, bottomRight);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    SIZE s = {};
    ::GetTextExtentPoint32W(m_hDC, text, text.GetLength(), &s);
    return CSize(s);
}
