/*
 * Drives a colour button and its pop-up palette on real windows, mostly by posted mouse messages,
 * and reads back colours, positions and painted pixels. The fixture builds a parent, the button
 * and a static companion control. A pick travels from the palette to the button's colour, the
 * companion's text and a click notice that the parent counts. Posted messages do nothing until
 * they are dispatched, so the tests pump the queue after each simulated gesture and only then
 * check the outcome.
 */
#include <gtest/gtest.h>
#include "colorbutton.h"
#include "memorydc.h"
#include "windowtext.h"

namespace {

// Counts click notices from control 40 alone, the identifier SetUp gives the colour button. Other
// commands are reported as handled and not counted.
class CommandCounter : public CWnd {
public:
    int clicks = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 40)
            ++clicks;
        return TRUE;
    }
};

// Dispatches this thread's messages for at least the given time, and makes at least one pass even
// for 0. The unsigned subtraction stays right when the tick count wraps round.
void Pump(DWORD ms = 100)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent comes first because both children need its handle. A failed assertion here
        // also keeps the test body from running on missing windows.
        ASSERT_TRUE(
            m_parent.CreateEx(0, nullptr, L"settings", WS_POPUP | WS_VISIBLE, 700, 300, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(m_button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 50, 30), &m_parent, 40));
        ASSERT_TRUE(
            m_companion.CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 60, 10, 80, 20, m_parent.m_hWnd, nullptr));
        // The companion shows the picked colour as six hex digits, which Companion() reads back.
        m_button.m_hCompanion = m_companion.m_hWnd;
    }
    // Destroying the parent destroys its child windows with it.
    void TearDown() override { m_parent.DestroyWindow(); }
    CString Companion()
    {
        CString text;
        m_companion.GetWindowText(text);
        return text;
    }
    CommandCounter m_parent;
    CColorButton m_button;
    CWnd m_companion;
};

TEST_F(ColorButtonTest, CellColoursAndGridLines)
{
    // Cells are numbered along the rows, 19 to a row. With 12 rows the last one is 18 + 19 * 11 =
    // 227, so -1 and 228 lie just outside and give CLR_INVALID.
    struct {
        int cell;
        COLORREF color;
    } cells[] = {{0, RGB(255, 255, 255)},
                 {19 * 10, RGB(23, 23, 23)},
                 {19 * 11, RGB(0, 0, 0)},
                 {1, RGB(0, 0, 0)},
                 {7 + 19 * 2, RGB(51, 0, 102)},
                 {6 + 19 * 5, RGB(0, 255, 255)},
                 {18 + 19 * 11, RGB(255, 255, 255)},
                 {13 + 19 * 6, RGB(51 * 5, 0, 0)},
                 {-1, CLR_INVALID},
                 {228, CLR_INVALID}};
    for (const auto& c : cells)
        EXPECT_EQ(c.color, CColorButton::CellColor(c.cell)) << c.cell;

    // A cell takes ten pixels each way, and offsets that are multiples of ten are grid lines,
    // which belong to no cell. (15, 25) is column 1, row 2, so the cell is 1 + 19 * 2 = 39.
    struct {
        int dx, dy, cell;
    } points[] = {{5, 5, 0}, {15, 25, 39}, {10, 5, -1}, {5, 20, -1}, {189, 119, 18 + 19 * 11}, {0, 0, -1}};
    for (const auto& p : points)
        EXPECT_EQ(p.cell, CColorButton::CellAt(p.dx, p.dy)) << p.dx << "," << p.dy;
}

