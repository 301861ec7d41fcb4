// The control panel under Xvfb: in a real left pane, its tabs by offers and area, the tab switch that
// expands the area, the button row and the painting; the PTZ page's buttons as a user presses them,
// the colour page's sliders and its paced sends on the test clock; the polling setup dialog from the
// window menu; then PTZ and colour of a live window reaching the fake platform in-process.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>
#include "celltesthelpers.h"
#include "video/control/controlpagesres.h"
#include "video/control/controlpanel.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "devices/dlgdevlist.h"
#include "devices/dlgleftpane.h"
#include "devices/dlglefttabbar.h"
#include "fakeplatform.h"
#include "langtable.h"
#include "devices/leftpanehost.h"
#include "linkdesk.h"
#include "video/live/liveviewpane.h"
#include "devices/pollgroupstore.h"
#include "video/control/ptzdlg.h"
#include "video/control/talkpanel.h"
#include "streamhub.h"
#include "testclock.h"
#include "video/control/toursetupdlg.h"
#include "uicolorstore.h"
#include "uifonts.h"
#include "uiimage.h"
#include "video/control/videocolordlg.h"
#include "video/core/videocommands.h"
#include "video/live/videownd.h"
#include "windowtext.h"

using namespace VideoTest;

namespace {
// The member order, command, speed, value, is the order of PtzOnActiveView's parameters, so an
// expectation such as {22, 127, 5} reads as command 22 at speed 127 with value 5. The equality
// operator lets EXPECT_EQ compare whole vectors of calls, which checks their order and number too.
struct PtzCall {
    int command, speed, value;
    bool operator==(const PtzCall& o) const { return command == o.command && speed == o.speed && value == o.value; }
};
// GoogleTest finds this by argument lookup when it prints a failed comparison. Without it a
// mismatch would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const PtzCall& c)
{
    return out << "(" << c.command << "," << c.speed << "," << c.value << ")";
}
using Ptz = std::vector<PtzCall>;

// The program around the pages: PTZ and colour recorded (or handed to a live pane), the polling setup
// run for real.
class PanelServices : public Services {
public:
    // Records the call before it is answered, so a command that fails is in the list as well.
    // Tests rely on this to see that a button tried to send although its state did not change.
    int PtzOnActiveView(int command, int speed, int value) const override
    {
        ptz.push_back({command, speed, value});
        // SendPtz takes the value before the speed, the reverse of this method's own parameters.
        // With a live pane attached its answer is returned and ptzResult has no effect.
        return pane ? pane->SendPtz(command, value, speed) : ptzResult;
    }
    // The record comes as an untyped pointer, so it is copied out at once and the tests can look
    // at it after the caller's buffer is gone. Each call also notes the test clock, which the drag
    // test uses to measure the gaps between sends.
    void ColorOnActiveView(const void* colour) const override
    {
        VideoColorRecord r;
        std::memcpy(&r, colour, sizeof r);
        colours.push_back(r);
        colourTicks.push_back(TestClock::Now());
        if (pane)
            pane->SetVideoColor(colour);
    }
    // Does nothing until a test sets onPollSetup. The handler runs inside this call, so a modal
    // dialog it opens has closed again by the time the menu command returns.
    void ShowPollSetupDlg(int windowIndex) const override
    {
        if (onPollSetup)
            onPollSetup(windowIndex);
    }
    int GetConfiguredWindowCount() const override { return windowCount; }
    void ShowPopupNotice(const CString& body, const CString&) const override { popups.push_back(body.GetString()); }
    // The service methods are const in the interface, so the lists they fill have to be mutable.
    mutable Ptz ptz;
    mutable std::vector<VideoColorRecord> colours;
    mutable std::vector<uint32_t> colourTicks;
    mutable std::vector<std::wstring> popups;
    // The answer to a PTZ command while no pane is attached: 0 plays a command that did not go
    // out, 1 one that did.
    int ptzResult = 1;
    int windowCount = 16;
    // Not owned. Null means record only; a test that points it at its own pane must set it back to
    // null before that pane is gone.
    CLiveViewPane* pane = nullptr;
    std::function<void(int)> onPollSetup;
};

// The left pane's answers: the real control panel, the offers and the area switch.
class PanelHost : public CLeftPaneHost {
public:
    // Keeps the created panel so that MakePanel can hand it to the test. If the window cannot be
    // created, both the kept pointer and the return value are null and the object is freed here.
    CLeftControlPanel* CreateControlPanel(CWnd* tabBar) const override
    {
        panel = new CControlPanel(tabBar);
        if (!panel->Create(CControlPanel::IDD, tabBar)) {
            delete panel;
            panel = nullptr;
        }
        return panel;
    }
    bool IsExtendedAreaShown() const override { return extended; }
    void SetExtendedAreaSwitch(bool on) const override { extended = on; }
    // 0 voice rights, 1 flag 6 (PTZ), 2 flag 7 (colour), 3 flag H or bit 5 (status).
    bool GetLayoutTest(int index) const override { return tests[index]; }
    // Written from const methods, like the area flag below it. Tests also set the flag directly,
    // before the panel is made or before ApplySettings, to start with the area collapsed.
    mutable CControlPanel* panel = nullptr;
    mutable bool extended = true;
    bool tests[4] = {true, true, true, true};
};

// Looks at the window's own visible style and not at its parents, unlike IsWindowVisible. A null
// pointer or a window not created yet counts as hidden, which matters because the panel's pages
// are null until they are made.
bool Visible(CWnd* wnd) { return wnd && wnd->GetSafeHwnd() && (wnd->GetStyle() & WS_VISIBLE); }

// Gives the child's rectangle in the parent's client coordinates: the screen rectangle is mapped
// as two points, top left and bottom right. It works for hidden windows too, since their place is
// kept.
RECT RectIn(CWnd* child, CWnd* parent)
{
    RECT r = {};
    child->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Builds the surroundings a control panel needs: recording services, a host that answers for the
// left pane, two test devices and a plain popup as parent window. The panel itself comes from
// MakePanel, so a test can first change the offers or the area flag in m_host.
class ControlPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartGdiPlus());
        CLangTable::GetInstance()->SetLanguageFile(VX_ENGLISH);
        CVideoServices::Install(&m_services);
        CLeftPaneHost::Install(&m_host);
        AddTestDevices();
        m_hostHwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 700,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // The wrapper is only attached to the raw window. TearDown detaches it again before
        // destroying the handle, so the window is destroyed once and the wrapper's destructor
        // finds nothing to handle.
        m_hostWnd.Attach(m_hostHwnd);
    }
    void TearDown() override
    {
        // Null if the test never called MakePanel. The pane goes before its parent window, and the
        // object is deleted separately after its window.
        if (m_pane) {
            m_pane->DestroyWindow();
            delete m_pane;
        }
        m_hostWnd.Detach();
        DestroyWindow(m_hostHwnd);
        // The installed pointers refer to members of this fixture, which are destroyed after
        // TearDown. They must be replaced here, or the next user of the services would reach a
        // dead object.
        CLeftPaneHost::Install(nullptr);
        CVideoServices::Install(&GetServices());
        // Runs what the closing windows left in the queue while the fixture's members still exist.
        Pump();
    }
    // A left pane in a host window; the control panel is the host's.
    CControlPanel* MakePanel()
    {
        m_pane = new CDlgLeftPane(&m_hostWnd);
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and this function
        // returns a pointer. If creation fails the result can be null, so callers check it.
        EXPECT_TRUE(m_pane->Create(CDlgLeftPane::IDD, &m_hostWnd));
        m_pane->MoveWindow(0, 0, 240, 680, TRUE);
        m_pane->ShowWindow(SW_SHOW);
        Pump();
        // The panel exists only if creating the pane asked the host for it. ApplySettings then
        // lays out the tabs from the flags m_host holds at this moment; a later change to them
        // needs another ApplySettings call.
        if (m_host.panel)
            m_host.panel->ApplySettings();
        Pump();
        return m_host.panel;
    }
    PanelServices m_services;
    PanelHost m_host;
    HWND m_hostHwnd = nullptr;
    CWnd m_hostWnd;
    CDlgLeftPane* m_pane = nullptr;
};

