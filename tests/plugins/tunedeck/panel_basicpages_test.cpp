// The information, normal settings, mobile network, power saving and audio pages.
#include "panelfixture.h"

namespace {

TEST_F(TunedeckPanel, InformationRowsAsTheDeviceHoldsThem)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(SendMessageW(Control(1003), LVM_GETITEMCOUNT, 0, 0), 13);
    const wchar_t* rows[13][2] = {
        {L"Device Name", L"Coach 7"},
        {L"Serial Number", L"SN0042AB77CD901"},
        {L"Software Version", L"V2.4.18 build 7"},
        {L"Hardware Version", L"HW-3.1"},
        {L"Video Inputs", L"6"},
        {L"Video Outputs", L"1"},
        {L"Audio Inputs", L"6"},
        {L"Audio Outputs", L"1"},
        {L"Alarm Inputs", L"4"},
        {L"Alarm Outputs", L"2"},
        {L"SD Cards", L"1"},
        {L"Hard Disks", L"2"},
        {L"Authorization", L"Licensed to 2030"},
    };
    // The rows are compared by position, so their order is part of what is checked, not just the
    // texts.
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(ListCell(i, 0), rows[i][0]) << i;
        EXPECT_EQ(ListCell(i, 1), rows[i][1]) << i;
    }
    // Set on this page sends nothing; Refresh reads again.
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
    PressRefresh();
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
}

TEST_F(TunedeckPanel, DeviceTextsThatFillTheirFieldStayInIt)
{
    // Block hands out a reference into the device's own data, so the fields must be filled before
    // the panel opens and reads them. The status covers bytes 151 to 226, and byte 227 right
    // behind it is the language.
    Bytes& info = m_device.Block(0x2000);
    memset(&info[0], 'N', 56);    // name without its zero, followed by the serial
    memset(&info[56], 'S', 16);   // serial without its zero, followed by the hardware version
    memset(&info[151], 'T', 76);  // status without its zero, followed by the language byte
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(ListCell(0, 1), std::wstring(56, L'N'));
    EXPECT_EQ(ListCell(1, 1), std::wstring(16, L'S'));
    EXPECT_EQ(ListCell(12, 1), std::wstring(76, L'T'));
    // Written back untouched by the normal page's Set.
    const Bytes original = m_device.Block(0x2000);
    // The block's language is 2, a code that the page writes back unchanged, so the whole payload
    // can be compared with the block. A zero forced into one of the full fields would show up here
    // as a changed byte.
    SelectPage(kNormalPage);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, original);
}

TEST_F(TunedeckPanel, NoCallbackShowsZerosAndSendsNothing)
{
    ASSERT_NE(Open(false), nullptr);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ListCell(0, 0), L"Device Name");
    EXPECT_EQ(ListCell(0, 1), L"");
    // Rows 4 to 11 are the counts, which show as "0" when nothing was read, while the device name
    // stays empty.
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(ListCell(i, 1), L"0") << i;
    SelectPage(kNormalPage);
    EXPECT_EQ(TextOf(Control(1456)), L"");
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
}

TEST_F(TunedeckPanel, NormalSetWritesTheBlockBackWithOnlyTheEditsChanged)
{
    // A copy taken before the panel opens, so the comparison at the end does not depend on what a
    // Set does to the device's block.
    const Bytes original = m_device.Block(0x2000);
    ASSERT_NE(OpenOnPage(kNormalPage, {0x0300, 0x2000}, 1456), nullptr);
    EXPECT_EQ(TextOf(Control(1456)), L"Coach 7");
    EXPECT_EQ(SendMessageW(Control(1013), CB_GETCURSEL, 0, 0), 0);  // language 2: Chinese
    EXPECT_EQ(SendMessageW(Control(1015), CB_GETCURSEL, 0, 0), 1);  // NTSC
    SYSTEMTIME shown = {};
    SendMessageW(Control(1006), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown.wYear, 2017);
    EXPECT_EQ(shown.wMonth, 3);
    EXPECT_EQ(shown.wDay, 14);

    SetWindowTextW(Control(1456), L"Depot bus 42");
    SendMessageW(Control(1013), CB_SETCURSEL, 1, 0);
    SendMessageW(Control(1015), CB_SETCURSEL, 0, 0);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x2100u);
    Bytes expected = original;
    // Thirteen bytes are the twelve characters and the closing zero. Whatever follows that zero in
    // the name field has to stay as it was read.
    memcpy(&expected[0], "Depot bus 42", 13);
    // The second language entry is written as code 1. In the next byte the first entry is written
    // as 0, where the value read had selected NTSC, the second entry.
    expected[227] = 1;
    expected[228] = 0;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, NormalSetMapsTheLanguageTheDeviceReported)
{
    struct Case {
        uint8_t reported;
        int shown;
        uint8_t written;
    } cases[] = {{0, 0, 2}, {1, 1, 1}, {2, 0, 2}, {3, 0, 2}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[227] = c.reported;
        // From the second case on, the panel of the case before is still open. It has to go so
        // that Open builds one that reads the block just changed.
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kNormalPage);
        EXPECT_EQ(SendMessageW(Control(1013), CB_GETCURSEL, 0, 0), c.shown) << int(c.reported);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u);
        EXPECT_EQ(m_device.Sets()[0].payload[227], c.written) << int(c.reported);
    }
}

