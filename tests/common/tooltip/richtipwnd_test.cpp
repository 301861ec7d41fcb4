// The tip window under Xvfb: its show and hide cycle driven by its own timer messages, what it
// composes over a known background, and what hides it.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "cbutton.h"
#include "gdicount.h"
#include "htmldrawer.h"
#include "memorydc.h"
#include "richtipwnd.h"
#include "tempfolder.h"

namespace {

// Puts a real CRichTipWnd through its cycle over an owner window with two buttons, relaying
// made-up input messages and sending WM_TIMER by hand, so that no test waits for real time. Rest
// moves the pointer and relays the move, Step delivers one timer message and the painting after
// it, and Running asks for a timer and stops it in doing so. A rest has to come before the show
// step, which gives up if the pointer has moved since. The background is a checkerboard whose
// colour can be computed for each pixel, so the look tests compare composed pixels with Checker
// and write bitmaps when a comparison fails.
const COLORREF kCheckA = RGB(200, 40, 120);
const COLORREF kCheckB = RGB(40, 200, 90);

// Integer division makes cells of 8 by 8 pixels, and an odd sum of column and row takes kCheckB:
// (0,0) gives 0 and kCheckA, (8,0) gives 1 and kCheckB, (8,8) gives 2 and kCheckA again.
COLORREF Checker(int x, int y) { return ((x / 8 + y / 8) & 1) ? kCheckB : kCheckA; }

// Takes the place of the screen contents behind the tip. Only the size of screenRect is used and
// the pattern starts at the target's origin, so Checker(x, y) holds in tip coordinates wherever
// the tip lies on the screen.
void DrawChecker(HDC target, const RECT& screenRect)
{
    for (int y = 0; y < screenRect.bottom - screenRect.top; y += 8) {
        for (int x = 0; x < screenRect.right - screenRect.left; x += 8) {
            HBRUSH brush = CreateSolidBrush(Checker(x, y));
            // Cells at the right and bottom edges may reach past the rectangle when its size is no
            // multiple of 8; what falls outside the target's bitmap is not drawn.
            RECT cell = {x, y, x + 8, y + 8};
            FillRect(target, &cell, brush);
            // A brush left behind would add to the GDI objects that
            // ShowAndHideCyclesKeepTheGdiObjectCount counts.
            DeleteObject(brush);
        }
    }
}

// Returns int rather than a byte, so that callers can multiply a channel by 128 or add two of them
// without wrapping.
int Channel(COLORREF c, int i) { return i == 0 ? GetRValue(c) : i == 1 ? GetGValue(c) : GetBValue(c); }

// A 32-bit bottom-up BMP of a picture given pixel by pixel.
void WriteBmp(const std::wstring& path, int w, int h, const std::function<COLORREF(int, int)>& pixel)
{
    // One 32-bit word per pixel keeps each row a multiple of four bytes, as the format demands, so
    // no row padding is needed.
    std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = pixel(x, y);
            // The picture's top row goes last because the file is bottom-up. A COLORREF holds red
            // in its low byte while the file's word holds blue there, so the channels are put
            // together anew: RGB(200, 40, 120) becomes 0xC82878.
            rows[static_cast<size_t>(h - 1 - y) * w + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = w;
    // A positive height is what marks the rows as bottom-up, matching the order in which they were
    // filled.
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(rows.size() * 4);
    BITMAPFILEHEADER file = {};
    // The letters BM, stored low byte first.
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, 14 + 40 = 54 bytes into the file.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    // An existing file of the same name is replaced. If the file cannot be opened the function
    // returns without a report, and the caller notices only by the missing picture.
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(out, &file, sizeof file, &written, nullptr);
    WriteFile(out, &info, sizeof info, &written, nullptr);
    WriteFile(out, rows.data(), info.biSizeImage, &written, nullptr);
    CloseHandle(out);
}

// After a failed look: what the tip composed, and how far each pixel lies from the background.
void WriteFailureImages(const wchar_t* name, const MemoryDC& dc, int w, int h)
{
    // The folder is made in the current directory. The result is ignored because the call also
    // fails when the folder is there from an earlier failure.
    CreateDirectoryW(L"richtip-failures", nullptr);
    const std::wstring base = std::wstring(L"richtip-failures\\") + name;
    WriteBmp(base + L"-actual.bmp", w, h, [&](int x, int y) { return dc.Pixel(x, y); });
    WriteBmp(base + L"-diff.bmp", w, h, [&](int x, int y) {
        const COLORREF a = dc.Pixel(x, y), b = Checker(x, y);
        // The channels are widened to int before the subtraction, so a negative difference reaches
        // abs intact. Pixels equal to the background come out black, and what the tip added stands
        // out.
        return RGB(abs(GetRValue(a) - GetRValue(b)), abs(GetGValue(a) - GetGValue(b)),
                   abs(GetBValue(a) - GetBValue(b)));
    });
    printf("the composed tip and its difference from the background: %ls-actual.bmp, -diff.bmp\n", base.c_str());
}

// Comparing colours as text makes a failed expectation print "200,40,120" instead of one packed
// number.
std::string Rgb(COLORREF c)
{
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// An owner with two buttons, each a tool with the whole button as its area.
class TipCycle : public ::testing::Test {
protected:
    // The buttons must exist before they can become tools, and the tip needs its owner, hence the
    // order. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        // A popup without a border has its client area at its own corner, so client point (40, 30)
        // is screen point (140, 130).
        ASSERT_TRUE(
            m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
        // Covers client x 20 to 119 and y 20 to 59, which holds the rest points (40, 30), (50, 35)
        // and (60, 40). The second button holds (220, 30), and (160, 200) lies on neither.
        ASSERT_TRUE(
            m_first.Create(L"first", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 120, 60), &m_owner, 11));
        ASSERT_TRUE(
            m_second.Create(L"second", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(200, 20, 300, 60), &m_owner, 12));
        ASSERT_TRUE(m_tip.Create(&m_owner, FALSE));
        m_tip.SetDefaultDirection(0);
        // The starting behaviour for each test; EachBehaviourFlag sets others over it.
        m_tip.SetDefaultBehaviour(CRichTipWnd::kBehaviourForgetOnHide);
        // With the real screen as background the expected pixels would depend on whatever else is
        // on the display.
        m_tip.SetSnapshotSource(DrawChecker);
        m_tip.AddTool(&m_first, L"<b>First</b><br>the first button");
        m_tip.AddTool(&m_second, L"Second");
    }
    void TearDown() override
    {
        // The tip goes before its owner. After DestroyingHidesAndStopsTheAnimation it has no
        // window left by the time this runs.
        m_tip.DestroyWindow();
        m_owner.DestroyWindow();
    }
    // The pointer rests at a point of the owner (client coordinates) and the move is relayed.
    bool Rest(int x, int y)
    {
        POINT pt = {x, y};
        m_owner.ClientToScreen(&pt);
        SetCursorPos(pt.x, pt.y);
        // Some displays ignore SetCursorPos, so the position is read back. On a mismatch nothing
        // is relayed and m_rested keeps its old value; most callers then skip the test.
        POINT cursor = {};
        GetCursorPos(&cursor);
        if (cursor.x != pt.x || cursor.y != pt.y)
            return false;
        // Relayed by hand because no message loop runs in these tests to deliver the real move.
        Relay(WM_MOUSEMOVE, pt);
        m_rested = pt;
        return true;
    }
    void Relay(UINT message, POINT pt, WPARAM wParam = 0)
    {
        MSG msg = {};
        // The owner is named as the target even when the pointer is over a button, so the tool has
        // to be found from the screen point.
        msg.hwnd = m_owner.m_hWnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = MAKELPARAM(1, 1);  // the relay reads the screen point, never this
        msg.pt = pt;
        m_tip.RelayEvent(&msg);
    }
    // One timer step, then whatever painting it asked for.
    void Step(UINT_PTR id)
    {
        // SendMessage returns only after the handler has finished, so the new state can be checked
        // at once. It also works when Running has already stopped the real timer.
        m_tip.SendMessage(WM_TIMER, id);
        // Delivers a pending WM_PAINT right away. The current tool is taken on during painting, so
        // checks of it depend on this call.
        m_tip.UpdateWindow();
    }
    // Whether the timer was running (it is stopped by asking).
    bool Running(UINT_PTR id) { return KillTimer(m_tip.m_hWnd, id) != FALSE; }
    // Asks the window itself and not the state: with an empty text the state is kShown while the
    // window stays hidden.
    bool Shown() { return m_tip.IsWindowVisible() != FALSE; }
    // Brings the tip up for the first button from any earlier position. The assertions only leave
    // this helper, so a caller that must not go on after a failure checks HasFatalFailure itself.
    // It expects kShown straight after the show step, so the fade-in has to be off.
    void ShowFirst()
    {
        Relay(WM_MOUSEMOVE, POINT{0, 0});  // off the owner: the rest below is a move
        ASSERT_TRUE(Rest(40, 30));
        ASSERT_TRUE(Running(CRichTipWnd::kShowTimer)) << "the initial delay runs";
        Step(CRichTipWnd::kShowTimer);
        ASSERT_EQ(CRichTipWnd::kShown, m_tip.GetState());
        ASSERT_TRUE(Shown());
    }

    CWnd m_owner;
    CButton m_first, m_second;
    // Members are destroyed in reverse order, so the tip goes before the buttons and the owner it
    // refers to.
    CRichTipWnd m_tip;
    // Screen coordinates of the last successful Rest.
    POINT m_rested = {};
};

}  // namespace

// Follows one cycle without fades: hidden with the show timer running, shown with the auto-pop
// timer running, hidden again.
TEST_F(TipCycle, ShowsAfterTheDelayBelowThePointerAndPopsAfterTheAutoPop)
{
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Running(CRichTipWnd::kShowTimer));
    Step(CRichTipWnd::kShowTimer);
    EXPECT_EQ(CRichTipWnd::kShown, m_tip.GetState());
    ASSERT_TRUE(Shown());
    CRect rc;
    m_tip.GetWindowRect(&rc);
    // The window's corner is at the pointer itself; the 16 pixels belong to a strip inside the
    // window above the body.
    EXPECT_EQ(m_rested.x, rc.left);
    EXPECT_EQ(m_rested.y, rc.top);
    EXPECT_EQ(16, m_tip.GetBodyRect().top) << "the body 16 pixels below the pointer";
    // The shadow adds 6 pixels on the right and at the bottom. A body of 100 by 40 would make a
    // window of 106 by 62, the 62 being 16 + 40 + 6.
    EXPECT_EQ(m_tip.GetBodyRect().Width() + 6, rc.Width()) << "body and shadow";
    EXPECT_EQ(16 + m_tip.GetBodyRect().Height() + 6, rc.Height());
    EXPECT_EQ(m_first.m_hWnd, m_tip.GetCurrentToolWindow()) << "the paint took the tool on";
    EXPECT_EQ(std::wstring(L"<b>First</b><br>the first button"), m_tip.GetCurrentTool().strText.GetString());
    EXPECT_NE(m_tip.m_hWnd, GetActiveWindow()) << "the tip never takes the focus";
    EXPECT_TRUE(Running(CRichTipWnd::kAutoPopTimer));
    Step(CRichTipWnd::kAutoPopTimer);
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(nullptr, m_tip.GetCurrentToolWindow()) << "behaviour 1 forgets the tool";
}

