// The maintenance page: the restart, reset and reboot, and the configuration file's export and import.
#include "panelfixture.h"

namespace {

TEST_F(TunedeckPanel, MaintenanceShowsTheRestartInWholeHoursAndSendsItBack)
{
    HWND page = OpenOnPage(L"Maintenance", {0x1B00}, 1495);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    // Seven days and "Every day". The position is the code sent: 7 is the last entry here, and 2
    // is Tuesday below.
    ASSERT_EQ(SendDlgItemMessageW(page, 1330, CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(ComboText(page, 1330), L"Every day");
    ASSERT_EQ(SendDlgItemMessageW(page, 1012, CB_GETCOUNT, 0, 0), 24);
    EXPECT_EQ(ComboText(page, 1012), L"01:00");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1330)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1012)));

    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x1C00u);
    // The switch, the day, three bytes that stay zero, then the time in seconds as four bytes, low
    // byte first: 01:00 is 3600, or 0x0E10, sent as 10 0E 00 00.
    EXPECT_EQ(m_device.Sets()[0].payload, Bytes({1, 7, 0, 0, 0, 0x10, 0x0E, 0, 0}));

    // Off, Tuesday, 03:00.
    CheckDlgButton(page, 1435, BST_UNCHECKED);
    // CheckDlgButton alone tells the page nothing. The Click makes it disable the two lists.
    Click(page, 1435);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1330)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1012)));
    SendDlgItemMessageW(page, 1330, CB_SETCURSEL, 2, 0);
    SendDlgItemMessageW(page, 1012, CB_SETCURSEL, 3, 0);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    // The day and hour are sent even while the restart is off, so they are there when it is
    // switched on again. 03:00 is 10800, or 0x2A30.
    EXPECT_EQ(m_device.Sets()[0].payload, Bytes({0, 2, 0, 0, 0, 0x30, 0x2A, 0, 0}));
}

TEST_F(TunedeckPanel, MaintenanceSendsBackADayOrHourItCannotShowAsItCame)
{
    m_device.Block(0x1B00) = {1, 9, 0, 0, 0, 0x90, 0x5F, 0x01, 0};  // day 9, 90000 s (25 h)
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    // The lists end at day 7 and hour 23, so neither value has an entry. CB_ERR means no
    // selection, and the Set below must send the numbers that were read instead of making some out
    // of it.
    EXPECT_EQ(SendDlgItemMessageW(page, 1330, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessageW(page, 1012, CB_GETCURSEL, 0, 0), CB_ERR);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, Bytes({1, 9, 0, 0, 0, 0x90, 0x5F, 0x01, 0}));
}

TEST_F(TunedeckPanel, MaintenanceResetAndRebootGoOutOnlyAfterOk)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    // A changed restart hour, which the reset takes back.
    SendDlgItemMessageW(page, 1012, CB_SETCURSEL, 5, 0);
    PressSet();
    // Hour 5 is 18000 seconds, or 0x4650, with its low byte at offset 5. This makes sure the
    // device really holds the changed hour, or the return to 01:00 further down would prove
    // nothing.
    ASSERT_EQ(m_device.Block(0x1B00)[5], 0x50);

    struct Case {
        int button;
        const wchar_t* message;
        uint32_t command;
    } cases[] = {{1495, L"This will reset the device to its factory settings. Continue?", 0x0200},
                 {1520, L"This will restart the device. Continue?", 0x2900}};
    for (const Case& c : cases) {
        m_device.ClearTranscript();
        std::wstring message;
        // Set up before the Click, because the Click does not return while the confirmation is
        // open. The message may be looked at only after Finish.
        CModalDriver cancel(IsConfirmation, Answer(IDCANCEL, &message));
        Click(page, c.button);
        ASSERT_TRUE(cancel.Finish()) << c.button;
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(m_device.Transcript().empty()) << c.button;

        // The same button again, now answered with OK. The transcript is still empty from the
        // cancelled try, so its first entry is the command itself.
        CModalDriver ok(IsConfirmation, Answer(IDOK));
        Click(page, c.button);
        ASSERT_TRUE(ok.Finish()) << c.button;
        ASSERT_FALSE(m_device.Transcript().empty()) << c.button;
        EXPECT_EQ(m_device.Transcript()[0].mode, 0);
        EXPECT_EQ(m_device.Transcript()[0].command, c.command);
        EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
        if (c.command == 0x0200) {
            // The reset changed every block: the shown page reads again at once and shows the
            // device's own schedule, so a Set cannot write the old one back.
            ASSERT_GT(m_device.Transcript().size(), 1u);
            EXPECT_EQ(m_device.Transcript()[1].command, 0x1B00u);
            EXPECT_EQ(ComboText(page, 1012), L"01:00");
        } else {
            // A reboot leaves the settings as they are, so the page has nothing to read again.
            EXPECT_EQ(m_device.Transcript().size(), 1u);
        }
    }
}