TEST_F(TunedeckPanel, PcSyncSendsTheComputersTimeWithinABracket)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNormalPage);
    m_device.ClearTranscript();
    // FILETIME counts steps of 100 ns, so dividing by 10000000 leaves whole seconds. The payload
    // carries no milliseconds: without the rounding, a click at 12:00:00.900 would send 12:00:00
    // and seem to lie before its own lower bound.
    auto seconds = [](const SYSTEMTIME& t) {
        FILETIME f = {};
        SystemTimeToFileTime(&t, &f);
        return ((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000ULL;
    };
    SYSTEMTIME before = {}, after = {};
    GetLocalTime(&before);
    Click(PageWith(1009), 1009);
    GetLocalTime(&after);
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x0400u);
    ASSERT_EQ(sets[0].payload.size(), 7u);
    SYSTEMTIME sent = {};
    // The year goes out low byte first: 2017 is 0x07E1 and is sent as E1 07. The other five parts
    // take one byte each.
    sent.wYear = static_cast<WORD>(sets[0].payload[0] | sets[0].payload[1] << 8);
    sent.wMonth = sets[0].payload[2];
    sent.wDay = sets[0].payload[3];
    sent.wHour = sets[0].payload[4];
    sent.wMinute = sets[0].payload[5];
    sent.wSecond = sets[0].payload[6];
    EXPECT_GE(seconds(sent), seconds(before));
    EXPECT_LE(seconds(sent), seconds(after));
    // The page's own clock block is not the computer's.
    m_device.ClearTranscript();
    // A Set after the click sends the information block alone. The time that the click sent does
    // not go out a second time.
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x2100u);
}

TEST_F(TunedeckPanel, MobilePageSendsItsStateFieldsBack)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(k3gPage);
    EXPECT_EQ(TextOf(Control(1805)), L"Connected");
    EXPECT_EQ(TextOf(Control(1807)), L"10.64.7.21");
    EXPECT_EQ(TextOf(Control(1814)), L"EM770W");
    EXPECT_EQ(TextOf(Control(1809)), L"60%");
    HWND list = Control(2036);
    int selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    // The code of an entry is kept as its item data, so the check does not depend on where the
    // entry stands in the list.
    EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, selected, 0), 2);
    m_device.ClearTranscript();
    const Bytes read = m_device.Block(0x5100);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x5200u);
    EXPECT_EQ(m_device.Sets()[0].payload, read);

    // The signal icon follows the level: levels 1 to 5 each their own, any other the crossed one.
    std::vector<HICON> icons;
    // Each refresh reads the level again, so one panel serves all four. The results are kept in
    // this order: icons[0] and icons[1] are valid levels, icons[2] and icons[3] lie below and
    // above the range and must share one icon.
    for (uint8_t level : {3, 5, 0, 9}) {
        m_device.Block(0x5100)[18] = level;
        PressRefresh();
        icons.push_back(reinterpret_cast<HICON>(SendMessageW(Control(2028), STM_GETICON, 0, 0)));
        EXPECT_NE(icons.back(), nullptr) << int(level);
    }
    // Left from the last level tried. Each level counts 20 percent without an upper limit, so 3
    // gave 60% and 9 gives 180%.
    EXPECT_EQ(TextOf(Control(1809)), L"180%");
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_EQ(icons[2], icons[3]);
}

