// The panel as a whole in a test host: its window, tree and layout, its texts and language file, and
// its life with the host.
#include "panelfixture.h"

namespace {

// Covers what the operator meets first: one exchange with the device, an expanded tree with all
// its pages in order, and the positions of the parts after a resize.
TEST_F(TunedeckPanel, OpensOnTheInformationPageWithTheTreeAndLayout)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GetParent(m_panel), m_host);
    EXPECT_TRUE(IsWindowVisible(m_panel));
    RECT client = {};
    GetClientRect(m_panel, &client);
    // The panel is 800 wide with a thin border on either side, so with a border of one pixel its
    // client area is 798.
    EXPECT_EQ(client.right, 800 - 2 * GetSystemMetrics(SM_CXBORDER));

    // The first exchange is the information read, before the panel came back.
    ASSERT_FALSE(m_device.Transcript().empty());
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
    // Only the information block is read at the opening. The other pages read theirs when they are
    // first shown.
    EXPECT_EQ(m_device.Transcript().size(), 1u);

    HTREEITEM root = TreeView_GetRoot(Tree());
    EXPECT_EQ(ItemText(root), L"Control Panel");
    EXPECT_EQ(TreeView_GetItemState(Tree(), root, TVIS_EXPANDED) & TVIS_EXPANDED, UINT(TVIS_EXPANDED));
    std::vector<std::wstring> labels;
    for (HTREEITEM item : PageItems())
        labels.push_back(ItemText(item));
    const std::vector<std::wstring> expected = {
        L"Device Information", L"Normal Settings", L"Network Settings", L"Wi-Fi",
        L"Mobile Network",     L"Port Binding", L"Video Encoding", L"Audio Encoding",
        L"Record Schedule",    L"Alarm Input",     L"Serial Ports",     L"Data Centres",
        L"Power Saving", L"Maintenance",     L"Record Search",    L"Snapshot Search"};
    EXPECT_EQ(labels, expected);

    // Laid out for the client area the panel got.
    MoveWindow(m_panel, 0, 0, 800, 570, TRUE);
    // Read again after the move: the layout is worked out from the client area, which is smaller
    // than the 800 by 570 asked for by the borders.
    GetClientRect(m_panel, &client);
    const int cx = client.right, cy = client.bottom;
    ExpectRect(ChildRect(Tree()), 5, 10, 180, cy - 46, "tree");
    // The page runs from 180 to 5 short of the right edge, and ends at cy - 36, which leaves 5
    // above the buttons.
    ExpectRect(ChildRect(PageWith(1003)), 180, 10, cx - 185, cy - 46, "page");
    // The two buttons lie evenly about the middle: one from cx / 2 - 130 to cx / 2 - 30, the other
    // from cx / 2 + 30 to cx / 2 + 130.
    ExpectRect(ChildRect(GetDlgItem(m_panel, 1004)), cx / 2 - 130, cy - 31, 100, 26, "refresh");
    ExpectRect(ChildRect(GetDlgItem(m_panel, 2001)), cx / 2 + 30, cy - 31, 100, 26, "set");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Refresh");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 2001)), L"Set");
}

// Selects the pages one after another and compares the right edge of each control with the page's
// client width, so a control that would be cut off is reported with its number.
TEST_F(TunedeckPanel, EveryPageKeepsItsControlsWithinItsWidth)
{
    ASSERT_NE(Open(), nullptr);
    const std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 16u);
    for (HTREEITEM item : items) {
        const std::wstring label = ItemText(item);
        SCOPED_TRACE(Narrow(label));
        // Selecting is necessary and not just convenient: a page has no window until it is first
        // shown.
        TreeView_SelectItem(Tree(), item);
        // The page shown: the visible child that is neither the tree nor one of the panel's buttons.
        HWND page = nullptr;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child && !page; child = GetWindow(child, GW_HWNDNEXT))
            if (child != Tree() && GetDlgCtrlID(child) != 1004 && GetDlgCtrlID(child) != 2001 &&
                IsWindowVisible(child))
                page = child;
        ASSERT_NE(page, nullptr);
        RECT area = {};
        GetClientRect(page, &area);
        for (HWND control = GetWindow(page, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            // Tests the control's own style bit, so controls that are hidden on purpose may lie
            // anywhere.
            if (!(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE))
                continue;
            RECT r = {};
            GetWindowRect(control, &r);
            // Turns the rectangle from screen to page coordinates. A RECT is passed as its two
            // corner points, hence the 2.
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.right, area.right) << "control " << GetDlgCtrlID(control) << " of " << area.right;
        }
    }
}

