// The skinned message box run modally with no parent: every style against every key and visible
// button, with the main window disabled meanwhile; CloseOwnedDialogs on nested boxes; the field
// validators on a real edit control.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "cdialog.h"
#include "cstringa.h"
#include "cwinapp.h"
#include "fieldcheck.h"
#include "langfile.h"
#include "messageboxdlg.h"
#include "testpictures.h"
#include "uitestres.h"
#include "userwindows.h"

namespace {

// Failure messages print these as numbers, starting from 0 for kEnter.
enum Action { kEnter, kSpace, kEscape, kClickOk, kClickCancel, kClickNo };
const int kStays = 0;  // the action leaves the box open

// What one modal run shares between the test and its timer callback: the test fills in the action
// and the frame, DriveBox records what it saw. Each run needs a new one, since ticks and acted are
// not reset.
struct Driver {
    Action action = kEnter;
    HWND frame = nullptr;
    int ticks = 0;
    bool acted = false;
    bool stayed = false;
    bool frameDisabled = false;
    bool buttonVisible = true;
};
// A timer callback without a window gets no argument of its own, so it finds its state here. Set
// it before the timer starts and keep the Driver alive until the timer is killed.
Driver* g_driver = nullptr;

// Collects the visible dialogs of this thread; #32770 is the system's dialog class. The
// enumeration finishes before the call returns, so the callback can fill the local vector.
std::vector<HWND> OpenBoxes()
{
    std::vector<HWND> boxes;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h))
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

// The open box a driver acts on, none before it shows; past the bound of ticks it is destroyed,
// the safety net of a test gone wrong.
HWND BoxToDrive(int& ticks)
{
    // Only a box a user could act on: one disabled behind another box is not driven.
    std::vector<HWND> boxes = OpenBoxes();
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](HWND box) { return !UserCanActOn(box); }), boxes.end());
    if (boxes.empty())
        return nullptr;
    // Only ticks that find a box count. At the 20 ms timers used here the bound is reached after
    // about four seconds.
    if (++ticks > 200) {
        DestroyWindow(boxes.front());
        return nullptr;
    }
    return boxes.front();
}

// The key is posted, not sent, so that it passes through the box's own message loop. It goes to
// the focused control, or to the box itself if the focus is nowhere inside it.
void PostKey(HWND box, UINT key)
{
    HWND target = GetFocus();
    if (!target || (target != box && !IsChild(box, target)))
        target = box;
    PostMessageW(target, WM_KEYDOWN, key, 1);
    // The two top bits mark a key that was down and is now released.
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// The first tick that finds a box performs the action, and later ticks only wait. The modal loop
// of the box dispatches the timer, so this runs while ShowMessageById has not yet returned.
void CALLBACK DriveBox(HWND, UINT, UINT_PTR, DWORD)
{
    Driver& d = *g_driver;
    HWND box = BoxToDrive(d.ticks);
    if (!box)
        return;
    if (!d.acted) {
        // Set before the action, so that a tick arriving while the action still runs does not
        // repeat it.
        d.acted = true;
        // Read before the action, since closing the box enables the main window again.
        d.frameDisabled = !IsWindowEnabled(d.frame);
        switch (d.action) {
        case kEnter:
            PostKey(box, VK_RETURN);
            break;
        case kSpace:
            PostKey(box, VK_SPACE);
            break;
        case kEscape:
            PostKey(box, VK_ESCAPE);
            break;
        case kClickOk:
        case kClickCancel:
        case kClickNo: {
            int id = d.action == kClickOk ? IDOK : d.action == kClickCancel ? IDCANCEL : IDNO;
            HWND button = GetDlgItem(box, id);
            // BM_CLICK works on a hidden button too, so visibility is recorded separately.
            d.buttonVisible = IsWindowVisible(button) != FALSE;
            SendMessageW(button, BM_CLICK, 0, 0);
            break;
        }
        }
        return;
    }
    // The action ran on tick 1, so the box has had five more ticks, about 100 ms, to close.
    if (d.ticks == 6) {
        // Still open after the action: it changed nothing; end it with its OK button.
        d.stayed = true;
        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    }
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiPlus();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400, nullptr,
                                     nullptr));
        // The boxes are shown without a parent, and the tests expect this window to be the one
        // they disable.
        m_app.m_pMainWnd = &m_frame;
    }
    void TearDown() override
    {
        // Cleared first, so the application does not point to a destroyed window.
        m_app.m_pMainWnd = nullptr;
        m_frame.DestroyWindow();
    }
    CWinApp m_app{L"vxtest"};
    CWnd m_frame;
    // 42 is the message shown; the others are button captions, 10001 for a single OK and 10028,
    // 10003 and 10029 for the three buttons of style 3.
    TestLanguage m_lang{10001, 10003, 10028, 10029, 42};
};

