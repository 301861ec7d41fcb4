#include <gtest/gtest.h>
#include <vector>
#include "iconbutton.h"
#include "memorydc.h"

namespace {

const COLORREF kHot = RGB(255, 0, 0);
const COLORREF kRest = RGB(0, 255, 0);

class ClickCounter : public CWnd {
public:
    int clicks = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 2002)
            ++clicks;
        return TRUE;
    }
};

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST, nullptr, L"cell", WS_POPUP | WS_VISIBLE, 1040, 860, 200, 120,
                                      nullptr, nullptr));
        ASSERT_TRUE(m_button.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 42, 42), &m_parent, 2002));
        ASSERT_EQ(0u, m_button.SetIconIds(294, 295));
        SetForegroundWindow(m_parent.m_hWnd);
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    // The button drawn for an item state into a 32 x 32 memory DC.
    void Draw(MemoryDC& dc, UINT state)
    {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_BUTTON;
        item.CtlID = 2002;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = m_button.m_hWnd;
        item.hDC = dc.dc();
        item.rcItem = {0, 0, 32, 32};
        m_button.DrawItem(&item);
    }
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CWnd::WalkPreTranslateTree(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }

    ClickCounter m_parent;
    CIconButton m_button;
};

TEST_F(IconButtonTest, AttachingMakesItOwnerDrawnAndSizesIconsByHotSpot)
{
    EXPECT_EQ(static_cast<DWORD>(BS_OWNERDRAW), m_button.GetStyle() & 0x1F);
    EXPECT_EQ(16, m_button.GetIconSize(0).cx);
    EXPECT_EQ(16, m_button.GetIconSize(1).cy);
    EXPECT_EQ(1u, m_button.SetIconIds(294, 9999));  // a missing icon drops both
    EXPECT_EQ(0, m_button.GetIconSize(0).cx);
    EXPECT_EQ(0u, m_button.SetIconIds(294, 0));
    EXPECT_EQ(0, m_button.GetIconSize(1).cx);
}

TEST_F(IconButtonTest, RestingHoveredAndPressedIcons)
{
    {
        MemoryDC dc(32, 32, RGB(1, 2, 3));
        Draw(dc, 0);
        EXPECT_EQ(kRest, dc.Pixel(8, 8));  // centred: (32 - 16) / 2
        EXPECT_EQ(kRest, dc.Pixel(23, 23));
        EXPECT_NE(kRest, dc.Pixel(24, 24));
    }
    {
        MemoryDC dc(32, 32, RGB(1, 2, 3));
        Draw(dc, ODS_SELECTED);
        EXPECT_EQ(kHot, dc.Pixel(9, 9));  // moved by the pressed offset
        EXPECT_EQ(kHot, dc.Pixel(24, 24));
        EXPECT_NE(kHot, dc.Pixel(8, 8));
        // The sunken border: shadow along the top and left.
        EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), dc.Pixel(0, 5));
        EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), dc.Pixel(31, 5));
    }
}

TEST_F(IconButtonTest, HoverStartsOverTheButtonAndEndsOnLeaving)
{
    RECT rc;
    m_button.GetWindowRect(&rc);
    // Tests beside this one move the shared pointer too: place it again until the move lands.
    for (int attempt = 0; attempt < 20 && !m_button.IsHovered(); ++attempt) {
        SetCursorPos(rc.left + 5, rc.top + 5);
        m_button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    }
    ASSERT_TRUE(m_button.IsHovered());
    {
        MemoryDC dc(32, 32, RGB(1, 2, 3));
        Draw(dc, 0);
        EXPECT_EQ(kHot, dc.Pixel(8, 8));
        EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), dc.Pixel(0, 5));  // raised border
    }
    SetCursorPos(rc.right + 60, rc.bottom + 60);
    DWORD start = GetTickCount();
    while (m_button.IsHovered() && GetTickCount() - start < 3000) {
        Pump();
        Sleep(10);
    }
    EXPECT_FALSE(m_button.IsHovered());
}

TEST_F(IconButtonTest, DoubleClickGivesTwoClicks)
{
    // Handed over one after the other as the message loop would, with nothing from the shared
    // display (other tests' pointer moves and activations) in between.
    const UINT sequence[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    for (UINT message : sequence) {
        MSG msg = {};
        msg.hwnd = m_button.m_hWnd;
        msg.message = message;
        msg.wParam = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
        msg.lParam = MAKELPARAM(4, 4);
        if (!CWnd::WalkPreTranslateTree(&msg))
            DispatchMessageW(&msg);
    }
    EXPECT_EQ(2, m_parent.clicks);
}

// How many more GDI objects the process can make: bitmaps are made until the system refuses, then
// freed. Unlike a per-process object count this works wherever the handle table is bounded.
size_t FreeGdiSlots()
{
    std::vector<HBITMAP> made;
    while (made.size() < 200000) {
        HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
        if (!bitmap)
            break;
        made.push_back(bitmap);
    }
    for (HBITMAP bitmap : made)
        DeleteObject(bitmap);
    return made.size();
}

TEST_F(IconButtonTest, SettingIconsAgainLeaksNoGdiObject)
{
    size_t before = FreeGdiSlots();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0u, m_button.SetIconIds(294, 295));
    size_t after = FreeGdiSlots();
    // Two icons per call, each with its bitmaps: a leak of GetIconInfo's copies would cost 400.
    EXPECT_LE(before, after + 4);
}

// Buttons with the same icons share them: the second still draws them after the first is gone.
TEST_F(IconButtonTest, AButtonGoingLeavesTheIconsItSharesDrawable)
{
    {
        CIconButton first;
        ASSERT_TRUE(first.Create(L"", WS_CHILD | WS_VISIBLE, CRect(50, 10, 82, 42), &m_parent, 2003));
        ASSERT_EQ(0u, first.SetIconIds(294, 295));
        ASSERT_EQ(0u, first.SetIconIds(295, 294));
    }
    MemoryDC dc(32, 32, RGB(1, 2, 3));
    Draw(dc, 0);
    EXPECT_EQ(kRest, dc.Pixel(8, 8));
    EXPECT_EQ(kRest, dc.Pixel(23, 23));
}

}  // namespace