// Tabs by offers and area in a real left pane: the buttons shown, the one page shown and where.
TEST_F(ControlPanel, TheTabsFollowTheOffersAndTheArea)
{
    CControlPanel* panel = MakePanel();
    ASSERT_NE(nullptr, panel);
    // The named getters must give a page even before its tab has been shown, whereas GetPage
    // answers null for a page not made yet. After these three lines the loop below therefore
    // checks the visibility of real windows.
    ASSERT_NE(nullptr, panel->GetPtzPage());
    ASSERT_NE(nullptr, panel->GetColorPage());
    ASSERT_NE(nullptr, panel->GetVoicePage());
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(panel->m_hWnd, IDC_CPANEL_SYSTEM))) << "the system button hides";
    // The cases run one after another on the same panel, so each also tests the change from the
    // one before. In the second only voice is offered: the row of buttons disappears and page 3
    // starts at the top. In the third voice is still offered, yet the panel moves to page 1, the
    // first one offered. Mind the two orders: the offers start with voice, the buttons with
    // status.
    const struct {
        bool tests[4];  // voice, PTZ, colour, status
        bool area;
        const char* buttons;  // status, PTZ, colour, voice
        int page;
        // With a button row the page starts at 22, just below the line drawn at 21. Where page is
        // -1 this value is not looked at.
        int top;
    } cases[] = {
        {{true, true, true, true}, true, "1111", 0, 22},
        {{true, false, false, false}, true, "0000", 3, 0},
        {{true, true, true, false}, true, "0111", 1, 22},
        {{false, true, true, true}, false, "1110", -1, 22},
    };
    for (const auto& c : cases) {
        std::memcpy(m_host.tests, c.tests, sizeof m_host.tests);
        m_host.extended = c.area;
        panel->ApplySettings();
        // One character per tab in tab order, so a failure prints the whole row and not a single
        // button.
        std::string buttons;
        for (int i = 0; i < CControlPanel::kTabCount; ++i)
            buttons += Visible(&panel->GetTabButton(i)) ? '1' : '0';
        EXPECT_EQ(c.buttons, buttons) << c.buttons;
        // With page -1 the left side is false for each index, so the same loop also proves that a
        // collapsed area shows no page.
        for (int i = 0; i < CControlPanel::kTabCount; ++i)
            EXPECT_EQ(i == c.page, Visible(panel->GetPage(i))) << c.buttons << " page " << i;
        if (c.page >= 0) {
            RECT r = RectIn(panel->GetPage(c.page), panel);
            RECT client;
            panel->GetClientRect(&client);
            EXPECT_EQ(c.top, r.top) << c.buttons;
            EXPECT_EQ(0, r.left);
            EXPECT_EQ(client.right, r.right);
            EXPECT_EQ(client.bottom, r.bottom);
        }
    }
}

// The panel comes with the main window at login, where only the status page shows: the PTZ, colour and
// voice pages (dozens of skinned buttons) are made when first shown, at the status page's place; the
// switch state set before then is on the PTZ page when it comes.
TEST_F(ControlPanel, OnlyTheShownPageIsMadeWithThePanel)
{
    CControlPanel* panel = MakePanel();
    ASSERT_NE(nullptr, panel);
    for (int tab : {CControlPanel::kPtzTab, CControlPanel::kColorTab, CControlPanel::kVoiceTab})
        EXPECT_EQ(nullptr, panel->GetPage(tab)) << "page " << tab << " made before it is shown";
    EXPECT_TRUE(Visible(panel->GetStatusPage()));
    // The PTZ page does not exist yet, so the panel has to remember this state and hand it over
    // when the page is made. The first argument is the light, the second the wiper.
    panel->SetPtzSwitchState(1, 1, 0);

    ::SendMessageW(panel->GetTabButton(CControlPanel::kPtzTab).m_hWnd, BM_CLICK, 0, 0);
    Pump();
    ASSERT_NE(nullptr, panel->GetPage(CControlPanel::kPtzTab));
    EXPECT_TRUE(Visible(panel->GetPage(CControlPanel::kPtzTab)));
    EXPECT_FALSE(Visible(panel->GetStatusPage()));
    // The status page is hidden by now but keeps its rectangle, so it can serve as the measure for
    // the place of the new page.
    const RECT ptz = RectIn(panel->GetPage(CControlPanel::kPtzTab), panel);
    const RECT status = RectIn(panel->GetStatusPage(), panel);
    EXPECT_EQ(status.left, ptz.left);
    EXPECT_EQ(status.top, ptz.top);
    EXPECT_EQ(status.right, ptz.right);
    EXPECT_EQ(status.bottom, ptz.bottom);
    EXPECT_EQ(1, panel->GetPtzPage()->GetLightState());
    // The click must make just the page it shows; the other two stay unmade until their turn.
    EXPECT_EQ(nullptr, panel->GetPage(CControlPanel::kColorTab));
    EXPECT_EQ(nullptr, panel->GetPage(CControlPanel::kVoiceTab));
}