TEST_F(MessageBoxTest, EachStyleAndKeyGivesItsResultWhileTheMainWindowIsDisabled)
{
    struct Case {
        int style;
        Action action;
        int result;
    };
    // In styles 3 and 4 the button with the id IDOK answers IDYES. Escape gives IDCANCEL where
    // there is a cancel button and otherwise the answer of the only button, so style 4 gives
    // IDYES. Style 7 behaves like style 0.
    const Case cases[] = {
        {0, kEnter, IDOK},           {0, kSpace, IDOK},           {0, kEscape, IDOK},     {0, kClickOk, IDOK},
        {1, kEnter, IDOK},           {1, kSpace, IDOK},           {1, kEscape, IDCANCEL}, {1, kClickOk, IDOK},
        {1, kClickCancel, IDCANCEL}, {3, kEnter, IDYES},          {3, kSpace, IDYES},     {3, kEscape, IDCANCEL},
        {3, kClickOk, IDYES},        {3, kClickCancel, IDCANCEL}, {3, kClickNo, IDNO},    {4, kEnter, IDYES},
        {4, kSpace, IDYES},          {4, kEscape, IDYES},         {4, kClickOk, IDYES},   {7, kEnter, IDOK},
        {7, kSpace, IDOK},           {7, kEscape, IDOK},          {7, kClickOk, IDOK},
    };
    for (const Case& c : cases) {
        Driver d;
        d.action = c.action;
        d.frame = m_frame.m_hWnd;
        g_driver = &d;
        // With no window the system picks the timer's id, so the returned value is the one to
        // kill.
        UINT_PTR timer = SetTimer(nullptr, 0, 20, DriveBox);
        int result = ShowMessageById(42, c.style);
        KillTimer(nullptr, timer);
        const std::string name = "style " + std::to_string(c.style) + " action " + std::to_string(c.action);
        EXPECT_TRUE(d.acted) << name;
        EXPECT_TRUE(d.frameDisabled) << name;
        EXPECT_TRUE(d.buttonVisible) << name;
        if (c.result == kStays) {
            EXPECT_TRUE(d.stayed) << name;
            EXPECT_EQ(IDOK, result) << name;
        } else {
            EXPECT_FALSE(d.stayed) << name;
            EXPECT_EQ(c.result, result) << name;
        }
        // The main window must be usable again as soon as the call returns.
        EXPECT_TRUE(m_frame.IsWindowEnabled()) << name;
    }
    g_driver = nullptr;
}

