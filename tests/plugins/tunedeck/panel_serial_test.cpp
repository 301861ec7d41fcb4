// The serial ports and data-centre pages, and the entry lists of the pages that show one entry of their block
// at a time.
#include "panelfixture.h"

namespace {

const wchar_t kCentrePage[] = L"Data Centres";
// Size of one centre in the block. The tests below rely on this layout: 0 the centre's number, 1
// enabled, 2 protocol, 3 and 4 the port, 5 to 24 the address as text, 25 to 100 the password, 101
// and 102 the user number. Numbers of two bytes have the low byte first.
const size_t kCentreBytes = 104;

// Cuts one centre out of the block, counting from 0: centre 4 is bytes 416 to 519. The block must
// be long enough, as nothing is checked here.
Bytes CentreOf(const Bytes& block, int centre)
{
    return Bytes(block.begin() + kCentreBytes * centre, block.begin() + kCentreBytes * (centre + 1));
}

// The inputs that the enable box 1435 switches on and off: address, port, user number, password,
// protocol and the upload box. The enable box is left out, since it must stay usable to switch
// them on again.
const int kCentreInputs[6] = {1658, 1094, 1100, 1080, 1639, 1671};

// Checks one rule on four pages: the list has as many entries as the block holds, not as many as
// the device reports inputs, and it opens on the first.
TEST_F(TunedeckPanel, PagesOfOneEntryAtATimeListTheirEntriesAndShowTheFirst)
{
    const struct {
        const wchar_t* page;
        uint32_t block;
        int list;
        LRESULT entries;
        const wchar_t* first;
        const wchar_t* last;
    } pages[] = {
        // Six inputs reported, four in the block.
        {kRecordPage, 0x1D00, 1030, 4, L"Channel 1", L"Channel 4"},
        {kAlarmPage, 0x2500, 1264, 4, L"Alarm Input 1", L"Alarm Input 4"},
        {kSerialPage, 0x0B00, 1216, 4, L"Channel 1", L"Channel 4"},
        {kCentrePage, 0x3300, 1933, 7, L"Data centre 1", L"Data centre 7"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(Narrow(p.page));
        // Each pass opens a new panel, so the one from the pass before is ended first.
        if (m_panel)
            DestroyWindow(m_panel);
        HWND page = OpenOnPage(p.page, {p.block}, p.list);
        ASSERT_NE(page, nullptr);
        // The request that reads a block carries no data of its own.
        EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
        EXPECT_TRUE(IsWindowVisible(page));
        ASSERT_EQ(SendDlgItemMessageW(page, p.list, CB_GETCOUNT, 0, 0), p.entries);
        EXPECT_EQ(Entry(page, p.list, 0), p.first);
        EXPECT_EQ(Entry(page, p.list, int(p.entries) - 1), p.last);
        EXPECT_EQ(Selected(page, p.list), 0);
    }
}

// The serial block is four channel entries of 42 bytes, then the RS232 port at 168. The page shows
// one channel and the port together, and Set sends the whole block, so whatever is not on show
// must come back unchanged.
TEST_F(TunedeckPanel, SerialPageShowsTheChosenChannelAndTheRs232PortAndSendsTheBlockBack)
{
    // Copied before the panel opens, because a Set changes the block the device holds.
    const Bytes original = m_device.Block(0x0B00);
    HWND page = OpenOnPage(kSerialPage, {0x0B00}, 1216);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SendDlgItemMessageW(page, 1235, CB_GETCOUNT, 0, 0), 11);
    // The block stores the baud rate as an index into this list, so the order of the entries
    // matters: 10 must stay 115200.
    EXPECT_EQ(Entry(page, 1235, 10), L"115200");
    EXPECT_EQ(Entry(page, 1236, 0), L"5");

    // Channel 1.
    EXPECT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), L"PELCO-D");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"1");
    EXPECT_EQ(Entry(page, 1235, Selected(page, 1235)), L"2400");
    EXPECT_EQ(Entry(page, 1236, Selected(page, 1236)), L"8");
    EXPECT_EQ(Entry(page, 1262, Selected(page, 1262)), L"1");  // stored 0
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"None");
    // The RS232 port.
    EXPECT_EQ(Entry(page, 1464, Selected(page, 1464)), L"9600");
    EXPECT_EQ(Entry(page, 1465, Selected(page, 1465)), L"8");
    EXPECT_EQ(Entry(page, 1466, Selected(page, 1466)), L"1");
    EXPECT_EQ(Entry(page, 1467, Selected(page, 1467)), L"None");

    // Untouched: the block goes back as read, but for the stop bits the list shows.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x0C00u);
    Bytes expected = original;
    // Byte 38 holds the stop bits as a number. The stored 0 has no entry in the list, which shows
    // 1 instead, and Set writes what is shown. Only channel 1 changes, because the others were not
    // on display.
    expected[38] = 1;
    EXPECT_EQ(sets[0].payload, expected);
}