// The row: side by side from where four centred buttons as wide as the voice button would start.
TEST_F(ControlPanel, TheButtonRowIsCentredForFour)
{
    m_host.tests[3] = false;  // no status tab: three buttons from the same start
    CControlPanel* panel = MakePanel();
    ASSERT_NE(nullptr, panel);
    RECT client;
    panel->GetClientRect(&client);
    RECT voice = RectIn(&panel->GetTabButton(CControlPanel::kVoiceTab), panel);
    const int width = voice.right - voice.left;
    ASSERT_GT(width, 0) << "the tab picture sized the button";
    // The start is worked out for four buttons although three are shown. The PTZ button therefore
    // stands where the status button would have been, and the row is not centred again for three.
    // The loop begins at 1 because tab 0, status, is hidden, and moves on by each button's real
    // width.
    int x = CControlPanel::RowStart(client.right, width);
    for (int i = 1; i < CControlPanel::kTabCount; ++i) {
        RECT r = RectIn(&panel->GetTabButton(i), panel);
        EXPECT_EQ(x, r.left) << i;
        EXPECT_EQ(0, r.top) << i;
        x += r.right - r.left;
    }
}

// A tab click with the area collapsed expands it through the left pane and shows the page; the
// current tab again changes nothing; the voice tab opens the same way from outside.
TEST_F(ControlPanel, SelectingATabExpandsTheCollapsedArea)
{
    m_host.extended = false;
    CControlPanel* panel = MakePanel();
    ASSERT_NE(nullptr, panel);
    // Measured in the left pane's coordinates before the click, to be compared with the height
    // after it. The panel has to grow, not just show a page inside the collapsed space.
    RECT collapsed = RectIn(panel, panel->GetParent());
    ::SendMessageW(panel->GetTabButton(CControlPanel::kColorTab).m_hWnd, BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(m_host.extended);
    EXPECT_EQ(CControlPanel::kColorTab, panel->GetCurrentTab());
    EXPECT_TRUE(Visible(panel->GetColorPage()));
    EXPECT_FALSE(Visible(panel->GetStatusPage()));
    EXPECT_TRUE(panel->GetTabButton(CControlPanel::kColorTab).IsToggled());
    EXPECT_FALSE(panel->GetTabButton(CControlPanel::kStatusTab).IsToggled());
    RECT expanded = RectIn(panel, panel->GetParent());
    EXPECT_GT(expanded.bottom - expanded.top, collapsed.bottom - collapsed.top) << "the tab bar made room";

    ::SendMessageW(panel->GetTabButton(CControlPanel::kColorTab).m_hWnd, BM_CLICK, 0, 0);
    EXPECT_TRUE(m_host.extended) << "the current tab again leaves the area as it is";
    EXPECT_TRUE(Visible(panel->GetColorPage()));

    // Collapses the area again through the left pane, as the assertion on the next line confirms,
    // so that OpenVoiceTab starts from the same state as the first click did.
    m_pane->ToggleLayoutFlag();
    ASSERT_FALSE(m_host.extended);
    {
        // No platform here: the talk's start fails and says so.
        BoxWatcher boxes([](HWND) {});
        panel->OpenVoiceTab(7, 2, 98);
    }
    // A talk that cannot start must not keep the tab from opening: the area is expanded and the
    // voice page has replaced the colour page.
    EXPECT_TRUE(m_host.extended);
    EXPECT_TRUE(Visible(panel->GetVoicePage()));
    EXPECT_FALSE(Visible(panel->GetColorPage()));
}

// The panel paints its background off screen: the fill, and the line 21 pixels down.
TEST_F(ControlPanel, ThePanelPaintsItsBackgroundWithTheLine)
{
    CControlPanel* panel = MakePanel();
    ASSERT_NE(nullptr, panel);
    RECT client;
    panel->GetClientRect(&client);
    // The picture is filled beforehand with a colour of its own, so a point the panel does not
    // paint keeps that colour and can be told from the background.
    MemoryPicture picture(client.right, client.bottom, RGB(1, 2, 3));
    // WM_PRINTCLIENT makes the panel draw into the given device context and not on the screen.
    // PRF_CLIENT without PRF_CHILDREN asks for its own client area alone, so buttons and pages do
    // not cover the points read below.
    panel->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.Dc()), PRF_CLIENT);
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    EXPECT_EQ(colours.GetColor(14), picture.Pixel(client.right / 2, 10));
    EXPECT_EQ(colours.GetColor(15), picture.Pixel(client.right / 2, 21));
    EXPECT_EQ(colours.GetColor(14), picture.Pixel(client.right / 2, client.bottom - 2));
}

// Adds the PTZ page to the fixture. Page selects the tab and pumps before it returns, so the page
// is made, shown and laid out when the test gets it; a panel that could not be made gives null.
class PtzPage : public ControlPanel {
protected:
    CPtzDlg* Page()
    {
        CControlPanel* panel = MakePanel();
        if (!panel)
            return nullptr;
        panel->SelectTab(CControlPanel::kPtzTab);
        Pump();
        return panel->GetPtzPage();
    }
    // Sends one half of a mouse click at a point just inside the button. Press and release are
    // separate so that a test can look at what was sent while the button is held.
    static void Press(CWnd* button, UINT message)
    {
        ::SendMessageW(button->m_hWnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(3, 3));
    }
};

