#pragma once
#include <windows.h>

class CWnd;

// A snapshot of the parent's pixels behind a control, taken once, that the control's drawing is
// composited over: pure-white pixels of the control stay, every other pixel shows the parent.
// Used as a second base of controls that sit on picture backgrounds.
class CParentSnapshot {
public:
    CParentSnapshot();
    virtual ~CParentSnapshot();
    CParentSnapshot(const CParentSnapshot&) = delete;
    CParentSnapshot& operator=(const CParentSnapshot&) = delete;

    void Composite(CWnd* pControl, HDC hdc);
    bool HasSnapshot() const { return m_hDC != nullptr; }

private:
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOldBitmap;
};