TEST_F(TipCycle, FadesInAndOutInStepsOfTwenty)
{
    // A fade delay brings in the kAppearing and kDisappearing states; without one, as in the test
    // above, the tip changes between hidden and shown in a single step.
    m_tip.SetDelayTime(CRichTipWnd::kDelayFadeIn, 10);
    m_tip.SetDelayTime(CRichTipWnd::kDelayFadeOut, 10);
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    EXPECT_EQ(CRichTipWnd::kAppearing, m_tip.GetState());
    EXPECT_EQ(100, m_tip.GetTransparency());
    EXPECT_TRUE(Running(CRichTipWnd::kFadeInTimer));
    // Running has just stopped the fade timer, so only the messages sent here advance it.
    // Transparency falls by 20 a step from 100, and the fifth step, below, reaches 0 and ends the
    // fade.
    for (int expected : {80, 60, 40, 20}) {
        Step(CRichTipWnd::kFadeInTimer);
        EXPECT_EQ(expected, m_tip.GetTransparency());
        EXPECT_EQ(CRichTipWnd::kAppearing, m_tip.GetState());
    }
    Step(CRichTipWnd::kFadeInTimer);
    EXPECT_EQ(0, m_tip.GetTransparency());
    EXPECT_EQ(CRichTipWnd::kShown, m_tip.GetState());
    EXPECT_TRUE(Running(CRichTipWnd::kAutoPopTimer));
    Step(CRichTipWnd::kAutoPopTimer);
    EXPECT_EQ(CRichTipWnd::kDisappearing, m_tip.GetState());
    EXPECT_TRUE(Running(CRichTipWnd::kFadeOutTimer));
    for (int expected : {20, 40, 60, 80}) {
        Step(CRichTipWnd::kFadeOutTimer);
        EXPECT_EQ(expected, m_tip.GetTransparency());
        EXPECT_TRUE(Shown());
    }
    // The window stays visible up to 80 and is hidden only by the step that reaches 100.
    Step(CRichTipWnd::kFadeOutTimer);
    EXPECT_EQ(100, m_tip.GetTransparency());
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    EXPECT_FALSE(Shown());
}

