// The wired network, Wi-Fi and port binding pages.
#include "panelfixture.h"
#include "imagelistdestroys.h"

namespace {

// Asks the list control itself which image a row shows. The item starts zeroed, so a request that
// fails also gives image 0; check the row count before relying on a 0.
int ReportImage(HWND list, int row)
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// A double-click on a row's label, as the mouse gives it.
void DoubleClickRow(HWND list, int row)
{
    RECT cell = {};
    // LVM_GETITEMRECT reads the wanted part from the left member and then overwrites the whole
    // rectangle, so this must be set before the message goes out.
    cell.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    // The middle of the label in the list's client coordinates: a label from 0 to 100 across and
    // 20 to 36 down is hit at (50, 28).
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

// The handle still belongs to the control or its page, so callers compare it and must not destroy
// it.
HICON ShownIcon(HWND control) { return reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0)); }

// Ports lie in the block low byte first: 6000 is stored as 0x70 0x17 and comes back as 0x70 + 0x17
// * 256. The caller makes sure that the byte after the offset exists too.
unsigned PortAt(const Bytes& block, size_t at) { return block[at] | block[at + 1] << 8; }

TEST_F(TunedeckPanel, NetworkPageShowsItsBlocksAndSendsThemBack)
{
    // Copies, because Block hands out the device's own bytes and a Set changes what the device
    // holds.
    const Bytes net = m_device.Block(0x0500), mail = m_device.Block(0x1300), ntp = m_device.Block(0x0F00);
    ASSERT_NE(OpenOnPage(kNetworkPage, {0x0500, 0x1300, 0x0F00}, 1067), nullptr);

    EXPECT_EQ(Address(Control(1067)), DWORD(MAKEIPADDRESS(10, 1, 2, 3)));
    EXPECT_EQ(Address(Control(1068)), DWORD(MAKEIPADDRESS(255, 255, 255, 0)));
    // A text that is no address leaves the field blank. The untouched Set below must still send
    // that text back, not an empty or zero address.
    EXPECT_TRUE(SendMessageW(Control(1069), IPM_ISBLANK, 0, 0));  // "999.1.1.1"
    EXPECT_EQ(Address(Control(1072)), DWORD(MAKEIPADDRESS(192, 168, 1, 1)));
    EXPECT_EQ(TextOf(Control(1501)), L"00:1A:2B:3C:4D:5E");
    EXPECT_EQ(TextOf(Control(1076)), L"8080");
    EXPECT_EQ(IsDlgButtonChecked(PageWith(1066), 1066), UINT(BST_CHECKED));
    EXPECT_EQ(TextOf(Control(1118)).size(), 80u);
    EXPECT_TRUE(IsWindowEnabled(Control(1118)));
    EXPECT_FALSE(IsWindowVisible(Control(1109)));

    // Untouched: everything goes back as read, but for the address mode.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 3u);
    // Each of these blocks is written with its read command plus 0x0100: 0x0500 goes out as
    // 0x0600, 0x0F00 as 0x1000 and 0x1300 as 0x1400. The checks by index below rest on this order.
    EXPECT_EQ(sets[0].command, 0x0600u);
    EXPECT_EQ(sets[1].command, 0x1000u);
    EXPECT_EQ(sets[2].command, 0x1400u);
    Bytes wantNet = net;
    // Byte 88 is the one place where the block sent may differ from the block read.
    wantNet[88] = 1;
    EXPECT_EQ(sets[0].payload, wantNet);
    EXPECT_EQ(sets[1].payload, ntp);  // the 80 characters whole, byte 83 its zero
    EXPECT_EQ(sets[2].payload, mail);

    // A typed address replaces the field.
    SendMessageW(Control(1069), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 254));
    SetWindowTextW(Control(1067), L"");
    SendMessageW(Control(1067), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 9));
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_FALSE(sets.empty());
    // The comparison reads up to the first zero, so it also proves that the new text is terminated
    // and that nothing of the old one trails it.
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[0].payload[56]), "10.1.2.254");
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[0].payload[24]), "10.1.2.9");
}

