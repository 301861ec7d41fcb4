// The notice toast in the theme: the shared fonts, the title band and the theme's close image.
#include <gtest/gtest.h>
#include "memorydc.h"
#include "uifonts.h"
#include "uiimage.h"
#include "uitheme.h"
#include "uitoast.h"

namespace {
// Red must exceed both other channels by more than 60, so white and grey fail while (200, 100,
// 100) passes. The channels widen to int, so adding 60 cannot wrap.
bool IsReddish(COLORREF c) { return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60; }
bool IsDark(COLORREF c) { return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110; }

// Counts the pixels that pass the test, each true adding 1. The right and bottom edges are
// exclusive, as usual for a RECT.
int CountPixels(const MemoryDC& m, const RECT& rc, bool (*test)(COLORREF))
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            n += test(m.Pixel(x, y));
    return n;
}
}  // namespace

TEST(ThemedToast, LaysOutInTheSharedFontAndDrawsTheThemesCloseImage)
{
    ASSERT_TRUE(StartGdiPlus());
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP, 50, 50, 300, 200, nullptr, nullptr));
    CUiToast* pToast = CUiToast::Show(&owner, L"Device: bus 7\r\nResult: done", L"Control");
    ASSERT_NE(nullptr, pToast);
    ASSERT_TRUE(pToast->HasCloseImage()) << "the theme ships " << CString(CUiToast::kSkinCloseImage).GetString();

    const CUiToast::Layout& layout = pToast->GetLayout();
    HDC hdc = CreateCompatibleDC(nullptr);
    // The same text is measured again with the shared font on a separate DC; equal sizes show that
    // the toast was laid out with that font.
    CUiToast::Layout expected = CToastWnd::ComputeLayout(hdc, CUiFonts::GetNormalFont(),
                                                         L"Device: bus 7\r\nResult: done", L"Control");
    DeleteDC(hdc);
    EXPECT_EQ(expected.window, layout.window);
    EXPECT_EQ(expected.text, layout.text);

    MemoryDC m(layout.window.cx, layout.window.cy, RGB(0, 255, 0));
    SendMessageW(pToast->m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    EXPECT_GT(CountPixels(m, layout.caption, IsReddish), 10);
    // Red belongs to the caption, so one reddish pixel in the text area would mean that the image
    // was drawn too low.
    EXPECT_EQ(0, CountPixels(m, layout.text, IsReddish));
    EXPECT_GT(CountPixels(m, layout.text, IsDark), 20);

    // The image alone on white: its centre lies on the cross, its corner is transparent.
    CUiImage* pImage = CUiImage::Create(1);
    ASSERT_TRUE(pImage->LoadFile(GetSkinPath() + CUiToast::kSkinCloseImage));
    MemoryDC alone(16, 16, RGB(255, 255, 255));
    pImage->DrawRect(alone.dc(), CRect(0, 0, 16, 16));
    delete pImage;
    // The centre colour of the lone image is the reference for the same offset, (8, 8), inside the
    // toast's close box.
    COLORREF cross = alone.Pixel(8, 8);
    ASSERT_NE(RGB(255, 255, 255), cross);
    const CRect& box = layout.close;
    // The box is 16 by 16, 2 pixels from the right edge and 6 from the top; a toast 200 wide would
    // have it from x = 182 to 198.
    EXPECT_EQ(CRect(layout.window.cx - 18, 6, layout.window.cx - 2, 22), box);
    EXPECT_EQ(cross, m.Pixel(box.left + 8, box.top + 8));
    // Where the image is transparent the title band shows through (the band runs top to bottom).
    EXPECT_EQ(m.Pixel(box.left - 1, box.top + 1), m.Pixel(box.left + 1, box.top + 1));
    // A coarse grid is enough to find an area left unpainted, which would still be green.
    for (int y = 0; y < layout.window.cy; y += 7)
        for (int x = 0; x < layout.window.cx; x += 7)
            ASSERT_NE(RGB(0, 255, 0), m.Pixel(x, y)) << x << "," << y;
    owner.DestroyWindow();
}