// A tool met during a fade-out is kept as the next tool; its own show timer starts when the fade
// has ended, not when the pointer arrives.
TEST_F(TipCycle, ANewToolDuringAFadeOutShowsAfterItAndTheInitialDelay)
{
    m_tip.SetDelayTime(CRichTipWnd::kDelayFadeOut, 10);
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    ASSERT_EQ(CRichTipWnd::kShown, m_tip.GetState());
    Step(CRichTipWnd::kAutoPopTimer);
    ASSERT_EQ(CRichTipWnd::kDisappearing, m_tip.GetState());
    ASSERT_TRUE(Rest(220, 30));
    EXPECT_EQ(CRichTipWnd::kDisappearing, m_tip.GetState()) << "the fade-out goes on";
    EXPECT_FALSE(Running(CRichTipWnd::kShowTimer)) << "the new tool waits for its end";
    EXPECT_EQ(std::wstring(L"Second"), m_tip.GetNextTool().strText.GetString());
    // Five steps of 20 take the transparency from 0 to 100, where the fade-out ends.
    for (int i = 0; i < 5; ++i)
        Step(CRichTipWnd::kFadeOutTimer);
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Running(CRichTipWnd::kShowTimer)) << "then the initial delay";
    Step(CRichTipWnd::kShowTimer);
    EXPECT_EQ(CRichTipWnd::kShown, m_tip.GetState());
    EXPECT_EQ(m_second.m_hWnd, m_tip.GetCurrentToolWindow());
}