// With the English file the client installs, the tree, both buttons and every text of every page are
// English: nothing is left to draw as boxes.
TEST_F(TunedeckPanel, EveryTextOfThePanelIsEnglish)
{
    ASSERT_NE(Open(), nullptr);
    // True when each character is below 0x80. An empty text passes too, so the labels and buttons
    // are tested for being empty separately.
    auto english = [](const std::wstring& text) {
        for (wchar_t c : text) {
            if (c >= 0x80)
                return false;
        }
        return true;
    };
    HTREEITEM root = TreeView_GetRoot(Tree());
    EXPECT_EQ(ItemText(root), L"Control Panel");
    const std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 16u);
    for (HTREEITEM item : items) {
        const std::wstring label = ItemText(item);
        EXPECT_TRUE(!label.empty() && english(label)) << Narrow(label);
        TreeView_SelectItem(Tree(), item);
        // The two buttons take other captions on some pages, such as the searches, so they are
        // checked again for each page.
        for (int button : {1004, 2001}) {
            const std::wstring text = TextOf(GetDlgItem(m_panel, button));
            EXPECT_TRUE(!text.empty() && english(text)) << Narrow(label) << " button " << button;
        }
        // Two equal captions would leave the operator unable to tell the buttons apart.
        EXPECT_NE(TextOf(GetDlgItem(m_panel, 1004)), TextOf(GetDlgItem(m_panel, 2001))) << Narrow(label);
        HWND page = nullptr;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child && !page; child = GetWindow(child, GW_HWNDNEXT))
            if (child != Tree() && GetDlgCtrlID(child) != 1004 && GetDlgCtrlID(child) != 2001 &&
                IsWindowVisible(child))
                page = child;
        ASSERT_NE(page, nullptr) << Narrow(label);
        for (HWND control = GetWindow(page, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
            const LONG style = GetWindowLongW(control, GWL_STYLE);
            if (!(style & WS_VISIBLE))
                continue;
            wchar_t className[32] = {};
            GetClassNameW(control, className, 31);
            // A picture's window text names its image, not a text.
            const bool picture = _wcsicmp(className, L"Static") == 0 &&
                                 ((style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP);
            EXPECT_TRUE(picture || english(TextOf(control))) << Narrow(label) << " control " << GetDlgCtrlID(control);
            // The window text of a combo box is at most its current choice, so its other entries
            // are fetched one by one below.
            if (_wcsicmp(className, L"ComboBox") != 0)
                continue;
            const int count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t entry[256] = {};
                // CB_GETLBTEXT copies without being told the size of the buffer, so the length is
                // asked first; 255 characters and the terminator would be the most that fits.
                if (SendMessageW(control, CB_GETLBTEXTLEN, i, 0) < 255)
                    SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
                EXPECT_TRUE(english(entry)) << Narrow(label) << " control " << GetDlgCtrlID(control) << " entry " << i;
            }
        }
    }
}

// The host hands its messages to this function before it handles them. Zero leaves a message to
// the host, anything else means the panel has used it, so answering wrongly would take keys from
// the host or lose them.
TEST_F(TunedeckPanel, OnlyTabReachesThePanelsKeyHandling)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNormalPage);
    HWND edit = Control(1456);
    // The focus starts in the edit so that the effect of Tab can be seen: it must have moved on
    // afterwards.
    SetFocus(edit);
    MSG enter = {edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&enter), 0);
    MSG letter = {edit, WM_CHAR, 'a', 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&letter), 0);
    MSG tab = {edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_NE(m_preTranslate(&tab), 0);
    EXPECT_NE(GetFocus(), edit);
    // The host's own windows are not the panel's.
    MSG hostTab = {m_host, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&hostTab), 0);
    // A timer message for the host, which is neither a key nor the panel's, must be left alone
    // too.
    MSG paint = {m_host, WM_TIMER, 1, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&paint), 0);
}

