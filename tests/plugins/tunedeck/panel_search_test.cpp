// The record and snapshot search pages: criteria, batches, and faulty replies.
#include "panelfixture.h"

namespace {


// A recording as the device lists it: path [128], start and end (u16 year, month, day, hour, minute,
// second), a 32-bit size, one spare byte.
Bytes RecordEntry(const std::string& path, int hour, int minute, int endHour, int endMinute, uint32_t size)
{
    // The entry is 147 bytes: 128 of path, two 7-byte times, 4 of size and 1 spare, so the times
    // start at 128, the size at 142 and the spare at 146.
    Bytes e(147, 0);
    // A path of 128 characters or more is cut here and fills the field with no terminator; a
    // shorter one is followed by zeros.
    memcpy(&e[0], path.data(), std::min<size_t>(path.size(), 128));
    // The year goes low byte first: 0xE8, 0x07 is 0x07E8, which is 2024. Starts fall on second 0
    // and ends on second 59, so swapping the two times would show in the list.
    const uint8_t times[14] = {0xE8, 0x07, 3, 5, uint8_t(hour),    uint8_t(minute),    0,
                               0xE8, 0x07, 3, 5, uint8_t(endHour), uint8_t(endMinute), 59};
    memcpy(&e[128], times, 14);
    memcpy(&e[142], &size, 4);
    // The spare byte is not zero, so a reader that took the size from one byte too far, or stepped
    // through entries with the wrong length, would get visibly wrong values.
    e[146] = 0x5A;
    return e;
}

// A picture: path [128], time (u16 year, month, day, hour, minute, second), size, one spare byte.
Bytes SnapshotEntry(const std::string& path, int hour, int minute, uint32_t size)
{
    // Seven bytes shorter than a recording, as a picture has one time instead of two: 128 + 7 + 4
    // + 1 = 140, with the size at 135.
    Bytes e(140, 0);
    memcpy(&e[0], path.data(), std::min<size_t>(path.size(), 128));
    const uint8_t time[7] = {0xE8, 0x07, 3, 5, uint8_t(hour), uint8_t(minute), 15};
    memcpy(&e[128], time, 7);
    memcpy(&e[135], &size, 4);
    e[139] = 0x5A;
    return e;
}

class TunedeckSearchPages : public TunedeckPanel {
protected:
    // Appends to the device's two lists without clearing them, so a test that fills them more than
    // once must empty them first. The values follow from the index, which lets a test work out
    // what any row must show.
    void FillLists(int records, int pictures)
    {
        char path[128];
        for (int i = 0; i < records; ++i) {
            // Six recordings to the hour, ten minutes apart from 08:00: index 7 gives hour 8 + 7 /
            // 6 = 9 and minute (7 % 6) * 10 = 10, so the name ends in 091000. Past index 95 the
            // hour exceeds 23, and the entries are then only distinct, not real times.
            snprintf(path, sizeof(path), "/mnt/sd1/record/20240305/CH02-%02d%02d00.264", 8 + i / 6, (i % 6) * 10);
            m_device.SearchList(0x2D00).push_back(
                RecordEntry(path, 8 + i / 6, (i % 6) * 10, 8 + i / 6, (i % 6) * 10 + 9, 1048576u * (i + 1)));
        }
        for (int i = 0; i < pictures; ++i) {
            // One picture to the hour, always at minute 15. The size is 60000 plus the index, so a
            // row's size tells which entry it came from.
            snprintf(path, sizeof(path), "/mnt/sd1/picture/20240305/CH01-%02d1500.jpg", i);
            m_device.SearchList(0x2E00).push_back(SnapshotEntry(path, i, 15, 60000u + i));
        }
    }
    // Shows the page whose tree label is given; its window.
    HWND SelectPageNamed(const wchar_t* label)
    {
        SelectPage(label);
        // Both search pages hold a result list: the shown one.
        for (HWND child = GetWindow(m_panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            // Control 1558 alone does not tell the pages apart, because a page shown earlier stays
            // as a hidden child of the panel. The visibility test picks the current one.
            if (GetDlgItem(child, 1558) && IsWindowVisible(child))
                return child;
        }
        return nullptr;
    }
    static void SetPicker(HWND page, int id, int year, int month, int day, int hour, int minute, int second)
    {
        // DTM_SETSYSTEMTIME takes a full date and time, so a valid date is filled in even for the
        // pickers of which a test only cares about the time.
        SYSTEMTIME t = {};
        t.wYear = WORD(year);
        t.wMonth = WORD(month);
        t.wDay = WORD(day);
        t.wHour = WORD(hour);
        t.wMinute = WORD(minute);
        t.wSecond = WORD(second);
        SendDlgItemMessageW(page, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
    }
    static int Rows(HWND page) { return int(SendDlgItemMessageW(page, 1558, LVM_GETITEMCOUNT, 0, 0)); }
    // Reads a cell through the list control itself, so it returns the text the operator would see.
    // The buffer holds 255 characters, enough for the longest path of 128.
    static std::wstring Cell(HWND page, int row, int column)
    {
        wchar_t text[256] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendDlgItemMessageW(page, 1558, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Picks the payloads of one command out of the transcript in the order they were sent. Since
    // each batch is one request, the size of the result is the number of batches asked for.
    std::vector<Bytes> SearchesSent(uint32_t command) const
    {
        std::vector<Bytes> sent;
        for (const Sent& s : m_device.Transcript()) {
            if (s.command == command)
                sent.push_back(s.payload);
        }
        return sent;
    }
};

// Eight recordings at six to a reply need two requests. The test follows one search from the
// choices on the page through the request bytes to the rows, then repeats it.
TEST_F(TunedeckSearchPages, RecordSearchAsksForTheSecondBatchAfterTheFirst)
{
    FillLists(8, 0);
    // Replaces the fourth recording by one whose path has no folder and whose size has all 32 bits
    // set. The list must show the bare name whole and the size as a signed number, -1.
    m_device.SearchList(0x2D00)[3] = RecordEntry("CH02-083000.264", 8, 30, 8, 39, 0xFFFFFFFFu);
    ASSERT_NE(Open(), nullptr);
    // Opening the panel already talks to the device. Clearing here means anything found in the
    // transcript below was caused by showing the search page.
    m_device.ClearTranscript();
    HWND page = SelectPageNamed(L"Record Search");
    ASSERT_NE(page, nullptr);
    // Shown without asking; the buttons now search and download.
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Query");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 2001)), L"Download");
    ASSERT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageW(page, 1554, CB_GETCOUNT, 0, 0), 3);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1563)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1564)));
    const LRESULT checks = SendDlgItemMessageW(page, 1558, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_EQ(checks & LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);

    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, 1, 0);
    SetPicker(page, 1555, 2024, 3, 5, 12, 0, 0);
    SetPicker(page, 1556, 2024, 3, 5, 8, 0, 0);
    SetPicker(page, 1557, 2024, 3, 5, 9, 30, 0);
    PressRefresh();
    std::vector<Bytes> sent = SearchesSent(0x2D00);
    ASSERT_EQ(sent.size(), 2u);
    // Byte 0 is the index of the chosen channel, bytes 2 to 8 the start and 9 to 15 the end, made
    // from one date picker and two time pickers; 0x09, 0x1E is 9:30. The last four bytes are the
    // number of the first entry wanted, counted from 1, low byte first.
    EXPECT_EQ(sent[0], (Bytes{0x01, 0x7F, 0xE8, 0x07, 0x03, 0x05, 0x08, 0x00, 0x00, 0xE8,
                              0x07, 0x03, 0x05, 0x09, 0x1E, 0x00, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 16), Bytes(sent[0].begin(), sent[0].begin() + 16));
    // Six entries came with the first reply, so the second request starts at entry 7; its criteria
    // must be the same or the two batches would belong to different searches.
    EXPECT_EQ(Bytes(sent[1].begin() + 16, sent[1].end()), (Bytes{7, 0, 0, 0}));
    // The second batch was asked for once the first had returned: the panel's stack stood where it did.
    ASSERT_EQ(m_device.m_searchStack.size(), 2u);
    EXPECT_EQ(m_device.m_searchStack[1], m_device.m_searchStack[0]);

    ASSERT_EQ(Rows(page), 8);
    EXPECT_EQ(Cell(page, 0, 0), L"CH02-080000.264");
    EXPECT_EQ(Cell(page, 0, 1), L"2024-03-05 08:00:00");
    EXPECT_EQ(Cell(page, 0, 2), L"2024-03-05 08:09:59");
    EXPECT_EQ(Cell(page, 0, 3), L"1048576");
    EXPECT_EQ(Cell(page, 3, 0), L"CH02-083000.264");
    EXPECT_EQ(Cell(page, 3, 3), L"-1");
    EXPECT_EQ(Cell(page, 7, 0), L"CH02-091000.264");

    // Asking again starts a new search with an empty list; Set does nothing here.
    m_device.ClearTranscript();
    m_device.m_searchStack.clear();
    PressRefresh();
    EXPECT_EQ(Rows(page), 8);
    EXPECT_EQ(SearchesSent(0x2D00).size(), 2u);
    // Byte 16 is back at 1, so the new search starts from the first entry instead of going on at 9
    // where the last one ended. The row count of 8 above shows that the old rows were dropped.
    EXPECT_EQ(SearchesSent(0x2D00)[0][16], 1);
    PressSet();
    // The two exchanges are the two batches of the search just made; Set must add none.
    EXPECT_EQ(m_device.Transcript().size(), 2u);
}

// 600 recordings at six to a reply make exactly 100 requests. A request for an entry past the
// total would make it 101.
TEST_F(TunedeckSearchPages, AHundredBatchesAreAskedForOneAfterAnother)
{
    FillLists(600, 0);
    ASSERT_NE(Open(), nullptr);
    HWND page = SelectPageNamed(L"Record Search");
    ASSERT_NE(page, nullptr);
    m_device.ClearTranscript();
    // The page's own (hidden) button searches as well.
    Click(page, 1563);
    EXPECT_EQ(SearchesSent(0x2D00).size(), 100u);
    ASSERT_EQ(m_device.m_searchStack.size(), 100u);
    // Equal stack positions for all the requests show that a batch is not asked for from inside
    // the handling of the one before. Nested requests would use more stack with each batch.
    for (uintptr_t at : m_device.m_searchStack)
        EXPECT_EQ(at, m_device.m_searchStack[0]);
    EXPECT_EQ(Rows(page), 600);
    // Index 599 gives hour 8 + 99 = 107 and minute 50. The two-digit format is a minimum width, so
    // the name carries all three digits of the hour.
    EXPECT_EQ(Cell(page, 599, 0), L"CH02-1075000.264");
}

// Nine pictures at seven to a reply take two requests, the second from entry 8. The rest checks
// what the page keeps and what it resets when it is left and shown again.
TEST_F(TunedeckSearchPages, SnapshotSearchOfNineAndTheChannelOnReturn)
{
    FillLists(0, 9);
    ASSERT_NE(Open(), nullptr);
    HWND page = SelectPageNamed(L"Snapshot Search");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Query");
    EXPECT_EQ(SendDlgItemMessageW(page, 1554, CB_GETCOUNT, 0, 0), 1);
    m_device.ClearTranscript();
    // Only the date is set: this search has no times to choose and must itself send 00:00:00 to
    // 23:59:59, the latter as 0x17, 0x3B, 0x3B.
    SetPicker(page, 1555, 2024, 3, 5, 0, 0, 0);
    PressRefresh();
    std::vector<Bytes> sent = SearchesSent(0x2E00);
    ASSERT_EQ(sent.size(), 2u);
    // Whole day, channel 1.
    EXPECT_EQ(sent[0], (Bytes{0x00, 0x1F, 0xE8, 0x07, 0x03, 0x05, 0x00, 0x00, 0x00, 0xE8,
                              0x07, 0x03, 0x05, 0x17, 0x3B, 0x3B, 0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(sent[1].begin() + 16, sent[1].end()), (Bytes{8, 0, 0, 0}));
    ASSERT_EQ(Rows(page), 9);
    EXPECT_EQ(Cell(page, 8, 0), L"CH01-081500.jpg");
    EXPECT_EQ(Cell(page, 8, 1), L"2024-03-05 08:15:15");
    EXPECT_EQ(Cell(page, 8, 2), L"60008");

    // Away and back: channel 1 again.
    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, 3, 0);
    SelectPage(L"Device Information");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"Refresh");
    // The same window comes back, so the page is hidden and shown, not made anew; the channel is
    // therefore reset by the showing. The count of 6 below shows that the channels are not added a
    // second time.
    EXPECT_EQ(SelectPageNamed(L"Snapshot Search"), page);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 6);
}

