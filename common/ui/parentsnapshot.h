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
    // From now on the parent's pixels are taken anew for every composite, from the parent's own
    // paint (WM_PRINTCLIENT) over `fill`, never from the screen: a parent that changes behind the
    // control (another page shown in it) is seen as it is now.
    void TakeFromParentPaint(COLORREF fill);

private:
    void PaintParent(CWnd* pControl, int w, int h);

    bool m_bFromPaint;
    COLORREF m_crFill;
    int m_nWidth;
    int m_nHeight;
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOldBitmap;
};
