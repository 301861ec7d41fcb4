#pragma once
#include <windows.h>
#include "cbutton.h"
#include "cpoint.h"

// A flat owner-drawn push button showing an icon: the second icon at rest, the first while the
// pointer is over it or it is pressed. It can show its parent's pixels as background (transparent
// after ReleaseBackground), shows the hand cursor, and turns a double click into a second click.
class CIconButton : public CButton {
public:
    CIconButton();
    ~CIconButton() override;

    // Attaching makes the button owner-drawn and remembers its type (a default push button sets
    // the default flag).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT id, CWnd* pParent);
    void PreSubclassWindow();
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    // 0, or 1 when an icon's information cannot be read (then neither icon is kept). A second id of
    // 0: no second icon.
    DWORD SetIconIds(int firstId, int secondId);
    DWORD SetFlatHotBorder(BOOL drawBorder, BOOL repaint = TRUE);
    // Transparent drawing from a fresh snapshot of the parent; the owner calls it after every move
    // or resize.
    DWORD ReleaseBackground(BOOL repaint = TRUE);

    BOOL IsHovered() const { return m_bHover; }
    BOOL IsDefault() const { return m_bIsDefault; }
    SIZE GetIconSize(int index) const { return SIZE{m_icons[index].width, m_icons[index].height}; }

    virtual void OnDrawBackground(HDC hdc, const RECT& rect);
    virtual void OnDrawBorder(HDC hdc, const RECT& rect);
    virtual void DrawTheIcon(HDC hdc, BOOL hasCaption, const RECT& item, RECT* pCaption, BOOL pressed, BOOL disabled);
    virtual void DrawTheBitmap(HDC hdc, BOOL hasCaption, const RECT& item, RECT* pCaption, BOOL pressed, BOOL disabled);
    virtual void DrawTheText(HDC hdc, LPCWSTR caption, const RECT& item, RECT* pCaption, BOOL pressed, BOOL disabled);

    void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;
    void OnKillFocus(CWnd* pNewWnd) override;

private:
    struct Icon {
        HICON handle;
        int width;
        int height;
    };
    void FreeIcons();
    void FreeBackground();
    void EndHover();
    void ResetColors();

    CPoint m_ptImageOrg;
    CPoint m_ptPressedOffset;
    BOOL m_bHover;
    BOOL m_bTransparent;
    BOOL m_bPressed, m_bFocused, m_bDisabled;
    BOOL m_bIsDefault;
    BOOL m_bDrawBorder;
    COLORREF m_crInBack, m_crInText, m_crOutBack, m_crOutText, m_crFocusBack, m_crFocusText;
    HCURSOR m_hCursor;
    HDC m_hBackDC;
    HBITMAP m_hBackBitmap;
    HGDIOBJ m_hBackOld;
    BOOL m_bAlwaysTrack;
    UINT m_nTypeStyle;
    Icon m_icons[2];
};
