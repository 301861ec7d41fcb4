// The skinned dialog base under Xvfb: hook order, bars after resizes, the rounded region, painted
// pixels, dragging by the title bar, the close button and the shadow that follows its owner.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "memorydc.h"
#include "skindialog.h"
#include "testpictures.h"
#include "uitestres.h"
#include "uitheme.h"

namespace {

// The tests open a real dialog, resize, print, click and drag it, and compare window rectangles,
// regions and pixels with fixed numbers. CRecordingDialog overrides the hooks of the skinned base
// and logs each call as a text in events, so one comparison shows both the order and the sizes
// seen. SkinDialogTest opens the dialog at a given place and destroys it if the test has not.
// SkinDialogMouse adds real mouse input, which the dialog sees only while Pump runs the message
// queue.
const COLORREF kExtra = RGB(255, 0, 255);

// Empties the queue at least once, even for 0 ms, and then again every few milliseconds until the
// time is up. The unsigned difference stays right when GetTickCount wraps to 0.
void Pump(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
}

RECT ChildRectInParent(HWND child)
{
    RECT rc;
    GetWindowRect(child, &rc);
    // A rectangle is passed as its two corner points, hence the count of 2; nullptr means from
    // screen coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

class CRecordingDialog : public CSkinDialog {
public:
    CRecordingDialog() : CSkinDialog(IDD_SKINTEST, nullptr) {}
    std::vector<std::string> events;
    RECT regionInSizeExtra = {};
    bool closed = false;
    bool sizeBeforeBars = false;

    // With sizeBeforeBars set, a WM_SIZE arrives before the base class has created the bars, so
    // the size hook runs with no bar to measure.
    int OnCreate(LPCREATESTRUCTW cs) override
    {
        if (sizeBeforeBars)
            SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(150, 90));
        return CSkinDialog::OnCreate(cs);
    }
    int OnCreateExtra(LPCREATESTRUCTW) override
    {
        events.push_back(GetTitleBar() && GetTitleBar()->m_hWnd && GetBottomBar() && GetBottomBar()->m_hWnd
                             ? "create-extra with both bars"
                             : "create-extra without bars");
        return 0;
    }
    // The bar's width goes into the text only when the bar exists. It is measured inside the hook,
    // so the text also proves that the bars were moved before the hook ran.
    void OnSizeExtra(UINT, int cx, int cy) override
    {
        std::string e = "size-extra " + std::to_string(cx) + "x" + std::to_string(cy);
        if (GetTitleBar() && GetTitleBar()->m_hWnd) {
            RECT bar = ChildRectInParent(GetTitleBar()->m_hWnd);
            e += " bar " + std::to_string(bar.right - bar.left);
        }
        events.push_back(e);
        regionInSizeExtra = RECT{};
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        // GetWindowRgn copies into a region that must already exist and returns ERROR for a window
        // without one; regionInSizeExtra then stays empty.
        if (GetWindowRgn(m_hWnd, rgn) != ERROR)
            GetRgnBox(rgn, &regionInSizeExtra);
        DeleteObject(rgn);
    }
    BOOL OnInitDialog() override
    {
        events.push_back("init");
        return CSkinDialog::OnInitDialog();
    }
    void DrawExtra(HDC hdc) override
    {
        RECT mark = {100, 100, 110, 110};
        HBRUSH brush = CreateSolidBrush(kExtra);
        FillRect(hdc, &mark, brush);
        DeleteObject(brush);
    }
    void OnClose() override
    {
        closed = true;
        CSkinDialog::OnClose();
    }
};

class SkinDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGdiPlus(); }
    void TearDown() override
    {
        // A test may have closed the dialog already, which leaves m_hWnd null.
        if (m_dlg.m_hWnd)
            m_dlg.DestroyWindow();
    }
    // The dialog is created at its template size and resized only afterwards, so events holds at
    // least one size from creation before the size asked for here.
    void Open(int x, int y, int w, int h)
    {
        ASSERT_TRUE(m_dlg.Create(IDD_SKINTEST, nullptr));
        m_dlg.SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        m_dlg.ShowWindow(SW_SHOW);
        Pump(50);
    }
    CRecordingDialog m_dlg;
};