TEST_F(TunedeckPanel, NetworkPageChecksItsTwoPortsApart)
{
    // The HTTP port decides over commands 0x0600 and 0x1000 together, the mail port over 0x1400
    // alone. So 65536 beside a good mail port leaves only 0x1400, and two bad ports send nothing
    // and give one message each.
    struct Case {
        const wchar_t* http;
        const wchar_t* mail;
        std::vector<uint32_t> sent;
        size_t messages;
    } cases[] = {
        {L"0", L"65535", {0x0600, 0x1000, 0x1400}, 0},
        {L"65536", L"25", {0x1400}, 1},
        {L"80", L"99999", {0x0600, 0x1000}, 1},
        {L"99999", L"65536", {}, 2},
    };
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNetworkPage);
    // A message box would hold PressSet until it is closed, so the closer has to be in place
    // before the first press. It also keeps the texts for the checks.
    CPromptCloser closer(GetCurrentThreadId());
    for (const Case& c : cases) {
        // The page stays open over all the cases, so both fields are typed anew each time and no
        // case inherits a port from the one before.
        SetWindowTextW(Control(1076), c.http);
        SetWindowTextW(Control(1110), c.mail);
        m_device.ClearTranscript();
        PressSet();
        std::vector<uint32_t> sent;
        for (const Sent& s : m_device.Sets())
            sent.push_back(s.command);
        EXPECT_EQ(sent, c.sent) << c.http << " " << c.mail;
        // The counts hold only if each call hands over the messages since the last one: the rows
        // expect 0, 1, 1 and 2, not a growing total.
        std::vector<std::wstring> texts = closer.Texts();
        EXPECT_EQ(texts.size(), c.messages) << c.http << " " << c.mail;
        for (const std::wstring& text : texts)
            EXPECT_EQ(text, L"Please enter a port number from 1 to 65535");
        // Command 0x0600 comes first when it is sent at all, so the first entry tells whether
        // there is a network block to look into. In the second row the first entry is 0x1400 and
        // in the last there is none.
        if (!sent.empty() && sent[0] == 0x0600) {
            const Bytes payload = m_device.Sets()[0].payload;
            EXPECT_EQ(payload[88], 1);
            EXPECT_EQ(payload[218] | payload[219] << 8, _wtoi(c.http));
        }
    }
}

// The device's own mail port outside the range (its "none"), on hidden controls the operator cannot
// correct: a Set sends every block, the mail port as it was read, without a message.
TEST_F(TunedeckPanel, ADevicesOutOfRangeMailPortGoesBackAsRead)
{
    // A reference this time: the bytes must change in the device before Open, so that the page
    // reads the odd port from it.
    Bytes& mail = m_device.Block(0x1300);
    ASSERT_GE(mail.size(), 72u);
    for (size_t i = 68; i < 72; ++i)
        mail[i] = 0xFF;
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNetworkPage);
    CPromptCloser closer(GetCurrentThreadId());
    m_device.ClearTranscript();
    PressSet();
    std::vector<uint32_t> sent;
    for (const Sent& s : m_device.Sets())
        sent.push_back(s.command);
    EXPECT_EQ(sent, (std::vector<uint32_t>{0x0600, 0x1000, 0x1400}));
    EXPECT_TRUE(closer.Texts().empty());
    // The mail block is the third sent, so the count has to be right before it is picked by index.
    ASSERT_EQ(m_device.Sets().size(), 3u);
    const Bytes payload = m_device.Sets()[2].payload;
    ASSERT_GE(payload.size(), 72u);
    // Parentheses matter here: this is four bytes of 0xFF, while braces would make the two bytes 4
    // and 0xFF.
    EXPECT_EQ(Bytes(payload.begin() + 68, payload.begin() + 72), Bytes(4, 0xFF));
}