// After a reset every other page reads the device again when it is next shown.
TEST_F(TunedeckPanel, AResetMakesThePagesReadAgain)
{
    ASSERT_NE(Open(), nullptr);
    // Showing the page once gets it read, so that its next showing sends nothing and a later read
    // can be put down to the reset.
    SelectPage(L"Normal Settings");
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    m_device.ClearTranscript();
    SelectPage(L"Normal Settings");
    EXPECT_TRUE(m_device.Transcript().empty()) << "read once only before the reset";
    SelectPage(L"Maintenance");
    CModalDriver ok(IsConfirmation, Answer(IDOK));
    Click(page, 1495);
    ASSERT_TRUE(ok.Finish());
    // Drops the reset command and the maintenance page's own read, leaving only what the next page
    // asks for.
    m_device.ClearTranscript();
    SelectPage(L"Normal Settings");
    EXPECT_FALSE(m_device.Transcript().empty());
    m_device.ClearTranscript();
    // The page has to be left and shown again to prove that the reset calls for one new read, not
    // for one at every showing.
    SelectPage(L"Maintenance");
    SelectPage(L"Normal Settings");
    EXPECT_TRUE(m_device.Transcript().empty());
}

// An import the host took changed the device as a reset does: the page shown reads again, and the
// other pages do when they are shown next. An import the host refused changed nothing.
TEST_F(TunedeckPanel, AnImportTheHostTookMakesThePagesReadAgain)
{
    TempFolder folder;
    // The file must exist, since the page does not call the host for an import whose file is not
    // there.
    TempFolder::WriteFile(folder.File(L"present.conf"), "conf");
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Normal Settings");
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    // The refused import comes first. It leaves the pages as already read, so the second pass
    // starts from the same state as the first.
    for (int taken : {0, 1}) {
        SCOPED_TRACE(taken);
        m_device.m_fileAnswer = taken;
        m_device.m_files.clear();
        m_device.ClearTranscript();
        CModalDriver dialog(IsFileDialog, ChooseFile(folder.Path() + L"present.conf"));
        Click(page, 1331);
        ASSERT_TRUE(dialog.Finish());
        ASSERT_EQ(m_device.m_files.size(), 1u);
        EXPECT_EQ(m_device.m_files[0].first, 1);
        std::vector<uint32_t> read;
        for (const Sent& s : m_device.Transcript())
            read.push_back(s.command);
        // A taken import makes the shown page read its own block at once and nothing else. A
        // refused one reads nothing.
        EXPECT_EQ(read, taken ? std::vector<uint32_t>{0x1B00} : std::vector<uint32_t>{});
        m_device.ClearTranscript();
        SelectPage(L"Normal Settings");
        EXPECT_EQ(m_device.Transcript().empty(), !taken);
        m_device.ClearTranscript();
        SelectPage(L"Maintenance");
        SelectPage(L"Normal Settings");
        EXPECT_TRUE(m_device.Transcript().empty()) << "read once after the import";
        // The import button is on this page, so the next pass has to start here.
        SelectPage(L"Maintenance");
    }
}

TEST_F(TunedeckPanel, MaintenanceExportAndImportHandThePathToTheHost)
{
    TempFolder folder;
    const std::string base = folder.PathA();
    TempFolder::WriteFile(folder.File(L"present.conf"), "conf");
    ASSERT_NE(Open(), nullptr);
    SelectPage(L"Maintenance");
    HWND page = PageWith(1495);
    ASSERT_NE(page, nullptr);
    struct Case {
        int button;
        const wchar_t* typed;
        std::string shown;
        int direction;  // -1: the host is not called
    } cases[] = {
        {1332, L"x", base + "x.conf", 0},
        {1332, L"KEEP.CONF", base + "KEEP.CONF", 0},
        {1331, L"missing.conf", base + "missing.conf", -1},
        {1331, L"present.conf", base + "present.conf", 1},
    };
    for (const Case& c : cases) {
        m_device.m_files.clear();
        CModalDriver dialog(IsFileDialog, ChooseFile(folder.Path() + c.typed));
        Click(page, c.button);
        ASSERT_TRUE(dialog.Finish()) << c.shown;
        EXPECT_EQ(Narrow(TextOf(GetDlgItem(page, 1439))), c.shown);
        if (c.direction < 0) {
            EXPECT_TRUE(m_device.m_files.empty()) << c.shown;
        } else {
            ASSERT_EQ(m_device.m_files.size(), 1u) << c.shown;
            EXPECT_EQ(m_device.m_files[0].first, c.direction);
            EXPECT_EQ(m_device.m_files[0].second, c.shown);
        }
    }
    // Without a file callback the path is only shown.
    m_setConfig(CInlineDevice::Exchange, nullptr, &m_device);
    m_device.m_files.clear();
    CModalDriver dialog(IsFileDialog, ChooseFile(folder.Path() + L"alone"));
    Click(page, 1332);
    ASSERT_TRUE(dialog.Finish());
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(page, 1439))), base + "alone.conf");
    EXPECT_TRUE(m_device.m_files.empty());
}

}  // namespace
