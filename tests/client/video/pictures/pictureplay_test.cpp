// The picture feed of a video window on the test clock, with a download of the test's own: the order
// and pace of the pictures, the channels it accepts, the fallback and the bound of its queue.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "video/live/liveviewpane.h"
#include "video/core/videocommands.h"
#include "video/live/videownd.h"
#include "streamhub.h"
#include "linkdeskrecords.h"
#include "logwriter.h"
#include "memorydc.h"
#include "video/pictures/pictureplay.h"
#include "video/pictures/pictureviewerdlg.h"
#include "video/pictures/snapshotpanelsres.h"
#include "tempfolder.h"
#include "testclock.h"
#include "uiimage.h"
#include "video/core/videocellowner.h"
#include "videotesthelpers.h"
#include "windowtext.h"

using VideoTest::PumpUntil;

namespace {
// The expected file names, such as "9112-0.jpg", start with this number. The tests use kBus + 1 as
// another device, for which AddBus makes no record.
const int kBus = 9112;
// Indexed by channel % 4, so one pixel tells which channel's picture is on show. None of them
// equals RGB(1, 2, 3), the background of the memory bitmaps, so an undrawn picture is told apart
// as well.
const COLORREF kColours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};

void AddBus()
{
    DevInfoRecord bus = DevTest::MakeRecord(kBus, "0112", "Bus 112", 1, 4);
    const char* names[] = {"Front", "Rear", "Door", "Cab"};
    // Each channel name has a field of 16 bytes, the first at offset 236: "Front" goes to 236,
    // "Rear" to 252, "Door" to 268 and "Cab" to 284.
    for (int i = 0; i < 4; ++i)
        DevTest::PutText(&bus, 236 + 16 * i, names[i], 16);
    DevTest::MergeRecords(CDevStore::GetInstance(), {bus});
}

// A 16 x 16 picture of one colour as a 24-bit BMP.
std::string Bmp(COLORREF colour)
{
    // A row is 16 * 3 = 48 bytes, already a multiple of 4, so the rows need no padding as a BMP
    // would otherwise ask for. The pixels take 768 bytes.
    const int side = 16, row = side * 3, pixels = row * side;
    std::string b;
    // BMP headers are little-endian: the low byte goes first, and u32 writes its low half before
    // its high half.
    auto u16 = [&](uint32_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    b += "BM";
    // The pixels start after a file header of 14 bytes and an info header of 40, hence 54. The
    // whole file is 54 + 768 = 822 bytes for every colour.
    u32(54 + pixels), u32(0), u32(54);
    // The positive height means rows stored bottom up, which cannot be seen in a picture of one
    // colour.
    u32(40), u32(side), u32(side), u16(1), u16(24), u32(0), u32(pixels), u32(2835), u32(2835), u32(0), u32(0);
    // A BMP pixel is stored as blue, green, red, the reverse of the order in RGB().
    for (int i = 0; i < side * side; ++i) {
        b += static_cast<char>(GetBValue(colour));
        b += static_cast<char>(GetGValue(colour));
        b += static_cast<char>(GetRValue(colour));
    }
    return b;
}

// Records what the feed posts to its window.
class CTestOwner : public CVideoCellOwner {
public:
    // Both windows are the sink's, so whatever the feed posts to either can be looked up in
    // `sink`.
    HWND GetPictureWnd() override { return sink.Wnd(); }
    HWND GetNotifyWnd() override { return sink.Wnd(); }
    void PostCaptionText(const CString&) override {}
    void PostTitle(const CString& title) override
    {
        // The lock lets a title arrive on one thread while the test reads the list on another.
        std::lock_guard<std::mutex> g(m_mutex);
        m_titles.push_back(title.GetString());
    }
    // Returns a copy made under the lock, so a caller can look at back() and size() while further
    // titles come in.
    std::vector<std::wstring> Titles()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_titles;
    }
    VideoTest::MessageSink sink;

private:
    std::mutex m_mutex;
    std::vector<std::wstring> m_titles;
};