TEST_F(TunedeckPanel, WifiPageShowsItsBlocksAndSearchListsTheDevicesNetworks)
{
    HWND page = OpenOnSlot(kWifiSlot, {0x5700, 0x5900}, 1829);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(page, 1822), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1066), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1065), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1828), UINT(BST_UNCHECKED));
    EXPECT_EQ(Address(GetDlgItem(page, 1067)), DWORD(MAKEIPADDRESS(192, 168, 8, 20)));
    EXPECT_EQ(Address(GetDlgItem(page, 1069)), DWORD(MAKEIPADDRESS(192, 168, 8, 1)));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1501)), L"00:1A:2B:3C:4D:60");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Depot-AP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1820)), L"k3y-Depot-77");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Connected");
    // The style hides the key only on the screen. The control still gives its plain text within
    // the process, which is how the check above can read it.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, 1820), GWL_STYLE) & ES_PASSWORD);

    HWND list = GetDlgItem(page, 1829);
    // Opening the page does not scan; the list stays empty until the search button is pressed.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    m_device.ClearTranscript();
    Click(page, 1839);
    // One press is one request without a payload, and none of the page's own blocks is read again.
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x5600u);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    const struct {
        const wchar_t* name;
        const wchar_t* security;
        int image;
    } rows[3] = {{L"Yard guest", L"None", 0}, {L"Depot-AP", L"WPA-PSK/WPA2-PSK", 3}, {L"Workshop", L"WEP", 4}};
    // Stops here on a wrong count, since the loop would otherwise read cells of rows that do not
    // exist.
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ListCell(i, 0, list), rows[i].name) << i;
        EXPECT_EQ(ListCell(i, 1, list), rows[i].security) << i;
        EXPECT_EQ(ReportImage(list, i), rows[i].image) << i;
    }
    // The list's images are the page's five, 47 x 16.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 5);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 47);
    EXPECT_EQ(cy, 16);

    // A scan that fails lists the previous one again; an empty one lists nothing.
    m_device.Forget(0x5600);
    Click(page, 1839);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    // An empty reply is still an answer, unlike the forgotten block before it. The page has to
    // tell the two apart: no answer leaves the 3 rows standing, zero bytes clear them.
    m_device.Block(0x5600).clear();
    Click(page, 1839);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

// The Wi-Fi page's signal images go once, with the list that shows them, when the panel closes: the
// page never destroys them a second time.
TEST_F(TunedeckPanel, WifiImagesGoOnceWithTheirListWhenThePanelCloses)
{
    // Set up before the panel opens, so that it is already watching when the page makes its image
    // list.
    ImageListDestroys destroys(m_module);
    // Without a working watch the list of double destroys would be empty and the test would pass
    // without having looked.
    ASSERT_TRUE(destroys.Active());
    HWND page = OpenOnSlot(kWifiSlot, {0x5700, 0x5900}, 1829);
    ASSERT_NE(page, nullptr);
    // For the same reason at least one list view must be found, and this has to happen while the
    // panel still has its windows.
    EXPECT_GE(destroys.WatchListViews(m_panel), 1);
    DestroyWindow(m_host);
    // The window is gone, so the fixture must not be left with its stale handle.
    m_host = nullptr;
    EXPECT_TRUE(destroys.DestroyedTwice().empty()) << destroys.DestroyedTwice().size() << " lists destroyed twice";
}

TEST_F(TunedeckPanel, WifiScanReplyWithATrailingPartListsOnlyWholeEntries)
{
    // 3 entries and 20 bytes more: no phantom fourth row.
    Bytes& scan = m_device.Block(0x5600);
    // An entry is 36 bytes, so the reply grows from 108 to 128 bytes: 128 / 36 gives 3 entries and
    // 20 bytes over. The filler is not zero, so a fourth row made from it would show.
    scan.insert(scan.end(), 20, 'Z');
    // An entry name that fills its field without a zero stays within it.
    memset(&scan[36], 'W', 32);
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kWifiSlot);
    HWND page = PageWith(1829);
    Click(page, 1839);
    HWND list = GetDlgItem(page, 1829);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    // The second entry starts at byte 36 and its name takes all 32 bytes. Reading on to the next
    // zero would run into the bytes after the name.
    EXPECT_EQ(ListCell(1, 0, list), std::wstring(32, L'W'));
    // The type is taken from the 4 bytes behind the name, which the fill above did not touch.
    EXPECT_EQ(ListCell(1, 1, list), L"WPA-PSK/WPA2-PSK");
}

