#pragma once
#include "cbitmap.h"
#include "cdc.h"

// Drawing into an off-screen bitmap over a rectangle of the target, in the target's coordinates;
// the result is copied back to the rectangle when the object goes. A printer DC is drawn on
// directly. Lives for one paint.
class CBufferedDC : public CDC {
public:
    // An all-zero rectangle means the target's clip box.
    CBufferedDC(CDC* pTarget, const RECT& rect = RECT{0, 0, 0, 0}, BOOL copyBackground = FALSE);
    ~CBufferedDC() override;
    CBufferedDC(const CBufferedDC&) = delete;
    CBufferedDC& operator=(const CBufferedDC&) = delete;

    const RECT& GetRect() const { return m_rect; }
    BOOL IsBuffering() const { return m_bBuffering; }

private:
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap;
    CDC* m_pTarget;
    RECT m_rect;
    BOOL m_bBuffering;
};