// Covers stored values the lists do not have, and edits that are abandoned by choosing another
// channel.
TEST_F(TunedeckPanel, SerialPageInsertsAProtocolTheListLacksAndDropsAChannelsUnsetChanges)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x0B00);
    SelectPage(kSerialPage);
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);

    Pick(page, 1216, 1);
    // The list had three protocols. The name stored for channel 2 is none of them, so it is added
    // ahead of the last entry and selected; without that the page could not show it, and Set could
    // not send it back.
    ASSERT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Entry(page, 1234, 2), L"Custom-9");
    EXPECT_EQ(Entry(page, 1234, 3), L"Sony EVI-D100/P");
    EXPECT_EQ(Selected(page, 1234), 2);
    EXPECT_EQ(Entry(page, 1262, Selected(page, 1262)), L"2");
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"Even");

    // A name that fills its field is read within it; a baud index past the list selects nothing.
    Pick(page, 1216, 2);
    // The name added for channel 2 stays in the list, and that of channel 3 goes in after it,
    // still ahead of the last entry: index 3 of 5. The name fills all 32 bytes with no terminator,
    // so reading past the field would make it longer than 32 characters.
    ASSERT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), std::wstring(32, L'Q'));
    EXPECT_EQ(Selected(page, 1234), 3);
    EXPECT_EQ(Selected(page, 1235), CB_ERR);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"255");
    // These two edits are not followed by Set. Going to channel 4 and back must show the stored
    // address and parity again, so leaving a channel does not store its inputs.
    SetWindowTextW(GetDlgItem(page, 1238), L"9");
    SendDlgItemMessageW(page, 1237, CB_SETCURSEL, 0, 0);
    Pick(page, 1216, 3);
    Pick(page, 1216, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"255");
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"Odd");

    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    Bytes expected = original;
    // Entry 2 starts at byte 84, and its first byte becomes its index when it is sent. Nothing
    // else differs: with no baud rate selected the stored index is kept, and the dropped edits
    // leave no trace.
    expected[42 * 2] = 2;  // the entry's own number
    EXPECT_EQ(sets[0].payload, expected);
}

// An address must fit one byte. The refused Set sends nothing, yet the RS232 choices made before
// it must still be there for the next one.
TEST_F(TunedeckPanel, SerialPageRefusesAnAddressAbove255AndKeepsTheRs232Choices)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kSerialPage);
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);
    // Answers the prompts on this thread and keeps their texts. It must exist before Set is
    // pressed, or the message would wait for an operator.
    CPromptCloser closer(GetCurrentThreadId());
    SendDlgItemMessageW(page, 1464, CB_SETCURSEL, 10, 0);
    SendDlgItemMessageW(page, 1466, CB_SETCURSEL, 1, 0);
    SetWindowTextW(GetDlgItem(page, 1238), L"256");
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Sets().empty());
    std::vector<std::wstring> texts = closer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"Please enter an address from 0 to 255");

    // Corrected, the next Set sends the RS232 choices with the channel's.
    SetWindowTextW(GetDlgItem(page, 1238), L"200");
    SendDlgItemMessageW(page, 1234, CB_SETCURSEL, 0, 0);
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    const Bytes& sent = sets[0].payload;
    // The port's entry is laid out like a channel's. Its baud rate is stored as the list index,
    // 10, but its stop bits as the number itself: list index 1 is sent as 2.
    EXPECT_EQ(sent[168 + 33], 10);  // 115200
    EXPECT_EQ(sent[168 + 38], 2);
    EXPECT_EQ(sent[168], 0x99);  // the RS232 port's other bytes as read
    EXPECT_EQ(sent[168 + 40], 0x77);
    EXPECT_EQ(sent[40], 200);
    // Compares the whole field of 32 bytes, 7 of name and 25 of zeros, so remains of the earlier
    // name behind the new one would be found.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1]), 32), std::string("PELCO-P") + std::string(25, '\0'));
    // Reading the texts empties the closer, so this covers only the second Set, which must bring
    // no message.
    EXPECT_TRUE(closer.Texts().empty());

    // Round trip: the device keeps what was set, and a new panel reads it back.
    DestroyWindow(m_panel);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kSerialPage);
    // Showing the page costs exactly one read. The values checked below therefore come from the
    // device and not from the panel that was closed.
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    page = PageWith(1216);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"200");
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), L"PELCO-P");
    EXPECT_EQ(Entry(page, 1464, Selected(page, 1464)), L"115200");
    EXPECT_EQ(Entry(page, 1466, Selected(page, 1466)), L"2");
}