TEST_F(TipCycle, AMoveBeforeTheShowStepOrOffTheToolsCancelsIt)
{
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    POINT away = m_rested;
    // Client point (45, 35) is still on the first button, so the cancelled show comes from the
    // pointer having moved since the relayed message, not from leaving the tool.
    SetCursorPos(away.x + 5, away.y + 5);  // not relayed
    Step(CRichTipWnd::kShowTimer);
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    EXPECT_FALSE(Shown());

    ShowFirst();
    ASSERT_TRUE(Rest(160, 200)) << "the owner itself has no tools";
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(nullptr, m_tip.GetCurrentToolWindow());

    // A hidden child is no tool.
    m_second.ShowWindow(SW_HIDE);
    // The second button is still a registered tool at this point, yet no show timer may start
    // while it is hidden.
    ASSERT_TRUE(Rest(220, 30));
    EXPECT_FALSE(Running(CRichTipWnd::kShowTimer));
}

// A hidden child above a visible button in the Z order (a tab laid out elsewhere while hidden)
// leaves the button its tip.
TEST_F(TipCycle, AHiddenChildOverAButtonLeavesItsTip)
{
    CButton hidden;
    // Created without WS_VISIBLE and large enough to cover the whole first button, including the
    // rest point (40, 30).
    ASSERT_TRUE(hidden.Create(L"hidden", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 150, 100), &m_owner, 13));
    // Put on top explicitly, so that a search in Z order meets the hidden child before the button.
    hidden.SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Made a tool as well, so that choosing it by mistake would show in the current tool checked
    // below.
    m_tip.AddTool(&hidden, L"never shown");
    ShowFirst();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_first.m_hWnd, m_tip.GetCurrentToolWindow());
    hidden.DestroyWindow();
}

// Clicks, keys and the wheel hide the tip at once; button-up messages do not.
TEST_F(TipCycle, ClicksAndKeysHideIt)
{
    const UINT hiding[] = {WM_LBUTTONDOWN,     WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,     WM_RBUTTONDBLCLK,
                           WM_MBUTTONDOWN,     WM_MBUTTONDBLCLK, WM_MOUSEWHEEL,      WM_NCLBUTTONDOWN,
                           WM_NCLBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONDBLCLK, WM_NCMBUTTONDOWN,
                           WM_NCMBUTTONDBLCLK, WM_KEYDOWN,       WM_SYSKEYDOWN};
    for (UINT message : hiding) {
        ShowFirst();
        if (HasFatalFailure())
            return;
        // Sent at the point where the pointer already rests, so the message alone, and not a move,
        // must hide the tip.
        Relay(message, m_rested);
        EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState()) << message;
        EXPECT_FALSE(Shown()) << message;
        // ShowFirst does not ask for this timer, so a false answer means that hiding stopped it.
        EXPECT_FALSE(Running(CRichTipWnd::kAutoPopTimer)) << message;
        Relay(WM_MOUSEMOVE, POINT{0, 0});  // so that the next rest is a move
    }
    ShowFirst();
    // The tip is shown once for all four messages; each one has to leave it up for the next.
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP, WM_KEYUP, WM_CHAR}) {
        Relay(message, m_rested);
        EXPECT_TRUE(Shown()) << message;
    }
}

