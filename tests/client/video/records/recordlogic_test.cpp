/*
 * Checks the logic behind record search and playback without a platform: channel masks in file
 * names, list order and texts, conversion of local records, the request pool, axis geometry, seek
 * arithmetic, the hand-over of found files and the compact row store. Many cases walk a table of
 * inputs with expected results. The channel texts need vehicles, so their case first fills the
 * process-wide device store. In the hand-over cases files are pushed into a search, which keeps
 * them and posts a message to its owner window; the test then plays the owner and fetches them in
 * batches.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "devtesthelpers.h"
#include "langtable.h"
#include "video/records/playbacksession.h"
#include "video/records/playrequestpool.h"
#include "video/records/recordaxisgeometry.h"
#include "video/records/recordrowstore.h"
#include "video/records/recordsearch.h"
#include "video/records/recordsearchpage.h"
#include "video/records/recordsearchtext.h"
#include "testclock.h"

namespace {
// The structure is zeroed and the copies stop at 255 and 31 characters, so both texts end in a
// zero however long the arguments are.
RecordFileInfo Info(const std::string& name, int channel, const std::string& idno = "")
{
    RecordFileInfo info;
    memset(&info, 0, sizeof(info));
    strncpy(info.szFileName, name.c_str(), 255);
    strncpy(info.szDevIdno, idno.c_str(), 31);
    info.dwChannel = static_cast<uint32_t>(channel);
    return info;
}

// Expected texts are read from the language table by id, so the cases hold for whatever language
// is loaded.
CString Text(int id) { return CString(CLangTable::GetInstance()->GetString(id).c_str()); }

// Vehicles in the process-wide store: "rec-4" with 4 channels, "rec-16" with 16.
void FillStore()
{
    DevTest::MergeRecords(CDevStore::GetInstance(), {DevTest::MakeRecord(41, "rec-4", "Four", 1, 4),
                                                     DevTest::MakeRecord(42, "rec-16", "Sixteen", 1, 16)});
}
}

TEST(RecordText, ChannelMaskOfMdvNames)
{
    // The mask is the two hex digits at index 20 and 21 of the name after its last separator. In
    // H20261214-101500-N980A these are 0 and A, so 0 x 16 + 10 = 0x0A. A character that is no
    // upper-case hex digit adds 0 without spoiling the other one.
    const struct {
        const char* path;
        uint32_t mask;
    } cases[] = {
        {"/mnt/sd1/H20261214-101500-N980A.mdv", 0x0A},
        {"/mnt/sd1/H20261214-101500-N980a.mdv", 0x00},  // lower case counts 0
        {"/mnt/sd1/H20261214-101500-N98FF.MDV", 0xFF},  // the ending without case
        {"D:\\rec\\H20261214-101500-N9803.mdv", 0x03},  // no '/': the last '\'
        {"a\\b/H20261214-101500-N9803.mdv", 0x03},      // '/' first
        {"/x\\y/H20261214-101500-N98A1.mdv", 0xA1},
        {"H20261214-101500-N980A.mdv", 0},              // no separator at all
        {"/mnt/H2026121-101500-N980A.mdv", 0},          // '-' not at index 9
        {"/mnt/h20261214-101500-N980A.mdv", 0},         // lower-case 'h'
        {"/mnt/H20261214-10150.mdv", 0},                // shorter than 22
        {"/mnt/H20261214-101500-N980A.grec", 0},
        {"/mnt/H20261214-101500-N98G0.mdv", 0x00},      // 'G' counts 0
        {"/mnt/H20261214-101500-N98F.mdv", 0xF0},       // index 21 is '.': 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, ParseMdvChannelMask(c.path)) << c.path;
    // 0x0A is binary 1010: bits 1 and 3 are set, and channels are counted from 0.
    EXPECT_EQ((std::vector<int>{1, 3}), MaskChannels(0x0A));
    // With channel 98 the mask in the name decides; with an ordinary channel, as in the last
    // check, the channel number itself is compared.
    EXPECT_TRUE(RecordCoversChannel(Info("/m/H20261214-101500-N980A.mdv", 98), 3));
    EXPECT_FALSE(RecordCoversChannel(Info("/m/H20261214-101500-N980A.mdv", 98), 2));
    EXPECT_FALSE(RecordCoversChannel(Info("/m/H20261214-101500-N980a.mdv", 98), 1));  // matches no channel
    EXPECT_TRUE(RecordCoversChannel(Info("x", 2), 2));
}

TEST(RecordText, ChannelTexts)
{
    FillStore();
    CDevBase* four = CDevStore::GetInstance().FindByIdno(L"rec-4");
    ASSERT_NE(nullptr, four);
    // The names of the covered channels are joined without a separator, in channel order.
    EXPECT_EQ(four->GetChannelName(1) + four->GetChannelName(3),
              MakeRecordChannelText(Info("/m/H20261214-101500-N980A.mdv", 98, "rec-4")));
    // 0x0F covers the vehicle's four channels and gives one common text instead of four names.
    // 0xFF below gives the same, so bits beyond the vehicle's channels do not matter.
    EXPECT_EQ(Text(27082), MakeRecordChannelText(Info("/m/H20261214-101500-N980F.mdv", 98, "rec-4")));
    EXPECT_EQ(Text(27082), MakeRecordChannelText(Info("/m/H20261214-101500-N98FF.mdv", 98, "rec-4")));
    EXPECT_EQ(CString(), MakeRecordChannelText(Info("/m/H20261214-101500-N980a.mdv", 98, "rec-4")));
    EXPECT_EQ(CString(), MakeRecordChannelText(Info("/m/plain.grec", 98, "rec-4")));
    EXPECT_EQ(four->GetChannelName(2), MakeRecordChannelText(Info("/m/x.grec", 2, "rec-4")));
    // Channel names come from the vehicle, so a number the store does not know gives an empty
    // text, with or without a mask.
    EXPECT_EQ(CString(), MakeRecordChannelText(Info("/m/x.grec", 2, "nobody")));
    EXPECT_EQ(CString(), MakeRecordChannelText(Info("/m/H20261214-101500-N980A.mdv", 98, "nobody")));

    // The menu's channels of a 0x0A file: 1 and 3, in entry order.
    std::vector<int> channels;
    std::vector<CString> names;
    CollectRecordChannels(Info("/m/H20261214-101500-N980A.mdv", 98, "rec-4"), channels, names);
    EXPECT_EQ((std::vector<int>{1, 3}), channels);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(four->GetChannelName(3), names[1]);
}

TEST(RecordText, InsertionKeepsStartOrderAndArrival)
{
    std::vector<uint32_t> starts;
    std::vector<int> order;  // arrival numbers in list order
    const uint32_t arriving[] = {3600, 60, 3600};
    // The first 3600 goes to index 0 of the empty list and 60 before it, again at 0. The second
    // 3600 goes behind its equal, at 2, so the arrivals end up as 1, 0, 2.
    for (int i = 0; i < 3; ++i) {
        const int at = FindRecordInsertPosition(starts, arriving[i]);
        starts.insert(starts.begin() + at, arriving[i]);
        order.insert(order.begin() + at, i);
    }
    EXPECT_EQ((std::vector<uint32_t>{60, 3600, 3600}), starts);
    EXPECT_EQ((std::vector<int>{1, 0, 2}), order);
}

TEST(RecordText, TimeAndSizeTexts)
{
    RecordSearchRow row;
    memset(&row, 0, sizeof(row));
    row.info.dwStart = 3600 + 2 * 60 + 3;
    row.info.dwEnd = 86399;
    // Type 2 shows start and end, while type 1 further down shows its start alone, although dwEnd
    // is still set.
    row.dwFileType = 2;
    EXPECT_EQ(CString(L"01:02:03 - 23:59:59"), FormatRecordTimeText(row));
    row.dwFileType = 1;
    EXPECT_EQ(CString(L"01:02:03"), FormatRecordTimeText(row));
    EXPECT_EQ(CString(L"0.000MB"), FormatRecordSizeText(0));
    EXPECT_EQ(CString(L"1.500MB"), FormatRecordSizeText(1572864));
    // The largest 32-bit size lies one byte below 4096 MB and is rounded up to it at three
    // decimals.
    EXPECT_EQ(CString(L"4096.000MB"), FormatRecordSizeText(0xFFFFFFFFu));
    const struct {
        uint32_t location;
        int textId;
    } locations[] = {{1, 27003}, {2, 27004}, {4, 27078}, {0, 27063}, {3, 27063}, {9, 27063}};
    // Only the exact values 1, 2 and 4 have a text of their own. 3 is not read as a mix of 1 and 2
    // but gets the common text, as do 0 and 9.
    for (const auto& l : locations)
        EXPECT_EQ(l.textId, GetRecordLocationTextId(l.location));
}

TEST(RecordText, LocalRecordToRecordFileInfo)
{
    TapedeckFileRecord source;
    memset(&source, 0, sizeof(source));
    wcscpy(source.szDevIdno, L"bus-7");
    // Longer than either path field, so that both the wide and the narrow form have to be cut.
    std::wstring path = L"C:\\vexra\\rec\\bus-7\\" + std::wstring(300, L'x');
    wcsncpy(source.szPath, path.c_str(), 259);
    // The fields run year, month, day of week, day and then the time. The 999 milliseconds are
    // dropped and not rounded, so the start is 10:20:30, or 37230 seconds.
    source.stStart = {2026, 12, 0, 14, 10, 20, 30, 999};
    source.stEnd = {2026, 12, 0, 14, 11, 0, 5, 0};
    source.dwChannel = 3;
    source.dwRecordType = 1;
    source.dwSize = 123456;
    RecordFileInfo info;
    std::wstring wide;
    BuildLocalRecordFileInfo(source, info, wide);
    // The wide path keeps all 259 characters of the source, while the narrow one is cut to 255 and
    // its terminator.
    EXPECT_EQ(path.substr(0, 259), wide);
    EXPECT_EQ(255u, strlen(info.szFileName));
    EXPECT_EQ(0, info.szFileName[255]);
    EXPECT_EQ(std::string("C:\\vexra\\rec\\bus-7\\xxx"), std::string(info.szFileName, 22));
    EXPECT_EQ(2026u, info.dwYear);
    EXPECT_EQ(12u, info.dwMonth);
    EXPECT_EQ(14u, info.dwDay);
    EXPECT_EQ(10u * 3600 + 20 * 60 + 30, info.dwStart);
    EXPECT_EQ(11u * 3600 + 5, info.dwEnd);
    EXPECT_EQ(3u, info.dwChannel);
    EXPECT_EQ(1u, info.dwRecordType);
    EXPECT_EQ(123456u, info.dwSize);
    EXPECT_EQ(0, info.szDevIdno[0]);  // the searched vehicle's comes with the row
    EXPECT_EQ(0u, info.dwLocation);
    EXPECT_EQ(0u, info.dwReserved);

    // A path the ANSI code page cannot hold keeps its wide form.
    wcscpy(source.szPath, L"C:\\rec\\\x4E2D\x6587.tdrec");
    BuildLocalRecordFileInfo(source, info, wide);
    EXPECT_EQ(std::wstring(L"C:\\rec\\\x4E2D\x6587.tdrec"), wide);
}

TEST(RecordText, TextsFromTheServerAreTerminatedInTheirFields)
{
    RecordFileInfo info;
    // Each byte is an A, so neither text has an end until the call puts a zero into the last place
    // of each field.
    memset(&info, 'A', sizeof(info));
    TerminateRecordTexts(info);
    EXPECT_EQ(255u, strlen(info.szFileName));
    EXPECT_EQ(31u, strnlen(info.szDevIdno, 32));
}

TEST(PlayRequestPool, GrowsWhenEmptyAndTrimsOnTheTick)
{
    // Time stands still until the test advances it, so the pool's trimming period cannot run out
    // during the loops, however slow the machine is.
    FrozenTestClock clock(1000);
    CPlayRequestPool pool;
    EXPECT_EQ(1024u, pool.FreeCount());
    PlayRequest* one = pool.Take();
    ASSERT_NE(nullptr, one);
    pool.Give(one);
    EXPECT_EQ(1024u, pool.FreeCount());  // the same count after a request
    std::vector<PlayRequest*> taken;
    for (int i = 0; i < 1500; ++i)
        taken.push_back(pool.Take());
    // The 1024 free requests run out on the way to 1500, and the pool grows by another 1024 in one
    // step.
    EXPECT_EQ(2048u, pool.TotalCount());
    for (PlayRequest* p : taken)
        pool.Give(p);
    EXPECT_EQ(2048u, pool.FreeCount());  // before the period nothing is trimmed
    TestClock::Advance(300000);
    // The trim is looked for after another take and give that follow the advance. It drops free
    // requests only down to the 1024 the pool began with.
    pool.Give(pool.Take());
    EXPECT_EQ(1024u, pool.FreeCount());
    EXPECT_EQ(1024u, pool.TotalCount());
}

TEST(RecordAxis, Geometry)
{
    const CRecordAxisGeometry g({0, 0, 500, 200}, 4);
    EXPECT_EQ(1, g.nLeft);
    EXPECT_EQ(1, g.nTop);
    EXPECT_EQ(481, g.nRight);
    EXPECT_EQ(172, g.nBottom);
    EXPECT_EQ(38, g.nRowHeight);
    EXPECT_EQ(0, g.Width() % 48);
    // The 480 pixels of width stand for 86400 seconds, 180 to a pixel. Noon is at 1 + 43200 / 180
    // = 241 and midnight at 481; row 2 begins at 1 + 2 x 38 = 77.
    const RECT bar = g.BarRect(2, 43200, 86400);
    EXPECT_EQ(241, bar.left);
    EXPECT_EQ(481, bar.right);
    EXPECT_EQ(77, bar.top);
    EXPECT_EQ(115, bar.bottom);
    const struct {
        int x, y, second, row;
    } points[] = {{1, 1, 0, 0}, {241, 39, 43200, 1}, {481, 172, 86400, 4}, {0, 0, -180, 0}, {100, -20, 17820, 0}};
    // Results are not limited to the day or to the rows: x = 0 gives -180, and y = 172 gives row 4
    // where the last of four rows is 3. Whoever uses them has to check the range.
    for (const auto& p : points) {
        int second = -1, row = -1;
        ASSERT_TRUE(g.SecondAt(p.x, second));
        ASSERT_TRUE(g.RowAt(p.y, row));
        EXPECT_EQ(p.second, second) << p.x;
        EXPECT_EQ(p.row, row) << p.y;
    }
    // Too narrow, too low or no rows: no point has a second or a row.
    const struct {
        RECT client;
        int rows;
        bool second, row;
    } narrow[] = {{{0, 0, 48, 200}, 4, false, true},
                  {{0, 0, 49, 200}, 4, true, true},
                  {{0, 0, 500, 36}, 4, true, false},
                  {{0, 0, 500, 200}, 0, true, false},
                  {{0, 0, 0, 0}, 4, false, false}};
    // The width decides about seconds and the height with the row count about rows, each on its
    // own. A client 49 pixels wide is just enough for 48 pixels of axis, one of 48 is not.
    for (const auto& n : narrow) {
        const CRecordAxisGeometry a(n.client, n.rows);
        int second = 0, row = 0;
        EXPECT_EQ(n.second, a.SecondAt(10, second)) << n.client.right << "x" << n.client.bottom;
        EXPECT_EQ(n.row, a.RowAt(10, row)) << n.client.right << "x" << n.client.bottom << " rows " << n.rows;
    }
}

TEST(Playback, Arithmetic)
{
    // 00:10:00 - 00:20:00 at position 50: 50 x 600 / 100 x 1000.
    EXPECT_EQ(300000, CPlaybackSession::SeekMs(50, 600, 100));
    EXPECT_EQ(0, CPlaybackSession::SeekMs(0, 600, 100));
    EXPECT_EQ(82800000, CPlaybackSession::SeekMs(100, 82800, 100));
    int position = -1;
    // A 23-hour file at 22 hours: t x 100 passes 32 bits.
    ASSERT_TRUE(CPlaybackSession::PositionOf(22LL * 3600000, 23LL * 3600000, 100, position));
    // 22 / 23 of 100 is 95.65, and the fraction is dropped.
    EXPECT_EQ(95, position);
    // No position is given at time 0, at the very end or for a length of 0, which could not be
    // divided by.
    EXPECT_FALSE(CPlaybackSession::PositionOf(0, 600000, 100, position));
    EXPECT_FALSE(CPlaybackSession::PositionOf(600000, 600000, 100, position));
    EXPECT_FALSE(CPlaybackSession::PositionOf(10, 0, 100, position));
    ASSERT_TRUE(CPlaybackSession::PositionOf(300000, 600000, 100, position));
    EXPECT_EQ(50, position);
}

TEST(Playback, StateMapping)
{
    // In this table -16 and -12 have codes of their own, five values map to 0, and the others, the
    // positive 5 among them, share 1026.
    const struct {
        int state, mapped;
    } cases[] = {{0, 0},     {-4, 0},    {-5, 0},    {-7, 0},    {-11, 0},   {-16, 1025}, {-12, 1027},
                 {-1, 1026}, {-2, 1026}, {-6, 1026}, {-9, 1026}, {-13, 1026}, {-15, 1026}, {5, 1026}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mapped, CPlaybackSession::MapState(c.state)) << c.state;
}

namespace {
// A search whose library is the test: it hands files over as a library thread would.
class HandOverSearch : public CRecordSearch {
public:
    HandOverSearch() : CRecordSearch(RECORD_LOCATION_STORAGE, RECORD_FILE_VIDEO) {}
    int Start(const char*, int, int, int, int, int, int, int) override { return 0; }
    void Stop() override {}
    void Found(int number)
    {
        auto* hit = new RecordFileHit{};
        // The number travels as the start time, so a case can tell which files arrived and in what
        // order. PostHit takes the raw pointer over; TakeHits later gives it out as a unique_ptr.
        hit->info.dwStart = static_cast<uint32_t>(number);
        PostHit(hit);
    }
};

int QueuedRowMessages(HWND hWnd)
{
    int count = 0;
    MSG msg;
    // The filter lets only WM_APP through, the message the cases name for rows, and removes what
    // it counts, so the next call sees only newer posts.
    while (PeekMessageW(&msg, hWnd, WM_APP, WM_APP, PM_REMOVE))
        ++count;
    return count;
}
}

// Files reach the owner in batches: a handful of posts for thousands of files, in the order found,
// and none lost when posting fails.
TEST(RecordSearch, FoundFilesWaitInTheSearchAndArePostedInBatches)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    HandOverSearch search;
    search.SetOwner(owner, WM_APP + 1, WM_APP);
    std::thread library([&] {
        for (int i = 0; i < 3000; ++i)
            search.Found(i);
    });
    // All 3000 files are in before the owner looks for the first time, so the number of messages
    // below does not depend on thread timing.
    library.join();

    // The owner takes a batch for each row message, as the conditions panel does.
    std::vector<std::unique_ptr<RecordFileHit>> hits;
    int messages = 0;
    // One message is waiting however many files have come. Taking 256 leaves a rest, for which the
    // search posts the next message: eleven full batches make 2816, the twelfth brings the last
    // 184, and then no message follows.
    for (int queued; (queued = QueuedRowMessages(owner)) != 0; ++messages) {
        ASSERT_EQ(1, queued) << "after " << messages << " batches";
        search.TakeHits(hits, 256);
    }
    EXPECT_EQ(12, messages);
    ASSERT_EQ(3000u, hits.size());
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(static_cast<uint32_t>(i), hits[i]->info.dwStart);

    // The owner's window is gone: the posts fail but the files wait for the end of the search.
    DestroyWindow(owner);
    search.Found(7);
    search.Found(8);
    hits.clear();
    // SIZE_MAX takes all that is waiting, and the return value is the number taken by this call.
    EXPECT_EQ(2u, search.TakeHits(hits, SIZE_MAX));

    // No owner (stopped): nothing is kept.
    search.SetOwner(nullptr, 0, 0);
    search.Found(9);
    hits.clear();
    EXPECT_EQ(0u, search.TakeHits(hits, SIZE_MAX));
}

// An answer without end waits in the search for no more files than the owner lists in all.
TEST(RecordSearch, FilesBeyondTheLimitAreDroppedAsTheyCome)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    HandOverSearch search;
    search.SetOwner(owner, WM_APP + 1, WM_APP);
    // The limit counts all files of the search, taken or not: the 600 already fetched leave room
    // for 400 more, and the other 4000 are dropped.
    search.SetHitLimit(1000);
    for (int i = 0; i < 600; ++i)
        search.Found(i);
    std::vector<std::unique_ptr<RecordFileHit>> hits;
    EXPECT_EQ(600u, search.TakeHits(hits, SIZE_MAX));
    EXPECT_FALSE(search.IsOverLimit());
    for (int i = 600; i < 5000; ++i)
        search.Found(i);
    EXPECT_TRUE(search.IsOverLimit());
    EXPECT_EQ(400u, search.TakeHits(hits, SIZE_MAX));
    ASSERT_EQ(1000u, hits.size());
    // The files found first are the ones kept, so the last one held is number 999.
    EXPECT_EQ(999u, hits.back()->info.dwStart);
    DestroyWindow(owner);
}

// The compact rows give back every row as it went in, its texts up to their ends and zero after:
// names that fill their fields, empty ones, bytes outside ASCII, a local wide path, and texts many
// rows share.
TEST(RecordRowStore, RowsComeBackAsTheyWentIn)
{
    auto make = [](const std::string& name, const std::string& idno, const std::wstring& wide, uint32_t n) {
        RecordRow row;
        memset(&row, 0, sizeof(row));
        // Copied without a terminator when the text fills its field; shorter texts end in the
        // zeros set before.
        memcpy(row.info.szFileName, name.data(), std::min(name.size(), sizeof(row.info.szFileName)));
        memcpy(row.info.szDevIdno, idno.data(), std::min(idno.size(), sizeof(row.info.szDevIdno)));
        wcsncpy(row.szWidePath, wide.c_str(), 259);
        row.info.dwYear = 2026 + n;
        row.info.dwMonth = 12;
        row.info.dwDay = 14;
        row.info.dwStart = n * 7;
        row.info.dwEnd = n * 7 + 60;
        row.info.dwChannel = n % 3 ? n % 16 : 98;
        // Close to the top of 32 bits, so a store that kept sizes in fewer bits or as signed
        // numbers would be noticed.
        row.info.dwSize = 0xFFFFFFF0u - n;
        row.info.dwRecordType = n % 2;
        row.info.dwLocation = n % 5;
        row.info.dwReserved = n * 13;
        row.dwFileType = n % 3 ? RECORD_FILE_VIDEO : RECORD_FILE_PICTURE;
        row.dwLocation = 1 + n % 4;
        return row;
    };
    const std::vector<RecordRow> cases = {
        make("/rec/a.grec", "BUS-1", L"", 0),
        make(std::string(255, 'n'), std::string(31, 'i'), L"", 1),
        make(std::string(256, 'f'), std::string(32, 'F'), L"", 2),  // no terminator in either field
        make("", "", L"", 3),
        make("\xd4\xc1" "A\xa1\xa4" "00031\\rec.grec", "\xd4\xc1" "A12", L"", 4),
        make("C:\\rec\\local.264", "BUS-1", L"C:\\rec\\\u7ca4A\\" + std::wstring(230, L'w'), 5),
    };
    CRecordRowStore store;
    std::vector<RecordRow> added;
    // Enough long texts to fill several of the pool's chunks, each name its own, the device shared.
    for (uint32_t n = 0; n < 3000; ++n) {
        added.push_back(n < cases.size() ? cases[n]
                                         : make("/rec/" + std::string(200, 'x') + std::to_string(n), "BUS-1", L"", n));
        // Add returns the row's index, counted from 0 in the order of adding, and Get takes the
        // same number.
        EXPECT_EQ(n, store.Add(added.back()));
    }
    ASSERT_EQ(added.size(), store.Count());
    for (uint32_t n = 0; n < added.size(); ++n) {
        RecordRow row;
        // Filled with 0xCC so that a byte Get does not write shows up in the comparison, which
        // covers the whole structure with the bytes after each text's end.
        memset(&row, 0xCC, sizeof(row));
        store.Get(n, row);
        ASSERT_EQ(0, memcmp(&added[n], &row, sizeof(row))) << n;
        EXPECT_EQ(added[n].info.dwStart, store.GetStart(n));
        EXPECT_EQ(added[n].info.dwEnd, store.GetEnd(n));
        EXPECT_EQ(added[n].dwFileType, store.GetFileType(n));
    }
    store.Clear();
    EXPECT_EQ(0u, store.Count());
    // After Clear the indexes start at 0 again, and a row with nearly full texts has to come back
    // without traces of the old ones.
    EXPECT_EQ(0u, store.Add(cases[1]));
    RecordRow row;
    store.Get(0, row);
    EXPECT_EQ(0, memcmp(&cases[1], &row, sizeof(row)));
}

TEST(RecordSearchPage, Layout)
{
    // The conditions take the left 245 pixels over the full height; to their right the playback
    // has the upper 350 of 500 and the results the lower 150. The three rectangles touch without
    // gap or overlap.
    const CRecordSearchPage::Layout l = CRecordSearchPage::ComputeLayout({0, 0, 1000, 500});
    const struct {
        RECT r;
        RECT expected;
    } cases[] = {{l.conditions, {0, 0, 245, 500}}, {l.playback, {245, 0, 1000, 350}}, {l.results, {245, 350, 1000, 500}}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected.left, c.r.left);
        EXPECT_EQ(c.expected.top, c.r.top);
        EXPECT_EQ(c.expected.right, c.r.right);
        EXPECT_EQ(c.expected.bottom, c.r.bottom);
    }
}