// Keys as a keyboard gives them, posted to the window with the focus so they run through the
// box's own loop (its pre-translation and the dialog manager); Shift is set in the thread's key
// state, where the dialog manager reads it for Shift+Tab.
enum Key { kTab, kShiftTab, kSpaceKey, kEnterKey, kEscapeKey, kAltF4 };
// One key press: the messages for down and up, the virtual key, and the scan code and flags that
// PostStroke packs into lParam.
struct Stroke {
    const char* name;
    UINT down, up, key, scan;
    LPARAM flags;
    bool shift;
};
// Indexed by the values of Key, so both lists must keep the same order.
const Stroke kStrokes[] = {
    {"Tab", WM_KEYDOWN, WM_KEYUP, VK_TAB, 0x0F, 0, false},
    {"Shift+Tab", WM_KEYDOWN, WM_KEYUP, VK_TAB, 0x0F, 0, true},
    {"Space", WM_KEYDOWN, WM_KEYUP, VK_SPACE, 0x39, 0, false},
    {"Enter", WM_KEYDOWN, WM_KEYUP, VK_RETURN, 0x1C, 0, false},
    {"Escape", WM_KEYDOWN, WM_KEYUP, VK_ESCAPE, 0x01, 0, false},
    {"Alt+F4", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, 0x3E, 0x20000000, false},  // context code: Alt held
};

// The state of one run of DriveKeys. focusBefore gains one entry for each key posted, so it can be
// compared directly with the focus path the test predicts.
struct KeyDriver {
    std::vector<Key> keys;
    size_t next = 0;
    int ticks = 0;
    bool shiftDown = false;
    std::vector<int> focusBefore;  // control id with the focus before each key; 0 none, -1 the box
    int reactivations = 0;
};
KeyDriver* g_keys = nullptr;