// All seven centres are read as one block, but Set sends only the 104 bytes of the centre on show,
// under a command of its own.
TEST_F(TunedeckPanel, DataCentrePageShowsTheChosenCentreAndSendsItAlone)
{
    const Bytes original = m_device.Block(0x3300);
    HWND page = OpenOnPage(kCentrePage, {0x3300}, 1933);
    ASSERT_NE(page, nullptr);

    // Centre 1; its password in a password-style edit.
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    EXPECT_EQ(Address(GetDlgItem(page, 1658)), DWORD(MAKEIPADDRESS(10, 0, 0, 20)));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"6608");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"TCP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1100)), L"1001");
    EXPECT_EQ(IsDlgButtonChecked(page, 1671), UINT(BST_CHECKED));
    HWND password = GetDlgItem(page, 1080);
    EXPECT_TRUE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD);
    EXPECT_NE(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(TextOf(password), L"pa55word");
    for (int id : kCentreInputs)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // Untouched, the entry goes back as read, alone.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x3200u);
    // Equality over all 104 bytes also covers those the page has no input for: they must pass
    // through unchanged.
    EXPECT_EQ(sets[0].payload, CentreOf(original, 0));

    // Centre 5: its own number goes first; the longest password whole.
    Pick(page, 1933, 4);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1100)), L"65535");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"UDP");
    // 75 characters and a terminator fill the 76 bytes from 25 to 100 exactly. One more would
    // reach the user number at 101.
    EXPECT_EQ(TextOf(password).size(), 75u);
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    Bytes expected = CentreOf(original, 4);
    // The number byte is set from the position in the list, not from what was stored, because it
    // tells the device which centre the lone entry is for.
    expected[0] = 4;
    EXPECT_EQ(sets[0].payload, expected);
}

// The address field is text and may hold a host name, which an IP address control cannot show. The
// control is then blank, and a blank control must not wipe out the stored name.
TEST_F(TunedeckPanel, DataCentreRefreshShowsTheChosenCentreAndAnAddressThatIsNoneStaysAsRead)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    Pick(page, 1933, 2);
    EXPECT_TRUE(SendMessageW(GetDlgItem(page, 1658), IPM_ISBLANK, 0, 0));  // "centre.example"
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7000");

    // The device changes centre 3; Refresh reads all and shows centre 3 again.
    m_device.Block(0x3300)[104 * 2 + 3] = 0x59;  // 7001
    PressRefresh();
    // The refresh reads all the centres again but must keep the choice; falling back to the first
    // would make the next Set go to another centre than the one the operator was editing.
    EXPECT_EQ(Selected(page, 1933), 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7001");
    const Bytes read = m_device.Block(0x3300);

    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    // The address control is still blank here, so equality shows that the name went back byte for
    // byte.
    EXPECT_EQ(m_device.Sets()[0].payload, CentreOf(read, 2));

    // A typed address replaces it.
    SendMessageW(GetDlgItem(page, 1658), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 9, 8, 7));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[5])), "10.9.8.7");
    // The address field ends at byte 24. From 25 to the end of the entry nothing may change when a
    // new address is written.
    EXPECT_EQ(Bytes(sent.begin() + 25, sent.end()), Bytes(read.begin() + 104 * 2 + 25, read.begin() + 104 * 3));
}