// Every press button: its command on press with the slider's speed, 19 on release, nothing between.
TEST_F(PtzPage, PressButtonsSendTheirCommandWhileHeld)
{
    CPtzDlg* page = Page();
    ASSERT_NE(nullptr, page);
    int count = 0;
    // The first kPressCount entries of the page's own table are the hold-down buttons. Using the
    // table for ids, places and commands means a button added to it is tested without a change
    // here.
    const CPtzDlg::Control* controls = CPtzDlg::GetControls(&count);
    for (int i = 0; i < CPtzDlg::kPressCount; ++i) {
        CImageButton* button = page->GetButton(controls[i].id);
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(controls[i].x, RectIn(button, page).left) << controls[i].id;
        EXPECT_EQ(controls[i].y, RectIn(button, page).top) << controls[i].id;
        m_services.ptz.clear();
        Press(button, WM_LBUTTONDOWN);
        // Lets queued messages run while the button is down. A command repeated during the hold
        // would make the list longer than the one entry expected next.
        Pump();
        // The extra parentheses are needed: the preprocessor would otherwise split the braces at
        // their commas into several macro arguments. 127 is the speed slider's starting position.
        EXPECT_EQ((Ptz{{controls[i].command, 127, 0}}), m_services.ptz) << controls[i].id;
        Press(button, WM_LBUTTONUP);
        EXPECT_EQ((Ptz{{controls[i].command, 127, 0}, {19, 127, 0}}), m_services.ptz) << controls[i].id;
    }
    // Moves the slider away from its default to show that the speed is read at the time of the
    // press. Command 2 and the stop, 19, must both carry 200.
    page->GetSpeedSlider().SetPos(200);
    m_services.ptz.clear();
    Press(page->GetButton(IDC_PTZ_UP), WM_LBUTTONDOWN);
    Press(page->GetButton(IDC_PTZ_UP), WM_LBUTTONUP);
    EXPECT_EQ((Ptz{{2, 200, 0}, {19, 200, 0}}), m_services.ptz) << "the slider's speed";
}

// Light and wiper flip only when the command went out; cruise flips whatever comes of it.
// In the English client's texts and the font the page runs with: the focus, iris and zoom labels hold
// their words between their buttons, the preset buttons their dark captions, all inside the 240-pixel
// background.
TEST_F(PtzPage, LabelsAndPresetCaptionsShowWhole)
{
    CPtzDlg* page = Page();
    ASSERT_NE(nullptr, page);
    HDC dc = GetDC(page->m_hWnd);
    const struct {
        int label, minus, plus;
    } rows[] = {{IDC_PTZ_FOCUS_LABEL, IDC_PTZ_FOCUS_MINUS, IDC_PTZ_FOCUS_PLUS},
                {IDC_PTZ_IRIS_LABEL, IDC_PTZ_IRIS_MINUS, IDC_PTZ_IRIS_PLUS},
                {IDC_PTZ_ZOOM_LABEL, IDC_PTZ_ZOOM_MINUS, IDC_PTZ_ZOOM_PLUS}};
    for (const auto& row : rows) {
        HWND label = ::GetDlgItem(page->m_hWnd, row.label);
        const std::wstring text = ::WindowText(label);
        ASSERT_FALSE(text.empty());
        // The text is measured in the font the label itself reports, so the width is the one it
        // really draws with. The former font goes back into the device context after each row.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        const RECT at = RectIn(CWnd::FromHandle(label), page);
        // The checks run from left to right: the label is at least as wide as its text, starts no
        // earlier than the minus button ends, ends no later than the plus button starts, and the
        // plus button ends within 240 pixels.
        EXPECT_GE(at.right - at.left, size.cx) << row.label;
        EXPECT_GE(at.left, RectIn(page->GetButton(row.minus), page).right) << row.label;
        EXPECT_LE(at.right, RectIn(page->GetButton(row.plus), page).left) << row.label;
        EXPECT_LE(RectIn(page->GetButton(row.plus), page).right, 240) << row.label;
    }
    // Holds the right edge of the button before, so each button must start at or after it. That
    // proves both the order and that none overlap; the first is checked against the page's edge,
    // 0.
    int left = 0;
    HGDIOBJ old = SelectObject(dc, CUiFonts::GetNormalFont());
    for (int id : {IDC_PTZ_PRESET_CALL, IDC_PTZ_PRESET_SET, IDC_PTZ_PRESET_DELETE}) {
        CImageButton* button = page->GetButton(id);
        ASSERT_NE(nullptr, button);
        const CString& caption = button->GetCaption();
        SIZE size = {};
        GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &size);
        const RECT at = RectIn(button, page);
        // Six pixels more than the text, so that the caption does not touch the button's borders.
        EXPECT_GE(at.right - at.left, size.cx + 6) << id;
        EXPECT_GE(at.left, left) << id;
        EXPECT_LE(at.right, 240) << id;
        left = at.right;
        const COLORREF ink = button->GetTextColor();
        // Adds the three colour channels, whose sum can reach 765; below 200 the ink is dark
        // whatever its tint.
        EXPECT_LT(GetRValue(ink) + GetGValue(ink) + GetBValue(ink), 200) << "dark on the light button " << id;
    }
    EXPECT_GE(RectIn(page->GetButton(IDC_PTZ_PRESET_CALL), page).left,
              RectIn(CWnd::FromHandle(::GetDlgItem(page->m_hWnd, IDC_PTZ_PRESET_EDIT)), page).right);
    SelectObject(dc, old);
    ReleaseDC(page->m_hWnd, dc);
}

// The switches pick their command from their current state: 14 and 15 turn the light on and off,
// 16 and 17 the wiper. The state may change only if the service answers that the command was sent.
TEST_F(PtzPage, LightAndWiperFlipOnlyOnASentCommand)
{
    CPtzDlg* page = Page();
    ASSERT_NE(nullptr, page);
    CImageButton* light = page->GetButton(IDC_PTZ_LIGHT);
    CImageButton* wiper = page->GetButton(IDC_PTZ_WIPER);
    m_services.ptzResult = 0;
    light->SendMessage(BM_CLICK);
    light->SendMessage(BM_CLICK);
    // Two clicks give 14 twice. Had the first one flipped the state in spite of the failure, the
    // second would have sent 15.
    EXPECT_EQ((Ptz{{14, 127, 0}, {14, 127, 0}}), m_services.ptz) << "no video: the light stays off";
    EXPECT_EQ(0, page->GetLightState());
    EXPECT_FALSE(light->IsToggled());
    m_services.ptzResult = 1;
    m_services.ptz.clear();
    light->SendMessage(BM_CLICK);
    EXPECT_EQ(1, page->GetLightState());
    EXPECT_TRUE(light->IsToggled());
    light->SendMessage(BM_CLICK);
    EXPECT_EQ((Ptz{{14, 127, 0}, {15, 127, 0}}), m_services.ptz);
    EXPECT_EQ(0, page->GetLightState());
    EXPECT_FALSE(light->IsToggled()) << "the off look again";
    m_services.ptz.clear();
    wiper->SendMessage(BM_CLICK);
    wiper->SendMessage(BM_CLICK);
    EXPECT_EQ((Ptz{{16, 127, 0}, {17, 127, 0}}), m_services.ptz);

    // The service refuses again, but cruise changes its look on both clicks. It sends 18 to start
    // and 19 to stop, the same stop code the hold-down buttons send on release.
    m_services.ptzResult = 0;
    m_services.ptz.clear();
    CImageButton* cruise = page->GetButton(IDC_PTZ_CRUISE);
    cruise->SendMessage(BM_CLICK);
    EXPECT_TRUE(cruise->IsToggled());
    cruise->SendMessage(BM_CLICK);
    EXPECT_FALSE(cruise->IsToggled());
    EXPECT_EQ((Ptz{{18, 127, 0}, {19, 127, 0}}), m_services.ptz);

    // Another window selected: the looks follow its channel, nothing is sent.
    m_services.ptz.clear();
    // Both switches were off after the clicks above, so the wiper's pressed look can only come
    // from this call. Nothing may be sent, because the state is the selected channel's and not a
    // wish of the user.
    m_host.panel->SetPtzSwitchState(0, 1, 0);
    EXPECT_TRUE(wiper->IsToggled());
    EXPECT_FALSE(light->IsToggled());
    EXPECT_EQ(1, page->GetWiperState());
    EXPECT_TRUE(m_services.ptz.empty());
}