// The feed with a download the test drives: a started download writes the picture of the notice's
// channel (a broken file for the channels in `broken`) and ends at once when `autoEnd` is set.
class CTestFeed : public CPicturePlay {
public:
    // Stop has to run here, while the overrides and members of this class still exist. In the base
    // destructor a virtual call would no longer reach StopFileDownload below.
    ~CTestFeed() override { Stop(); }
    std::vector<std::string> Started()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_started;
    }
    std::vector<std::wstring> Paths()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_paths;
    }
    // Reports the end of the current download as a download itself would, through the status
    // callback with the feed as its last argument. It leaves m_open alone, which only
    // StopFileDownload clears.
    void End() { OnDownloadStatus(1, 63, this); }
    bool DownloadOpen() const { return m_open != 0; }
    // Atomic, since a test flips it while the feed is running. When false, a download stays under
    // way until End or Stop.
    std::atomic<bool> autoEnd{true};
    std::atomic<int> refuseNames{0};  // how many names of each notice are refused
    // Read without the lock in StartFileDownload, so fill it before Start.
    std::vector<int> broken;

protected:
    // Returns 1 for a started download and 0 for a refused name. An accepted one is recorded, its
    // file is written, it counts as open, and only then may its end be reported.
    int StartFileDownload(const RecordFileInfo& notice, LPCWSTR path) override
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            // With refuseNames 1 the first call is refused (0 < 1) and the second accepted (1 < 1
            // is false). With 2 it takes two refusals before a name is accepted.
            if (m_refused < refuseNames) {
                ++m_refused;
                return 0;
            }
            // Starts the count afresh, so the next notice meets its own refusals. Refused names
            // never reach m_started or m_paths.
            m_refused = 0;
            m_started.push_back(notice.szFileName);
            m_paths.push_back(path);
        }
        // The lock is released by now, so neither the file writing nor the call back into the feed
        // runs under m_mutex.
        const int channel = static_cast<int>(notice.dwChannel);
        bool bad = false;
        for (int b : broken)
            bad = bad || b == channel;
        // The paths end in .jpg but the bytes are a BMP, so the tests depend on the picture being
        // recognised by its content and not by its extension.
        TempFolder::WriteFile(path, bad ? std::string("not a picture") : Bmp(kColours[channel % 4]));
        // Set after the file is complete, so DownloadOpen also tells that the file is there, and
        // before the status call, so a stop made in answer to it finds the download open.
        m_open = 1;
        if (autoEnd)
            OnDownloadStatus(3, 0, this);
        return 1;
    }
    // Gives 1 for the call that closes an open download and 0 when none is open. The exchange
    // makes sure two callers cannot both get the 1.
    int StopFileDownload() override { return m_open.exchange(0); }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_started;
    std::vector<std::wstring> m_paths;
    // Refusals in a row since the last accepted name; guarded by m_mutex.
    int m_refused = 0;
    std::atomic<int> m_open{0};
};

RecordFileInfo Notice(int channel, const std::string& name)
{
    RecordFileInfo n;
    // Besides clearing the date and size, this ends the name: strncpy adds no terminator when it
    // copies its full 255 characters.
    memset(&n, 0, sizeof n);
    strncpy(n.szFileName, name.c_str(), 255);
    strcpy(n.szDevIdno, "0112");
    // The field is unsigned, so channel -1 travels as 0xFFFFFFFF. The test of refused channels
    // relies on that passing through here unchanged.
    n.dwChannel = static_cast<uint32_t>(channel);
    return n;
}

// Lets the feed paint into a bitmap of its own and reads the middle pixel. A feed with nothing to
// show leaves the background RGB(1, 2, 3), which is how the tests recognise "no picture".
COLORREF DrawnColour(CPicturePlay& feed)
{
    MemoryDC m(32, 32, RGB(1, 2, 3));
    RECT r = {0, 0, 32, 32};
    feed.Draw(m.dc(), r);
    return m.Pixel(16, 16);
}