TEST_F(SkinDialogTest, HooksRunInOrderAndBarsFollowEveryResize)
{
    Open(100, 100, 300, 200);
    ASSERT_GE(m_dlg.events.size(), 3u);
    EXPECT_EQ("create-extra with both bars", m_dlg.events[0]);
    EXPECT_EQ(0u, m_dlg.events[1].find("size-extra")) << m_dlg.events[1];
    EXPECT_EQ("init", m_dlg.events[2]) << "the first WM_SIZE follows WM_CREATE, before WM_INITDIALOG";
    EXPECT_NE(0, m_dlg.GetTitleBar()->GetExStyle() & WS_EX_CONTROLPARENT);

    RECT client;
    m_dlg.GetClientRect(&client);
    EXPECT_EQ(300, client.right) << "the skinned frame has no system border";
    EXPECT_EQ(200, client.bottom);
    // The bar is 300 less one pixel of border on each side.
    EXPECT_EQ("size-extra 300x200 bar 298", m_dlg.events.back());
    // Inside that border the title bar takes 30 rows, 1 to 31, and the bottom bar 10 rows, ending
    // at 200 - 1 = 199.
    RECT top = ChildRectInParent(m_dlg.GetTitleBar()->m_hWnd);
    RECT bottom = ChildRectInParent(m_dlg.GetBottomBar()->m_hWnd);
    EXPECT_EQ((RECT{1, 1, 299, 31}.right), top.right);
    EXPECT_EQ(1, top.left);
    EXPECT_EQ(1, top.top);
    EXPECT_EQ(31, top.bottom);
    EXPECT_EQ(1, bottom.left);
    EXPECT_EQ(189, bottom.top);
    EXPECT_EQ(199, bottom.bottom);
    // The size hook runs before the region is renewed: it still sees the template's size.
    EXPECT_GT(m_dlg.regionInSizeExtra.right, 0);
    EXPECT_NE(300, m_dlg.regionInSizeExtra.right);

    m_dlg.SetWindowPos(nullptr, 0, 0, 260, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ("size-extra 260x150 bar 258", m_dlg.events.back());
    // The region is one step behind: at a width of 260 the hook still finds the one made for 300.
    EXPECT_EQ(300, m_dlg.regionInSizeExtra.right);
    bottom = ChildRectInParent(m_dlg.GetBottomBar()->m_hWnd);
    EXPECT_EQ(139, bottom.top);
    EXPECT_EQ(259, bottom.right);

    // The close button sits 25 pixels left of the bar's right edge, 4 below its top.
    RECT close = ChildRectInParent(m_dlg.GetTitleBar()->GetCloseButton().m_hWnd);
    EXPECT_EQ(258 - 25, close.left);
    EXPECT_EQ(4, close.top);
    EXPECT_EQ(18, close.right - close.left) << "sized to its skin image";

    // Corner pixels are cut off and the middles of the edges are not. 259 is the last column, so
    // the region has to reach 260, as its right and lower bounds are exclusive.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(m_dlg.m_hWnd, rgn));
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(PtInRegion(rgn, 259, 149));
    EXPECT_TRUE(PtInRegion(rgn, 130, 0));
    EXPECT_TRUE(PtInRegion(rgn, 259, 75));
    DeleteObject(rgn);
    // Bars are rounded on their outer corners only.
    rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(m_dlg.GetTitleBar()->m_hWnd, rgn));
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    // The bar is 30 high, so (0, 29) is its lower left corner, which stays square.
    EXPECT_TRUE(PtInRegion(rgn, 0, 29));
    DeleteObject(rgn);
}

TEST_F(SkinDialogTest, SizeBeforeTheBarsStillRunsTheHookAndTheRegion)
{
    // Must be set before Open, because OnCreate reads it while the window is being created.
    m_dlg.sizeBeforeBars = true;
    Open(100, 100, 300, 200);
    ASSERT_GE(m_dlg.events.size(), 2u);
    EXPECT_EQ("size-extra 150x90", m_dlg.events[0]) << "no bars to move yet";
    EXPECT_EQ("create-extra with both bars", m_dlg.events[1]);
}