// Counts the range message in place of the page's own handling, so a test can tell how often a
// number was refused. The test creates this page directly on the host window, since the panel
// would make a plain CPtzDlg.
class RangeCountingPtz : public CPtzDlg {
public:
    using CPtzDlg::CPtzDlg;
    int messages = 0;

protected:
    void ShowRangeMessage() override { ++messages; }
};

// The preset edit keeps its last text when a value above 128 is typed, caret at the end; 0 is refused
// by the buttons with the range message; set 5 sends 22 with 5 and shows the set button pressed.
TEST_F(PtzPage, PresetNumbersAreCheckedAsTheyAreTypedAndUsed)
{
    RangeCountingPtz page(&m_hostWnd);
    ASSERT_TRUE(page.Create(CPtzDlg::IDD, &m_hostWnd));
    page.ShowWindow(SW_SHOW);
    HWND edit = ::GetDlgItem(page.m_hWnd, IDC_PTZ_PRESET_EDIT);
    EXPECT_EQ(L"1", ::WindowText(edit));
    // UDM_GETRANGE returns the upper limit in the low word and the lower limit in the high word,
    // so this stands for 1 to 128.
    EXPECT_EQ(MAKELONG(128, 1), ::SendDlgItemMessageW(page.m_hWnd, IDC_PTZ_PRESET_SPIN, UDM_GETRANGE, 0, 0));
    ::SetFocus(edit);
    ::SetWindowTextW(edit, L"");
    // Typed key by key so that the page checks the text after each one: 1 and 12 are accepted, 129
    // is above 128 and the edit goes back to 12.
    for (wchar_t key : std::wstring(L"129"))
        ::SendMessageW(edit, WM_CHAR, key, 0);
    EXPECT_EQ(L"12", ::WindowText(edit)) << "129 after 12 keeps 12";
    DWORD start = 0, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Equal start and end mean a caret without a selection, here behind the second digit. Putting
    // the old text back could leave the caret at the front, and the next digit would land there.
    EXPECT_EQ(2u, start);
    EXPECT_EQ(2u, end);

    ::SetWindowTextW(edit, L"0");
    // Zero passes as text in the edit and is stopped only when a button uses it. Nothing is sent,
    // the focus goes back to the edit for a new number, and the page's preset action stays 0.
    page.GetButton(IDC_PTZ_PRESET_SET)->SendMessage(BM_CLICK);
    EXPECT_EQ(1, page.messages);
    EXPECT_TRUE(m_services.ptz.empty()) << "0 is refused";
    EXPECT_EQ(edit, ::GetFocus());
    EXPECT_EQ(0, page.GetPresetAction());

    ::SetWindowTextW(edit, L"5");
    page.GetButton(IDC_PTZ_PRESET_SET)->SendMessage(BM_CLICK);
    EXPECT_EQ((Ptz{{22, 127, 5}}), m_services.ptz);
    EXPECT_EQ(1, page.GetPresetAction());
    EXPECT_TRUE(page.GetButton(IDC_PTZ_PRESET_SET)->IsToggled());
    EXPECT_FALSE(page.GetButton(IDC_PTZ_PRESET_CALL)->IsToggled());
    page.GetButton(IDC_PTZ_PRESET_DELETE)->SendMessage(BM_CLICK);
    page.GetButton(IDC_PTZ_PRESET_CALL)->SendMessage(BM_CLICK);
    // Set, delete and call are 22, 23 and 21. The preset number travels as the value, while the
    // speed field keeps the slider's 127.
    EXPECT_EQ((Ptz{{22, 127, 5}, {23, 127, 5}, {21, 127, 5}}), m_services.ptz);
    EXPECT_EQ(1, page.messages);
    // The page lives on the stack and the fixture does not know it, so its window has to go before
    // the object does.
    page.DestroyWindow();
}

class ColourPage : public ControlPanel {
protected:
    CVideoColorDlg* Page()
    {
        CControlPanel* panel = MakePanel();
        if (!panel)
            return nullptr;
        panel->SelectTab(CControlPanel::kColorTab);
        Pump();
        return panel->GetColorPage();
    }
    // TBM_SETPOS moves the thumb without telling the parent. The scroll message a user's drag
    // would cause is therefore sent by hand, with the slider's handle as its source.
    static void Scroll(CVideoColorDlg* page, int slider, int position)
    {
        HWND wnd = ::GetDlgItem(page->m_hWnd, slider);
        ::SendMessageW(wnd, TBM_SETPOS, TRUE, position);
        ::SendMessageW(page->m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(wnd));
    }
    static std::wstring Shown(CVideoColorDlg* page, int edit)
    {
        return ::ItemText(page->m_hWnd, edit);
    }
};