// Each test gets a folder of its own as the capture path, where the feed puts its downloads. The
// path is a shared service, so it is cleared again for the tests that follow.
class PictureFeed : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AddBus(); }
    void SetUp() override { VideoTest::GetServices().capturePath = m_folder.Path(); }
    void TearDown() override { VideoTest::GetServices().capturePath.clear(); }
    // The feed shows this channel with its caption and colour.
    bool Shows(CTestFeed& feed, CTestOwner& owner, int channel, const std::wstring& caption)
    {
        // The channel, the caption and the drawn picture need not change at the same moment, so
        // all three are polled together until they agree. The check for an empty list comes before
        // back(), which needs an element.
        return PumpUntil([&] {
            const auto titles = owner.Titles();
            return feed.GetCurrentChannel() == channel && !titles.empty() && titles.back() == caption &&
                   DrawnColour(feed) == kColours[channel % 4];
        });
    }
    // Nothing changes for a while of real time.
    void Idle(DWORD ms)
    {
        // Measures real time, because the test clock may be frozen. The unsigned difference holds
        // across a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms. Messages are
        // pumped meanwhile, so an unwanted post would take effect and be noticed.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms)
            VideoTest::Pump(), Sleep(10);
    }
    TempFolder m_folder;
};

TEST_F(PictureFeed, ThreeNoticesAreShownTenSecondsApartInOrder)
{
    // Time for the feed stands at 5000 until the test advances it, so the first picture is due to
    // give way at 15000.
    FrozenTestClock clock(5000);
    CTestOwner owner;
    CTestFeed feed;
    feed.SetOwner(&owner);
    feed.SetDevice(kBus, 4);
    ASSERT_EQ(1, feed.Start());
    // A second Start on a running feed is refused with 0.
    EXPECT_EQ(0, feed.Start());
    for (int channel : {0, 1, 2})
        feed.NotifyNewPicture(Notice(channel, "/pictures/" + std::to_string(channel) + ".jpg"));
    ASSERT_TRUE(Shows(feed, owner, 0, L"Bus 112 - Front"));
    // Only the showing is paced. All three downloads finish while the clock stands still.
    EXPECT_TRUE(PumpUntil([&] { return feed.Started().size() == 3; })) << "downloaded one after another";
    EXPECT_EQ((std::vector<std::string>{"/pictures/0.jpg", "/pictures/1.jpg", "/pictures/2.jpg"}), feed.Started());
    const std::wstring folder = m_folder.Path();
    // A file is named after the device and the channel, not after the name in the notice.
    EXPECT_EQ((std::vector<std::wstring>{folder + L"9112-0.jpg", folder + L"9112-1.jpg", folder + L"9112-2.jpg"}),
              feed.Paths());
    Idle(400);
    // 5000 + 9999 = 14999, one millisecond short of the change. The idle time after it gives the
    // feed real time in which it could change too early; the next Advance of 1 reaches 15000.
    TestClock::Advance(9999);
    Idle(400);
    EXPECT_EQ(0, feed.GetCurrentChannel()) << "a picture stays 10 s";
    TestClock::Advance(1);
    EXPECT_TRUE(Shows(feed, owner, 1, L"Bus 112 - Rear"));
    TestClock::Advance(10000);
    EXPECT_TRUE(Shows(feed, owner, 2, L"Bus 112 - Door"));
    EXPECT_FALSE(owner.sink.Messages(WM_PICTURE_FEED_SHOWN).empty()) << "the window repaints on a post";
    EXPECT_EQ(1, feed.Stop());
    EXPECT_EQ(0, feed.Stop());
}

