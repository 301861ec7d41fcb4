// The record schedule and alarm input pages: their week schedules, channels and inputs.
#include "panelfixture.h"

namespace {

// The controls that box 1294 switches on and off. The box itself, the input list 1264 and the
// schedule bars are left out because they stay enabled. Change the count together with the ids:
// too few ids would leave zeros at the end, which name no control.
const int kAfterEnable[21] = {1082, 1266, 1675, 2018, 1008, 1302, 1303, 1304, 1305, 1297, 1299,
                              1300, 1301, 1487, 1488, 1489, 1490, 1290, 2024, 2025, 2026};

// Setting the selection from code does not notify the page, so the message that makes it load the
// input is sent by hand. The index counts from 0: 2 is input 3.
void PickInput(HWND page, int index)
{
    SendDlgItemMessageW(page, 1264, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1264, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1264)));
}

// Keeps the order of the ids, so that a whole group can be compared at once and a failure shows
// all its states.
std::vector<UINT> Boxes(HWND page, std::vector<int> ids)
{
    std::vector<UINT> states;
    for (int id : ids)
        states.push_back(IsDlgButtonChecked(page, id));
    return states;
}

// The text of a schedule bar on Monday (08:00-18:00) lies inside the bar's first quarter, with a margin.
void CheckBarText(HWND page, int barId)
{
    HWND bar = GetDlgItem(page, barId);
    RECT client = {};
    GetClientRect(bar, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made for the screen, not for the new memory DC: that one starts with a monochrome bitmap,
    // and a bitmap compatible with it would lose the yellow looked for below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The bar paints into the bitmap through its own drawing code, so the result does not depend
    // on what covers the window on the screen.
    SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const int quarter = client.right / 4;
    // An empty rectangle turned inside out: the first pixel found sets all four sides, and right
    // stays -1 if there is none.
    RECT ink = {quarter, client.bottom, -1, -1};
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < quarter; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // The text's yellow, blended or not; neither the fill, the grey nor the black frame is.
            if (GetRValue(c) >= 0xC0 && GetGValue(c) >= 0xC0 && GetBValue(c) < 0x90) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.right = std::max<LONG>(ink.right, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.bottom = std::max<LONG>(ink.bottom, y);
            }
        }
    }
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    // Comes after the cleanup because a failed ASSERT leaves the function at once. It leaves only
    // this helper, and the calling test goes on.
    ASSERT_GE(ink.right, 0) << "no text drawn";
    EXPECT_GE(ink.left, 1);
    // The quarter's last column is quarter - 1, so two columns stay free on the right: in a bar
    // 400 wide the text may reach column 97, leaving 98 and 99.
    EXPECT_LE(ink.right, quarter - 3);
    EXPECT_GE(ink.top, 1);
    // One row stays free below as one does above: with a height of 20 the last row is 19 and the
    // text may reach 18.
    EXPECT_LE(ink.bottom, client.bottom - 2);
}

TEST_F(TunedeckPanel, RecordPageListsFourChannelsAndSendsTheBlockWhole)
{
    const Bytes original = m_device.Block(0x1D00);
    HWND page = OpenOnPage(kRecordPage, {0x1D00}, 1030);
    ASSERT_NE(page, nullptr);
    // Channel 1 records on weekdays.
    for (int day = 0; day < 7; ++day) {
        // The bars follow each other from Sunday, so 1405 + day is Sunday for 0 and Saturday for
        // 6.
        CBarCapture bar(GetDlgItem(page, 1405 + day));
        EXPECT_EQ(bar.FilledAt(bar.X(13)), day >= 1 && day <= 5) << day;
        EXPECT_FALSE(bar.FilledAt(bar.X(7))) << day;
    }
    const UINT uploads[4] = {BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, 2250 + i), uploads[i]) << i;

    // Another channel: the bars are redrawn from the block, nothing is asked, the uploads stay.
    m_device.ClearTranscript();
    PickChannel(page, 1);
    // The block read on opening holds every channel, so changing the channel needs no request.
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(IsDlgButtonChecked(page, 2250), UINT(BST_CHECKED));

    // Ticked while channel 2 is chosen, yet both changes must arrive: the four upload boxes belong
    // to the page and not to the chosen channel.
    CheckDlgButton(page, 2251, BST_CHECKED);
    CheckDlgButton(page, 2252, BST_UNCHECKED);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x1E00u);
    Bytes expected = original;
    // Box 2250 + i is byte 832 + i, so the two boxes changed above are bytes 833 and 834.
    expected[833] = 1;
    expected[834] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
}