// Posted key messages do not change the thread's key state, so Shift has to be written there. The
// whole table is read first to leave the other keys as they are; 0x80 is the bit for a key held
// down.
void SetShift(bool down)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = state[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

void PostStroke(HWND target, const Stroke& k)
{
    // The scan code goes into bits 16 to 23 above a repeat count of 1. Tab gives 0x000F0001 going
    // down and 0xC00F0001 coming up; Alt+F4 gives 0x203E0001 going down.
    LPARAM lParam = k.flags | (static_cast<LPARAM>(k.scan) << 16) | 1;
    PostMessageW(target, k.down, k.key, lParam);
    PostMessageW(target, k.up, k.key, lParam | 0xC0000000);
}

// Posts one key per tick, so the box has handled the last one before the focus is read again.
void CALLBACK DriveKeys(HWND, UINT, UINT_PTR, DWORD)
{
    KeyDriver& d = *g_keys;
    if (d.shiftDown) {  // the Tab posted last tick has been handled: timers come after posted messages
        SetShift(false);
        d.shiftDown = false;
    }
    HWND box = BoxToDrive(d.ticks);
    if (!box)
        return;
    // With no keys left the ticks still count in BoxToDrive, so a box that ignored its last key is
    // destroyed in the end instead of hanging the test.
    if (d.next >= d.keys.size())
        return;
    // The display is shared: should another program take the activation, the box takes it back
    // as a click on it would, and the dialog manager puts back the focus it had.
    if (GetActiveWindow() != box) {
        ++d.reactivations;
        SetActiveWindow(box);
    }
    HWND focus = GetFocus();
    // -2 stands for a focus outside the box, which matches no expected id and so fails the
    // comparison.
    d.focusBefore.push_back(!focus ? 0 : focus == box ? -1 : IsChild(box, focus) ? GetDlgCtrlID(focus) : -2);
    HWND target = focus && IsChild(box, focus) ? focus : box;
    const Stroke& stroke = kStrokes[d.keys[d.next++]];
    // Shift must be down before the Tab is handled and stay down until then, so it is lifted only
    // on the next tick.
    if (stroke.shift) {
        SetShift(true);
        d.shiftDown = true;
    }
    PostStroke(target, stroke);
}

TEST_F(MessageBoxTest, RealKeysAnswerWithTheFocusedButtonInEveryStyle)
{
    // Per style: the buttons in the row as shown (the tab order), what each answers, and what
    // Escape and Alt+F4 answer.
    struct Style {
        int style;
        std::vector<int> row;
        std::vector<int> answers;
        int escape;
    };
    const Style styles[] = {
        {0, {IDOK}, {IDOK}, IDOK},
        {1, {IDOK, IDCANCEL}, {IDOK, IDCANCEL}, IDCANCEL},
        {3, {IDOK, IDNO, IDCANCEL}, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {4, {IDOK}, {IDYES}, IDYES},
        {7, {IDOK}, {IDOK}, IDOK},  // a style the box does not know
    };
    // Each sequence ends with a key that closes the box. Three Tabs walk once around the row of
    // style 3, and Shift+Tab from the first button wraps to the last.
    const std::vector<Key> sequences[] = {
        {kEnterKey},
        {kSpaceKey},
        {kEscapeKey},
        {kAltF4},
        {kTab, kEnterKey},
        {kTab, kSpaceKey},
        {kTab, kTab, kEnterKey},
        {kTab, kTab, kTab, kSpaceKey},
        {kShiftTab, kEnterKey},
        {kShiftTab, kShiftTab, kSpaceKey},
        {kTab, kShiftTab, kEnterKey},
        {kTab, kEscapeKey},
        {kShiftTab, kAltF4},
    };
    int reactivations = 0;
    for (const Style& st : styles) {
        for (const std::vector<Key>& keys : sequences) {
            // What a keyboard user expects: the focus starts on the first button and walks the row.
            const int n = static_cast<int>(st.row.size());
            int at = 0, expected = 0;
            std::vector<int> focus;
            for (Key key : keys) {
                // Noted before the key takes effect, as DriveKeys does, so the closing key has an
                // entry too.
                focus.push_back(st.row[at]);
                // The row wraps both ways. In style 3 Shift+Tab goes from 0 to (0 + 3 - 1) % 3 =
                // 2, so Enter then answers IDCANCEL; with a single button the index stays 0.
                if (key == kTab)
                    at = (at + 1) % n;
                else if (key == kShiftTab)
                    at = (at + n - 1) % n;
                else
                    expected = key == kEscapeKey || key == kAltF4 ? st.escape : st.answers[at];
            }
            std::string name = "style " + std::to_string(st.style) + ":";
            for (Key key : keys)
                name += std::string(" ") + kStrokes[key].name;

            KeyDriver d;
            d.keys = keys;
            g_keys = &d;
            UINT_PTR timer = SetTimer(nullptr, 0, 20, DriveKeys);
            int result = ShowMessageById(42, st.style);
            KillTimer(nullptr, timer);
            g_keys = nullptr;
            // The box can close before the tick that would lift Shift, and the next run must not
            // start with it held.
            if (d.shiftDown)
                SetShift(false);
            reactivations += d.reactivations;
            // Fewer keys used would mean that the box closed before the closing key.
            EXPECT_EQ(keys.size(), d.next) << name;
            EXPECT_EQ(focus, d.focusBefore) << name;
            EXPECT_EQ(expected, result) << name;
        }
    }
    // Only reported, not failed, because other programs on the display cause it.
    if (reactivations)
        std::printf("the box was given back its activation %d times\n", reactivations);
}

TEST_F(MessageBoxTest, ButtonsAndLayoutFollowTheStyle)
{
    // Looks at the box from inside its modal loop: a timer started at initialisation fires once
    // the box is running, records buttons and layout, then ends it. EndDialog is called directly,
    // so DoModal gives IDOK even for style 3.
    struct CProbe : CMessageBoxDlg {
        explicit CProbe(int style) : CMessageBoxDlg(style, nullptr) {}
        BOOL OnInitDialog() override
        {
            SetTimer(1, 60);
            return CMessageBoxDlg::OnInitDialog();
        }
        void OnTimer(UINT_PTR) override
        {
            // Stopped first, so the vectors are filled only once.
            KillTimer(1);
            // This order fixes what the indexes of visible and texts mean: OK, Cancel, No.
            for (int id : {IDOK, IDCANCEL, IDNO}) {
                visible.push_back(GetButton(id).IsWindowVisible() != FALSE);
                texts.push_back(GetButton(id).GetCaption().GetString());
            }
            RECT ok, client;
            GetButton(IDOK).GetWindowRect(&ok);
            ScreenToClient(&ok);
            GetClientRect(&client);
            okBottomGap = client.bottom - ok.bottom;
            // The difference of the sums is twice the distance between the centres, which avoids
            // halves. A button from 100 to 200 in a client area 301 wide gives 300 - 301 = -1, as
            // near as whole pixels allow.
            okCentreOffset = (ok.left + ok.right) - (client.left + client.right);
            EndDialog(IDOK);
        }
        std::vector<bool> visible;
        std::vector<std::wstring> texts;
        // The starting values of both gaps fail the checks, so a timer that never fired is
        // noticed.
        int okBottomGap = -1;
        int okCentreOffset = 99;
    };
    CProbe one(0);
    one.SetMessage(L"a message");
    ASSERT_EQ(IDOK, one.DoModal());
    EXPECT_EQ((std::vector<bool>{true, false, false}), one.visible);
    EXPECT_EQ(L"t10001", one.texts[0]);
    EXPECT_EQ(12, one.okBottomGap);
    EXPECT_LE(std::abs(one.okCentreOffset), 1);

    CProbe three(3);
    ASSERT_EQ(IDOK, three.DoModal());
    EXPECT_EQ((std::vector<bool>{true, true, true}), three.visible);
    EXPECT_EQ((std::vector<std::wstring>{L"t10028", L"t10003", L"t10029"}), three.texts);
    EXPECT_EQ(12, three.okBottomGap);
}

TEST_F(MessageBoxTest, CloseOwnedDialogsEndsNestedBoxes)
{
    // Static because a lambda used as a timer callback cannot capture. They are reset below, so
    // that running the test again in one process starts afresh.
    static int inner = 0, outer = 0, phase = 0, outerEnabled = -1;
    static HWND frame = nullptr, outerBox = nullptr, innerOwner = nullptr;
    inner = outer = phase = 0;
    outerEnabled = -1;
    outerBox = innerOwner = nullptr;
    frame = m_frame.m_hWnd;
    // The callback is entered again while its first call is still blocked. Phase 0 sees the outer
    // box and opens the inner one; the inner box's loop dispatches the next tick, which in phase 1
    // checks both boxes and closes them. Phase 3 is reached only once the inner call has returned.
    UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        std::vector<HWND> boxes = OpenBoxes();
        if (phase == 0 && boxes.size() == 1) {
            phase = 1;
            outerBox = boxes.front();
            inner = ShowMessageText(L"inner", 1);  // a second box while the first runs
            phase = 3;
        } else if (phase == 1 && boxes.size() == 2) {
            // Moved on before closing, so a later tick cannot enter this branch again.
            phase = 2;
            // The box below is out of reach while the second one runs.
            outerEnabled = IsWindowEnabled(outerBox);
            for (HWND box : boxes)
                if (box != outerBox)
                    innerOwner = GetWindow(box, GW_OWNER);
            CloseOwnedDialogs(frame);
        }
    });
    outer = ShowMessageText(L"outer", 1);
    KillTimer(nullptr, timer);
    EXPECT_EQ(3, phase);
    EXPECT_EQ(FALSE, outerEnabled);
    // The inner box belongs to the outer one, not to the frame, so closing the frame's dialogs has
    // to reach through the chain of owners.
    EXPECT_EQ(outerBox, innerOwner);
    EXPECT_EQ(IDCANCEL, inner);
    EXPECT_EQ(IDCANCEL, outer);
    EXPECT_TRUE(OpenBoxes().empty());
}