TEST_F(PictureFeed, ChannelsOutsideTheDeviceAreRefusedWithALogLine)
{
    // A writer of its own that keeps level-1 lines.
    TempFolder logFolder;
    TempFolder::WriteFile(logFolder.File(L"LOG.INI"), "[LOG]\r\nLEVEL=1\r\n");
    CLogWriter writer(logFolder.Path().c_str());
    writer.SetModuleName(L"feed");
    // This feed is never started, so accepted notices stay in the queue and can be counted.
    CTestFeed feed;
    feed.SetLogWriter(&writer);
    feed.SetDevice(kBus, 4);
    // With 4 channels the valid numbers are 0 to 3: 4 and -1 are refused, 3 and 0 are queued,
    // which makes the 2 expected below.
    for (int channel : {4, -1, 3, 0})
        feed.NotifyNewPicture(Notice(channel, "x"));
    EXPECT_EQ(2u, feed.GetQueuedCount());
    CLogWriter* log = &writer;
    const std::string text = TempFolder::ReadFile(log->GetFilePath());
    // The log holds two bytes a character, so the bytes are copied into a wide string half as long
    // before the search.
    std::wstring wide(text.size() / 2, L'\0');
    memcpy(&wide[0], text.data(), wide.size() * 2);
    EXPECT_NE(std::wstring::npos, wide.find(L"CPicturePlay::NotifyNewPicture Channel Unvalid(4 > 4)"))
        << log->GetFilePath();
    // The unsigned 0xFFFFFFFF of the notice is logged as the signed -1. The search texts must keep
    // the log's spelling "Unvalid".
    EXPECT_NE(std::wstring::npos, wide.find(L"CPicturePlay::NotifyNewPicture Channel Unvalid(-1 > 4)"));
}

TEST_F(PictureFeed, AMissingPictureFallsBackToALoadedChannelAndItsCaption)
{
    FrozenTestClock clock(5000);
    CTestOwner owner;
    CTestFeed feed;
    // Set before Start: every download for channel 3 writes text that no image loader can read.
    feed.broken = {3};
    feed.SetOwner(&owner);
    feed.SetDevice(kBus, 4);
    ASSERT_EQ(1, feed.Start());
    feed.NotifyNewPicture(Notice(1, "rear"));
    ASSERT_TRUE(Shows(feed, owner, 1, L"Bus 112 - Rear"));
    feed.NotifyNewPicture(Notice(3, "cab"));
    // Waits until channel 3 has been downloaded, so that what follows comes from its unreadable
    // file and not from a missing notice.
    EXPECT_TRUE(PumpUntil([&] { return feed.Started().size() == 2; }));
    // The feed already shows channel 1, so Shows alone would succeed at once. A title beyond this
    // count proves that the feed took its next turn and fell back.
    const size_t titles = owner.Titles().size();
    TestClock::Advance(10000);
    EXPECT_TRUE(PumpUntil([&] { return owner.Titles().size() > titles; }));
    EXPECT_TRUE(Shows(feed, owner, 1, L"Bus 112 - Rear")) << "channel 3's file is no picture";
}

TEST_F(PictureFeed, TheQueueDropsItsOldestAndOneDownloadRunsAtATime)
{
    CTestFeed feed;
    // The first download stays open, which lets the test see whether a second one starts beside
    // it.
    feed.autoEnd = false;
    feed.SetDevice(kBus, 4);
    const int extra = 6;
    // Six more than the queue holds: pic-0 to pic-5 fall out, and pic-6 is the oldest left. The
    // feed is not started yet, so nothing is taken from the queue meanwhile.
    for (int i = 0; i < static_cast<int>(CPicturePlay::kMaxQueued) + extra; ++i)
        feed.NotifyNewPicture(Notice(i % 4, "pic-" + std::to_string(i)));
    EXPECT_EQ(CPicturePlay::kMaxQueued, feed.GetQueuedCount());
    ASSERT_EQ(1, feed.Start());
    ASSERT_TRUE(PumpUntil([&] { return feed.Started().size() == 1; }));
    EXPECT_EQ("pic-" + std::to_string(extra), feed.Started()[0]) << "the oldest were dropped";
    Idle(400);
    EXPECT_EQ(1u, feed.Started().size()) << "the next waits for the end of this one";
    feed.End();
    EXPECT_TRUE(PumpUntil([&] { return feed.Started().size() == 2; }));
    EXPECT_EQ("pic-" + std::to_string(extra + 1), feed.Started()[1]);
}

