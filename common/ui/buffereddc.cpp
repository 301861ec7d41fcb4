/*
 * Redirects drawing to a memory bitmap and copies it to the target on destruction. Where buffering
 * is not possible or not wanted, the object borrows the target's handle, so callers draw the same
 * way in both cases.
 */
#include "buffereddc.h"

CBufferedDC::CBufferedDC(CDC* pTarget, const RECT& rect, BOOL copyBackground)
    : m_hOldBitmap(nullptr), m_pTarget(pTarget), m_rect(rect), m_bBuffering(FALSE)
{
    if (!pTarget || !pTarget->GetSafeHdc())
        return;
    if (pTarget->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
        Attach(pTarget->GetSafeHdc());
        return;
    }
    if (::IsRectEmpty(&m_rect) && m_rect.left == 0 && m_rect.top == 0 && m_rect.right == 0 && m_rect.bottom == 0)
        pTarget->GetClipBox(&m_rect);
    const int width = m_rect.right - m_rect.left, height = m_rect.bottom - m_rect.top;
    if (width <= 0 || height <= 0 || !CreateCompatibleDC(*pTarget)) {
        // Nothing to buffer: draw on the target itself.
        Attach(pTarget->GetSafeHdc());
        return;
    }
    m_bitmap.CreateCompatibleBitmap(*pTarget, width, height);
    // The origin set next maps the rectangle's corner to the bitmap's first pixel: with a corner
    // at (50, 20), drawing there lands on pixel (0, 0).
    m_hOldBitmap = SelectObject(m_bitmap.m_hObject);
    ::SetWindowOrgEx(m_hDC, m_rect.left, m_rect.top, nullptr);
    if (copyBackground)
        BitBlt(m_rect.left, m_rect.top, width, height, *pTarget, m_rect.left, m_rect.top, SRCCOPY);
    m_bBuffering = TRUE;
}

CBufferedDC::~CBufferedDC()
{
    if (m_bBuffering) {
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_hDC,
                          m_rect.left, m_rect.top, SRCCOPY);
        // The copy above needs the bitmap still selected, so it is released only now.
        SelectObject(m_hOldBitmap);
        DeleteDC();
    } else {
        Detach();  // borrowed from the target
    }
}