TEST_F(TipCycle, SwitchingToAnotherApplicationHidesIt)
{
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    // wParam is TRUE when the application becomes the active one and FALSE when another takes
    // over.
    m_tip.SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(Shown()) << "activation keeps it";
    m_tip.SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
}

// What a move within the shown tool does, by behaviour.
TEST_F(TipCycle, EachBehaviourFlag)
{
    // One row per behaviour value, with what is expected after a second rest on the same tool.
    // Under 0x00 the tip hides but keeps its tool, so nothing starts again; under 0x01 it forgets
    // the tool, so the same move starts a new show timer. Under 0x02 the tip stays and goes with
    // the pointer, and under 0x04 it stays.
    struct Case {
        UINT behaviour;
        bool shownAfterMove;
        bool autoPopRestarted;
        bool showTimer;
        bool followed;
    } cases[] = {
        {0x00, false, false, false, false},
        {0x01, false, false, true, false},
        {0x02, true, true, false, true},
        {0x04, true, true, false, false},
    };
    for (const Case& c : cases) {
        m_tip.SetDefaultBehaviour(c.behaviour);
        ShowFirst();
        if (HasFatalFailure())
            return;
        // Asking also stops the timer, so if it runs after the next move, that move has started it
        // again.
        EXPECT_TRUE(Running(CRichTipWnd::kAutoPopTimer));
        ASSERT_TRUE(Rest(50, 35));
        EXPECT_EQ(c.shownAfterMove, Shown()) << c.behaviour;
        EXPECT_EQ(c.autoPopRestarted, Running(CRichTipWnd::kAutoPopTimer)) << c.behaviour;
        EXPECT_EQ(c.showTimer, Running(CRichTipWnd::kShowTimer)) << c.behaviour;
        CRect rc;
        m_tip.GetWindowRect(&rc);
        if (c.followed) {
            EXPECT_EQ(m_rested.x, rc.left) << "its corner at the pointer";
        }
        if (c.behaviour == 0) {
            EXPECT_EQ(m_first.m_hWnd, m_tip.GetCurrentToolWindow()) << "kept: no new cycle for it";
            // A further move inside the tool must not start a cycle either, as the tool is still
            // the current one.
            ASSERT_TRUE(Rest(60, 40));
            EXPECT_FALSE(Running(CRichTipWnd::kShowTimer));
        }
        m_tip.HideTooltip();
        ASSERT_TRUE(Rest(160, 200));
    }

    // 0x08: the pointer may go onto the tip; without it the tip pops there.
    for (UINT behaviour : {0x08u, 0x00u}) {
        m_tip.SetDefaultBehaviour(behaviour);
        ASSERT_TRUE(Rest(160, 200));
        ShowFirst();
        if (HasFatalFailure())
            return;
        CRect rc;
        m_tip.GetWindowRect(&rc);
        // The body rectangle is relative to the window, so its top is added to the window's screen
        // position to land 5 pixels inside the body and not in the strip above.
        const POINT onTip = {rc.left + 5, rc.top + m_tip.GetBodyRect().top + 5};
        SetCursorPos(onTip.x, onTip.y);
        // Makes sure that the tip really is the window under the pointer before the move is
        // relayed.
        ASSERT_EQ(m_tip.m_hWnd, WindowFromPoint(onTip));
        Relay(WM_MOUSEMOVE, onTip);
        EXPECT_EQ(behaviour == 0x08, Shown()) << behaviour;
        EXPECT_EQ(behaviour == 0x08, Running(CRichTipWnd::kAutoPopTimer)) << behaviour;
        m_tip.HideTooltip();
    }

    // 0x10: no auto-pop.
    m_tip.SetDefaultBehaviour(0x10);
    ASSERT_TRUE(Rest(160, 200));
    ShowFirst();
    EXPECT_FALSE(Running(CRichTipWnd::kAutoPopTimer));
}