TEST_F(ColorButtonTest, PaletteStaysOnTheScreen)
{
    // The usual place is the button's left edge and one pixel above its bottom, so a bottom of 120
    // gives 119. A palette 191 wide starting at 1250 would end at 1441, past 1280, and moves back
    // to 1089; a left edge of -30 becomes 0.
    struct {
        RECT button;
        POINT at;
    } cases[] = {{{100, 100, 140, 120}, {100, 119}},
                 {{1250, 100, 1270, 120}, {1280 - 191, 119}},  // right edge: flush with it
                 {{-30, 100, 10, 120}, {0, 119}},
                 {{100, 1000, 140, 1020}, {100, 1020 - 151}}};  // bottom: above the button
    for (const auto& c : cases) {
        POINT at = CColorButton::PalettePosition(c.button, 1280, 1024);
        EXPECT_EQ(c.at.x, at.x);
        EXPECT_EQ(c.at.y, at.y);
    }
}

TEST_F(ColorButtonTest, FaceShowsTheColourUnlessTheNotch)
{
    m_button.SetColor(RGB(0, 0, 255));
    // The canvas starts in a colour that none of the checks expects, so a pixel the drawing leaves
    // alone fails.
    MemoryDC dc(40, 20, RGB(1, 2, 3));
    m_button.DrawFace(dc.dc(), CRect(0, 0, 40, 20));
    EXPECT_EQ(RGB(0, 0, 255), dc.Pixel(10, 8));
    EXPECT_EQ(RGB(255, 255, 255), dc.Pixel(0, 0));  // white frame top-left
    // The notch (31, 13)-(37, 17): an arrow of rows 5, 3 and 1 wide on the face colour.
    EXPECT_EQ(RGB(0, 0, 0), dc.Pixel(31, 13));
    // The arrow covers x 31 to 35 in row 13, 32 to 34 in row 14 and only 33 in row 15. This is its
    // tip; the next two points lie just outside it.
    EXPECT_EQ(RGB(0, 0, 0), dc.Pixel(33, 15));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), dc.Pixel(31, 15));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), dc.Pixel(36, 13));
    Pump(50);
}

TEST_F(ColorButtonTest, PickACellByPostedMessages)
{
    ASSERT_TRUE(m_button.OpenPalette());
    HWND palette = m_button.GetPaletteWnd();
    ASSERT_TRUE(IsWindow(palette));
    EXPECT_EQ(palette, GetCapture());
    ReleaseCapture();  // the pointer belongs to the tests running beside this one
    const std::wstring title = ::WindowText(palette);
    EXPECT_STREQ(L"Palatte", title.c_str());
    RECT wr;
    GetWindowRect(palette, &wr);
    EXPECT_EQ(191, wr.right - wr.left);
    EXPECT_EQ(150, wr.bottom - wr.top);
    Pump();

    // Press, move onto cell 39 (column 1, row 2 of the grid), release.
    POINT client = {0, 0};
    ClientToScreen(palette, &client);
    // Cell offsets count from the window's corner but mouse messages from the client area's, so
    // the frame has to come off. One number serves x and y, which needs a frame as thick at the
    // top as at the left.
    int border = client.x - wr.left;
    PostMessageW(palette, WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0));
    PostMessageW(palette, WM_MOUSEMOVE, 0, MAKELPARAM(15 - border, 25 - border));
    PostMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(15 - border, 25 - border));
    Pump();
    EXPECT_FALSE(m_button.IsPaletteOpen());
    EXPECT_FALSE(IsWindow(palette));
    EXPECT_EQ(CColorButton::CellColor(39), m_button.GetColor());
    EXPECT_EQ(1, m_parent.clicks);
    // Red, green, blue, two digits each: 102 is 66 in hex.
    EXPECT_STREQ(L"000066", Companion());

    // The same colour again: no click.
    ASSERT_TRUE(m_button.OpenPalette());
    palette = m_button.GetPaletteWnd();
    ReleaseCapture();
    Pump();
    PostMessageW(palette, WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0));
    PostMessageW(palette, WM_MOUSEMOVE, 0, MAKELPARAM(15 - border, 25 - border));
    // CellAt gives -1 for x = 10, and that must not reach the button as CLR_INVALID.
    PostMessageW(palette, WM_MOUSEMOVE, 0, MAKELPARAM(10 - border, 25 - border));  // a grid line
    PostMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(10 - border, 25 - border));
    Pump();
    EXPECT_EQ(CColorButton::CellColor(39), m_button.GetColor());
    EXPECT_EQ(1, m_parent.clicks);
}

