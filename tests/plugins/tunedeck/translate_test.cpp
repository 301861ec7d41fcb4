// The language file applied to a window's controls, and the panel's life with its window, in process.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "configmanage.h"
#include "ctunedeckapp.h"
#include "langtext.h"
#include "tempfolder.h"
#include "windowtext.h"

namespace {

// Applies language files to a plain window with a few child controls and reads back the captions,
// then follows a panel from creation to the end of its window. TranslateDialogFrom takes a file, a
// window and the dialog's id; lines with a control's id set that control's text, and the line with
// the dialog's id fills the title buffer. Files are written to a temporary folder first, in ANSI,
// UTF-16 or GBK. The panel tests check that the application object's current panel is cleared when
// the panel goes.
const UINT kGbk = 936;

class CControlsWindow {
public:
    CControlsWindow()
    {
        m_hWnd = CreateWindowW(L"STATIC", L"caption", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        // 137 is the dialog id used in the tests as well, so a control with that id shows that its
        // line goes to the title and not to the control.
        for (int id : {IDOK, IDCANCEL, 1004, 1456, 137})
            CreateWindowW(L"BUTTON", L"template", WS_CHILD, 0, 0, 50, 20, m_hWnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    }
    // Destroying the parent also destroys its child controls.
    ~CControlsWindow() { DestroyWindow(m_hWnd); }
    std::string Text(int id) const
    {
        return ::ItemTextA(m_hWnd, id);
    }
    HWND m_hWnd;
};

// Keys that begin with Ok or Cancel reach those two buttons, and other keys are read as numbers,
// where a leading blank or plus sign is accepted. A line counts just when its number is positive
// and it has an equals sign; the text runs from the first one on, so "a=b" stays whole. An empty
// text leaves the control as it was.
TEST(TunedeckTranslate, LinesGoToTheirControlsAndTheTitle)
{
    struct Case {
        const char* name;
        std::string lines;
        int control;
        const char* controlText;
        const char* title;
    } cases[] = {
        {"key begins with Ok", "Okay=Fine\r\n", IDOK, "Fine", ""},
        {"key begins with Cancel", "Cancelled=Stop\r\n", IDCANCEL, "Stop", ""},
        {"control id", "1004=Read again\r\n", 1004, "Read again", ""},
        {"empty text", "1456=\r\n", 1456, "template", ""},
        {"later line wins", "1004=One\r\n1004=Two\r\n", 1004, "Two", ""},
        {"dialog id gives the title only", "137=Page title\r\n", 137, "template", "Page title"},
        {"blank and sign before the number", " +1004=Spaced\r\n", 1004, "Spaced", ""},
        {"zero and negative keys", "0=x\r\n-1004=y\r\n", 1004, "template", ""},
        {"no equals sign", "1004 Nothing\r\n", 1004, "template", ""},
        {"text keeps further equals", "1004=a=b\r\n", 1004, "a=b", ""},
        {"title cut to 31 bytes", "137=" + std::string(40, 'c') + "\r\n", 137, "template",
         "ccccccccccccccccccccccccccccccc"},
        {"control the window lacks", "4321=none\r\n", 1004, "template", ""},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        TempFolder::WriteFile(folder.File(L"english"), c.lines);
        CControlsWindow window;
        char title[kLangTitleSize] = {};
        TranslateDialogFrom((folder.Path() + L"english").c_str(), window.m_hWnd, 137, title);
        EXPECT_EQ(window.Text(c.control), c.controlText) << c.name;
        EXPECT_STREQ(title, c.title) << c.name;
        // The title is handed back in the buffer, and the window's own caption stays as it was.
        EXPECT_EQ(::WindowTextA(window.m_hWnd), "caption") << c.name;
    }
}

TEST(TunedeckTranslate, NoFileLeavesEveryControl)
{
    TempFolder folder;
    CControlsWindow window;
    char title[kLangTitleSize] = {};
    TranslateDialogFrom((folder.Path() + L"missing").c_str(), window.m_hWnd, 137, title);
    // An empty path is treated like a missing file.
    TranslateDialogFrom(L"", window.m_hWnd, 137, title);
    for (int id : {IDOK, IDCANCEL, 1004, 1456})
        EXPECT_EQ(window.Text(id), "template");
    EXPECT_STREQ(title, "");
}

TEST(TunedeckTranslate, Utf16FileGivesTheSameAsAnsi)
{
    TempFolder folder;
    const std::string lines = "Ok=Yes\r\n1004=Again\r\n137=Heading\r\n";
    // The byte order mark of little-endian UTF-16. The text is plain ASCII, so a zero byte after
    // each character is all the conversion it needs.
    std::string utf16 = "\xFF\xFE";
    for (char c : lines) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    TempFolder::WriteFile(folder.File(L"u"), utf16);
    CControlsWindow window;
    char title[kLangTitleSize] = {};
    TranslateDialogFrom((folder.Path() + L"u").c_str(), window.m_hWnd, 137, title);
    EXPECT_EQ(window.Text(IDOK), "Yes");
    EXPECT_EQ(window.Text(1004), "Again");
    EXPECT_STREQ(title, "Heading");
}

// A GBK title of 20 characters (40 bytes) keeps 15 whole characters.
TEST(TunedeckTranslate, GbkTitleCutKeepsWholeCharacters)
{
    TempFolder folder;
    std::string chinese;
    for (int i = 0; i < 20; ++i)
        chinese += "\xD6\xD0";
    TempFolder::WriteFile(folder.File(L"g"), "137=" + chinese + "\r\n");
    CControlsWindow window;
    char title[kLangTitleSize] = {};
    // The code page is given, so the cut does not depend on the system's own. 31 bytes would end
    // in the middle of the 16th character, so 30 are kept.
    TranslateDialogFrom((folder.Path() + L"g").c_str(), window.m_hWnd, 137, title, kGbk);
    EXPECT_EQ(std::string(title), chinese.substr(0, 30));
}

TEST(TunedeckPanelLife, APanelMadeForAHostGoesWithItsWindow)
{
    // Declared first so that it outlives the panels, whose destructors reset its current panel.
    CtunedeckApp app;
    HWND host = CreateWindowW(L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 820, 610, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    for (int i = 0; i < 3; ++i) {
        CConfigManage* panel = new CConfigManage();
        app.SetCurrentPanel(panel);
        ASSERT_TRUE(panel->Create(2000, CWnd::FromHandle(host)));
        // From here on the panel deletes itself with its window. The pointer is dead after
        // DestroyWindow, so the check that follows asks the application and not the panel.
        panel->SetAutoDelete(true);
        EXPECT_EQ(app.GetCurrentPanel(), panel);
        ::DestroyWindow(panel->m_hWnd);
        // Its destructor let go of it.
        EXPECT_EQ(app.GetCurrentPanel(), nullptr);
    }
    // One made on the stack outlives its window.
    {
        // Auto delete is not switched on here, as an object on the stack must not be deleted. It
        // can still be asked after its window is gone, and then has neither a handle nor a first
        // page.
        CConfigManage panel;
        ASSERT_TRUE(panel.Create(2000, CWnd::FromHandle(host)));
        ::DestroyWindow(panel.m_hWnd);
        EXPECT_EQ(panel.m_hWnd, nullptr);
        EXPECT_EQ(panel.GetPage(0), nullptr);
    }
    // The host goes last, since it is the parent of every panel made above.
    DestroyWindow(host);
}

}  // namespace