// Each case changes the device's replies on their way to the panel and gives the number of
// requests and rows that must result. With a count raised by 5, 20 recordings still take 6 + 6 + 6
// + 2, so four requests; with the total raised from 8 to 12, the third reply is empty and ends the
// search.
TEST_F(TunedeckSearchPages, FaultyRepliesEndTheSearch)
{
    struct Case {
        const char* what;
        uint32_t command;
        int listed;  // entries the device holds
        // Runs on each search reply before the panel gets it, so a fault lasts for the whole
        // search, including the replies that hold no entries.
        std::function<void(CInlineDevice::SearchReply&)> fault;
        size_t requests;
        int rows;
    } cases[] =
        {
            {"a count beyond the entries sent", 0x2D00, 20, [](CInlineDevice::SearchReply& r) { r.count += 5; }, 4, 20},
            {"no entry before the total", 0x2D00, 8, [](CInlineDevice::SearchReply& r) { r.total = 12; }, 3, 8},
            {"a total of 4,000,000,000", 0x2E00, 9,
             [](CInlineDevice::SearchReply& r) {
        // Replies of 7 and 2 entries are followed by one with none, which still claims a count of
        // 5. The search must end on the missing entries, at three requests, whatever the count and
        // total say.
        r.total = 4000000000u;
        r.count += 5;
             },
             3, 9},
            {"a count and no entries", 0x2D00, 8,
             [](CInlineDevice::SearchReply& r) {
        // The first reply claims five entries and brings none, so nothing may be listed and no
        // second request may follow.
        r.entries.clear();
        r.count = 5;
             },
             1, 0},
      {"a path filling its field", 0x2D00, 2,
       [](CInlineDevice::SearchReply& r) {
        // Overwrites the whole path field, terminator included. A reader that looked for a zero
        // would run on into the time bytes; the name must stop at 128 characters.
        for (Bytes& e : r.entries)
            memset(&e[0], 'p', 128);
       },
       1, 2},
        };
    for (const Case& c : cases) {
        // The cases share one device, so its state and both lists are put back before each;
        // entries left from the last case would change the batch count.
        m_device.Reset();
        m_device.SearchList(0x2D00).clear();
        m_device.SearchList(0x2E00).clear();
        FillLists(c.command == 0x2D00 ? c.listed : 0, c.command == 0x2E00 ? c.listed : 0);
        m_device.m_searchFault = c.fault;
        ASSERT_NE(Open(), nullptr) << c.what;
        HWND page = SelectPageNamed(c.command == 0x2D00 ? L"Record Search" : L"Snapshot Search");
        ASSERT_NE(page, nullptr) << c.what;
        m_device.ClearTranscript();
        PressRefresh();
        EXPECT_EQ(SearchesSent(c.command).size(), c.requests) << c.what;
        EXPECT_EQ(Rows(page), c.rows) << c.what;
        if (std::string(c.what) == "a path filling its field") {
            EXPECT_EQ(Cell(page, 0, 0), std::wstring(128, L'p'));
        }
        // Each case opens its own panel, and the handle is cleared so that a destroyed window is
        // not taken for an open one.
        DestroyWindow(m_panel);
        m_panel = nullptr;
    }
}