TEST_F(SkinDialogTest, PaintsBaseBodyExtraAndBands)
{
    Open(100, 100, 300, 200);
    const CUiTheme& theme = CUiTheme::GetInstance();
    MemoryDC m(300, 200, RGB(1, 2, 3));
    // PRF_CLIENT without PRF_CHILDREN prints the dialog alone, so the places under the bars show
    // its own colour.
    m_dlg.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m.dc()), PRF_CLIENT);
    EXPECT_EQ(theme.GetBaseColor(), m.Pixel(0, 100)) << "left border";
    EXPECT_EQ(theme.GetBaseColor(), m.Pixel(299, 100)) << "right border";
    EXPECT_EQ(theme.GetBaseColor(), m.Pixel(150, 20)) << "under the title bar";
    EXPECT_EQ(theme.GetBaseColor(), m.Pixel(150, 195)) << "under the bottom bar";
    // The white body runs one row under each bar: row 30 is the title bar's last and row 189 the
    // bottom bar's first.
    EXPECT_EQ(RGB(255, 255, 255), m.Pixel(1, 30));
    EXPECT_EQ(RGB(255, 255, 255), m.Pixel(298, 189));
    EXPECT_EQ(kExtra, m.Pixel(105, 105));

    MemoryDC band(298, 30, RGB(1, 2, 3));
    m_dlg.GetTitleBar()->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(band.dc()), PRF_CLIENT);
    EXPECT_TRUE(ColourNear(band.Pixel(150, 0), theme.GetTitleColor(0), 2));
    // A gradient's last row may stop one step short of the end colour, and a step over 10 rows is
    // larger than over 30, so the far ends are compared more loosely.
    EXPECT_TRUE(ColourNear(band.Pixel(150, 29), theme.GetTitleColor(1), 10));
    MemoryDC foot(298, 10, RGB(1, 2, 3));
    m_dlg.GetBottomBar()->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(foot.dc()), PRF_CLIENT);
    EXPECT_TRUE(ColourNear(foot.Pixel(150, 0), theme.GetTitleColor(1), 2)) << "the bottom band is reversed";
    EXPECT_TRUE(ColourNear(foot.Pixel(150, 9), theme.GetTitleColor(0), 15));
}

TEST_F(SkinDialogTest, CloseButtonClosesThroughOnClose)
{
    Open(100, 100, 300, 200);
    // BM_CLICK makes the button act as if pressed and released, without moving the mouse; the pump
    // then lets anything posted run.
    m_dlg.GetTitleBar()->GetCloseButton().SendMessage(BM_CLICK);
    Pump(50);
    EXPECT_TRUE(m_dlg.closed);
    EXPECT_EQ(nullptr, m_dlg.m_hWnd) << "the dialog's own close handling ended it";
}

