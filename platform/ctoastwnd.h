#pragma once
#include <windows.h>
#include "crect.h"
#include "csize.h"
#include "cstring.h"
#include "cwnd.h"

// A transient notice popup: a layered, topmost tool window owned by the given window that never
// takes activation. It shows a bold red caption, a body text sized to the text and a close button;
// it fades in, stays, fades out and destroys itself. Toasts of one thread stack upwards from the
// lower-right corner of the work area; each keeps its place until it goes. Timing follows the
// library tick (GetTickNow), so tests drive it with the test clock.
//
// Layout, with W x H the body's size once sized to its text (first placed in (8, 20)-(500, 130),
// word-wrapped, tabs expanded):
//   caption (0, 2)-(W, 16); body (8, 20)-(8 + W, 20 + H); close button (W + 2, 6)-(W + 18, 22);
//   window W + 20 by H + 30.
//
// The look (fonts, background, close button) is virtual: this class draws a plain one, a themed
// toast overrides it. Main thread of the owner.
class CToastWnd : public CWnd {
public:
    struct Layout {
        CString body;  // after the caption padding
        CRect caption;
        CRect text;
        CRect close;
        CSize window;
    };
    struct Timing {
        BYTE alpha = 255;        // opacity once faded in
        UINT animationMs = 500;  // fade in, and fade out again
        UINT displayMs = 5000;   // fully shown between the fades
    };
    static const COLORREF kCaptionColor = 0x0000FF;
    static const UINT_PTR kTimerId = 1;
    static const UINT kTimerPeriodMs = 25;

    // When the caption has more characters than the body, one tab per started four characters of
    // the difference is appended, so the body is about as wide as the caption.
    static CString PadBodyForCaption(const CString& body, const CString& caption);
    // The layout with the body drawn in the given font on the DC.
    static Layout ComputeLayout(HDC hdc, HFONT hBodyFont, const CString& body, const CString& caption);

    // A new toast in the plain look; each call shows one more. Null when the window cannot be made.
    // The object deletes itself when its window goes (time out, close button, owner destroyed).
    static CToastWnd* Show(CWnd* pOwner, LPCWSTR body, LPCWSTR caption, const Timing& timing);
    static CToastWnd* Show(CWnd* pOwner, LPCWSTR body, LPCWSTR caption)
    {
        return Show(pOwner, body, caption, Timing());
    }

    const Layout& GetLayout() const { return m_layout; }
    // The opacity the toast is shown with at this moment.
    BYTE GetCurrentAlpha() const { return m_nAlpha; }
    // Paints the whole toast at the DC's origin (the window paints through this, off screen).
    void Paint(HDC hdc) const;

protected:
    CToastWnd(LPCWSTR body, LPCWSTR caption, const Timing& timing);
    // Lays the toast out, makes its window and shows it. On failure the object is gone and the
    // result is false; from success on the window's end deletes the object.
    bool Launch(CWnd* pOwner);

    virtual HFONT GetBodyFont() const;
    virtual HFONT GetCaptionFont() const;
    virtual void PaintBackground(HDC hdc, const CRect& client) const;
    // The close button in its box; hot while the mouse is over it.
    virtual void PaintCloseButton(HDC hdc, const CRect& box, bool hot) const;
    // The drawn cross of the plain look.
    static void PaintCloseCross(HDC hdc, const CRect& box, bool hot);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR id) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    void Place();
    void Advance();
    void SetAlpha(BYTE alpha);

    CString m_strBody;
    CString m_strCaption;
    Timing m_timing;
    Layout m_layout;
    DWORD m_dwStart;
    BYTE m_nAlpha;
    bool m_bCloseHot;
    bool m_bClosePressed;
    bool m_bOwnsSelf;  // set once the window exists: from then on its end deletes the object
};