// Stop ends the download under way and forgets the queued and shown pictures: the window then showing
// another vehicle never takes the former one's for its own.
TEST_F(PictureFeed, StopAndAnotherDeviceForgetTheFormerDevicesPictures)
{
    FrozenTestClock clock(5000);
    CTestOwner owner;
    CTestFeed feed;
    feed.SetOwner(&owner);
    feed.SetDevice(kBus, 4);
    ASSERT_EQ(1, feed.Start());
    feed.NotifyNewPicture(Notice(0, "front"));
    ASSERT_TRUE(Shows(feed, owner, 0, L"Bus 112 - Front"));
    // From here a download no longer ends by itself: "later-1" stays under way while "later-2" and
    // "later-3" wait in the queue, so Stop meets both states.
    feed.autoEnd = false;
    for (int channel : {1, 2, 3})
        feed.NotifyNewPicture(Notice(channel, "later-" + std::to_string(channel)));
    // The download is open once its file is written, a moment after it was counted as started.
    ASSERT_TRUE(PumpUntil([&] { return feed.Started().size() == 2 && feed.DownloadOpen(); }));
    EXPECT_EQ(1, feed.Stop());
    EXPECT_FALSE(feed.DownloadOpen()) << "the download under way stopped";
    EXPECT_EQ(0u, feed.GetQueuedCount());
    EXPECT_EQ(-1, feed.GetCurrentChannel());
    EXPECT_EQ(CString(), feed.GetCaption());
    EXPECT_EQ(RGB(1, 2, 3), DrawnColour(feed));

    feed.SetDevice(kBus + 1, 4);
    ASSERT_EQ(1, feed.Start());
    // It arrives with the same feed pointer after the feed was started again, so it must neither
    // start nor show anything for the new device.
    feed.End();  // the stopped download's late end
    const size_t titles = owner.Titles().size();
    Idle(400);
    // Time for two changes of picture, had anything been left to show.
    TestClock::Advance(20000);
    Idle(400);
    // The two are "front" and "later-1".
    EXPECT_EQ(2u, feed.Started().size()) << "nothing queued for the former device was downloaded";
    EXPECT_EQ(titles, owner.Titles().size()) << "nothing of the former device was shown";
    EXPECT_EQ(RGB(1, 2, 3), DrawnColour(feed));
    EXPECT_EQ(1, feed.Stop());
}

TEST_F(PictureFeed, ARefusedNameTriesTheExtraOneAndARefusedNoticeIsDropped)
{
    CTestFeed feed;
    feed.SetDevice(kBus, 4);
    // Set before Start, so the plain name "9112-2.jpg" is refused and the feed goes on to the
    // "_extra" one.
    feed.refuseNames = 1;
    feed.NotifyNewPicture(Notice(2, "first"));
    ASSERT_EQ(1, feed.Start());
    ASSERT_TRUE(PumpUntil([&] { return feed.Started().size() == 1; }));
    EXPECT_EQ(m_folder.Path() + L"9112-2_extra.jpg", feed.Paths()[0]);
    // Both names of "dropped" are refused, which takes m_refused from 0 to 2. The next call, for
    // "second", finds 2 < 2 false and starts, so "dropped" never appears in Started.
    feed.refuseNames = 2;
    feed.NotifyNewPicture(Notice(1, "dropped"));
    feed.NotifyNewPicture(Notice(0, "second"));
    Idle(500);
    feed.refuseNames = 0;
    EXPECT_TRUE(PumpUntil([&] { return feed.Started().size() == 2; }));
    EXPECT_EQ("second", feed.Started().back());
}

