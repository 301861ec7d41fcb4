#pragma once
#include <windows.h>
#include <memory>
#include "cbutton.h"
#include "uiimage.h"

// Notices the skinned buttons send their parent (SendMessage, wParam the control id).
enum : UINT {
    WM_SKIN_BUTTON_PRESS = 0x0501,  // lParam WM_LBUTTONDOWN or WM_LBUTTONUP, before the button acts
    WM_SKIN_BUTTON_ENTER = 0x0511,  // lParam 0, the mouse entered the button
};

// An owner-drawn push button painted from four skin images (normal, hot, pressed, disabled)
// stretched over its client area, with an optional caption on top. A button is "hot" exactly while
// it holds the mouse capture: it takes the capture on the first mouse move over it and gives it
// back when a move lands outside.
class CImageButton : public CButton {
public:
    enum { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };

    CImageButton();
    ~CImageButton() override;

    // Attaching adds BS_OWNERDRAW to the control's style.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT id, CWnd* pParent);
    void PreSubclassWindow();

    // normal and pressed both given: hot falls back to pressed and disabled to normal. Otherwise
    // the theme's default set is loaded and the paths are ignored. The button then takes the size
    // of the normal image (0 x 0 when it is missing), keeping its top-left corner.
    virtual void SetImages(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot = nullptr, LPCWSTR disabled = nullptr);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();

    void SetCaption(LPCWSTR caption);
    const CString& GetCaption() const { return m_strCaption; }
    void SetTextColor(COLORREF color) { m_clrNormal = color; }
    COLORREF GetTextColor() const { return m_clrNormal; }
    void SetHotTextColor(COLORREF color) { m_clrHot = color; }
    void SetTextX(int x) { m_nTextX = x; }
    void SetTextY(int y) { m_nTextY = y; }
    void SetToggled(BOOL toggled) { m_bToggled = toggled; }
    BOOL IsToggled() const { return m_bToggled; }
    void SetBold(BOOL bold) { m_bBold = bold; }
    // The state's picture, read from its file when first asked for.
    CUiImage* GetImage(int index) const;

    // Which image a button shows, from its owner-draw state and the mouse capture.
    static int GetDrawState(bool toggled, bool selected, bool disabled, bool hasCapture);
    // The four paths SetImages loads (normal, hot, pressed, disabled); `defaults` are the four file
    // names of the fallback set in the same order, joined to the skin folder.
    static void PickImagePaths(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot, LPCWSTR disabled,
                               const LPCWSTR defaults[4], const CString& skinFolder, CString paths[4]);

    void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;

protected:
    // Loads the normal image and sizes the button to it; the other states' images are read when
    // first drawn (a button of a bar is seldom pressed, and each read is a picture decode).
    void LoadImages(const CString paths[4]);
    int CurrentState(const DRAWITEMSTRUCT& item) const;
    // Image of the state stretched over the client, then the caption at (x, y); copied in one block.
    void PaintButton(const DRAWITEMSTRUCT& item, HFONT font, bool centreY);

    HCURSOR m_hHandCursor;
    mutable std::unique_ptr<CUiImage> m_pImages[4];
    // The file of each state's image; a state whose file is the normal one's shows that image.
    CString m_strImagePaths[4];
    mutable bool m_bImageRead[4] = {};
    CString m_strCaption;
    int m_nTextX;
    int m_nTextY;
    BOOL m_bToggled;
    COLORREF m_clrHot;
    COLORREF m_clrNormal;
    COLORREF m_clrDisabled;
    BOOL m_bBold;
    // The caption is the window text, read again at every drawing (no caption was set).
    bool m_bCaptionFromText;
};

// Tells its parent when the left button goes down or up on it (WM_SKIN_BUTTON_PRESS).
class CSkinPressButton : public CImageButton {
public:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
};

// Tells its parent when the mouse enters it (WM_SKIN_BUTTON_ENTER).
class CSkinHoverButton : public CImageButton {
public:
    void OnMouseEnter() override;
};

// Shows its window text when no caption was set, always in the normal font, always vertically
// centred; a changed window text is drawn at once.
class CSkinButton : public CImageButton {
public:
    void DrawItem(LPDRAWITEMSTRUCT pDrawItem) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A CSkinButton whose default image set is the long one.
class CSkinLongButton : public CSkinButton {
public:
    void SetImages(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hot = nullptr, LPCWSTR disabled = nullptr) override;
};
