/*
 * Runs client dialogs, a restart call and a language combo against real windows and files. The key
 * tests share one scheme: from OnInitDialog a probe posts key messages and then an end message of
 * its own, the modal loop takes them in that order, and DoModal's result tells whether a key or
 * the marker ended the dialog. The other tests call their functions directly and read the outcome
 * back from the window, the buffer or the folder. ProgramResources is created before a dialog is
 * run.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "shell/aboutdlg.h"
#include "ccombobox.h"
#include "shell/clientapp.h"
#include "core/langconfig.h"
#include "shell/maindlg.h"
#include "messageboxdlg.h"
#include "paths.h"
#include "shell/resource.h"
#include "tempfolder.h"
#include "core/useroptions.h"
#include "programresources.h"
#include "windowtext.h"

namespace {
// Lies in the WM_APP range, which Windows leaves to applications, so no system message can end a
// probe by accident.
const UINT kEndWithMarker = WM_APP + 7;
// Differs from IDOK (1) and IDCANCEL (2), the results a key would give.
const int kMarker = 42;

// A dialog that presses keys on one of its controls as a user would, then asks itself to end with a
// marker result: a key that ended it gives its own result instead.
template <typename Dialog>
class KeyProbe : public Dialog {
protected:
    using Dialog::Dialog;
    // Posts instead of sending: the caller is still inside OnInitDialog, and posted messages wait
    // until the modal loop fetches them as it would typed keys. The queue keeps their order, so
    // Esc and Enter make five messages with the marker last.
    void PressThenEnd(HWND target, const std::vector<WPARAM>& keys)
    {
        // Each press is followed by its release, since the release is what a test reads back
        // through GetLastInputTime.
        for (WPARAM key : keys) {
            ::PostMessageW(target, WM_KEYDOWN, key, 0);
            ::PostMessageW(target, WM_KEYUP, key, 0);
        }
        ::PostMessageW(this->m_hWnd, kEndWithMarker, 0, 0);
    }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kEndWithMarker) {
            this->EndDialog(kMarker);
            return TRUE;
        }
        return Dialog::OnAppMessage(message, wParam, lParam, pResult);
    }
};

// The About template run modally; once shown it is sent Esc and Enter on its focused control.
class KeyProbeDlg : public KeyProbe<CAboutDlg> {
public:
    explicit KeyProbeDlg(std::initializer_list<WPARAM> keys) : m_keys(keys) {}
    BOOL OnInitDialog() override
    {
        CAboutDlg::OnInitDialog();
        PressThenEnd(::GetDlgItem(m_hWnd, IDOK), m_keys);
        return TRUE;
    }

private:
    std::vector<WPARAM> m_keys;
};

// A message box of two buttons that is sent one key on its OK button once shown.
class KeyProbeBox : public KeyProbe<CMessageBoxDlg> {
public:
    // KeyProbe inherits its base's constructors, so the 1 goes on to CMessageBoxDlg.
    explicit KeyProbeBox(WPARAM key) : KeyProbe(1), m_key(key) {}
    BOOL OnInitDialog() override
    {
        // The base's result is passed on because it tells the dialog manager whether to set the
        // default focus itself.
        const BOOL result = CMessageBoxDlg::OnInitDialog();
        PressThenEnd(GetButton(IDOK).m_hWnd, {m_key});
        return result;
    }

private:
    WPARAM m_key;
};
}

TEST(ClientAppKeys, AMessageBoxAnswersEnterAndEsc)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    CClientApp app;
    // Had the key been ignored, the marker would end the box with 42 instead of a button's id.
    KeyProbeBox enter(VK_RETURN);
    EXPECT_EQ(IDOK, enter.DoModal());
    KeyProbeBox escape(VK_ESCAPE);
    EXPECT_EQ(IDCANCEL, escape.DoModal());
}

TEST(ClientAppKeys, EscAndEnterCloseNoDialogOfTheMainThreadAndLeaveFullScreen)
{
    ProgramResources resources;
    ASSERT_NE(nullptr, resources.module);
    CClientApp app;
    CMainDlg mainDlg;  // no window: what the keys reach is its full-screen switch
    app.m_pMainWnd = &mainDlg;
    CClientOptions& options = CClientOptions::GetInstance();

    // The options outlive a single test, so full screen left on would turn the windowed case into
    // the other one.
    ASSERT_FALSE(options.IsFullScreen());
    KeyProbeDlg windowed{VK_ESCAPE, VK_RETURN};
    EXPECT_EQ(kMarker, windowed.DoModal()) << "neither key ended the dialog";
    EXPECT_FALSE(options.IsFullScreen());
    EXPECT_NE(0u, app.GetLastInputTime()) << "a key release is user input";

    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        // Switched on again for each key, as the previous pass ended with it off. The marker
        // result shows that the key was spent on leaving full screen and did not also close the
        // dialog.
        options.ToggleFullScreen();
        KeyProbeDlg fullScreen{key};
        EXPECT_EQ(kMarker, fullScreen.DoModal()) << key;
        EXPECT_FALSE(options.IsFullScreen()) << key << " leaves full screen";
    }
    // mainDlg is destroyed before app, being declared after it; clearing the pointer keeps app
    // from holding a dead window.
    app.m_pMainWnd = nullptr;
}

TEST(ClientAppKeys, MessageNumber112IsSwallowed)
{
    CClientApp app;
    MSG msg = {};
    msg.message = 112;
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
}

TEST(AboutBox, ShowsTheProgramsFileVersionAndNothingWithoutOne)
{
    wchar_t version[260] = {};
    UINT length = 260;
    ASSERT_EQ(1, CAboutDlg::GetFileVersion(version, length, (std::wstring(GetProgramFolder()) + L"vexra.exe").c_str()));
    std::wstring text(version);
    size_t space = text.find(L' ');
    ASSERT_NE(std::wstring::npos, space) << "dotted version, a space, the build date";
    EXPECT_EQ(L"1.0.0.1", text.substr(0, space));
    std::wstring date = text.substr(space + 1);
    EXPECT_EQ(8u, date.size());
    EXPECT_EQ(std::wstring::npos, date.find_first_not_of(L"0123456789"));
    EXPECT_EQ(L"20", date.substr(0, 2));

    UINT small = 4;
    EXPECT_EQ(0, CAboutDlg::GetFileVersion(version, small, (std::wstring(GetProgramFolder()) + L"vexra.exe").c_str()));
    EXPECT_EQ(text.size() + 1, small) << "the size needed";

    // This test program carries no version resource: the About box shows an empty version line.
    length = 260;
    EXPECT_EQ(0, CAboutDlg::GetFileVersion(version, length));
    ProgramResources resources;
    class VersionProbe : public CAboutDlg {
    public:
        // A text no version line has, so an OnInitDialog that never ran cannot pass for an empty
        // line.
        std::wstring shown = L"<unset>";
        BOOL OnInitDialog() override
        {
            CAboutDlg::OnInitDialog();
            const std::wstring text = ::ItemText(m_hWnd, IDC_ABOUT_VERSION);
            shown = text;
            EndDialog(IDOK);
            return TRUE;
        }
    } about;
    about.DoModal();
    EXPECT_EQ(L"", about.shown);
}

TEST(AboutBox, TheEditionsNoticeOnlyForItsThreeLanguages)
{
    EXPECT_EQ(CAboutDlg::GetRightsNotice(false, 0), CAboutDlg::GetRightsNotice(true, 3))
        << "index 3 with bit 3 falls back to the language text";
    EXPECT_NE(CAboutDlg::GetRightsNotice(true, 0), CAboutDlg::GetRightsNotice(true, 1));
    EXPECT_FALSE(CAboutDlg::GetRightsNotice(true, 2).IsEmpty());
}

TEST(RestartSelf, APathWithSpacesStartsExactlyThatProgram)
{
    TempFolder root;
    std::wstring folder = root.File(L"folder with spaces\\");
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring probe = std::wstring(GetProgramFolder()) + L"vx_restart_probe.exe";
    ASSERT_TRUE(CopyFileW(probe.c_str(), (folder + L"probe.exe").c_str(), FALSE));
    // What an unquoted command line would start instead.
    ASSERT_TRUE(CopyFileW(probe.c_str(), root.File(L"folder.exe").c_str(), FALSE));

    // For an unquoted path CreateProcess tries each space as the end of the program's name, so
    // "folder with spaces\probe.exe" would first be tried as folder.exe, the decoy in the root.
    EXPECT_TRUE(CClientApp::StartProgramAgain((folder + L"probe.exe").c_str()));
    std::wstring started = folder + L"probe.exe.started";
    // The started copy leaves a file named after itself; the wait gives up after 200 rounds of 50
    // ms, ten seconds.
    for (int i = 0; i < 200 && !FileExists(started.c_str()); ++i)
        Sleep(50);
    EXPECT_TRUE(FileExists(started.c_str()));
    // A decoy started by mistake gets time to leave its file before the absence is checked.
    Sleep(300);
    EXPECT_FALSE(FileExists(root.File(L"folder.exe.started").c_str()));
    Sleep(200);  // the probe has ended before its folder goes
}

TEST(LangConfigCombo, ListsTheNamesOfTheCurrentLanguageAndSelectsItsIndex)
{
    TempFolder data, program;
    TempFolder::WriteFile(program.File(L"Lang.ini"),
                          "[LANGUAGE]\r\nCUR_LANG=2\r\nCOUNT=2\r\n[LANG2]\r\nNAME0=Ingles\r\n"
                          "NAME1=Chino\r\n[LANG0]\r\nNAME0=English\r\n");
    CLangConfig lang;
    // Drops the trailing backslash: Init gets the data folder without one and the program folder
    // with one.
    std::wstring dataFolder = data.Path().substr(0, data.Path().size() - 1);
    lang.Init(dataFolder.c_str(), program.Path().c_str());
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 100, 200), nullptr, 0));
    // Must be cleared by the fill, or the count below would be 3.
    combo.AddString(L"stale");
    lang.FillLanguageCombo(combo);
    ASSERT_EQ(2, combo.GetCount());
    wchar_t text[32] = {};
    combo.SendMessage(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(L"Chino", text);
    EXPECT_EQ(CB_ERR, combo.GetCurSel()) << "index 2 of two names selects nothing";
    combo.DestroyWindow();
}