TEST_F(TunedeckPanel, MobileOperatorTheListLacksIsKeptUnlessPicked)
{
    // Code 1 has no entry in the operator list. Byte 1 at zero shows as disconnected, and byte 18
    // is the signal level. All three are set before Open, which reads them.
    m_device.Block(0x5100)[37] = 1;
    m_device.Block(0x5100)[1] = 0;
    m_device.Block(0x5100)[18] = 0;
    ASSERT_NE(Open(), nullptr);
    SelectPage(k3gPage);
    EXPECT_EQ(TextOf(Control(1805)), L"Disconnected");
    EXPECT_EQ(TextOf(Control(1809)), L"0%");
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    // With nothing picked, the code that was read goes back rather than one made from the empty
    // selection.
    EXPECT_EQ(m_device.Sets()[0].payload[37], 1);
    // Picking an entry writes its code.
    HWND list = Control(2036);
    int wcdma = -1;
    // The entry is looked up by its code, since its position is not fixed by anything in this
    // test.
    for (int i = 0; i < 2; ++i) {
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == 0)
            wcdma = i;
    }
    ASSERT_GE(wcdma, 0);
    SendMessageW(list, CB_SETCURSEL, wcdma, 0);
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the test sends the notification that a user's pick
    // would cause.
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(2036, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload[37], 0);
}

TEST_F(TunedeckPanel, PowerPageShowsAndWritesItsBlock)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kPowerPage);
    HWND page = PageWith(2212);
    EXPECT_EQ(IsDlgButtonChecked(page, 2212), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 2213), UINT(BST_CHECKED));
    // In the order of the block's bytes 1 to 4. Byte 0 is the mode, 0 for normal and 1 for low
    // power, shown by the two radios above.
    const int checks[4] = {2214, 2015, 2016, 1542};
    const uint8_t expectedChecks[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, checks[i]), UINT(expectedChecks[i])) << checks[i];

    struct Case {
        const char* name;
        int normal, low;
        int audioOn;
        Bytes written;
    } cases[] = {
        {"as read", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, {1, 1, 0, 1, 0}},
        {"normal, audio on", BST_CHECKED, BST_UNCHECKED, BST_CHECKED, {0, 1, 0, 1, 1}},
        {"no radio: the mode read", BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, {0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // CheckDlgButton changes one button and leaves its neighbour alone, which is how the last
        // case gets both radios off.
        CheckDlgButton(page, 2212, c.normal);
        CheckDlgButton(page, 2213, c.low);
        CheckDlgButton(page, 1542, c.audioOn);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << c.name;
        EXPECT_EQ(m_device.Sets()[0].command, 0x6500u) << c.name;
        EXPECT_EQ(m_device.Sets()[0].payload, c.written) << c.name;
    }
}

TEST_F(TunedeckPanel, AudioPageFollowsItsSwitchAndSendsNothing)
{
    struct Case {
        uint8_t on;
        uint8_t type;
        BOOL enabled;
        int typeSelection;
    } cases[] = {{1, 0, TRUE, 0}, {0, 0, FALSE, 0}, {1, 1, TRUE, -1}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x1500)[0] = c.on;
        m_device.Block(0x1500)[7] = c.type;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kAudioPage);
        for (int id : {1391, 1019, 1396})
            EXPECT_EQ(IsWindowEnabled(Control(id)), c.enabled) << id;
        EXPECT_EQ(SendMessageW(Control(1019), CB_GETCURSEL, 0, 0), c.typeSelection);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty());
    }
    // Each list has its one entry.
    const struct {
        int id;
        const wchar_t* entry;
    } lists[] = {{1391, L"8k"}, {1019, L"g726_40K"}, {1396, L"16"}};
    for (const auto& list : lists) {
        ASSERT_EQ(SendMessageW(Control(list.id), CB_GETCOUNT, 0, 0), 1) << list.id;
        wchar_t text[32] = {};
        SendMessageW(Control(list.id), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, list.entry);
    }
    // The switch enables the lists when clicked.
    HWND page = PageWith(2002);
    // Setting the check by code sends the page no notification, so the lists would stay enabled.
    // The Click that follows makes the page look at the new state.
    CheckDlgButton(page, 2002, BST_UNCHECKED);
    Click(page, 2002);
    EXPECT_FALSE(IsWindowEnabled(Control(1019)));
}

}  // namespace