// Sets the three cases apart: a key with a text, a key with nothing after it and a key that is
// missing. Controls keep their text for an empty value, whereas most tree labels come out empty
// when their key is missing.
TEST_F(TunedeckPanel, LanguageFileEdgeCases)
{
    TempFolder folder;
    const std::string body = "137=" + std::string(40, 'T') +
                             "\r\n"  // cut to 31 bytes
                             "1457=Name on the coach\r\n"
                             "1456=\r\n"  // leaves the edit as it is
                             "1020=\r\n"
                             "2017=Mode group\r\n";  // the power page is translated too
    // The file must be written before the panel is opened, since the labels are made from it at
    // the opening.
    TempFolder::WriteFile(folder.File(L"english"), body);
    ASSERT_NE(Open(true, folder.PathA() + "english"), nullptr);
    std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 16u);
    // 40 characters were written and 31 are shown, the rest being cut off.
    EXPECT_EQ(ItemText(items[0]), std::wstring(31, L'T'));
    EXPECT_EQ(ItemText(items[13]), L"");                         // no key 152
    EXPECT_EQ(ItemText(items[1]), L"");                          // no key 138
    EXPECT_EQ(ItemText(items[12]), L"\x7701\x7535\x6A21\x5F0F");  // the table's label: the file has none
    EXPECT_EQ(ItemText(items[14]), L"");                         // no key 178
    EXPECT_EQ(ItemText(items[15]), L"");                         // no key 179
    TreeView_SelectItem(Tree(), items[1]);
    EXPECT_EQ(TextOf(Control(1457)), L"Name on the coach");
    // The edit shows the name read from the device, which the entry for its number in the file
    // must not replace.
    EXPECT_EQ(TextOf(Control(1456)), L"Coach 7");
    EXPECT_EQ(TextOf(Control(1020)), L"Time");
    // This page is made only now, well after the opening, and its texts must be translated all the
    // same.
    TreeView_SelectItem(Tree(), items[12]);
    EXPECT_EQ(TextOf(GetDlgItem(PageWith(2015), 2017)), L"Mode group");
}