TEST_F(ColorButtonTest, APlainClickLeavesThePaletteOpenForAPick)
{
    // The press goes to the button; the palette then has the capture, so the release arrives
    // there, at the same screen point in the palette's coordinates.
    POINT press = {20, 10};
    m_button.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    Pump();
    ASSERT_TRUE(m_button.IsPaletteOpen());
    HWND palette = m_button.GetPaletteWnd();
    ReleaseCapture();  // the pointer belongs to the tests running beside this one
    // Goes through screen coordinates from one window to the other. The result can be negative,
    // which MAKELPARAM keeps as a signed 16-bit word.
    POINT release = press;
    ClientToScreen(m_button.m_hWnd, &release);
    ScreenToClient(palette, &release);
    PostMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    Pump();
    EXPECT_TRUE(m_button.IsPaletteOpen());
    EXPECT_TRUE(IsWindow(palette));
    EXPECT_EQ(0, m_parent.clicks);

    // Then a click on cell 39 picks it.
    RECT wr;
    GetWindowRect(palette, &wr);
    // Offset (15, 25) from the window's corner is cell 39; ScreenToClient takes the frame off.
    POINT cell = {wr.left + 15, wr.top + 25};
    ScreenToClient(palette, &cell);
    PostMessageW(palette, WM_MOUSEMOVE, 0, MAKELPARAM(cell.x, cell.y));
    PostMessageW(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.x, cell.y));
    PostMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(cell.x, cell.y));
    Pump();
    EXPECT_FALSE(m_button.IsPaletteOpen());
    EXPECT_EQ(CColorButton::CellColor(39), m_button.GetColor());
    EXPECT_EQ(1, m_parent.clicks);
}

TEST_F(ColorButtonTest, EyedropperTakesThePixelOfAPaintedWindow)
{
    CWnd target;
    ASSERT_TRUE(
        target.CreateEx(WS_EX_TOPMOST, nullptr, L"target", WS_POPUP | WS_VISIBLE, 1000, 700, 60, 60, nullptr, nullptr));
    // The window's own first painting has to be over before the fill below, or it could wipe the
    // colour out again.
    Pump();
    HDC dc = GetDC(target.m_hWnd);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    RECT all = {0, 0, 60, 60};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(target.m_hWnd, dc);
    // GDI batches drawing calls, so the fill must be pushed out before a pixel is read from the
    // screen.
    GdiFlush();

    ASSERT_TRUE(m_button.OpenPalette());
    HWND palette = m_button.GetPaletteWnd();
    ReleaseCapture();
    Pump();
    // The middle of the target, which spans 1000 to 1060 and 700 to 760; the screen must be large
    // enough to show it.
    POINT over = {1030, 730};
    ScreenToClient(palette, &over);
    PostMessageW(palette, WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0));
    PostMessageW(palette, WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    PostMessageW(palette, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
    Pump();
    EXPECT_EQ(RGB(10, 200, 30), m_button.GetColor());
    // 10, 200 and 30 are 0A, C8 and 1E in hex.
    EXPECT_STREQ(L"0AC81E", Companion());
    target.DestroyWindow();
}

TEST_F(ColorButtonTest, EyedropperCursorWhileOpen)
{
    ASSERT_TRUE(m_button.GetEyedropperCursor());
    ASSERT_TRUE(m_button.OpenPalette());
    ReleaseCapture();
    Pump();
    // The low word of lParam is the hit-test code. With 0 the button shows the eyedropper, with 1,
    // the client area, it does not.
    m_button.SendMessage(WM_SETCURSOR, 0, 0);
    EXPECT_EQ(m_button.GetEyedropperCursor(), GetCursor());
    m_button.SendMessage(WM_SETCURSOR, 0, 1);
    EXPECT_NE(m_button.GetEyedropperCursor(), GetCursor());
    m_button.ClosePalette();
}

}  // namespace