// The sliders' ranges and defaults, contrast at its left end, and the default button.
TEST_F(ColourPage, SlidersSendTheWholeRecord)
{
    CVideoColorDlg* page = Page();
    ASSERT_NE(nullptr, page);
    for (int i = 0; i < CVideoColorDlg::kRowCount; ++i) {
        const CVideoColorDlg::Row& row = CVideoColorDlg::GetRows()[i];
        EXPECT_EQ(row.maxPosition, ::SendDlgItemMessageW(page->m_hWnd, row.sliderId, TBM_GETRANGEMAX, 0, 0));
        EXPECT_EQ(row.defaultPosition, ::SendDlgItemMessageW(page->m_hWnd, row.sliderId, TBM_GETPOS, 0, 0));
    }
    EXPECT_EQ(L"0", Shown(page, IDC_COLOR_CONTRAST_VALUE));
    Scroll(page, IDC_COLOR_CONTRAST, 0);
    // The record may go out from a timer and not from the scroll message itself, so the test pumps
    // until it has arrived.
    ASSERT_TRUE(PumpUntil([&] { return !m_services.colours.empty(); }));
    // Refers into the recorded list, so it is valid only until the list changes; the fields are
    // read before the clear below. Moving one slider must still send the other four values, here
    // at their defaults.
    const VideoColorRecord& sent = m_services.colours.back();
    EXPECT_EQ(-127, sent.nContrast);
    EXPECT_EQ(128, sent.nExposure);
    EXPECT_EQ(128, sent.nBrightness);
    EXPECT_EQ(0, sent.nHue);
    EXPECT_EQ(128, sent.nSaturation);
    EXPECT_EQ(L"-127", Shown(page, IDC_COLOR_CONTRAST_VALUE));

    m_services.colours.clear();
    ::SendDlgItemMessageW(page->m_hWnd, IDC_COLOR_DEFAULTS, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_services.colours.empty(); })) << "the defaults go out";
    const VideoColorRecord& d = m_services.colours.back();
    EXPECT_EQ(0, std::memcmp(&d, &page->GetRecord(), sizeof d));
    EXPECT_EQ(0, d.nContrast);
    const struct {
        int edit;
        const wchar_t* text;
    } shown[] = {{1000, L"128"}, {1001, L"0"}, {1002, L"0"}, {1003, L"128"}, {1005, L"128"}};
    for (const auto& s : shown)
        EXPECT_EQ(s.text, Shown(page, s.edit)) << s.edit;
    // The contrast shown is the slider position less 127: position 0 gave -127 above, and the
    // default position 127 gives 0.
    EXPECT_EQ(127, ::SendDlgItemMessageW(page->m_hWnd, IDC_COLOR_CONTRAST, TBM_GETPOS, 0, 0));

    // Enter on a slider leaves the page open.
    HWND slider = ::GetDlgItem(page->m_hWnd, IDC_COLOR_HUE);
    ::SetFocus(slider);
    MSG enter = {slider, WM_KEYDOWN, VK_RETURN, 0};
    // Called as the message loop would call it before dispatching the key. A dialog normally turns
    // Enter into IDOK and would close.
    page->PreTranslateMessage(&enter);
    Pump();
    EXPECT_TRUE(page->IsWindow());
    EXPECT_TRUE(Visible(page));
}

// A drag of 50 notices in one second on the test clock: at most one record per 200 ms, the last with
// the final values; the main thread never waits, so what is posted between notices runs at once.
TEST_F(ColourPage, ADragSendsAtMostOneRecordPer200Ms)
{
    CVideoColorDlg* page = Page();
    ASSERT_NE(nullptr, page);
    // From here the test clock moves only through Advance, which makes the send times exact
    // however slow the machine is.
    FrozenTestClock clock(50000);
    MessageSink sink;
    // Real time, in contrast to the frozen clock: a sleep on the main thread would show up here
    // and nowhere else.
    const DWORD began = GetTickCount();
    for (int i = 0; i < 50; ++i) {
        Scroll(page, IDC_COLOR_BRIGHTNESS, 100 + i);
        ::PostMessageW(sink.Wnd(), WM_USER + 7, static_cast<WPARAM>(i), 0);
        Pump();
        // The marker posted after the scroll must already have been handled, once for each round
        // so far. A scroll handler that held up the message queue would leave the count behind.
        ASSERT_EQ(static_cast<size_t>(i + 1), sink.Messages(WM_USER + 7).size()) << "handled before the next notice";
        TestClock::Advance(20);
        // The timer message is sent by hand because the real timer runs on real time, which hardly
        // passes during this loop.
        page->SendMessage(WM_TIMER, CVideoColorDlg::kTimerSend, 0);
    }
    // A last full interval, so that a value still held back by the limit is due and goes out.
    TestClock::Advance(200);
    page->SendMessage(WM_TIMER, CVideoColorDlg::kTimerSend, 0);
    EXPECT_LT(GetTickCount() - began, 5000u) << "no sleeping on the main thread";
    EXPECT_FALSE(page->IsSendPending());
    const auto& ticks = m_services.colourTicks;
    ASSERT_GE(ticks.size(), 5u);
    // The 50 steps of 20 ms cover 1000 ms. Sends at least 200 ms apart fit at 0, 200, 400, 600,
    // 800 and 1000, which is six, and the final flush at 1200 makes seven.
    EXPECT_LE(ticks.size(), 7u);
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], 200u) << i;
    // The last notice was at position 100 + 49. Limiting the rate may drop values in between but
    // not this one.
    EXPECT_EQ(149, m_services.colours.back().nBrightness) << "the final value went out";
    EXPECT_EQ(L"149", Shown(page, IDC_COLOR_BRIGHTNESS_VALUE));
}