// A tool without text keeps the states and the auto-pop going while nothing is shown.
TEST_F(TipCycle, AnEmptyTextShowsNoWindowButRunsThroughTheStates)
{
    m_tip.AddTool(&m_first, L"");
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    EXPECT_EQ(CRichTipWnd::kShown, m_tip.GetState());
    EXPECT_FALSE(Shown());
    Step(CRichTipWnd::kAutoPopTimer);
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
}

// A tool is identified by its window together with its rectangle. The same window with a different
// rectangle is a further tool, so the count goes from 2 to 3 below.
TEST_F(TipCycle, AddingAToolWithAnEqualRectangleReplacesIt)
{
    EXPECT_EQ(2, m_tip.GetToolCount());
    m_tip.AddTool(&m_first, L"again");
    EXPECT_EQ(2, m_tip.GetToolCount());
    CString text;
    ASSERT_TRUE(m_tip.GetToolText(m_first.m_hWnd, nullptr, text));
    EXPECT_EQ(std::wstring(L"again"), text.GetString());
    const CRect part(0, 0, 10, 10);
    m_tip.AddTool(&m_first, L"part", &part);
    EXPECT_EQ(3, m_tip.GetToolCount());
    ASSERT_TRUE(m_tip.GetToolText(m_first.m_hWnd, &part, text));
    EXPECT_EQ(std::wstring(L"part"), text.GetString());
}