// Disabled inputs are still part of what is sent: switching a centre off changes its enable byte
// and keeps its settings for when it is switched on again.
TEST_F(TunedeckPanel, DataCentreUncheckedEnableDisablesTheInputsAndStillSendsThemAsShown)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x3300);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    ClickCheck(page, 1435);
    for (int id : kCentreInputs)
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    Bytes expected = CentreOf(original, 0);
    expected[1] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
    ClickCheck(page, 1435);
    for (int id : kCentreInputs)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // A centre shown disabled comes with its inputs disabled.
    Pick(page, 1933, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_UNCHECKED));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1094)));
}

// Both numbers are stored in 16 bits. Without the checks 65536 would wrap to port 0 and 70000 to
// user number 4464.
TEST_F(TunedeckPanel, DataCentreChecksItsPortAndUserNumber)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    CPromptCloser closer(GetCurrentThreadId());
    const struct {
        const wchar_t* port;
        const wchar_t* user;
        // The message expected, or null for values that must be accepted and sent.
        const wchar_t* message;
    } cases[] = {
        {L"99999", L"1", L"Please enter a port number from 1 to 65535"},
        {L"65536", L"1", L"Please enter a port number from 1 to 65535"},
        {L"80", L"70000", L"Please enter a number from 0 to 65535"},
        {L"65535", L"0", nullptr},
    };
    for (const auto& c : cases) {
        SetWindowTextW(GetDlgItem(page, 1094), c.port);
        SetWindowTextW(GetDlgItem(page, 1100), c.user);
        m_device.ClearTranscript();
        PressSet();
        std::vector<std::wstring> texts = closer.Texts();
        if (c.message) {
            // A refused value must keep the whole entry from being sent, not just the field at
            // fault.
            EXPECT_TRUE(m_device.Sets().empty()) << c.port << " " << c.user;
            ASSERT_EQ(texts.size(), 1u) << c.port << " " << c.user;
            EXPECT_EQ(texts[0], c.message);
            continue;
        }
        EXPECT_TRUE(texts.empty());
        ASSERT_EQ(m_device.Sets().size(), 1u);
        const Bytes sent = m_device.Sets()[0].payload;
        // Puts the number together from its low and high byte; the shift is done before the or.
        EXPECT_EQ(sent[3] | sent[4] << 8, 65535);
        EXPECT_EQ(sent[101] | sent[102] << 8, 0);
    }

    // What was taken before a failed check stays: the upload switch, seen after switching centres.
    ClickCheck(page, 1671);
    SetWindowTextW(GetDlgItem(page, 1094), L"99999");
    PressSet();
    EXPECT_EQ(closer.Texts().size(), 1u);
    // Going away and back redraws the inputs from the panel's copy. The upload box stays off,
    // while the port is 65535 from the last Set that passed, because 99999 was never taken.
    Pick(page, 1933, 1);
    Pick(page, 1933, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 1671), UINT(BST_UNCHECKED));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"65535");
}

TEST_F(TunedeckPanel, DataCentreRoundTripKeepsATypedPasswordAndNeverShowsIt)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    Pick(page, 1933, 1);
    // The second centre is stored as disabled; this enables it and, with it, the inputs filled in
    // below.
    ClickCheck(page, 1435);
    SetWindowTextW(GetDlgItem(page, 1080), L"n3w-secret");
    SendDlgItemMessageW(page, 1639, CB_SETCURSEL, 0, 0);
    SetWindowTextW(GetDlgItem(page, 1094), L"7100");
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    // Stops the test on a short payload, as the checks below read at fixed positions in it.
    ASSERT_EQ(sent.size(), 104u);
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(sent[1], 1);
    EXPECT_EQ(sent[2], 0);
    // The text is read up to its terminator, so this also shows that the new password is closed by
    // a zero within its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[25])), "n3w-secret");

    DestroyWindow(m_panel);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kCentrePage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    page = PageWith(1933);
    // A new panel starts on the first centre, so the second has to be chosen before its values can
    // be compared.
    Pick(page, 1933, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7100");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"TCP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1080)), L"n3w-secret");
    // The text of the edit can be read back, but the style must still be there to mask it on the
    // screen.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, 1080), GWL_STYLE) & ES_PASSWORD);
}

}  // namespace