// The polling setup: from the menu of a window running a tour, for that window; its window list by
// the window count, the tree kept current while it is open, the empty list, the time and streams.
TEST_F(ControlPanel, ThePollingSetupOpensFromTheWindowMenu)
{
    CPollGroupStore& groups = CPollGroupStore::GetInstance();
    ASSERT_TRUE(groups.CreateGroup(L"Setup"));
    ASSERT_TRUE(groups.AddEntry(L"Setup", 7, 0));
    ASSERT_TRUE(groups.AddEntry(L"Setup", 8, 0));
    CLiveViewPane pane(0, 1);
    ASSERT_TRUE(pane.Create(&m_hostWnd));
    pane.MoveWindow(0, 0, 640, 480, TRUE);
    // Index 4 is the fifth window. The running tour is what puts the polling entries into its
    // menu, which is checked next.
    ASSERT_EQ(1, pane.GetWindows().StartTourGroupAt(L"Setup", 4));
    CVideoWnd* wnd = pane.GetWindow(4);
    HMENU menu = CreatePopupMenu();
    wnd->BuildMenu(menu);
    ASSERT_GE(GetMenuItemCount(menu), 2);
    EXPECT_EQ(32823u, GetMenuItemID(menu, 0));
    EXPECT_EQ(32824u, GetMenuItemID(menu, 1)) << "the setup follows the polling entry";
    DestroyMenu(menu);

    // What the dialog showed, copied while it was open, because its controls are gone when the
    // checks run. Most starting values are ones a correct dialog would not give, so a field left
    // unread fails its check.
    struct Seen {
        int index = -1, count = 0, selected = -1, columns = 0, rows = -1, time = 0, streams = 0, stream = -1;
        int spinLow = 0, spinHigh = 0, treeItems = 0;
        size_t listeners = 0;
        std::wstring title;
    };
    std::vector<Seen> seen;
    const size_t listenersBefore = CDevListenerRegistry::GetInstance().GetListenerCount();
    // Runs when the menu command asks the services for the dialog. It captures locals of this test
    // by reference and so is good only while the test runs.
    m_services.onPollSetup = [&](int index) {
        // A class inside a function cannot use the locals around it, so the results leave through
        // the out pointer, which has to be set before DoModal.
        class Probe : public CTourSetupDlg {
        public:
            using CTourSetupDlg::CTourSetupDlg;
            BOOL OnInitDialog() override
            {
                // The base class fills the controls, so it must run before the buttons are clicked
                // and the values are read.
                CTourSetupDlg::OnInitDialog();
                // Add, remove, up and down change nothing without a polling cell.
                for (int id : {IDC_TOUR_ADD, IDC_TOUR_REMOVE, IDC_TOUR_UP, IDC_TOUR_DOWN})
                    SendDlgItemMessage(id, BM_CLICK, 0, 0);
                Seen s;
                s.index = GetWindowIndex();
                s.count = static_cast<int>(SendDlgItemMessage(IDC_TOUR_WINDOW, CB_GETCOUNT, 0, 0));
                s.selected = static_cast<int>(SendDlgItemMessage(IDC_TOUR_WINDOW, CB_GETCURSEL, 0, 0));
                s.columns = Header_GetItemCount(ListView_GetHeader(GetList().m_hWnd));
                s.rows = ListView_GetItemCount(GetList().m_hWnd);
                s.time = static_cast<int>(GetDlgItemInt(IDC_TOUR_TIME, nullptr, FALSE));
                SendDlgItemMessage(IDC_TOUR_TIME_SPIN, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&s.spinLow),
                                   reinterpret_cast<LPARAM>(&s.spinHigh));
                s.streams = static_cast<int>(SendDlgItemMessage(IDC_TOUR_STREAM, CB_GETCOUNT, 0, 0));
                s.stream = static_cast<int>(SendDlgItemMessage(IDC_TOUR_STREAM, CB_GETCURSEL, 0, 0));
                s.treeItems = static_cast<int>(TreeView_GetCount(GetTree().m_hWnd));
                s.listeners = CDevListenerRegistry::GetInstance().GetListenerCount();
                CString title;
                GetWindowText(title);
                s.title = title.GetString();
                out->push_back(s);
                // Posted and not sent, so that the dialog first finishes its start and its modal
                // loop then takes the cancel. Without it DoModal would wait for a user.
                PostMessage(WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
            std::vector<Seen>* out = nullptr;
        } dialog(&m_hostWnd);
        dialog.out = &seen;
        dialog.SetWindow(index, m_services.windowCount);
        dialog.DoModal();
    };
    EXPECT_TRUE(wnd->RunCommand(ID_VIDEO_TOUR_SETUP));
    // The second opening must ask for the window count again: the list grows from 16 entries to 64
    // without a new pane or window.
    m_services.windowCount = 64;
    EXPECT_TRUE(wnd->RunCommand(ID_VIDEO_TOUR_SETUP));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(4, seen[0].index);
    EXPECT_EQ(16, seen[0].count);
    EXPECT_EQ(4, seen[0].selected) << "the fifth window";
    EXPECT_EQ(64, seen[1].count);
    EXPECT_EQ(L"Polling setup", seen[0].title);
    EXPECT_EQ(4, seen[0].columns);
    EXPECT_EQ(0, seen[0].rows);
    EXPECT_EQ(60, seen[0].time);
    EXPECT_EQ(15, seen[0].spinLow);
    EXPECT_EQ(300, seen[0].spinHigh);
    EXPECT_EQ(2, seen[0].streams);
    EXPECT_EQ(1, seen[0].stream);
    EXPECT_GT(seen[0].treeItems, 2) << "the root, the devices and their channels";
    EXPECT_EQ(listenersBefore + 1, seen[0].listeners) << "the tree follows device changes while open";
    EXPECT_EQ(listenersBefore, CDevListenerRegistry::GetInstance().GetListenerCount()) << "unregistered on close";
    // The pane goes before the host window it sits in. The group store is shared by the whole
    // process, so the group is removed to keep later tests from seeing it.
    pane.CloseAllVideo();
    pane.DestroyWindow();
    groups.DeleteGroup(L"Setup");
}

// The fake platform in-process with the real linkdesk and streamhub: the camera requests of a live
// window arrive field by field.
class CameraRequests : public ControlPanel {
protected:
    // Runs once for the suite, and the order counts: the platform must be listening before the
    // login, the callback must be registered before it too, and the work starts only after the
    // login has succeeded.
    static void SetUpTestSuite()
    {
        GetServices();
        ASSERT_TRUE(StartStreamhub());
        s_platform = new CFakePlatform;
        CFakePlatform::Options o;
        // Leaves the choice of port to the platform; the login below asks Port() for the one in
        // use.
        o.port = 0;
        o.tickMs = 0;
        o.password = "pw";
        o.clips = {VX_CLIP};
        ASSERT_TRUE(s_platform->Start(o)) << s_platform->Error();
        ASSERT_EQ(0, LINKDESK_Initialize());
        // The lambda captures nothing and so can be passed as a plain callback. It writes to a
        // static atomic, which stays valid even if the library calls from a thread of its own.
        LINKDESK_RegLoginMsg(nullptr, [](int code, void*) { s_login = code; });
        ASSERT_EQ(0, LINKDESK_LoginDirSvr("127.0.0.1", s_platform->Port(), "", "operator", "pw", 0));
        ASSERT_TRUE(PumpUntil([] { return s_login.load() == GPS_LOGIN_SUCCESS; }));
        ASSERT_EQ(0, LINKDESK_MCStartWork());
    }
    static void TearDownTestSuite()
    {
        LINKDESK_MCStopWork();
        LINKDESK_RegLoginMsg(nullptr, nullptr);
        LINKDESK_UnInitialize();
        s_platform->Stop();
        delete s_platform;
    }
    // Builds the expected request: the vehicle's id in 32 bytes filled up with zeros, then each
    // value as four bytes in the machine's order. Four values give 32 + 16 = 48 bytes. The id must
    // not be longer than 32 bytes, since it is copied over the start of the buffer.
    static std::string Body(const std::string& idno, const std::vector<int32_t>& values)
    {
        std::string body(32, '\0');
        std::memcpy(&body[0], idno.data(), idno.size());
        for (int32_t v : values)
            body.append(reinterpret_cast<const char*>(&v), 4);
        return body;
    }
    static CFakePlatform* s_platform;
    // Holds -1 until the first login message, so the wait cannot end on a value nobody reported.
    static std::atomic<int> s_login;
};
CFakePlatform* CameraRequests::s_platform = nullptr;
std::atomic<int> CameraRequests::s_login{-1};

TEST_F(CameraRequests, PtzAndColourOfALiveWindowReachThePlatform)
{
    CFakeFleet::Vehicle vehicle;
    const CFakeFleet fleet = s_platform->Fleet();
    // Takes the first vehicle that is online and has at least two channels, because the test opens
    // channel 1, counted from zero. If there is none the id stays empty and the assertion after
    // the loop stops the test.
    for (const auto& v : fleet.Vehicles())
        if (v.bOnline && v.nChannels >= 2) {
            vehicle = v;
            break;
        }
    ASSERT_FALSE(vehicle.idno.empty());
    // The fleet as the device store holds it after a login (in place of the fixture's two buses).
    std::vector<DevInfoRecord> records;
    for (const auto& v : fleet.Vehicles())
        records.push_back(DevTest::MakeRecord(v.nId, v.idno, v.name, 1, v.nChannels, v.bOnline ? 1 : 0));
    DevTest::MergeRecords(CDevStore::GetInstance(), records);
    CControlPanel* panel = MakePanel();
    ASSERT_NE(nullptr, panel);
    CLiveViewPane live(0, 1);
    ASSERT_TRUE(live.Create(&m_hostWnd));
    live.MoveWindow(260, 0, 640, 480, TRUE);
    live.SelectWindow(0);
    ASSERT_EQ(1, live.OpenInActiveWindow(vehicle.nId, 1, 0));
    ASSERT_TRUE(live.GetWindow(0)->HasVideo());
    // From here the recording services pass PTZ and colour on to this pane, so the page's commands
    // really travel to the platform.
    m_services.pane = &live;

    panel->SelectTab(CControlPanel::kPtzTab);
    CPtzDlg* ptz = panel->GetPtzPage();
    CWnd* up = ptz->GetButton(IDC_PTZ_UP);
    ::SendMessageW(up->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ::SendMessageW(up->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // Requests arrive some time after the click, so the test waits for the number it needs before
    // indexing the list. On a timeout the message adds the platform's log, the number of commands
    // recorded and the first notice.
    ASSERT_TRUE(PumpUntil([] { return s_platform->CameraBodies(9).size() >= 2; }))
        << [] {
        std::string all;
        for (const std::string& line : s_platform->Log())
            all += line + "\n";
        return all;
    }() << m_services.ptz.size()
        << " " << (m_services.popups.empty() ? std::string() : CStringA(m_services.popups[0].c_str()).GetString());
    std::vector<std::string> bodies = s_platform->CameraBodies(9);
    // The values are channel, command, speed and value: channel 1, command 2 for up, the default
    // speed 127 and no value.
    EXPECT_EQ(Body(vehicle.idno, {1, 2, 127, 0}), bodies[0]);
    EXPECT_EQ(Body(vehicle.idno, {1, 19, 127, 0}), bodies[1]);

    ::SetDlgItemTextW(ptz->m_hWnd, IDC_PTZ_PRESET_EDIT, L"5");
    ptz->GetButton(IDC_PTZ_PRESET_SET)->SendMessage(BM_CLICK);
    ptz->GetButton(IDC_PTZ_LIGHT)->SendMessage(BM_CLICK);
    ptz->GetButton(IDC_PTZ_LIGHT)->SendMessage(BM_CLICK);
    // The list keeps the earlier requests: two from the up button and three from these clicks make
    // five. The copy taken before does not grow, so it is fetched again.
    ASSERT_TRUE(PumpUntil([] { return s_platform->CameraBodies(9).size() >= 5; }));
    bodies = s_platform->CameraBodies(9);
    // Speed and value differ here, 127 and 5, so this body would expose a mix-up of the two on the
    // way through the services and the pane.
    EXPECT_EQ(Body(vehicle.idno, {1, 22, 127, 5}), bodies[2]);
    EXPECT_EQ(Body(vehicle.idno, {1, 14, 127, 0}), bodies[3]);
    // The second click sends 15 only if the first was reported as sent, so this also shows that
    // the pane's answer finds its way back to the page.
    EXPECT_EQ(Body(vehicle.idno, {1, 15, 127, 0}), bodies[4]);
    EXPECT_EQ(0, ptz->GetLightState());

    panel->SelectTab(CControlPanel::kColorTab);
    ::SendDlgItemMessageW(panel->GetColorPage()->m_hWnd, IDC_COLOR_DEFAULTS, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return s_platform->CameraBodies(50).size() >= 1; }));
    // Channel 1 followed by the five colour values at their defaults: contrast and hue are 0, the
    // other three 128.
    EXPECT_EQ(Body(vehicle.idno, {1, 128, 128, 0, 0, 128}), s_platform->CameraBodies(50)[0]);

    bool logged = false;
    for (const std::string& line : s_platform->Log())
        logged = logged || line == "ptz " + vehicle.idno + " channel 1 command 22 speed 127 value 5: answered 0 (2/9)";
    EXPECT_TRUE(logged) << "decoded field by field into the log";

    // A vehicle set failing on the console: the answer carries the failure, which the pane shows.
    std::string answer;
    // The console command succeeds with an empty answer; a text in it would say what went wrong.
    ASSERT_TRUE(s_platform->Command("camerafail " + vehicle.idno, answer)) << answer;
    EXPECT_TRUE(answer.empty()) << answer;
    m_services.popups.clear();
    ptz->GetButton(IDC_PTZ_CRUISE)->SendMessage(BM_CLICK);
    // The refusal comes back from the platform after the click has returned, so the notice has to
    // be waited for.
    ASSERT_TRUE(PumpUntil([&] { return !m_services.popups.empty(); }));
    // The platform is shared by the whole suite, so the failure is switched off again before the
    // test ends.
    s_platform->SetCameraFailing(vehicle.idno, false);
    // The fixture's services outlive this local pane. The pointer is cleared first, so that
    // nothing sent while the windows close can reach a pane that is being destroyed.
    m_services.pane = nullptr;
    live.CloseAllVideo();
    live.DestroyWindow();
}
}  // namespace