TEST_F(TunedeckPanel, RecordDayEditorWritesTheChannelsDay)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    PickChannel(page, 1);

    // The driver must exist before the click that opens the editor, because it fills in the editor
    // while that is open.
    CEditorDriver driver([](HWND editor) {
        CEditorDriver::SetTime(editor, 1204, 8, 0, 0);
        CEditorDriver::SetTime(editor, 1205, 18, 0, 0);
        SendDlgItemMessageW(editor, 2030, CB_SETCURSEL, 2, 0);
    });
    Click(page, 2232);  // Tuesday
    // If the editor was not driven to its end, the checks below would only judge the old schedule.
    ASSERT_TRUE(driver.Finish());
    CBarCapture tuesday(GetDlgItem(page, 1407));
    // One column either side of each edge is tested instead of the edge itself, so rounding the
    // hour to a pixel does not matter.
    EXPECT_TRUE(tuesday.FilledAt(tuesday.X(8) + 1));
    EXPECT_TRUE(tuesday.FilledAt(tuesday.X(18) - 1));
    EXPECT_FALSE(tuesday.FilledAt(tuesday.X(8) - 1));
    EXPECT_FALSE(tuesday.FilledAt(tuesday.X(18) + 1));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    Bytes expected = original;
    const uint8_t bucket[7] = {8, 0, 0, 18, 0, 0, 3};
    // Channel 2 starts at byte 205 and its days one byte later, at 29 bytes a day: Tuesday is at
    // 206 + 2 * 29 = 264. The seven bytes are start, end and type; list index 2 is stored as 3.
    memcpy(&expected[264], bucket, 7);
    // A day is four periods of 7 bytes and then its own switch: 264 + 28 = 292.
    expected[292] = 1;
    expected[205] = 1;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
}

TEST_F(TunedeckPanel, RecordWholeWeekFillsEveryDayOfTheChannel)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    CEditorDriver driver([](HWND editor) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, 1194)));
    });
    Click(page, 2029);
    ASSERT_TRUE(driver.Finish());
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    // The size comes first, since the loops and the slices below reach into the block by fixed
    // offsets.
    ASSERT_EQ(sent.size(), 836u);
    const Bytes full = {0, 0, 0, 23, 59, 59, 1};
    for (int day = 0; day < 7; ++day) {
        // Period k of a day is at 1 + 29 * day + 7 * k. The last one, Saturday's fourth, takes
        // bytes 196 to 202, and that day's switch is byte 203.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Bytes(&sent[1 + 29 * day + 7 * k], &sent[1 + 29 * day + 7 * k + 7]), full) << day << k;
        EXPECT_EQ(sent[1 + 29 * day + 28], 1) << day;
    }
    // The other channels as read.
    EXPECT_EQ(Bytes(sent.begin() + 204, sent.end()), Bytes(original.begin() + 204, original.end()));
}

TEST_F(TunedeckPanel, AlarmPageShowsAnInputAndWritesOnlyItsRecord)
{
    const Bytes alarm = m_device.Block(0x2500);
    HWND page = OpenOnPage(kAlarmPage, {0x2500}, 1264);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Entry(page, 1266, 1), L"Normally Closed");

    EXPECT_EQ(IsDlgButtonChecked(page, 1294), UINT(BST_CHECKED));
    EXPECT_EQ(ItemTextOf(page, 1082), L"Door 1");
    EXPECT_EQ(Selection(page, 1266), 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 2018), UINT(BST_UNCHECKED));
    // The caption names what a press would do, so it reads "Arm" while the input is not armed.
    EXPECT_EQ(ItemTextOf(page, 2018), L"Arm");
    EXPECT_EQ(ItemTextOf(page, 1675), L"5");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1675)));  // "Enable" has the last word
    const UINT on = BST_CHECKED, off = BST_UNCHECKED;
    EXPECT_EQ(Boxes(page, {1302, 1303, 1304, 1305}), std::vector<UINT>({off, on, off, on}));
    EXPECT_EQ(Boxes(page, {1297, 1299, 1300, 1301}), std::vector<UINT>({on, on, off, off}));
    EXPECT_EQ(Boxes(page, {1487, 1488, 1489, 1490}), std::vector<UINT>({off, on, off, off}));
    EXPECT_EQ(ItemTextOf(page, 2024), L"60");
    EXPECT_EQ(ItemTextOf(page, 2025), L"2");
    EXPECT_EQ(ItemTextOf(page, 2026), L"20");
    EXPECT_EQ(IsDlgButtonChecked(page, 1290), on);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1291)));

    // Input 3 from the block; a new name and channels 1 and 3 to record.
    m_device.ClearTranscript();
    PickInput(page, 2);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ItemTextOf(page, 1082), L"Door 3");
    EXPECT_EQ(Selection(page, 1266), 0);
    SetDlgItemTextW(page, 1082, L"Back door");
    for (int id : {1302, 1303, 1304, 1305})
        CheckDlgButton(page, id, id == 1302 || id == 1304 ? BST_CHECKED : BST_UNCHECKED);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x2600u);
    // One input is a record of 248 bytes, so input 3 starts at 496. Only that record goes out, not
    // the whole block.
    Bytes expected = Slice(alarm, 2 * 248, 248);
    // The name has bytes 2 to 19, up to where the week starts at 20. The whole field is expected
    // to be cleared, so nothing of an old name can follow the new one.
    memset(&expected[2], 0, 18);
    memcpy(&expected[2], "Back door", 9);
    // One bit for each channel, the first lowest: channels 1 and 3 are 1 + 4 = 5.
    expected[233] = 0x05;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);

    SetDlgItemTextW(page, 1082, L"");
    // The refresh must bring back the name the device stored, in place of the emptied field, and
    // stay on input 3 instead of falling back to the first.
    PressRefresh();
    EXPECT_EQ(ItemTextOf(page, 1082), L"Back door");
    EXPECT_EQ(Selection(page, 1264), 2);
}

