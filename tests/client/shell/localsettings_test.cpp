/*
 * Checks the local settings dialog against real ini files in temporary folders. A test seeds the
 * files, creates the dialog without a modal loop, sets its controls by id, calls Save and reads
 * back what reached the disk. Message boxes, the panes' clocks and the restart are overridden, so
 * a test can answer and count them without a user. The settings objects outlive a test, so Seed
 * must run before Open: it points them at this test's folders and reads their keys again.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "core/clientconfig.h"
#include "cwinapp.h"
#include "core/langconfig.h"
#include "langfile.h"
#include "shell/localsettingsdlg.h"
#include "paths.h"
#include "shell/resource.h"
#include "tempfolder.h"
#include "core/useroptions.h"
#include "programresources.h"
#include "windowtext.h"

namespace {
// The dialog with its outside effects recorded: message boxes answered, the panes' clocks and the restart.
class ProbeSettings : public CLocalSettingsDlg {
public:
    std::vector<std::wstring> alerts;
    // Declines a restart question unless the test sets IDOK before saving.
    int answer = IDCANCEL;
    int clockRestarts = 0;
    std::wstring storedCloseAtClockRestart;
    int restarts = 0;
    std::wstring configPath;

protected:
    int Alert(LPCWSTR text, int) override
    {
        alerts.push_back(text);
        return answer;
    }
    // Reads the file at the moment of the call, past the settings object, which shows whether the
    // new time was already on disk. With 60 stored and 1800 chosen it records 60 if the clocks
    // come first.
    void RestartCloseClocks() override
    {
        ++clockRestarts;
        wchar_t value[32] = {};
        GetPrivateProfileStringW(L"CONFIG", L"VIDEO_COLSE", L"", value, 32, configPath.c_str());
        storedCloseAtClockRestart = value;
    }
    void RequestRestart() override { ++restarts; }
};

class LocalSettings : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(resources.module, nullptr);
        SetMapFlag(false);
    }
    void TearDown() override { SetMapFlag(false); }
    // Hands over a whole flag array with index 5 as the map flag, so the other flags become 0 with
    // each call.
    static void SetMapFlag(bool on)
    {
        uint8_t flags[CClientOptions::kFlagCount] = {};
        flags[5] = on ? 1 : 0;
        CClientOptions::GetInstance().SetFromServer(flags, sizeof(flags));
    }
    // config.ini seeded with these CONFIG keys, the stores pointed at the test's folders.
    void Seed(const std::string& keys)
    {
        // The keys go into the program folder's config.ini.bak, while the tests read the data
        // folder's config.ini. Deleting that one first makes the seed count again when a loop
        // seeds the same folders for its next case.
        DeleteFileW(data.File(L"config.ini").c_str());
        TempFolder::WriteFile(program.File(L"config.ini.bak"),
                              "[CONFIG]\r\n" + keys + "[MAP]\r\nMAPTYPE=0\r\nGPSFIX=1\r\n");
        TempFolder::WriteFile(program.File(L"Lang.ini"),
                              "[LANGUAGE]\r\nCOUNT=2\r\nCUR_LANG=0\r\n[LANG0]\r\nNAME0=A\r\nNAME1=B\r\n");
        const std::wstring dataFolder = data.Path().substr(0, data.Path().size() - 1);
        CClientConfig& config = GetAppSettings();
        config.Init(dataFolder.c_str(), program.Path().c_str());
        config.SetDownloadPath(data.File(L"DOWNLOAD_FILE\\").c_str());
        config.SetCapturePath(data.File(L"CAPTURE_IMAGE\\").c_str());
        // These follow Init so that they read the file it was just pointed at; values of an
        // earlier case would otherwise stay in the shared object.
        config.Map().LoadMapKeys();
        config.LoadViewKeys();
        config.LoadStreamKeys();
        config.LoadDisplayKeys();
        config.LoadPreviewCoverKeys();
        CLangConfig::GetInstance().Init(dataFolder.c_str(), program.Path().c_str());
    }
    std::wstring Raw(LPCWSTR section, LPCWSTR key)
    {
        wchar_t text[300] = {};
        GetPrivateProfileStringW(section, key, L"<none>", text, 300, data.File(L"config.ini").c_str());
        return text;
    }
    void Open(ProbeSettings& dlg)
    {
        dlg.configPath = data.File(L"config.ini");
        ASSERT_TRUE(dlg.Create(IDD_LOCAL_SETTINGS, nullptr));
    }
    static std::wstring Text(CWnd& dlg, int id)
    {
        return ::ItemText(dlg.m_hWnd, id);
    }
    // Looks at the control's own style bit. IsWindowVisible would also ask whether the parent is
    // shown, and so mix two questions.
    static bool Shown(CWnd& dlg, int id)
    {
        return (GetWindowLongW(GetDlgItem(dlg.m_hWnd, id), GWL_STYLE) & WS_VISIBLE) != 0;
    }
    static int Selection(CWnd& dlg, int id)
    {
        return static_cast<int>(SendDlgItemMessageW(dlg.m_hWnd, id, CB_GETCURSEL, 0, 0));
    }

    ProgramResources resources;
    // The dialog's texts come back as t and the id, so an alert can be compared by number, as
    // t39023.
    TestLanguage language{39001, 39013, 39022, 39023, 39038, 39039, 39040};
    TempFolder data;
    TempFolder program;
};
}  // namespace

TEST_F(LocalSettings, BufferAndPollingChecksBeforeAnyWrite)
{
    // The minimum and maximum must lie in 2 to 20 (1 and 21 give t39022) with the maximum above
    // the minimum (5/5 and 7/6 give t39023), and polling in 20 to 300 with both ends allowed. The
    // last row breaks two rules, 5/5 and 19: the buffer's text wins, so the buffer is checked
    // before polling.
    struct Case {
        const wchar_t* minimum;
        const wchar_t* maximum;
        const wchar_t* polling;
        const wchar_t* refusal;  // null: saved
    } cases[] = {
        {L"5", L"5", L"30", L"t39023"},  {L"5", L"6", L"30", nullptr},    {L"5", L"6", L"19", L"t39038"},
        {L"5", L"6", L"301", L"t39038"}, {L"5", L"6", L"20", nullptr},    {L"5", L"6", L"300", nullptr},
        {L"", L"6", L"30", L"t39022"},   {L"1", L"6", L"30", L"t39022"},  {L"5", L"21", L"30", L"t39022"},
        {L"7", L"6", L"30", L"t39023"},  {L"5", L"6", L"abc", L"t39038"}, {L"5", L"5", L"19", L"t39023"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.minimum) + L"/" + c.maximum + L"/" + c.polling);
        // None of 3, 9 and 40 appears in its column of the table, so a value written by a refused
        // save would show.
        Seed("DELAYMINSEC=3\r\nDELAYMAXSEC=9\r\nPOLLING=40\r\n");
        const std::string before = TempFolder::ReadFile(data.File(L"config.ini"));
        ProbeSettings dlg;
        Open(dlg);
        SetDlgItemTextW(dlg.m_hWnd, 1003, c.minimum);
        SetDlgItemTextW(dlg.m_hWnd, 1005, c.maximum);
        SetDlgItemTextW(dlg.m_hWnd, 1273, c.polling);
        const bool saved = dlg.Save();
        if (c.refusal) {
            EXPECT_FALSE(saved);
            ASSERT_EQ(dlg.alerts.size(), 1u);
            EXPECT_EQ(dlg.alerts[0], c.refusal);
            EXPECT_TRUE(dlg.IsWindow()) << "stays open";
            EXPECT_EQ(TempFolder::ReadFile(data.File(L"config.ini")), before) << "nothing written";
            dlg.DestroyWindow();
        } else {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(dlg.alerts.empty());
            EXPECT_FALSE(dlg.IsWindow()) << "closed";
            EXPECT_EQ(Raw(L"CONFIG", L"DELAYMINSEC"), c.minimum);
            EXPECT_EQ(Raw(L"CONFIG", L"DELAYMAXSEC"), c.maximum);
            EXPECT_EQ(Raw(L"CONFIG", L"POLLING"), c.polling);
        }
    }
}

TEST_F(LocalSettings, OpeningShowsBoundedBufferAndTimeListsByValue)
{
    // Each buffer value lies one side outside its bounds: 1 is shown as 2, and 25 as 20.
    Seed(
        "DELAYMINSEC=1\r\nDELAYMAXSEC=25\r\nPOLLING=40\r\nVIDEO_COLSE=100\r\nVIDEO_AUTO_COLSE=900\r\nVOCIE_CLOSE="
        "0\r\n");
    ProbeSettings dlg;
    Open(dlg);
    EXPECT_EQ(Text(dlg, 1003), L"2");
    EXPECT_EQ(Text(dlg, 1005), L"20");
    EXPECT_EQ(Text(dlg, 1273), L"40");
    EXPECT_EQ(Selection(dlg, 1259), -1) << "100 is not in the table";
    // The lists are selected by stored seconds, not by position: 900 is found at position 11.
    EXPECT_EQ(Selection(dlg, 1256), 11);
    EXPECT_EQ(Selection(dlg, 1262), 0);
    EXPECT_EQ(SendDlgItemMessageW(dlg.m_hWnd, 1259, CB_GETCOUNT, 0, 0), 15);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, 1053)));
    // Without the map display flag the map group is hidden.
    EXPECT_FALSE(Shown(dlg, 1038));
    EXPECT_FALSE(Shown(dlg, 1227));
    EXPECT_TRUE(Shown(dlg, 1043));

    // The stored 100 stays, and no pane is told about a change that did not happen.
    EXPECT_TRUE(dlg.Save());
    // With nothing selected in the list, saving has no new time to write and must leave the stored
    // one alone.
    EXPECT_EQ(Raw(L"CONFIG", L"VIDEO_COLSE"), L"100");
    EXPECT_EQ(Raw(L"CONFIG", L"VIDEO_AUTO_COLSE"), L"900");
    EXPECT_EQ(dlg.clockRestarts, 0);
    EXPECT_TRUE(dlg.alerts.empty()) << "no restart question without a change of language, style or map";
}

TEST_F(LocalSettings, NewPreviewCloseTimeRenewsTheClocksBeforeItIsWritten)
{
    Seed("VIDEO_COLSE=60\r\n");
    ProbeSettings dlg;
    Open(dlg);
    EXPECT_EQ(Selection(dlg, 1259), 1);
    // Position 1 stands for the stored 60 and position 12 for 1800, so this is a real change of
    // time.
    SendDlgItemMessageW(dlg.m_hWnd, 1259, CB_SETCURSEL, 12, 0);
    EXPECT_TRUE(dlg.Save());
    EXPECT_EQ(dlg.clockRestarts, 1);
    EXPECT_EQ(dlg.storedCloseAtClockRestart, L"60");
    EXPECT_EQ(Raw(L"CONFIG", L"VIDEO_COLSE"), L"1800");
}

TEST_F(LocalSettings, MapTypeChangeAsksForTheRestart)
{
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        SetMapFlag(true);
        Seed("");
        ProbeSettings dlg;
        dlg.answer = answer;
        Open(dlg);
        EXPECT_TRUE(Shown(dlg, 1038));
        // The list position is not the stored number: position 2 is written as MAPTYPE 3.
        SendDlgItemMessageW(dlg.m_hWnd, 1050, CB_SETCURSEL, 2, 0);
        EXPECT_TRUE(dlg.Save());
        ASSERT_EQ(dlg.alerts.size(), 1u);
        EXPECT_EQ(dlg.alerts[0], L"t39013");
        EXPECT_EQ(Raw(L"MAP", L"MAPTYPE"), L"3") << "written either way, in effect at the next start";
        EXPECT_EQ(dlg.restarts, answer == IDOK ? 1 : 0);
        EXPECT_FALSE(dlg.IsWindow());
    }
}

// The client draws any UI_STYLE but 2 as style 1: such a value is shown as style 1, saving asks
// nothing, and the file is put right.
TEST_F(LocalSettings, AStoredStyleOutsideOneAndTwoIsShownAsOneAndPutRightWithoutAQuestion)
{
    for (const char* stored : {"0", "3", "5"}) {
        SCOPED_TRACE(stored);
        Seed("");
        // The style is kept in the program folder's UIStyle.ini, apart from config.ini, so Raw
        // cannot read it back.
        const std::wstring style = program.File(L"UIStyle.ini");
        TempFolder::WriteFile(style, std::string("[CONFIG]\r\nUI_STYLE=") + stored + "\r\n");
        ProbeSettings dlg;
        Open(dlg);
        // Style 1 is the first entry, position 0.
        EXPECT_EQ(Selection(dlg, 1040), 0);
        EXPECT_TRUE(dlg.Save());
        EXPECT_TRUE(dlg.alerts.empty()) << "no restart question";
        EXPECT_EQ(dlg.restarts, 0);
        wchar_t value[16] = {};
        GetPrivateProfileStringW(L"CONFIG", L"UI_STYLE", L"", value, 16, style.c_str());
        EXPECT_STREQ(L"1", value);

        // Opened again: nothing left to put right.
        ProbeSettings again;
        Open(again);
        EXPECT_TRUE(again.Save());
        EXPECT_TRUE(again.alerts.empty());
    }
}
