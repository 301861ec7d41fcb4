#pragma once
#include <windows.h>
#include "ctoastwnd.h"

class CUiImage;

// The notice toast in the theme: the shared fonts, the theme's title band and the theme's close
// image (kSkinCloseImage in the skin folder; the drawn cross when the theme lacks it). Layout,
// timing, stacking and no activation are those of CToastWnd.
class CUiToast : public CToastWnd {
public:
    static const wchar_t kSkinCloseImage[];

    // A new toast; each call shows one more. Null when the window cannot be made. The object
    // deletes itself when its window goes (time out, close button, owner destroyed). The main
    // window's popup notice is Show(mainWindow, body, caption).
    static CUiToast* Show(CWnd* pOwner, LPCWSTR body, LPCWSTR caption, const Timing& timing);
    static CUiToast* Show(CWnd* pOwner, LPCWSTR body, LPCWSTR caption) { return Show(pOwner, body, caption, Timing()); }
    // The layout in the theme's body font.
    static Layout ComputeLayout(HDC hdc, const CString& body, const CString& caption);

    // The theme's close image was found and is drawn.
    bool HasCloseImage() const;

protected:
    HFONT GetBodyFont() const override;
    HFONT GetCaptionFont() const override;
    void PaintBackground(HDC hdc, const CRect& client) const override;
    void PaintCloseButton(HDC hdc, const CRect& box, bool hot) const override;

private:
    CUiToast(LPCWSTR body, LPCWSTR caption, const Timing& timing);
    ~CUiToast() override;

    CUiImage* m_pCloseImage;
};