TEST_F(TunedeckPanel, ScheduleBarTextsFitTheirBars)
{
    HWND alarm = OpenOnPage(kAlarmPage, {0x2500}, 1264);
    ASSERT_NE(alarm, nullptr);
    {
        // The helper's failures point into the helper, so the trace tells which bar was meant. The
        // braces end it before the second one starts.
        SCOPED_TRACE("alarm input 1");
        CheckBarText(alarm, 1479);
    }
    SelectPage(kRecordPage);
    HWND record = PageWith(1030);
    ASSERT_NE(record, nullptr);
    SCOPED_TRACE("record channel 1");
    // Monday's bar, 1405 + 1.
    CheckBarText(record, 1406);
}

TEST_F(TunedeckPanel, AlarmPageRefusesNumbersAboveAByte)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kAlarmPage);
    HWND page = PageWith(1264);
    CPromptCloser closer(GetCurrentThreadId());
    // Each field with the byte it fills in the input's record. 300 does not fit a byte and would
    // be cut to 44, so it has to be refused rather than sent.
    const struct {
        int id;
        size_t at;
    } edits[] = {{2024, 237}, {2025, 232}, {2026, 227}, {1675, 247}};
    for (const auto& edit : edits) {
        const std::wstring before = ItemTextOf(page, edit.id);
        SetDlgItemTextW(page, edit.id, L"300");
        m_device.ClearTranscript();
        PressSet();
        // The whole transcript is checked, not just the Sets: a refused number causes no traffic
        // of any kind.
        EXPECT_TRUE(m_device.Transcript().empty()) << edit.id;
        EXPECT_EQ(closer.Texts(), std::vector<std::wstring>({L"Please enter a number from 0 to 255"})) << edit.id;
        SetDlgItemTextW(page, edit.id, L"255");
        // The transcript was empty after the refusal, so the single Set found below comes from
        // this press. 255 is the largest value that passes.
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << edit.id;
        EXPECT_EQ(m_device.Sets()[0].payload[edit.at], 255) << edit.id;
        SetDlgItemTextW(page, edit.id, before.c_str());
    }
}

TEST_F(TunedeckPanel, AlarmEnableAndArmingSwitchTheirControls)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kAlarmPage);
    HWND page = PageWith(1264);
    // BM_CLICK acts like the operator's click and notifies the page; CheckDlgButton would change
    // the mark without running the page's code.
    SendMessageW(GetDlgItem(page, 1294), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 1294), UINT(BST_UNCHECKED));
    for (int id : kAfterEnable)
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    // These have to stay usable: without 1294 the input could not be enabled again, and without
    // 1264 no other input could be reached.
    for (int id : {1294, 1264, 1485, 1479, 1484})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    SendMessageW(GetDlgItem(page, 1294), BM_CLICK, 0, 0);
    // This includes the scan interval 1675, although the input is not armed at this point.
    for (int id : kAfterEnable)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // Armed: the scan interval can be set; disarmed it cannot.
    SendMessageW(GetDlgItem(page, 2018), BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 2018), UINT(BST_CHECKED));
    EXPECT_EQ(ItemTextOf(page, 2018), L"Disarm");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1675)));
    SendMessageW(GetDlgItem(page, 2018), BM_CLICK, 0, 0);
    EXPECT_EQ(ItemTextOf(page, 2018), L"Arm");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1675)));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    // Byte 246 carries the arming, and the last click above disarmed the input.
    EXPECT_EQ(m_device.Sets()[0].payload[246], 0);
}

TEST_F(TunedeckPanel, AlarmWeekEditorWritesTheInputsWeekAndKeepsThePresetBytes)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes alarm = m_device.Block(0x2500);
    SelectPage(kAlarmPage);
    HWND page = PageWith(1264);
    PickInput(page, 1);
    CEditorDriver driver([](HWND editor) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, 1194)));
    });
    // The click opens the editor for the whole week, so the driver above is already waiting for
    // it.
    Click(page, 1008);
    ASSERT_TRUE(driver.Finish());
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    ASSERT_EQ(sent.size(), 248u);
    EXPECT_EQ(sent[0], 1);
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 4; ++k) {
            // Only the times become the full day. The seventh byte of each period keeps its value
            // from the block, 0x70 to 0x73, where the record page's editor writes a type of its
            // own.
            const Bytes full = {0, 0, 0, 23, 59, 59, uint8_t(0x70 + k)};
            EXPECT_EQ(Slice(sent, 20 + 29 * day + 7 * k, 7), full) << day << k;
        }
        EXPECT_EQ(sent[20 + 29 * day + 28], 1) << day;
    }
    // The week ends with Saturday's switch at 20 + 29 * 6 + 28 = 222. The 25 bytes from 223 to the
    // end of the record must be as read, and input 2 starts at 248 in the block.
    EXPECT_EQ(Slice(sent, 223, 25), Slice(alarm, 248 + 223, 25));
}

}  // namespace