// The composed tip over a checkerboard background: the body in the tip colour inside its border,
// the anchor strip and the outside as the background, the shadow darker by its darkness, and a
// half transparent tip an exact mix of body and background.
TEST_F(TipCycle, PaintsOverTheSnapshot)
{
    // Replaces the default blurred shadow by an even one, whose pixel values can be worked out.
    m_tip.SetShadow(6, 6, 50, FALSE, 7, 7);
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    ASSERT_TRUE(Shown());
    const CRect window = m_tip.GetTipRect();
    const CRect body = m_tip.GetBodyRect();
    ASSERT_EQ(16, body.top);
    // The fill colour is neither of the checker colours, so a pixel that PaintTip leaves untouched
    // does not pass for background.
    MemoryDC dc(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(dc.dc(), 0);

    const COLORREF infoBack = GetSysColor(COLOR_INFOBK);
    const COLORREF infoText = GetSysColor(COLOR_INFOTEXT);
    EXPECT_EQ(Rgb(infoBack), Rgb(dc.Pixel(body.right - 2, body.bottom - 2))) << "margin of the body";
    EXPECT_EQ(Rgb(infoBack), Rgb(dc.Pixel(body.left + 2, body.top + 2)));
    const int midX = (body.left + body.right) / 2, midY = (body.top + body.bottom) / 2;
    // The right and bottom of a rectangle are exclusive, so the border's last pixels lie at right
    // - 1 and bottom - 1.
    for (POINT p :
         {POINT{body.left, midY}, POINT{body.right - 1, midY}, POINT{midX, body.top}, POINT{midX, body.bottom - 1}})
        EXPECT_EQ(Rgb(infoText), Rgb(dc.Pixel(p.x, p.y))) << "border at " << p.x << "," << p.y;
    // The first three points lie above the body. The last two are beside and below it but before
    // the shadow begins, which is shifted by 6 pixels and so starts at left + 6 and top + 6.
    for (POINT p : {POINT{0, 0}, POINT{midX, 8}, POINT{body.right - 1, body.top - 1},
                    POINT{body.right + 2, body.top + 2}, POINT{body.left + 2, body.bottom + 2}})
        EXPECT_EQ(Rgb(Checker(p.x, p.y)), Rgb(dc.Pixel(p.x, p.y))) << "background at " << p.x << "," << p.y;

    // Darkness 50: the mask grey is 128 (MulDiv rounds 127.5 up), every channel times 128 / 255.
    for (POINT p : {POINT{body.right + 3, midY}, POINT{midX, body.bottom + 3}}) {
        const COLORREF under = Checker(p.x, p.y);
        const COLORREF got = dc.Pixel(p.x, p.y);
        // A channel of 200 becomes 200 * 128 / 255 = 100 and one of 40 becomes 20; one unit either
        // way allows for rounding.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Channel(under, i) * 128 / 255, Channel(got, i), 1) << "shadow at " << p.x << "," << p.y;
    }

    MemoryDC half(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(half.dc(), 50);
    const POINT clear = {body.left + 2, body.top + 2};  // above the shadow's reach
    const COLORREF mixed = half.Pixel(clear.x, clear.y);
    const COLORREF under = Checker(clear.x, clear.y);
    // At transparency 50 each channel is the plain average, rounded down: 255 over 200 gives 455 /
    // 2 = 227.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((Channel(infoBack, i) + Channel(under, i)) / 2, Channel(mixed, i)) << i;
    // Transparency lightens the shadow: grey 128 + 127 * 50 / 100 = 191.
    const POINT shade = {body.right + 3, midY};
    // With grey 191 a background channel of 200 becomes 149, against 100 under the opaque tip.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Channel(Checker(shade.x, shade.y), i) * 191 / 255, Channel(half.Pixel(shade.x, shade.y), i), 1);
    // The expectations above do not stop the test, so the images are written once, after all the
    // points have been checked.
    if (HasFailure()) {
        WriteFailureImages(L"opaque", dc, window.Width(), window.Height());
        WriteFailureImages(L"half", half, window.Width(), window.Height());
    }
}

// With the default blurred shadow the shadow is darker than the background yet not black.
TEST_F(TipCycle, TheDefaultShadowIsDarkerButNotBlack)
{
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    ASSERT_TRUE(Shown());
    const CRect window = m_tip.GetTipRect();
    const CRect body = m_tip.GetBodyRect();
    MemoryDC dc(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(dc.dc(), 0);
    const POINT p = {body.right + 1, (body.top + body.bottom) / 2};
    const COLORREF under = Checker(p.x, p.y), got = dc.Pixel(p.x, p.y);
    // For a background channel of 200 the result must lie between 51 and 199, for one of 40
    // between 11 and 39.
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(Channel(got, i), Channel(under, i)) << Rgb(got) << " over " << Rgb(under);
        EXPECT_GT(Channel(got, i), Channel(under, i) / 4) << Rgb(got) << " over " << Rgb(under);
    }
    if (HasFailure())
        WriteFailureImages(L"shadow", dc, window.Width(), window.Height());
}

// A tip of a text wider than the screen stays within the virtual screen.
TEST_F(TipCycle, NeverLargerThanTheVirtualScreen)
{
    std::wstring wide;
    // Makes 2000 letters without a space, so there is no place for a line break; the 120 breaks
    // added next stretch the height as well.
    for (int i = 0; i < 400; ++i)
        wide += L"WWWWW";
    for (int i = 0; i < 120; ++i)
        wide += L"<br>line";
    m_tip.AddTool(&m_first, wide.c_str());
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    CRect rc;
    m_tip.GetWindowRect(&rc);
    EXPECT_LE(rc.Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_LE(rc.Height(), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // Keeps the two limits above from passing merely because the tip came out small.
    EXPECT_GT(rc.Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2) << "the text was that wide";
}

TEST_F(TipCycle, DestroyingHidesAndStopsTheAnimation)
{
    EXPECT_TRUE(Running(CRichTipWnd::kAnimationTimer)) << "started by Create";
    m_tip.SetDelayTime(CRichTipWnd::kDelayAnimation, 100);
    ShowFirst();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(m_tip.DestroyWindow());
    EXPECT_FALSE(m_tip.IsWindow());
    EXPECT_EQ(CRichTipWnd::kHidden, m_tip.GetState());
    // Built here and not through Relay, which drops the return value.
    MSG msg = {};
    msg.message = WM_MOUSEMOVE;
    msg.pt = POINT{5, 5};
    EXPECT_FALSE(m_tip.RelayEvent(&msg)) << "nothing without a window";
}

TEST_F(TipCycle, ShowAndHideCyclesKeepTheGdiObjectCount)
{
    // One full cycle runs before the first count, so that objects made once and kept are already
    // included in it.
    ShowFirst();
    if (HasFatalFailure())
        return;
    m_tip.HideTooltip();
    const int before = CountGdiObjects();
    ASSERT_GT(before, 0) << "the count can be read";
    for (int i = 0; i < 100; ++i) {
        // The pointer alternates between x 40 and 41, so each round differs from the last position
        // and counts as a move.
        ASSERT_TRUE(Rest(40 + i % 2, 30));
        Step(CRichTipWnd::kShowTimer);
        ASSERT_TRUE(Shown()) << i;
        Step(CRichTipWnd::kAutoPopTimer);
        ASSERT_FALSE(Shown()) << i;
    }
    // The counts must be equal: even a single object lost per cycle would show as 100 more.
    EXPECT_EQ(before, CountGdiObjects());
}

// The pointer over a hyperlink of the shown tip: the hand cursor, and the tip drawn again with the
// link hovered (underlined); off the link, as before.
TEST_F(TipCycle, AHoveredLinkRedrawsTheTip)
{
    m_tip.AddTool(&m_first, L"see <a href=\"http://example.invalid/\">the manual</a> here");
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    ASSERT_TRUE(Shown());
    const CRect window = m_tip.GetTipRect();
    MemoryDC before(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(before.dc(), 0);
    const std::vector<HtmlLinkArea>& areas = m_tip.GetDrawer().GetLinks().GetLinkAreas();
    ASSERT_EQ(1u, areas.size());
    // A copy, which stays valid whatever later painting does to the list.
    const RECT link = areas.front().rect;
    CRect onScreen;
    m_tip.GetWindowRect(&onScreen);
    // Each comparison adds 0 or 1, so the result is the number of differing pixels. Both pictures
    // must have the size of the tip window.
    auto differing = [&](const MemoryDC& a, const MemoryDC& b) {
        int count = 0;
        for (int y = 0; y < window.Height(); ++y)
            for (int x = 0; x < window.Width(); ++x)
                count += a.Pixel(x, y) != b.Pixel(x, y);
        return count;
    };

    SetCursorPos(onScreen.left + (link.left + link.right) / 2, onScreen.top + (link.top + link.bottom) / 2);
    // The message carries the hit test and the mouse message but no position, so the pointer has
    // to be placed first.
    m_tip.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_tip.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), GetCursor()) << "the hand (a copy of the system's)";
    MemoryDC hovered(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(hovered.dc(), 0);
    EXPECT_GT(differing(before, hovered), 5) << "the underline";

    // Two pixels inside the body's corner is margin, with no link under it.
    SetCursorPos(onScreen.left + 2, onScreen.top + m_tip.GetBodyRect().top + 2);
    m_tip.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_tip.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), GetCursor());
    MemoryDC left(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(left.dc(), 0);
    // Not one pixel may differ: leaving the link must take back everything the hover changed.
    EXPECT_EQ(0, differing(before, left));
}

// The animation timer steps an image strip only while the tip is shown, and the tip is drawn
// again with the new frame.
TEST_F(TipCycle, TheAnimationTimerStepsAShownStrip)
{
    const COLORREF frames[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 160, 0)};
    TempFolder folder;
    const std::wstring strip = folder.File(L"strip.bmp");
    // Frames are 8 pixels wide, so columns 0 to 7 take the first colour, 8 to 15 the second, up to
    // 24 to 31 for the last.
    WriteBmp(strip, 32, 8, [&](int x, int) { return frames[x / 8]; });
    const std::wstring text = L"<ilst file=\"" + strip + L"\" cx=8 speed=1 index=0>";
    m_tip.AddTool(&m_first, text.c_str());

    // Sent before the tip is shown; the check for frame 0 further down proves that it had no
    // effect.
    m_tip.SendMessage(WM_TIMER, CRichTipWnd::kAnimationTimer);
    if (!Rest(40, 30))
        GTEST_SKIP() << "the display does not move the pointer";
    Step(CRichTipWnd::kShowTimer);
    ASSERT_TRUE(Shown());
    // A reference to the drawer's own list, so that the later reads of nFrame see each step.
    const std::vector<HtmlAnimation>& animations = m_tip.GetDrawer().GetAnimations();
    ASSERT_EQ(1u, animations.size());
    EXPECT_EQ(0, animations[0].nFrame) << "no step while hidden";
    const CRect window = m_tip.GetTipRect();
    MemoryDC first(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(first.dc(), 0);

    Step(CRichTipWnd::kAnimationTimer);
    EXPECT_EQ(1, animations[0].nFrame);
    MemoryDC second(window.Width(), window.Height(), RGB(1, 2, 3));
    m_tip.PaintTip(second.dc(), 0);
    int red = 0, green = 0;
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x) {
            // Counts pixels of exactly the frame's colour. A frame has 8 * 8 = 64 of them, and
            // more than 20 must be found.
            red += first.Pixel(x, y) == frames[0];
            green += second.Pixel(x, y) == frames[1];
        }
    EXPECT_GT(red, 20) << "the first frame";
    EXPECT_GT(green, 20) << "then the second";

    m_tip.HideTooltip();
    Step(CRichTipWnd::kAnimationTimer);
    EXPECT_EQ(1, animations[0].nFrame) << "no step once hidden";
}
