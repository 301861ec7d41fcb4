// The video encoding page.
#include "panelfixture.h"

namespace {

// The same index means the same place on the picture in both arrays, so entry p of one can be held
// against entry p of the other.
const int kTimeRadios[5] = {2009, 2012, 2013, 2014, 2041};
const int kTitleRadios[5] = {2007, 2008, 2010, 2011, 2042};

TEST_F(TunedeckPanel, EncodingPageReadsTheChannelAndWritesItsRecordsBack)
{
    // Copies taken first, because a Set changes the blocks that the device holds.
    const Bytes streams = m_device.Block(0x1700), osd = m_device.Block(0x1100);
    ASSERT_NE(OpenOnPage(kEncodingPage, {0x1700, 0x1100}, 1040), nullptr);
    EXPECT_EQ(m_device.Transcript()[0].payload, Bytes({0, 0}));
    EXPECT_TRUE(m_device.Transcript()[1].payload.empty());

    HWND page = PageWith(1040);
    ASSERT_NE(page, nullptr);
    // Six inputs reported, four in the blocks.
    ASSERT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Selection(page, 1030), 0);
    EXPECT_EQ(ItemTextOf(page, 1040), L"Camera 1");
    const struct {
        int id;
        LRESULT selection;
    } lists[] = {{1031, 0}, {1045, 0}, {1032, 3}, {1034, 1}, {1033, 24}, {1046, 1}, {1381, 0}, {1063, 14}};
    for (const auto& list : lists)
        EXPECT_EQ(Selection(page, list.id), list.selection) << list.id;
    EXPECT_EQ(ItemTextOf(page, 1049), L"1024");
    EXPECT_EQ(ItemTextOf(page, 1060), L"25");
    EXPECT_EQ(ItemTextOf(page, 1048), L"256");
    EXPECT_EQ(ItemTextOf(page, 1061), L"50");
    EXPECT_EQ(ItemTextOf(page, 2006), L"Bus 7");
    EXPECT_EQ(IsDlgButtonChecked(page, 2004), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 2005), UINT(BST_CHECKED));
    // Time top left, title bottom right; neither may take the other's place.
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(IsDlgButtonChecked(page, kTimeRadios[p]), UINT(p == 0 ? BST_CHECKED : BST_UNCHECKED)) << p;
        EXPECT_EQ(IsDlgButtonChecked(page, kTitleRadios[p]), UINT(p == 3 ? BST_CHECKED : BST_UNCHECKED)) << p;
        // Index 3 is closed to the time because the title has it, and index 0 is closed to the
        // title because the time has it.
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kTimeRadios[p])), p != 3) << p;
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, kTitleRadios[p])), p != 0) << p;
    }
    wchar_t item[32] = {};
    SendDlgItemMessageW(page, 1032, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Half D1");
    SendDlgItemMessageW(page, 1034, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Variable bitrate");

    // A new bitrate: channel 1's two stream records and its display record go out, the rest as read.
    SetDlgItemTextW(page, 1049, L"2048");
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].command, 0x1800u);
    // A stream record has 76 bytes. The first records of the four channels fill bytes 0 to 303, so
    // channel 1's second record starts at 4 * 76 = 304. The bitrate stands low byte first at 73:
    // 2048 is 0x0800, sent as 00 08.
    Bytes expected = Slice(streams, 0, 76);
    expected[73] = 0x00;
    expected[74] = 0x08;
    const Bytes sub = Slice(streams, 304, 76);
    expected.insert(expected.end(), sub.begin(), sub.end());
    EXPECT_EQ(sets[0].payload, expected);
    EXPECT_EQ(sets[1].command, 0x1200u);
    EXPECT_EQ(sets[1].payload, Slice(osd, 0, 81));

    // Read back from the device.
    SetDlgItemTextW(page, 1049, L"");
    PressRefresh();
    EXPECT_EQ(ItemTextOf(page, 1049), L"2048");

    // Channel 2 comes from the blocks without asking; its code 2 shows as CIF and goes back as 1.
    m_device.ClearTranscript();
    PickChannel(page, 1);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ItemTextOf(page, 1040), L"Camera 2");
    EXPECT_EQ(Selection(page, 1032), 1);
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    // Two records of 76 bytes. Each begins with the channel counted from zero, which is why bytes
    // 0 and 76 are both 1 for channel 2. Byte 66 is the resolution code.
    ASSERT_EQ(sets[0].payload.size(), 152u);
    EXPECT_EQ(sets[0].payload[0], 1);
    EXPECT_EQ(sets[0].payload[66], 1);
    EXPECT_EQ(sets[0].payload[76], 1);
    ASSERT_EQ(sets[1].payload.size(), 81u);
    EXPECT_EQ(sets[1].payload[0], 1);
    EXPECT_EQ(m_device.Block(0x1700)[76 + 66], 1);
}