TEST_F(TunedeckPanel, WifiPickTakesTheTypeEmptiesTheKeyAndShowsTheState)
{
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kWifiSlot);
    HWND page = PageWith(1829);
    HWND list = GetDlgItem(page, 1829);
    // Taken before any pick, as the mark against which the later icons are compared by handle.
    const HICON levelFour = ShownIcon(GetDlgItem(page, 1840));
    ASSERT_NE(levelFour, nullptr);
    Click(page, 1839);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);

    // Another network: its type, no key, not connected, the icon as it was.
    DoubleClickRow(list, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Workshop");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1820)), L"");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Not connected");
    EXPECT_EQ(ShownIcon(GetDlgItem(page, 1840)), levelFour);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    // The page sends both its blocks even though the pick changed only the second, again with the
    // read commands plus 0x0100.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].command, 0x5800u);
    EXPECT_EQ(sets[1].command, 0x5A00u);
    ASSERT_EQ(sets[1].payload.size(), 99u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[1].payload[0]), "Workshop");
    // The key's field starts right behind the 32 bytes of the name; a zero here means that an
    // empty key goes out, not the key of the former network.
    EXPECT_EQ(sets[1].payload[32], 0);
    // The type goes into the last of the 99 bytes: 1 for the picked network, where the device had
    // 3.
    EXPECT_EQ(sets[1].payload[98], 1);

    // The device now reports no connection at level 2: the state read is kept, the icon left; a pick
    // of the configured network shows that state and the link's level.
    m_device.Block(0x5900)[96] = 0;
    m_device.Block(0x5900)[97] = 2;
    PressRefresh();
    // The device kept what was set, so the refresh reads Workshop back. From here on row 2 is the
    // configured network and row 0 is not.
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Workshop");
    EXPECT_EQ(ShownIcon(GetDlgItem(page, 1840)), levelFour);
    DoubleClickRow(list, 0);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Not connected");
    DoubleClickRow(list, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1830)), L"Not connected");
    // Both picks give the same state text, so only the icon shows that the second was recognised
    // as the configured network.
    const HICON levelTwo = ShownIcon(GetDlgItem(page, 1840));
    EXPECT_NE(levelTwo, levelFour);
    // A control without an icon would also differ from the level four handle, so null is ruled out
    // on its own.
    EXPECT_NE(levelTwo, nullptr);
    // A click below the rows picks nothing.
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 300));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1818)), L"Workshop");
}

TEST_F(TunedeckPanel, WifiSetWithoutAPickKeepsTheSecurityTypeAndDhcpWritesOne)
{
    const Bytes net = m_device.Block(0x5700), link = m_device.Block(0x5900);
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kWifiSlot);
    HWND page = PageWith(1829);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].payload, net);
    EXPECT_EQ(sets[1].payload, link);  // byte 98 still 3

    // DHCP chosen, the module off, Wi-Fi the default gateway.
    CheckDlgButton(page, 1066, BST_UNCHECKED);
    // CheckDlgButton sets just the one button and sends no click, so the other half of each pair
    // has to be cleared by hand.
    CheckDlgButton(page, 1065, BST_CHECKED);
    CheckDlgButton(page, 1822, BST_UNCHECKED);
    CheckDlgButton(page, 1823, BST_CHECKED);
    CheckDlgButton(page, 1828, BST_CHECKED);
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 2u);
    Bytes want = net;
    // Bytes 88 to 90 hold DHCP, the module switch and the default gateway. The whole block is
    // compared, so choosing DHCP must leave the stored address texts as they were.
    want[88] = 1;
    want[89] = 0;
    want[90] = 1;
    EXPECT_EQ(sets[0].payload, want);
    // Read back, DHCP shows selected and goes out as 1 again.
    PressRefresh();
    EXPECT_EQ(IsDlgButtonChecked(page, 1065), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1066), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 1823), UINT(BST_CHECKED));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 2u);
    EXPECT_EQ(m_device.Sets()[0].payload[88], 1);
}