TEST_F(PictureFeed, NoticesFromAPictureAlarm)
{
    GPSAlarmInfo alarm;
    // The filler leaves the alarm's text without a terminator and makes any field copied by
    // mistake show up as something other than zero.
    memset(&alarm, 'z', sizeof alarm);
    // Five bytes, to take the terminator along; the filler behind it would otherwise become part
    // of the number.
    memcpy(alarm.szDevIDNO, "0112", 5);
    alarm.nParam[0] = 2;
    alarm.nParam[1] = 20000;
    alarm.nParam[2] = 1;
    alarm.nParam[3] = 4;
    alarm.sParam = -2;
    const RecordFileInfo n = CPicturePlay::NoticeFromAlarm(alarm);
    EXPECT_EQ(std::string(255, 'z'), std::string(n.szFileName)) << "a name that fills its field is cut and ended";
    EXPECT_EQ("0112", std::string(n.szDevIdno));
    EXPECT_EQ(2u, n.dwChannel);
    EXPECT_EQ(20000u, n.dwSize);
    EXPECT_EQ(1u, n.dwRecordType);
    EXPECT_EQ(4u, n.dwLocation);
    // The -2 of sParam is widened with its sign, giving 0xFFFFFFFE and not 0x0000FFFE.
    EXPECT_EQ(0xFFFFFFFEu, n.dwReserved);
    // The fields are unsigned and small, so a sum of 0 stands for every one of them being 0: the
    // alarm's date is not taken over.
    EXPECT_EQ(0u, n.dwYear + n.dwMonth + n.dwDay + n.dwStart + n.dwEnd);
}

