#pragma once
#include <windows.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include "cbitmap.h"
#include "cbrush.h"
#include "cpoint.h"
#include "crect.h"
#include "crgn.h"
#include "csize.h"
#include "cstring.h"
#include "cwnd.h"
#include "tipplacement.h"

class CHtmlDrawer;

// One registered tool. A field whose mask bit is clear takes the window's default when the tip shows.
struct TipToolInfo {
    CRect rcArea;     // client coordinates of the tool's window; empty: the whole window
    CString strText;  // HTML dialect of the renderer
    UINT nMask = 0;
    UINT nDirection = 0;
    UINT nEffect = 0;
    UINT nBehaviour = 0;
    BYTE nGranularity = 0;
    BYTE nTransparency = 0;  // 0 opaque .. 100 invisible
    COLORREF crBegin = 0;
    COLORREF crMiddle = 0;
    COLORREF crEnd = 0;
};

// The client's HTML tooltip: a top-most pop-up that shows a tool's text over a background effect,
// with a drop shadow, optional fading and an anchor strip between the pointer and the body. The
// owner registers tools and passes its messages through RelayEvent; the window runs its own show
// and hide cycle on its timers. Everything runs on the owner's user-interface thread.
class CRichTipWnd : public CWnd {
public:
    enum : UINT {
        kMaskEffect = 0x02,  // effect and granularity
        kMaskColours = 0x04,
        kMaskDirection = 0x08,
        kMaskBehaviour = 0x10,
        kMaskTransparency = 0x20,
    };
    enum : UINT {
        kBehaviourForgetOnHide = 0x01,
        kBehaviourTrack = 0x02,
        kBehaviourKeepInTool = 0x04,
        kBehaviourKeepOnTip = 0x08,
        kBehaviourNoAutoPop = 0x10,
    };
    enum TipState { kHidden = 0, kAppearing = 1, kShown = 2, kDisappearing = 3 };
    enum : UINT_PTR {
        kShowTimer = 256,
        kAutoPopTimer = 257,
        kFadeInTimer = 258,
        kFadeOutTimer = 259,
        kAnimationTimer = 260,
    };
    // Sent by the renderer when the hovered hyperlink changes.
    static const UINT kRepaintMessage = WM_USER + 101;
    enum DelayKind { kDelayAutoPop = 2, kDelayInitial = 3, kDelayFadeIn = 4, kDelayFadeOut = 5, kDelayAnimation = 6 };

    // Takes the screen's pixels under a rectangle (screen coordinates) into a DC of its size.
    using SnapshotSource = std::function<void(HDC target, const RECT& screenRect)>;

    // Registers the window class when the module lacks it; a failed registration throws.
    CRichTipWnd();
    ~CRichTipWnd() override;

    // 1 on success. The owner may be null; balloon chooses the size set.
    BOOL Create(CWnd* pOwner, BOOL balloon);
    void AddTool(CWnd* pWnd, LPCWSTR text, LPCRECT rect = nullptr);
    // Reads MSG::pt (screen coordinates), never lParam. Does nothing before Create. Returns 0.
    BOOL RelayEvent(MSG* pMsg);
    void SetDefaultBehaviour(UINT behaviour) { m_nDefaultBehaviour = behaviour; }
    void SetDefaultDirection(UINT direction) { m_nDefaultDirection = direction; }
    void SetDelayTime(UINT kind, UINT ms);
    void HideTooltip();

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    virtual void DrawBorder(HDC hdc, HRGN rgn);

    // Composes the tip off screen and puts it on hdc (the window's own DC when null) in one copy.
    void PaintTip(HDC hdc, int transparency);