// A device that keeps sending entries under a total of four thousand million: each search stops at its
// cap of entries and tells the operator, in the panel's language, where the list stopped.
TEST_F(TunedeckSearchPages, ASearchThatNeverEndsStopsAtItsCapAndSaysSo)
{
    const int cap = 10000;  // the most entries one search lists
    const struct {
        const wchar_t* page;
        uint32_t command;
        size_t perReply;
    } cases[] = {{L"Record Search", 0x2D00, 6}, {L"Snapshot Search", 0x2E00, 7}};
    FillLists(1, 1);
    // Has to lie above the requests the searches need, 1667 for recordings and 1429 for pictures,
    // so that the panel's cap ends them.
    m_device.m_searchLimit = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        m_device.m_searchFault = [this, c](CInlineDevice::SearchReply& r) {
            r.total = 4000000000u;
            // Each reply is the same entry repeated and never runs empty, so neither the total nor
            // a missing entry can stop the search.
            r.entries.assign(c.perReply, m_device.SearchList(c.command)[0]);
            r.count = uint32_t(c.perReply);
        };
        ASSERT_NE(Open(), nullptr);
        HWND page = SelectPageNamed(c.page);
        ASSERT_NE(page, nullptr);
        m_device.ClearTranscript();
        // Has to be in place before the search starts, because the message about the cap appears
        // while the button press is still being handled.
        CPromptCloser closer(GetCurrentThreadId());
        PressRefresh();
        EXPECT_EQ(Rows(page), cap);
        // The division rounds up: 10005 / 6 gives 1667 requests and 10006 / 7 gives 1429. These
        // bring 10002 and 10003 entries, so the last reply is listed only in part to stop at
        // exactly 10000 rows.
        EXPECT_EQ(SearchesSent(c.command).size(), (cap + c.perReply - 1) / c.perReply);
        EXPECT_EQ(closer.Texts(), std::vector<std::wstring>{L"The list stopped at 10000 entries."});
        DestroyWindow(m_panel);
        m_panel = nullptr;
    }
}

}  // namespace
