/*
 * Puts the theme's look on the base toast by overriding its font and painting hooks. The close
 * image is loaded once in the constructor and owned until destruction, and HasCloseImage decides
 * at each paint between that image and the base class's cross.
 */
#include "uitoast.h"
#include "uifonts.h"
#include "uiimage.h"
#include "uitheme.h"

const wchar_t CUiToast::kSkinCloseImage[] = L"popup_close.png";

CUiToast::CUiToast(LPCWSTR body, LPCWSTR caption, const Timing& timing)
    : CToastWnd(body, caption, timing), m_pCloseImage(CUiImage::Create(1))
{
    if (m_pCloseImage)
        m_pCloseImage->LoadFile(GetSkinPath() + kSkinCloseImage);
}

CUiToast::~CUiToast() { delete m_pCloseImage; }

CUiToast* CUiToast::Show(CWnd* pOwner, LPCWSTR body, LPCWSTR caption, const Timing& timing)
{
    CUiToast* pToast = new CUiToast(body, caption, timing);
    return pToast->Launch(pOwner) ? pToast : nullptr;
}

CToastWnd::Layout CUiToast::ComputeLayout(HDC hdc, const CString& body, const CString& caption)
{
    return CToastWnd::ComputeLayout(hdc, CUiFonts::GetNormalFont(), body, caption);
}

// Covers both failures, no image object and a file that did not load, so painting needs just this
// one test.
bool CUiToast::HasCloseImage() const { return m_pCloseImage && m_pCloseImage->IsValid(); }

HFONT CUiToast::GetBodyFont() const { return CUiFonts::GetNormalFont(); }

HFONT CUiToast::GetCaptionFont() const { return CUiFonts::GetBoldFont(); }

void CUiToast::PaintBackground(HDC hdc, const CRect& client) const
{
    const CUiTheme& theme = CUiTheme::GetInstance();
    // Flag 1 swaps the gradient, putting title colour 1 at the top, as in the hover tip.
    theme.PaintTitleBand(hdc, client, 1);
    HBRUSH frame = ::CreateSolidBrush(theme.GetBaseColor());
    ::FrameRect(hdc, &client, frame);
    ::DeleteObject(frame);
}

void CUiToast::PaintCloseButton(HDC hdc, const CRect& box, bool hot) const
{
    if (!HasCloseImage()) {
        PaintCloseCross(hdc, box, hot);
        return;
    }
    m_pCloseImage->DrawRect(hdc, box);
    // The image has no separate hot state, so a frame around the box marks it; the cross receives
    // the hot flag itself.
    if (hot) {
        HBRUSH brush = ::CreateSolidBrush(kCaptionColor);
        ::FrameRect(hdc, &box, brush);
        ::DeleteObject(brush);
    }
}
