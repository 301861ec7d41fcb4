#pragma once
#include <windows.h>
#include "crect.h"
#include "cstring.h"
#include "cwnd.h"

// A hover tip (the device tree's recording tips): a small topmost tool window, owned by the
// window it serves, that shows one text beside the cursor. It never takes activation or mouse
// input (the window under it keeps receiving the mouse). While shown it follows the cursor and
// hides itself once the cursor leaves the owner's window.
class CUiTipWnd : public CWnd {
public:
    // Where the tip's top-left corner sits relative to the point it is shown at: below and to the
    // right, clear of the arrow cursor.
    static const int kOffsetX = 2;
    static const int kOffsetY = 20;
    static const int kPadding = 4;
    static const int kMaxTextWidth = 400;
    static const UINT_PTR kFollowTimerId = 1;
    static const UINT kFollowPeriodMs = 50;

    CUiTipWnd();
    // Made hidden, owned by pOwner (the window whose client coordinates ShowAt takes).
    BOOL Create(CWnd* pOwner);
    using CWnd::Create;

    void SetTipText(LPCWSTR text);
    const CString& GetTipText() const { return m_strText; }
    // Shows the text at a point of the owner's client area (usually the cursor), sized to the
    // text and kept inside the work area. An empty text hides the tip instead.
    void ShowAt(POINT clientPoint);
    void Hide();
    bool IsShown() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }
    // Paints the tip at the DC's origin.
    void Paint(HDC hdc) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR id) override;

private:
    CSize MeasureText() const;
    void MoveToScreenPoint(POINT screenPoint);

    CString m_strText;
    CWnd* m_pOwner;
    CSize m_size;
    POINT m_ptLast;
};