TEST_F(TunedeckPanel, PortBindingPageListsChannelsAndSessionsAndSendsItsBlock)
{
    const Bytes original = m_device.Block(0x6800);
    HWND page = OpenOnSlot(kPortBindSlot, {0x6800}, 2040);
    ASSERT_NE(page, nullptr);
    // Six inputs: six channels, four sessions.
    ASSERT_EQ(SendDlgItemMessageW(page, 2040, CB_GETCOUNT, 0, 0), 6);
    // The sessions have a fixed count of their own, so this box must not follow the six inputs.
    ASSERT_EQ(SendDlgItemMessageW(page, 2039, CB_GETCOUNT, 0, 0), 4);
    wchar_t item[32] = {};
    // CB_GETLBTEXT copies without asking for the buffer's size; 32 characters are ample for these
    // names. The index counts from 0, so 5 is channel 6.
    SendDlgItemMessageW(page, 2040, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Channel 6");
    SendDlgItemMessageW(page, 2039, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Session 4");
    // The first four ports belong to the device, the next three to channel 1 and the last four to
    // session 1. Another channel or session adds its index: 7000 becomes 7002 for channel 3, and
    // 8300 becomes 8303 for session 4.
    const struct {
        int id;
        const wchar_t* shown;
    } shown[] = {{2037, L"6000"}, {1440, L"6001"}, {1443, L"6002"}, {1444, L"6003"}, {1441, L"7000"}, {1442, L"7100"},
                 {1445, L"7200"}, {1446, L"8000"}, {1447, L"8100"}, {1448, L"8200"}, {1449, L"8300"}};
    for (const auto& edit : shown)
        EXPECT_EQ(TextOf(GetDlgItem(page, edit.id)), edit.shown) << edit.id;

    // A value typed for a channel is dropped when another is chosen.
    auto pick = [page](int list, int index) {
        // CB_SETCURSEL does not notify the parent, so the page would keep showing the old ports
        // without the message sent after it.
        SendDlgItemMessageW(page, list, CB_SETCURSEL, index, 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, list)));
    };
    pick(2040, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"7002");
    SetWindowTextW(GetDlgItem(page, 1441), L"9002");
    pick(2040, 1);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"7001");
    pick(2040, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1441)), L"7002");
    pick(2039, 3);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1449)), L"8303");

    // Typed for channel 3 and session 4, then set.
    SetWindowTextW(GetDlgItem(page, 1441), L"9002");
    SetWindowTextW(GetDlgItem(page, 1448), L"0");
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    // The write command lies below the read command 0x6800 here, not above it as with the network
    // and Wi-Fi blocks.
    EXPECT_EQ(m_device.Sets()[0].command, 0x6700u);
    Bytes want = original;
    // The channels' first ports start at byte 4 with two bytes each, so channel 3 is at 4 + 2 * 2
    // = 8. 9002 is 0x232A and goes out as 0x2A, 0x23.
    want[4 + 4] = 9002 & 0xFF;
    want[4 + 5] = 9002 >> 8;
    // The same for the sessions' third port, which starts at byte 120: session 4 is at 120 + 2 * 3
    // = 126. Zero is accepted as a port here.
    want[120 + 6] = 0;
    want[120 + 7] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, want);

    // Every show shows the block again: a typed value is gone after another page was shown.
    SetWindowTextW(GetDlgItem(page, 1440), L"1234");
    SelectPage(kNormalPage);
    SelectSlot(kPortBindSlot);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1440)), L"6001");
}

TEST_F(TunedeckPanel, PortBindingSetRefusesBadAndDuplicatePorts)
{
    ASSERT_NE(Open(), nullptr);
    SelectSlot(kPortBindSlot);
    HWND page = PageWith(2040);
    CPromptCloser closer(GetCurrentThreadId());
    // Two of the clashes are with ports not on display: 8302 is 8300 + 2 for session 3 and 7105 is
    // 7100 + 5 for channel 6, while the page shows session 1 and channel 1. The check must cover
    // the whole block, not just the visible fields.
    const struct {
        const char* name;
        int id;
        const wchar_t* typed;
        const wchar_t* message;
    } cases[] = {
        {"sub stream 70000", 1442, L"70000", L"Please enter a number from 0 to 65535"},
        {"talk = session 3 snapshot", 1443, L"8302", L"Invalid data"},
        {"main = channel 6 sub stream", 1441, L"7105", L"Invalid data"},
        {"registration = upgrade", 2037, L"6001", L"Invalid data"},
    };
    for (const auto& c : cases) {
        // Kept so that the field can be put back after the refusal; a bad value left standing
        // would make the next case fail for the wrong reason.
        const std::wstring before = TextOf(GetDlgItem(page, c.id));
        SetWindowTextW(GetDlgItem(page, c.id), c.typed);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Sets().empty()) << c.name;
        std::vector<std::wstring> texts = closer.Texts();
        // One message per press, even where a value could be reported for both of the fields that
        // clash.
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0], c.message) << c.name;
        SetWindowTextW(GetDlgItem(page, c.id), before.c_str());
    }
    // Zeros are never duplicates.
    SetWindowTextW(GetDlgItem(page, 2037), L"0");
    SetWindowTextW(GetDlgItem(page, 1440), L"0");
    m_device.ClearTranscript();
    PressSet();
    // Both ports are 0 and therefore equal, yet the block goes out.
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(PortAt(m_device.Sets()[0].payload, 0), 0u);
    EXPECT_EQ(PortAt(m_device.Sets()[0].payload, 2), 0u);
    EXPECT_TRUE(closer.Texts().empty());
}

}  // namespace