TEST_F(MessageBoxTest, CloseOwnedDialogsLeavesOtherOwnersAlone)
{
    CWnd other;
    ASSERT_TRUE(
        other.CreateEx(0, nullptr, L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 100, 100, nullptr, nullptr));
    CDialog foreign(IDD_SKINTEST, &other);
    ASSERT_TRUE(foreign.Create(IDD_SKINTEST, &other));
    CloseOwnedDialogs(m_frame.m_hWnd);
    EXPECT_TRUE(foreign.IsWindow());
    CloseOwnedDialogs(other.m_hWnd);
    // The queue is emptied before the check, so a close carried out through posted messages counts
    // as well.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_FALSE(foreign.IsWindow());
}

TEST_F(MessageBoxTest, ValidatorsCheckTheTrimmedFieldAndFocusItOnFailure)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_SKINTEST, nullptr));
    dlg.ShowWindow(SW_SHOW);
    HWND field = GetDlgItem(dlg.m_hWnd, IDC_FIELD);
    // A second control to hold the focus, so that a move to the field can be told from no move at
    // all.
    HWND other = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, dlg.m_hWnd, nullptr, nullptr,
                                 nullptr);
    struct Case {
        LPCWSTR text;
        bool port, range, digits, empty;
    };
    // The rows sit on the limits: 65535 is the last port and 65536 is refused, 30 ends the range
    // and 31 is outside it. Twenty nines are all digits but too large for a port or the range.
    // Spaces around a number are ignored, those inside it are not, and a field of spaces counts as
    // empty.
    const Case cases[] = {
        {L"0", false, false, true, false},     {L"65536", false, false, true, false},
        {L" 8080 ", true, false, true, false}, {L"+80", false, false, false, false},
        {L"80 0", false, false, false, false}, {L"", false, false, false, true},
        {L"   ", false, false, false, true},   {L"1", true, true, true, false},
        {L"30", true, true, true, false},      {L"31", true, false, true, false},
        {L"65535", true, false, true, false},  {L"99999999999999999999", false, false, true, false},
    };
    for (const Case& c : cases) {
        SetWindowTextW(field, c.text);
        struct Check {
            const char* name;
            bool expected;
            bool (*run)(CWnd*);
        };
        // Each check returns true when the field passes, hence the negated IsFieldEmpty, so one
        // set of expectations fits all four.
        const Check checks[] = {
            {"port", c.port, [](CWnd* p) { return ValidatePortField(p, IDC_FIELD); }},
            {"range 1..30", c.range, [](CWnd* p) { return ValidateNumberRange(p, IDC_FIELD, 1, 30); }},
            {"digits", c.digits, [](CWnd* p) { return ValidateDigitsField(p, IDC_FIELD); }},
            {"empty", !c.empty, [](CWnd* p) { return !IsFieldEmpty(p, IDC_FIELD); }},
        };
        for (const Check& k : checks) {
            // Put back before each check, since a failed one leaves the focus in the field.
            SetFocus(other);
            EXPECT_EQ(k.expected, k.run(&dlg)) << k.name << " of \"" << CStringA(c.text).GetString() << "\"";
            EXPECT_EQ(k.expected ? other : field, GetFocus()) << k.name;
            if (!k.expected) {
                DWORD start = 0, end = 0;
                SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(0u, start) << k.name;
                // The selection covers the text as typed, not as trimmed: " 8080 " fails the range
                // with 0 to 6 selected.
                EXPECT_EQ(static_cast<DWORD>(wcslen(c.text)), end) << k.name << ": the whole text is selected";
            }
        }
    }
    // Trimming takes the outer spaces only; the one between x and y stays.
    SetWindowTextW(field, L"  x y ");
    EXPECT_STREQ(L"x y", GetDlgItemTrimmedText(&dlg, IDC_FIELD));
    SetWindowTextW(field, L" 127.0.0.1 ");
    EXPECT_TRUE(ValidateHostField(&dlg, IDC_FIELD));
    // Refused although it is a well-formed address.
    EXPECT_FALSE(IsResolvableHost(L"0.0.0.0"));
    EXPECT_FALSE(IsResolvableHost(L""));
    dlg.DestroyWindow();
}

}  // namespace
