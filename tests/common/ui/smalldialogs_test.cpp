#include <gtest/gtest.h>
#include <set>
#include "cwinapp.h"
#include "langfile.h"
#include "loadingdlg.h"
#include "memorydc.h"
#include "messageboxdlg.h"
#include "modaldriver.h"
#include "numberedit.h"
#include "portdlg.h"
#include "uiservices.h"
#include "userwindows.h"

namespace {

// What the driver counts and types into the modal windows the code under test opens.
struct Driver {
    int messageBoxes = 0;
    const wchar_t* portText = nullptr;
    bool portTyped = false;
    int disabledOffered = 0;
    HWND activateFirst = nullptr;  // made active before the port is typed
    HWND port = nullptr;
    HWND boxOwner = nullptr;
    BOOL portEnabledUnderBox = -1;
};
class PortStore : public CUiServices {
public:
    mutable int port = 6605;
    int GetDirPort() const override { return port; }
    void SetDirPort(int value) const override { port = value; }
};

class SmallDialogsTest : public ModalDriverTest {
protected:
    bool Drive(HWND hWnd, CWnd* object) override
    {
        if (!IsWindowEnabled(hWnd))
            ++m_driver.disabledOffered;
        if (dynamic_cast<CMessageBoxDlg*>(object)) {
            ++m_driver.messageBoxes;
            m_driver.boxOwner = GetWindow(hWnd, GW_OWNER);
            m_driver.portEnabledUnderBox = IsWindowEnabled(m_driver.port);
            PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
            return false;
        }
        if (dynamic_cast<CPortDlg*>(object)) {
            if (!m_driver.portTyped) {
                m_driver.port = hWnd;
                if (m_driver.activateFirst)
                    SetActiveWindow(m_driver.activateFirst);
                SetDlgItemTextW(hWnd, 1001, m_driver.portText);
                m_driver.portTyped = true;
                PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
            }
            return false;
        }
        return true;
    }

    Driver m_driver;
    TestLanguage m_lang{10001, 10003, 10525, 24004, 24005, 26008, 37023, 61000, 61026};
};

TEST_F(SmallDialogsTest, PortMustBeDigitsFrom1To65535)
{
    struct {
        const wchar_t* text;
        int port;
    } parse[] = {{L"0", 0},
                 {L"70000", 0},
                 {L"80abc", 0},
                 {L"8080", 8080},
                 {L"", 0},
                 {L"-1", 0},
                 {L" 80", 0},
                 {L"65535", 65535},
                 {L"65536", 0},
                 {L"1", 1},
                 {L"99999999999999999999", 0}};
    for (const auto& c : parse)
        EXPECT_EQ(c.port, CPortDlg::ParsePort(c.text)) << c.text;

    PortStore store;
    CUiServices::Install(&store);
    struct {
        const wchar_t* text;
        INT_PTR result;
        int boxes;
        int stored;
    } runs[] = {{L"0", IDCANCEL, 1, 6605},
                {L"70000", IDCANCEL, 1, 6605},
                {L"80abc", IDCANCEL, 1, 6605},
                {L"8080", IDOK, 0, 8080}};
    for (const auto& r : runs) {
        m_driver = Driver();
        m_driver.portText = r.text;
        store.port = 6605;
        CPortDlg dlg(&m_frame);
        EXPECT_EQ(r.result, dlg.DoModal()) << r.text;
        EXPECT_EQ(r.boxes, m_driver.messageBoxes) << r.text;
        EXPECT_EQ(r.stored, store.port) << r.text;
    }
    CUiServices::Install(nullptr);
}

// The driver offers only windows a user could act on, whatever the stacking: here a disabled window of
// the thread stands in front of the port dialog and of the box that the wrong port brings, as a dialog
// disabled behind its box stood in front of it in a run on a loaded display. Acting on such a window
// ends the walk before the box, which then stays open for ever.
TEST_F(SmallDialogsTest, TheDriverOffersNoDisabledWindowWhateverStandsInFront)
{
    CWnd disabled;
    ASSERT_TRUE(disabled.CreateEx(WS_EX_TOPMOST, nullptr, L"disabled", WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, 600,
                                  500, nullptr, nullptr));
    PortStore store;
    CUiServices::Install(&store);
    m_driver = Driver();
    m_driver.portText = L"0";
    CPortDlg dlg(&m_frame);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, m_driver.messageBoxes);
    EXPECT_EQ(0, m_driver.disabledOffered);
    CUiServices::Install(nullptr);
    disabled.DestroyWindow();
}

// The box a wrong port brings belongs over the port dialog even where activation points elsewhere, as
// X's focus events reach Wine late on a loaded display: the port dialog is disabled behind the box.
// Left usable, it was activated in front of the box there, and the Cancel meant for it reached a
// dialog whose loop was not the one running, so the box stayed open for ever.
TEST_F(SmallDialogsTest, TheBoxBelongsOverThePortDialogWhateverIsActive)
{
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, L"other", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, m_frame.m_hWnd, nullptr));
    PortStore store;
    CUiServices::Install(&store);
    m_driver = Driver();
    m_driver.portText = L"0";
    m_driver.activateFirst = other.m_hWnd;
    CPortDlg dlg(&m_frame);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(1, m_driver.messageBoxes);
    EXPECT_EQ(m_driver.port, m_driver.boxOwner);
    EXPECT_FALSE(m_driver.portEnabledUnderBox);
    CUiServices::Install(nullptr);
    other.DestroyWindow();
}

class NumberEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 150, 30), &m_parent, 5));
    }
    void TearDown() override { m_parent.DestroyWindow(); }
    void Type(const wchar_t* keys)
    {
        for (const wchar_t* p = keys; *p; ++p)
            m_edit.SendMessage(WM_CHAR, *p, 1);
    }
    CString Text()
    {
        CString text;
        m_edit.GetWindowText(text);
        return text;
    }
    void Clipboard(const wchar_t* text)
    {
        ASSERT_TRUE(OpenClipboard(m_parent.m_hWnd));
        EmptyClipboard();
        size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(block), text, bytes);
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    CWnd m_parent;
    CNumberEdit m_edit;
};

TEST_F(NumberEditTest, TypingKeepsDigitsAndOnePoint)
{
    m_edit.AllowDecimalPoint(TRUE);
    Type(L"1.5.");
    EXPECT_STREQ(L"1.5", Text());
    Type(L"a-x 2\x01\x16");  // letters, signs, blanks, Ctrl+A, Ctrl+V
    EXPECT_STREQ(L"1.52", Text());
    Type(L"\b");
    EXPECT_STREQ(L"1.5", Text());

    m_edit.AllowDecimalPoint(FALSE);
    m_edit.SetWindowText(L"");
    Type(L"3.1");
    EXPECT_STREQ(L"31", Text());
}

TEST_F(NumberEditTest, LosingFocusTidiesTheText)
{
    struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"007.500", L"7.5"}, {L"000", L"0"},    {L".5", L"0.5"}, {L"12.", L"12"},
                 {L"", L""},           {L"0100", L"100"}, {L"0.0", L"0"},  {L"10.10", L"10.1"}};
    for (const auto& c : cases) {
        m_edit.SetWindowText(c.in);
        m_edit.SendMessage(WM_KILLFOCUS, 0, 0);
        EXPECT_STREQ(c.out, Text()) << c.in;
    }
}

TEST_F(NumberEditTest, RangeUndoesAChangeThatLeavesIt)
{
    m_edit.m_fMin = 1;
    m_edit.m_fMax = 30;
    Type(L"300");
    EXPECT_STREQ(L"30", Text());
    m_edit.SetWindowText(L"");  // out of the range: undone
    EXPECT_STREQ(L"30", Text());

    m_edit.m_fMin = 0;
    m_edit.m_fMax = 0;
    m_edit.SetWindowText(L"");
    m_edit.m_fMax = 30;
    Type(L"05");
    EXPECT_STREQ(L"5", Text());  // the leading zero goes
}

TEST_F(NumberEditTest, PasteGoesThroughTheSameFilter)
{
    m_edit.AllowDecimalPoint(TRUE);
    Clipboard(L"4a.5.6 x");
    m_edit.SendMessage(WM_PASTE);
    EXPECT_STREQ(L"4.56", Text());
    Clipboard(L"80abc");
    m_edit.SetWindowText(L"");
    m_edit.SendMessage(WM_PASTE);
    EXPECT_STREQ(L"80", Text());
}

class LoadingDlgTest : public SmallDialogsTest {};

TEST_F(LoadingDlgTest, PlaysTheThemeAnimationOnAColourKeyedWindow)
{
    CLoadingDlg dlg(&m_frame);
    ASSERT_TRUE(dlg.Create(CLoadingDlg::IDD, &m_frame));
    CGifStatic& gif = dlg.GetGif();
    ASSERT_TRUE(gif.IsPrepared());
    EXPECT_EQ(8, gif.GetFrameCount());
    EXPECT_TRUE(gif.IsPlaying());
    EXPECT_TRUE(dlg.GetExStyle() & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(dlg.m_hWnd, &key, &alpha, &flags));
    EXPECT_EQ(RGB(255, 255, 255), key);
    EXPECT_EQ(static_cast<DWORD>(LWA_COLORKEY), flags);

    // The picture changes while it plays.
    std::set<std::vector<COLORREF>> pictures;
    DWORD start = GetTickCount();
    while (pictures.size() < 3 && GetTickCount() - start < 5000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MemoryDC dc(40, 40, RGB(1, 2, 3));
        gif.CopyPicture(dc.dc(), 0, 0);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 40; y += 2)
            for (int x = 0; x < 40; x += 2)
                pixels.push_back(dc.Pixel(x, y));
        pictures.insert(pixels);
        Sleep(30);
    }
    EXPECT_GE(pictures.size(), 3u);

    DWORD before = GetTickCount();
    dlg.HideAnimation();
    EXPECT_LT(GetTickCount() - before, 1000u);
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.ShowCentered(&m_frame);
    EXPECT_TRUE(gif.IsPlaying());
    EXPECT_TRUE(dlg.IsWindowVisible());

    // Enter and Escape leave it; message 9216 ends it.
    dlg.SendMessage(WM_COMMAND, IDOK);
    dlg.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(dlg.IsWindow());
    dlg.PostClose();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_FALSE(dlg.m_hWnd);
}

void CALLBACK CloseLoading(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hWnd, LPARAM) -> BOOL {
            if (dynamic_cast<CLoadingDlg*>(CWnd::FromHandlePermanent(hWnd)) && UserCanActOn(hWnd))
                PostMessageW(hWnd, 9216, 0, 0);
            return TRUE;
        },
        0);
}

TEST_F(LoadingDlgTest, ModalRunEndsAsOkOnTheCloseMessage)
{
    CLoadingDlg dlg(&m_frame);
    UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseLoading);
    EXPECT_EQ(IDOK, dlg.DoModal());
    KillTimer(nullptr, timer);
}

}  // namespace