TEST(PictureViewer, MadeHiddenItPagesThroughItsPicturesAndCancelHides)
{
    HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
    CPictureViewerDlg viewer(CWnd::FromHandle(host));
    ASSERT_TRUE(viewer.Create(IDD_PICTURE_VIEWER, CWnd::FromHandle(host)));
    EXPECT_FALSE(::IsWindowVisible(viewer.GetSafeHwnd()));
    EXPECT_EQ(L"0/0", ItemText(viewer.GetSafeHwnd(), IDC_VIEWER_PAGE));
    // Without pictures the buttons change nothing.
    for (int id : {IDC_VIEWER_PREVIOUS, IDOK, IDC_VIEWER_REFRESH})
        ::SendMessageW(viewer.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    EXPECT_EQ(L"0/0", ItemText(viewer.GetSafeHwnd(), IDC_VIEWER_PAGE));

    TempFolder folder;
    std::vector<std::pair<CString, CString>> pictures;
    for (int i = 0; i < 3; ++i) {
        const std::wstring path = folder.File(L"p" + std::to_wstring(i) + L".bmp");
        TempFolder::WriteFile(path, Bmp(kColours[i]));
        // Each pair is an address and a local file. The checks below look only at the page
        // counter.
        pictures.push_back({CString(L"http://127.0.0.1:1/none.jpg"), CString(path.c_str())});
    }
    viewer.SetPictures(pictures);
    EXPECT_EQ(L"1/3", ItemText(viewer.GetSafeHwnd(), IDC_VIEWER_PAGE));
    ::SendMessageW(viewer.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_VIEWER_PREVIOUS, BN_CLICKED), 0);
    // Paging wraps around: previous on page 1 of 3 leads to page 3, and the next button, which has
    // the id IDOK, leads from there back to page 1.
    EXPECT_EQ(L"3/3", ItemText(viewer.GetSafeHwnd(), IDC_VIEWER_PAGE));
    ::SendMessageW(viewer.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(L"1/3", ItemText(viewer.GetSafeHwnd(), IDC_VIEWER_PAGE));

    viewer.ShowWindow(SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(viewer.GetSafeHwnd()));
    ::SendMessageW(viewer.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindowVisible(viewer.GetSafeHwnd())) << "cancel hides";
    // Cancel leaves the window in existence, so the test has to destroy it itself, before the host
    // that owns it.
    EXPECT_TRUE(::IsWindow(viewer.GetSafeHwnd()));
    viewer.DestroyWindow();
    DestroyWindow(host);
}

// Picture alarms of a device reach the window that shows its pictures: a pane of windows, the real
// streamhub and its file download against the directory and data fakes, which serve a picture of the
// channel's colour for every "/pictures/N.jpg".
class PictureWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AddBus(); }
    void SetUp() override
    {
        ASSERT_TRUE(VideoTest::StartStreamhub());
        VideoTest::GetServices().capturePath = m_folder.Path();
        // The data server must run before the directory's answer is set up, because that answer
        // carries its port.
        ASSERT_TRUE(m_data.Start({[this](CFakeDataConn& c) { Serve(c); }}));
        ASSERT_TRUE(m_dir.Start());
        m_dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "", "", m_data.Port())));
        STREAMHUB_SetDirSvr(m_dir.Host(), m_dir.Port());
        STREAMHUB_SetSession("PICTURES");
        m_host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 820, 660, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        // Gives the raw window an MFC object to act as the pane's parent. TearDown detaches it
        // again, so the handle is destroyed there and not by the CWnd.
        m_hostWnd.Attach(m_host);
        m_pane.reset(new CLiveViewPane(0, 1));
        ASSERT_TRUE(m_pane->Create(&m_hostWnd));
        m_pane->MoveWindow(0, 0, 802, 642, TRUE);
        m_pane->ShowWindow(SW_SHOW);
        VideoTest::Pump();
    }
    void TearDown() override
    {
        // The pane goes first, while its parent window and both servers still exist; the servers
        // stop after the last window that could download from them.
        m_pane.reset();
        m_hostWnd.Detach();
        DestroyWindow(m_host);
        m_data.Stop();
        m_dir.Stop();
        VideoTest::GetServices().capturePath.clear();
    }
    void Serve(CFakeDataConn& conn)
    {
        // The requested name sits in a field of 256 bytes at offset 36, so a block needs 36 + 256
        // = 292 bytes. c_str() cuts the name at its first zero byte. A shorter block gives an
        // empty name, which is refused below.
        const std::string name = conn.block.size() >= 292 ? conn.block.substr(36, 256).c_str() : std::string();
        int channel = -1;
        if (sscanf(name.c_str(), "/pictures/%d.jpg", &channel) != 1 || channel < 0) {
            conn.Answer(3);
            return;
        }
        const std::string bytes = Bmp(kColours[channel % 4]);
        {
            // Recorded before the answer goes out, and under the lock because the test reads the
            // list meanwhile.
            std::lock_guard<std::mutex> g(m_mutex);
            m_served.push_back(name);
        }
        conn.Answer(0);
        conn.Send(FakeWire::DataSubPacket(0, 2, bytes) + FakeWire::SubPacket(14));
        // Keeps the connection open until the client has closed its side, or for 10 s at most, so
        // the picture is not cut off.
        conn.WaitClientClose(10000);
    }
    std::vector<std::string> Served()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_served;
    }
    static GPSAlarmInfo PictureAlarm(int channel)
    {
        GPSAlarmInfo alarm;
        memset(&alarm, 0, sizeof alarm);
        strcpy(alarm.szDevIDNO, "0112");
        alarm.wAlarmType = 129;
        alarm.nParam[0] = channel;
        // The size is 822 for every colour, so the colour given here does not matter.
        alarm.nParam[1] = static_cast<int32_t>(Bmp(0).size());
        alarm.nParam[3] = 2;
        // Must match the pattern that Serve reads the channel from.
        snprintf(alarm.szText, sizeof alarm.szText, "/pictures/%d.jpg", channel);
        return alarm;
    }
    // The colour in the middle of the window's picture as its painting draws it.
    static COLORREF Middle(CVideoWnd* window)
    {
        // Paints into a bitmap and not from the screen, so windows lying over the host do not
        // matter. RGB(1, 2, 3) comes back while no picture is drawn.
        CVideoPictureWnd& picture = window->GetFrame()->GetPicture();
        RECT client;
        picture.GetClientRect(&client);
        MemoryDC m(client.right, client.bottom, RGB(1, 2, 3));
        picture.DrawInto(m.dc(), client);
        return m.Pixel(client.right / 2, client.bottom / 2);
    }

    TempFolder m_folder;
    CFakeDirServer m_dir;
    CFakeDataServer m_data;
    std::mutex m_mutex;
    std::vector<std::string> m_served;
    HWND m_host = nullptr;
    CWnd m_hostWnd;
    std::unique_ptr<CLiveViewPane> m_pane;
};