TEST_F(TunedeckPanel, EncodingPageRefusesAndSendsNothing)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    // Has to exist before the first refused Set, whose message would otherwise wait for an answer.
    // Texts gives only the messages since it was last asked, as each case expects exactly its own.
    CPromptCloser closer(GetCurrentThreadId());
    struct Case {
        int id;
        const wchar_t* text;
        const wchar_t* reset;
        const wchar_t* message;
    } cases[] = {
        {1049, L"4001", L"1024", L"Please enter a bitrate from 32 to 4000"},
        {1048, L"31", L"512", L"Please enter a bitrate from 32 to 4000"},
        {1060, L"150", L"25", L"Please enter an I-frame interval from 1 to 149"},
        {1061, L"0", L"50", L"Please enter an I-frame interval from 1 to 149"},
    };
    // A refused edit gets a valid text back, so each case, and the title check after them, starts
    // with only one thing to refuse.
    for (const Case& c : cases) {
        SetDlgItemTextW(page, c.id, c.text);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty()) << c.id;
        EXPECT_EQ(ItemTextOf(page, c.id), c.reset) << c.id;
        EXPECT_EQ(closer.Texts(), std::vector<std::wstring>({c.message})) << c.id;
    }
    // A CIF title that shares the time's line.
    SendDlgItemMessageW(page, 1032, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(page, 1046, CB_SETCURSEL, 0, 0);
    SendMessageW(GetDlgItem(page, 2008), BM_CLICK, 0, 0);
    SetDlgItemTextW(page, 2006, std::wstring(23, L'T').c_str());
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(closer.Texts(),
              std::vector<std::wstring>({L"The title is too long for this resolution: at most 22 characters"}));
    // The same title at the bottom goes out.
    SendMessageW(GetDlgItem(page, 2010), BM_CLICK, 0, 0);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 2u);
    // Bytes 15 and 16 hold the second number of the title's place, low byte first: 270 is 0x010E,
    // sent as 0E 01.
    EXPECT_EQ(m_device.Sets()[1].payload[15] | m_device.Sets()[1].payload[16] << 8, 270);
}

TEST_F(TunedeckPanel, EncodingTimeAndTitleRadiosKeepApart)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    // The clicks follow one another in one panel. Each must close the matching place in the other
    // group and open the one closed before. The order matters too: no click falls on a radio that
    // is disabled at that moment, which would ignore it.
    struct Case {
        int click;
        const int* others;  // the group that follows
        int disabled;
    } cases[] = {
        {2010, kTimeRadios, 2},  {2042, kTimeRadios, 4}, {2012, kTitleRadios, 1},
        {2009, kTitleRadios, 0}, {2011, kTimeRadios, 3},
    };
    for (const Case& c : cases) {
        SendDlgItemMessageW(page, c.click, BM_CLICK, 0, 0);
        EXPECT_EQ(IsDlgButtonChecked(page, c.click), UINT(BST_CHECKED)) << c.click;
        for (int p = 0; p < 5; ++p)
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, c.others[p])), p != c.disabled) << c.click << " " << p;
    }
}

// A channel whose stored time and title places match no radio: shown after another channel, no radio
// of either group stays checked, and an untouched Set sends its stored places back.
TEST_F(TunedeckPanel, EncodingPlacesThatMatchNoRadioGoBackAsStored)
{
    Bytes& osd = m_device.Block(0x1100);
    // Channel 2's record covers bytes 81 to 161, so the block needs at least two records of 81
    // bytes before it is written to.
    ASSERT_GE(osd.size(), 162u);
    auto put16 = [&osd](size_t at, uint16_t value) {
        osd[at] = static_cast<uint8_t>(value & 0xFF);
        osd[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    // Within a record the time's place is two numbers at 5 and 7, and the title's is two at 13 and
    // 15, low byte first: 300 is stored as 2C 01.
    put16(81 + 5, 100);
    put16(81 + 7, 40);
    put16(81 + 13, 300);
    put16(81 + 15, 500);
    const Bytes stored = Slice(osd, 81, 81);
    ASSERT_NE(Open(), nullptr);
    SelectPage(kEncodingPage);
    HWND page = PageWith(1040);
    ASSERT_NE(page, nullptr);
    // Channel 1 was shown first and had a radio checked in each group, so the page has to clear
    // both here.
    PickChannel(page, 1);
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(IsDlgButtonChecked(page, kTimeRadios[p]), UINT(BST_UNCHECKED)) << p;
        EXPECT_EQ(IsDlgButtonChecked(page, kTitleRadios[p]), UINT(BST_UNCHECKED)) << p;
    }
    m_device.ClearTranscript();
    PressSet();
    const std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(sets[1].payload.size(), 81u);
    // The four bytes of each place are compared as a unit. A place worked out from the unchecked
    // radios would differ from the stored numbers.
    EXPECT_EQ(Slice(sets[1].payload, 5, 4), Slice(stored, 5, 4));
    EXPECT_EQ(Slice(sets[1].payload, 13, 4), Slice(stored, 13, 4));
}

}  // namespace