class SkinDialogMouse : public SkinDialogTest {
protected:
    // Absolute input spans 0 to 65535 over the primary screen, whatever its size. Adding half the
    // screen size before dividing rounds to the nearest unit: x = 300 on 1024 pixels gives
    // 19661012 / 1023 = 19218.
    static void MouseTo(int x, int y, DWORD flags = 0)
    {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dx = (x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = (y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
        SendInput(1, &in, sizeof(in));
    }
    // Without a move flag the button acts wherever the pointer is, so MouseTo has to come first.
    static void Button(DWORD flag)
    {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flag;
        SendInput(1, &in, sizeof(in));
    }
};

TEST_F(SkinDialogMouse, PressAndDragMovesTheDialogHoverDoesNot)
{
    Open(200, 200, 300, 200);
    m_dlg.SetForegroundWindow();
    Pump(50);
    RECT before;
    m_dlg.GetWindowRect(&before);
    // Passing over the bar with no button held leaves the dialog where it is.
    for (int x = 250; x <= 400; x += 10) {
        // y = 215 is inside the title bar, which covers rows 201 to 231 on the screen.
        MouseTo(x, 215);
        Pump(10);
    }
    MouseTo(600, 600);
    Pump(100);
    RECT after;
    m_dlg.GetWindowRect(&after);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);

    // Press on the bar, drag by (40, 30), release.
    MouseTo(300, 215);
    Pump(30);
    // Press, moves and release are queued together with no pump between them. Should handling the
    // press enter a move loop, that loop ends only at the release, and this thread could not send
    // one while inside it.
    Button(MOUSEEVENTF_LEFTDOWN);
    MouseTo(320, 230);
    MouseTo(340, 245);
    Button(MOUSEEVENTF_LEFTUP);
    Pump(300);
    m_dlg.GetWindowRect(&after);
    // Turning pixels into absolute units and back may cost one pixel.
    EXPECT_NEAR(before.left + 40, after.left, 1);
    EXPECT_NEAR(before.top + 30, after.top, 1);
    // The high bit means the button is down now; a lost release would carry over into later tests.
    EXPECT_EQ(0, GetAsyncKeyState(VK_LBUTTON) & 0x8000);

    // And no longer follows the mouse afterwards.
    MouseTo(500, 500);
    Pump(100);
    RECT later;
    m_dlg.GetWindowRect(&later);
    EXPECT_EQ(after.left, later.left);
    EXPECT_EQ(after.top, later.top);
}

TEST_F(SkinDialogTest, ShadowFollowsMovesAndHidesWhenMinimised)
{
    ASSERT_TRUE(CShadowWnd::IsInitialized());
    Open(100, 120, 300, 200);
    HWND shadow = m_dlg.GetShadow().GetShadowWindow();
    ASSERT_TRUE(IsWindow(shadow));
    EXPECT_NE(0, GetWindowLongPtrW(shadow, GWL_EXSTYLE) & WS_EX_LAYERED);
    // WS_EX_TRANSPARENT lets the mouse through to what lies under the shadow.
    EXPECT_NE(0, GetWindowLongPtrW(shadow, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(m_dlg.m_hWnd, GetWindow(shadow, GW_OWNER));
    EXPECT_TRUE(IsWindowVisible(shadow));
    EXPECT_EQ(CShadowWnd::kEnabled | CShadowWnd::kShown | CShadowWnd::kOwnerVisible, m_dlg.GetShadow().GetStatus());
    RECT rc;
    GetWindowRect(shadow, &rc);
    // The shadow is set off by 5 pixels both ways from the dialog at (100, 120) and has the same
    // size as its owner.
    EXPECT_EQ(105, rc.left);
    EXPECT_EQ(125, rc.top);
    EXPECT_EQ(300, rc.right - rc.left);

    m_dlg.SetWindowPos(nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(shadow, &rc);
    EXPECT_EQ(405, rc.left);
    EXPECT_EQ(305, rc.top);

    // Growing defers the new picture to the owner's next paint; shrinking redraws it at once.
    m_dlg.SetWindowPos(nullptr, 0, 0, 340, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(shadow, &rc);
    EXPECT_EQ(300, rc.right - rc.left) << "not before the owner has painted";
    // UpdateWindow sends the pending WM_PAINT directly, so the new picture is there without a
    // pump.
    m_dlg.UpdateWindow();
    GetWindowRect(shadow, &rc);
    EXPECT_EQ(340, rc.right - rc.left);
    EXPECT_EQ(230, rc.bottom - rc.top);
    m_dlg.SetWindowPos(nullptr, 0, 0, 280, 190, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(shadow, &rc);
    EXPECT_EQ(280, rc.right - rc.left);

    m_dlg.ShowWindow(SW_MINIMIZE);
    Pump(30);
    EXPECT_FALSE(IsWindowVisible(shadow));
    EXPECT_EQ(0, m_dlg.GetShadow().GetStatus() & CShadowWnd::kShown);
    m_dlg.ShowWindow(SW_RESTORE);
    Pump(30);
    EXPECT_TRUE(IsWindowVisible(shadow));

    m_dlg.ShowWindow(SW_HIDE);
    // There is no pump here: the shadow has to follow within the ShowWindow call itself.
    EXPECT_FALSE(IsWindowVisible(shadow));
    m_dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(shadow));

    // The owner outlives nothing: destroying it takes the shadow window along.
    m_dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(shadow));
}

TEST_F(SkinDialogTest, AnOwnerThatOutlivesItsShadowObjectStillWorks)
{
    Open(100, 100, 200, 100);
    {
        // The dialog already has its own shadow, so two follow the same owner until this one goes
        // out of scope while the window lives on.
        CShadowWnd extra;
        extra.Create(m_dlg.m_hWnd);
        m_dlg.SetWindowPos(nullptr, 150, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The object is gone; the owner's messages must not reach it.
    m_dlg.SetWindowPos(nullptr, 160, 160, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A move and a growth are both tried because a growing owner renews its shadow only at its
    // next paint, which the pump brings.
    m_dlg.SetWindowPos(nullptr, 0, 0, 220, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(30);
    m_dlg.DestroyWindow();
    EXPECT_EQ(nullptr, m_dlg.m_hWnd);
}

}  // namespace