TEST_F(PictureWindow, ThreePictureAlarmsFillAWindowInPictureMode)
{
    FrozenTestClock clock(5000);
    CLiveViewPane& pane = *m_pane;
    int number = 0;
    EXPECT_EQ(0, pane.GetWindows().FindPictureWindow(kBus, &number));
    ASSERT_EQ(1, pane.ShowPictures(kBus));
    ASSERT_EQ(1, pane.GetWindows().FindPictureWindow(kBus, &number));
    // The window numbers count from 1 and 0 means none, while GetWindow takes an index from 0.
    CVideoWnd* window = pane.GetWindow(number - 1);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(CVideoWnd::kPictures, window->GetMode());
    EXPECT_TRUE(window->IsShowingPictures(kBus));
    EXPECT_FALSE(window->IsShowingPictures(kBus + 1));

    HMENU menu = CreatePopupMenu();
    window->BuildMenu(menu);
    EXPECT_EQ(32966u, GetMenuItemID(menu, 0)) << "close the pictures comes first";
    DestroyMenu(menu);

    for (int channel : {0, 1, 2})
        pane.GetWindows().NotifyPictureAll(kBus, PictureAlarm(channel));
    pane.GetWindows().NotifyPictureAll(kBus + 1, PictureAlarm(3));  // another device's: not for this window
    EXPECT_TRUE(PumpUntil([&] { return Middle(window) == kColours[0]; })) << "the first picture";
    EXPECT_TRUE(PumpUntil([&] { return window->GetTitleStrip()->GetCenterText() == L"Bus 112 - Front"; }));
    // All three files are fetched while the clock still stands at 5000 and the first picture is
    // showing.
    EXPECT_TRUE(PumpUntil([&] { return Served().size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"/pictures/0.jpg", "/pictures/1.jpg", "/pictures/2.jpg"}), Served());
    TestClock::Advance(10000);
    EXPECT_TRUE(PumpUntil([&] { return Middle(window) == kColours[1]; })) << "10 s later the second";
    EXPECT_TRUE(PumpUntil([&] { return window->GetTitleStrip()->GetCenterText() == L"Bus 112 - Rear"; }));
    TestClock::Advance(10000);
    EXPECT_TRUE(PumpUntil([&] { return Middle(window) == kColours[2]; })) << "and the third";

    const std::wstring folder = m_folder.Path();
    // The files must match byte for byte what the data server sent: real downloads, filed by
    // device and channel.
    for (int channel : {0, 1, 2})
        EXPECT_EQ(Bmp(kColours[channel]), TempFolder::ReadFile(folder + L"9112-" + std::to_wstring(channel) + L".jpg"));

    EXPECT_TRUE(window->RunCommand(ID_DEV_PICTURES_CLOSE));
    EXPECT_EQ(CVideoWnd::kIdle, window->GetMode());
    EXPECT_EQ(0, pane.GetWindows().FindPictureWindow(kBus, &number));
    // The window has left picture mode, so there is nothing more to close.
    EXPECT_EQ(0, pane.GetWindows().ClosePictures(kBus));
}
}