// The file is put into the folder of the running test program, where the panel must find it when
// the host names none.
TEST_F(TunedeckPanel, WithoutALanguagePathTheFileBesideTheProgramServes)
{
    const std::wstring beside = ProgramFolder() + L"Chinese.txt";
    TempFolder::WriteFile(beside, "137=Beside the program\r\n52838=Field\r\n");
    HWND panel = Open(true, "");
    // Deleted before the first check, as a failed ASSERT leaves the test at once and the file
    // would then be picked up by later tests. It also means that the texts below were read during
    // the opening.
    DeleteFileW(beside.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ItemText(PageItems()[0]), L"Beside the program");
    wchar_t heading[64] = {};
    // A column heading belongs to the list's header control and not to the list, so it is asked
    // for there, by column index and with a buffer to copy into.
    HDITEMW column = {};
    column.mask = HDI_TEXT;
    column.pszText = heading;
    column.cchTextMax = 64;
    SendMessageW(ListView_GetHeader(Control(1003)), HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(heading, L"Field");
}

// Opens and destroys three panels in turn, each of which must read and show the device's data
// afresh, then lets the library go while a fourth is open.
TEST_F(TunedeckPanel, EachOpeningMakesANewPanelAndClosingTheHostEndsIt)
{
    for (int i = 0; i < 3; ++i) {
        HWND panel = Open();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(ListCell(0, 1), L"Coach 7");
        DestroyWindow(panel);
        EXPECT_FALSE(IsWindow(panel));
    }
    // A panel still open when the library goes is ended with it.
    HWND last = Open();
    ASSERT_NE(last, nullptr);
    FreeLibrary(m_module);
    // The handle is no longer valid once the library has been released, so it is cleared to keep
    // it from being used or released again.
    m_module = nullptr;
    EXPECT_FALSE(IsWindow(last));
}

TEST_F(TunedeckPanel, APanelThatCannotBeMadeGivesZero)
{
    // A window made and destroyed at once gives a handle that is no longer valid, which makes the
    // panel's creation fail under its host.
    HWND gone = CreateWindowW(L"TunedeckTestHost", L"gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    // The display function is called directly here, so the exchange function and the device it
    // works on have to be handed over first.
    m_setConfig(CInlineDevice::Exchange, nullptr, &m_device);
    EXPECT_EQ(m_display(gone, ""), nullptr);
    // Nothing may be asked of the device for a panel that does not come about.
    EXPECT_TRUE(m_device.Transcript().empty());
    // A failed attempt must not stop the next one under a proper host.
    EXPECT_NE(Open(), nullptr);
}

// Two panels live side by side under different hosts. The older one must go on using its own
// window and device after the newer has been made, which would fail if the newest panel replaced
// shared state.
TEST_F(TunedeckPanel, AnEarlierPanelStillWorksBesideANewerOne)
{
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    HWND otherHost = CreateWindowW(L"TunedeckTestHost", L"second", WS_OVERLAPPEDWINDOW, 0, 0, 820, 610, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    // No new configuration is given, so the second panel uses the one handed over when the first
    // was opened.
    HWND second = m_display(otherHost, "");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    m_device.ClearTranscript();
    Click(first, 1004);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
    // Windows destroys child windows with their parent, so the second panel goes with its host,
    // while the first must be untouched.
    DestroyWindow(otherHost);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(first));
}

// A page's window is made when the page is first shown, once; a page shown straight after the opening
// writes its blocks as read, though no other page was made.
TEST_F(TunedeckPanel, PagesAreMadeWhenFirstShownAndSetWritesTheBlocksAsRead)
{
    // Counts the direct children of the panel whose class is #32770, the system's class for
    // dialogs, which the pages are. The comparison adds 1 or 0.
    auto pageWindows = [this] {
        size_t pages = 0;
        for (HWND child = GetWindow(m_panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 16);
            pages += wcscmp(name, L"#32770") == 0;
        }
        return pages;
    };
    // Taken before the opening, to be compared with what Set sends later.
    const Bytes info = m_device.Block(0x2000);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(pageWindows(), 1u);
    ASSERT_EQ(PageItems().size(), 16u);
    m_device.ClearTranscript();
    SelectPage(kNormalPage);
    EXPECT_EQ(pageWindows(), 2u);
    // The page needs two blocks when it is first shown, but the Set below sends a single one, the
    // information block, under its own command.
    ASSERT_EQ(m_device.Transcript().size(), 2u);
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x2100u);
    // The page was filled from the block and nothing was typed, so reading its controls back must
    // give the same bytes.
    EXPECT_EQ(sets[0].payload, info);

    // Shown again, a page is neither made nor read again; the next new one is made.
    m_device.ClearTranscript();
    SelectPage(L"Device Information");
    SelectPage(kNormalPage);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(pageWindows(), 2u);
    // Walking the tree with the keys: a page made on its first show leaves the focus in the tree.
    HWND tree = FindWindowExW(m_panel, nullptr, WC_TREEVIEWW, nullptr);
    ASSERT_NE(tree, nullptr);
    SetFocus(tree);
    ASSERT_EQ(GetFocus(), tree);
    // Making a dialog can move the focus into it. That would break walking the tree with the arrow
    // keys, since the next key would go to the page.
    SelectPage(kPowerPage);
    EXPECT_EQ(pageWindows(), 3u);
    EXPECT_EQ(GetFocus(), tree) << "the new page took the focus from the tree";
    // Laid out as the pages made at the opening.
    MoveWindow(m_panel, 0, 0, 760, 540, TRUE);
    RECT client = {};
    GetClientRect(m_panel, &client);
    // The information page is hidden at this point, so a move must lay out all the pages that
    // exist and not just the one on show.
    ExpectRect(ChildRect(PageWith(1003)), 180, 10, client.right - 185, client.bottom - 46, "information page");
    // This page did not exist when the panel was moved. It must take the panel's present size when
    // it is made, not the size at the opening.
    SelectPage(k3gPage);
    ExpectRect(ChildRect(PageWith(1805)), 180, 10, client.right - 185, client.bottom - 46, "page made after the move");
}

}  // namespace