    // Tests and hosts read the registered tools: their count and the text of a window's tool with
    // the given rectangle (null: an empty one); false when there is none.
    int GetToolCount() const;
    bool GetToolText(HWND hWnd, LPCRECT rect, CString& text) const;
    TipState GetState() const { return m_nState; }
    int GetTransparency() const { return m_nTransparency; }
    HWND GetCurrentToolWindow() const { return m_hCurrentTool; }
    const TipToolInfo& GetCurrentTool() const { return m_current; }
    const TipToolInfo& GetNextTool() const { return m_next; }
    UINT GetFinalDirection() const { return m_nFinalDirection; }
    const CRect& GetTextRect() const { return m_rcText; }
    const CRect& GetBodyRect() const { return m_rcBody; }
    const CRect& GetTipRect() const { return m_rcWindow; }
    int GetAnchorHeight() const { return m_nSizes[5]; }
    int GetShadowDarkness() const { return m_nShadowDarkness; }
    CSize GetShadowOffset() const { return CSize(m_nShadowDx, m_nShadowDy); }
    // Offsets 0, 0: no shadow. Darkness in percent, at most 100.
    void SetShadow(int dx, int dy, int darkness, BOOL gradient, int depthX, int depthY);
    // The screen is read just before a tip shows; tests give their own picture instead.
    void SetSnapshotSource(SnapshotSource source) { m_snapshotSource = std::move(source); }
    CHtmlDrawer& GetDrawer() { return *m_pDrawer; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void ApplySizes(BOOL balloon);
    void OnMouseMoveRelayed(POINT pt);
    bool IsPointerOverTip() const;
    bool FindTool(POINT ownerClient, HWND* pWnd, TipToolInfo* pInfo) const;
    void ClearCurrentTool();
    void SetNewTooltip(HWND hWnd, const TipToolInfo& info, bool delay);
    void Pop();
    void StartAutoPop();
    void ShowStep();
    void AutoPopStep();
    void FadeInStep();
    void FadeOutStep();
    void AnimationStep();
    void PrepareAndShow(POINT pt);
    void ApplyDefaults(TipToolInfo& info) const;
    void FreeShape();
    void TakeSnapshot(const RECT& screenRect);

    CWnd* m_pOwner;
    std::unique_ptr<CHtmlDrawer> m_pDrawer;
    std::map<HWND, std::vector<TipToolInfo>> m_tools;

    UINT m_nAutoPopDelay;
    UINT m_nInitialDelay;
    UINT m_nFadeInTime;
    UINT m_nFadeOutTime;
    BOOL m_bFadeIn;
    BOOL m_bFadeOut;
    UINT m_nAnimationPeriod;
    UINT m_nDefaultBehaviour;
    UINT m_nDefaultDirection;
    UINT m_nDefaultEffect;
    BYTE m_nDefaultGranularity;
    BYTE m_nDefaultTransparency;
    COLORREF m_crDefaultBegin;
    COLORREF m_crDefaultMiddle;
    COLORREF m_crDefaultEnd;
    CBrush m_brBorder;
    int m_nBorderWidth;
    int m_nBorderHeight;
    int m_nShadowDx;
    int m_nShadowDy;
    int m_nShadowDarkness;
    BOOL m_bShadowGradient;
    int m_nShadowDepthX;
    int m_nShadowDepthY;
    BOOL m_bRepaintOnRequest;
    int m_nSizes[9];

    TipState m_nState;
    CPoint m_ptLast;
    HWND m_hCurrentTool;
    TipToolInfo m_current;
    HWND m_hNextTool;
    TipToolInfo m_next;
    bool m_bPending;
    bool m_bPendingDelay;
    int m_nTransparency;
    UINT m_nFinalDirection;
    CRect m_rcText;
    CRect m_rcBody;
    CRect m_rcWindow;
    CRgn m_rgnBody;
    CBitmap m_bmpBody;
    CBitmap m_bmpSnapshot;
    // Kept from one paint of a shown tip to the next: body with text and border, the background
    // with the shadow of m_nShadedTransparency, and the result.
    CBitmap m_bmpComposed;
    CBitmap m_bmpShaded;
    CBitmap m_bmpResult;
    bool m_bComposedValid;
    int m_nShadedTransparency;
    SnapshotSource m_snapshotSource;
};
