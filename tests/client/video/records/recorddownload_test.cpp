// Record downloads under Xvfb against the fake platform in-process, with the real streamhub: a
// recording downloaded through the results panel's list, cut once by the platform and resumed, ends
// byte for byte as served; a picture opened from the file list shows in the playback pane; a recording
// opened goes to the record player stand-in, which logs its command line and plays the file.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include "bars.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "devices/devtext.h"
#include "video/records/downloadqueue.h"
#include "fakedownloads.h"
#include "fakeplatform.h"
#include "video/live/liveviewpane.h"
#include "video/records/playbackpane.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "video/records/recordplayerlocator.h"
#include "video/records/recordresultspanel.h"
#include "video/records/recordsearchpage.h"
#include "streamhub.h"
#include "tempfolder.h"
#include "uiservices.h"
#include "video/core/videocommands.h"
#include "videotesthelpers.h"
#include "video/live/videownd.h"
#include "windowtext.h"

using VideoTest::PumpUntil;

namespace {
// One fake platform serves the whole suite: SetUpTestSuite starts it, TearDownTestSuite hands it
// to StopRecordPlatform, and the cases between share it together with whatever its log holds by
// then.
CFakePlatform* g_platform = nullptr;
// Both the platform's options and the expected offset of the resume case come from this number, so
// changing it here keeps the two in step.
const int kCutPercent = 40;

// Each case gets its own temporary folder, host window and search page, while the platform stays
// up across cases. SetUp ends with a visible page that has a results panel; the helpers below feed
// that panel and look things up in the platform.
class RecordDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CFakePlatform::Options o = VideoTest::RecordPlatformOptions(VX_BARS_CLIP);
        o.records.downloads.cutPercent = kCutPercent;
        // At this pace a recording of 1,500,000 bytes takes between five and six seconds, long
        // enough for running progress and speed texts to be seen before it ends.
        o.records.downloads.paceKBps = 256;
        // The refusal goes by a piece of the file name. Names count channels from 1 while the code
        // counts from 0, so CH02 is what the refused-file case picks with channel 1.
        o.records.downloads.refuse = "-CH02.jpg";
        g_platform = VideoTest::StartRecordPlatform(o, "DOWNLOAD");
        ASSERT_NE(nullptr, g_platform);
    }
    static void TearDownTestSuite() { VideoTest::StopRecordPlatform(g_platform); }
    void SetUp() override
    {
        // Downloads land in the case's own folder, so a case can tell its files by the path's
        // beginning, and nothing is found there from an earlier case.
        VideoTest::GetServices().downloadPath = m_folder.Path();
        // The host has to be really visible, at a place on the screen, because the picture case
        // reads its colours from screen pixels and not from a device context of the page.
        m_host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_host);
        m_page = new CRecordSearchPage(CWnd::FromHandle(m_host));
        ASSERT_TRUE(m_page->Create(m_page->m_nIDTemplate, CWnd::FromHandle(m_host)));
        m_page->ShowWindow(SW_SHOW);
        ::SetWindowPos(m_page->GetSafeHwnd(), nullptr, 0, 0, 1000, 600, SWP_NOZORDER);
        ASSERT_NE(nullptr, m_page->GetResults());
    }
    void TearDown() override
    {
        // The page's window goes first, while its C++ object still exists to handle the messages
        // of its destruction; then the object, and last the host that was the window's parent.
        m_page->DestroyWindow();
        delete m_page;
        DestroyWindow(m_host);
        VideoTest::GetServices().downloadPath.clear();
    }
    CRecordResultsPanel* Results() const { return m_page->GetResults(); }
    // The fake's file as a found row of the storage server, added to the file list and selected.
    void AddAndSelect(const CFakeFleet::Vehicle& v, const CFakeRecordings::File& f)
    {
        // The row is made on the heap because only its address travels in the message. After the
        // send this function neither uses nor frees it; the panel has it from then on.
        auto* row = new RecordRow();
        // Zeroing the whole row first is what terminates the two texts: each strncpy below copies
        // at most one byte less than its field holds, so the last byte stays 0.
        memset(row, 0, sizeof(*row));
        strncpy(row->info.szFileName, f.name.c_str(), sizeof(row->info.szFileName) - 1);
        strncpy(row->info.szDevIdno, v.idno.c_str(), sizeof(row->info.szDevIdno) - 1);
        // The cases ask the fake for its files of this same day, and the day also names the folder
        // that the resume case looks for in the local path.
        row->info.dwYear = 2026;
        row->info.dwMonth = 12;
        row->info.dwDay = 14;
        row->info.dwStart = f.start;
        row->info.dwEnd = f.end;
        row->info.dwChannel = static_cast<uint32_t>(f.channel);
        row->info.dwSize = f.size;
        row->info.dwRecordType = static_cast<uint32_t>(f.type);
        row->info.dwLocation = RECORD_LOCATION_STORAGE;
        row->dwFileType = static_cast<uint32_t>(f.fileKind);
        row->dwLocation = RECORD_LOCATION_STORAGE;
        // Sent and not posted: the panel has handled the row before the next line runs, so the
        // search by name below can find it without pumping messages.
        Results()->SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(row), 0);
        Results()->ShowTab(CRecordResultsPanel::kViewFiles);
        HWND list = Results()->GetFileList().GetSafeHwnd();
        // Index -1 means all the items. Some cases call this function twice, and without the
        // clearing the earlier row would stay selected and be part of the next command.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        // The row is looked up by its file name instead of taking the last index, so the helper
        // does not depend on where the panel inserts it.
        for (int i = 0; i < Results()->GetRowCount(); ++i)
            if (f.name == Results()->GetRow(i)->info.szFileName)
                ListView_SetItemState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    const CFakeFleet::Vehicle& AVehicle()
    {
        // The static copy outlives the call, so the reference returned stays valid for the caller.
        // It is made on the first call, when SetUpTestSuite has already started the platform.
        static CFakeFleet fleet = g_platform->Fleet();
        return fleet.Vehicles().front();
    }
    // The shortest file of that kind the vehicle holds on the day.
    CFakeRecordings::File Shortest(const CFakeFleet::Vehicle& v, int fileKind, uint32_t minSize = 0)
    {
        // An empty name means that nothing has been found yet, and it is also the answer when no
        // file fits, so callers assert on the name before using the file. Of several files of
        // equal size the first is kept.
        CFakeRecordings::File best{};
        for (const auto& f : g_platform->Recordings().Files(v, 2026, 12, 14, false))
            if (f.fileKind == fileKind && f.size >= minSize && (best.name.empty() || f.size < best.size))
                best = f;
        return best;
    }
    // True when some line of the platform's log contains the text. It looks through the entire
    // log, so the text should name the file to avoid matching what another case left there.
    bool Logged(const std::string& part)
    {
        for (const auto& line : g_platform->Log())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Lives as long as the fixture object, which is destroyed after TearDown, so the folder is
    // still there while the page and its downloads are being closed.
    TempFolder m_folder;
    HWND m_host = nullptr;
    CRecordSearchPage* m_page = nullptr;
};

// A pixel of a window as it is on screen, read from the screen: another program's window shares no
// drawing surface with this one.
COLORREF ScreenPixel(HWND wnd, int x, int y)
{
    POINT at = {x, y};
    ::ClientToScreen(wnd, &at);
    // The null window stands for the whole screen, which is why the point was first turned from
    // client into screen coordinates.
    return VideoTest::DcPixel(nullptr, at.x, at.y);
}

bool Near(COLORREF seen, uint32_t rgb, int tolerance)
{
    // The two colours are packed in opposite orders: a COLORREF keeps red in its lowest byte, rgb
    // keeps it in bits 16 to 23. Pure red is 0x0000FF in the first and 0xFF0000 in the second. The
    // casts to int keep the differences signed; unsigned ones would wrap below zero.
    return std::abs(GetRValue(seen) - static_cast<int>((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(GetGValue(seen) - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance &&
           std::abs(GetBValue(seen) - static_cast<int>(rgb & 0xFF)) <= tolerance;
}
}

TEST_F(RecordDownload, ARecordingCutOnceResumesFromItsSizeAndEndsAsServed)
{
    const CFakeFleet::Vehicle& v = AVehicle();
    // Large enough for the pace to make it last over two speed ticks.
    const CFakeRecordings::File f = Shortest(v, 2, 1500000);
    ASSERT_FALSE(f.name.empty());
    AddAndSelect(v, f);
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    EXPECT_EQ(CRecordResultsPanel::kViewDownloads, Results()->GetView());
    CDownloadQueue& queue = Results()->GetDownloads();
    ASSERT_EQ(1, queue.GetCount());
    // A set keeps each distinct progress text once, however often the polling sees it, so its size
    // tells how many different texts were shown.
    std::set<std::wstring> progress;
    bool speedShown = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
        const DownloadItem* item = queue.GetItem(0);
        progress.insert(item->strProgress.GetString());
        // Sticky: one poll that sees a real speed while the download runs is enough. An empty text
        // and the zero speed do not count.
        speedShown = speedShown || (item->nState == DOWNLOAD_RUNNING && item->strSpeed.GetLength() > 0 &&
                                    item->strSpeed != L"0 KB/S");
        // Waiting for the end of the running state, not for success, lets a failed download stop
        // the wait at once; the state itself is asserted afterwards.
        return item->nState != DOWNLOAD_RUNNING;
        },
        60000));
    const DownloadItem* item = queue.GetItem(0);
    ASSERT_EQ(DOWNLOAD_FINISHED, item->nState);
    EXPECT_STREQ(L"100%", item->strProgress);
    EXPECT_GE(progress.size(), 3u);  // empty, some shares, 100%
    EXPECT_TRUE(speedShown);
    // The list shows what the row holds.
    wchar_t text[64] = {0};
    // Column 4 holds the progress. The count of 63 leaves the last of the 64 characters for the
    // terminator.
    ListView_GetItemText(Results()->GetDownloadList().GetSafeHwnd(), 0, 4, text, 63);
    EXPECT_STREQ(L"100%", text);
    // The file as the platform serves it, in the vehicle's dated folder.
    const std::string served = CFakeDownloads::RecordingBytes(g_platform->Recordings(), v, f, 2026, 12, 14);
    ASSERT_EQ(f.size, served.size());
    const std::wstring path = item->strLocalPath.GetString();
    // A find result of 0 says that the path begins with the case's folder, not merely that it
    // contains it.
    EXPECT_EQ(0u, path.find(m_folder.Path()));
    EXPECT_NE(std::wstring::npos, path.find(L"\\2026-12-14\\"));
    // Compared inside EXPECT_TRUE, so that a mismatch reports a plain false and does not print
    // more than a megabyte from each side.
    EXPECT_TRUE(TempFolder::ReadFile(path) == served);
    // Cut once at 40 %, then asked again from what the file held.
    const uint64_t cut = static_cast<uint64_t>(f.size) * kCutPercent / 100;
    EXPECT_TRUE(Logged(f.name + ": cut at " + std::to_string(cut)));
    // The same number in the second request shows that it went on from the bytes already on disk;
    // a download begun afresh would ask from 0.
    EXPECT_TRUE(Logged(f.name + " from offset " + std::to_string(cut) + " of"));
}

// A recording that runs over midnight (23:50 to 00:10, an end second below its start) shows both its
// times in the download list, and its size is that of its twenty minutes.
TEST_F(RecordDownload, ARecordingOverMidnightShowsBothTimes)
{
    static CFakeFleet fleet = g_platform->Fleet();
    // Find gives an index into Vehicles, and a negative value when the fleet has no such vehicle,
    // so it is checked before the cast to size_t.
    const int at = fleet.Find(CFakeRecordings::kMidnightVehicle);
    ASSERT_GE(at, 0);
    const CFakeFleet::Vehicle& v = fleet.Vehicles()[static_cast<size_t>(at)];
    CFakeRecordings::File f{};
    for (const auto& file : g_platform->Recordings().Files(v, 2026, 12, 14, false))
        if (file.fileKind == 2 && file.start == CFakeRecordings::kMidnightStart &&
            file.end == CFakeRecordings::kMidnightEnd)
            f = file;
    ASSERT_FALSE(f.name.empty());
    // 23:50 to midnight is 600 seconds and midnight to 00:10 another 600, so 1200. End minus start
    // alone would be 600 - 85800, a negative length, and a day of 86400 has to be added to it.
    EXPECT_EQ(g_platform->Recordings().MediaBytes(1200), f.size);
    AddAndSelect(v, f);
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    ASSERT_EQ(1, Results()->GetDownloads().GetCount());
    wchar_t text[64] = {0};
    // The download is not waited for: the time text in column 1 is there as soon as the row has
    // been queued.
    ListView_GetItemText(Results()->GetDownloadList().GetSafeHwnd(), 0, 1, text, 63);
    EXPECT_STREQ(L"23:50:00 - 00:10:00", text);
}

// A vehicle named in a script the ANSI code page does not hold: its recording lands in its own
// folder, named as the vehicle is, byte for byte as served.
TEST_F(RecordDownload, AVehicleNamedOutsideTheAnsiCodePageDownloadsAsServed)
{
    static CFakeFleet fleet = g_platform->Fleet();
    ASSERT_GE(fleet.Vehicles().size(), 2u);
    const CFakeFleet::Vehicle& v = fleet.Vehicles()[1];
    CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
    ASSERT_NE(nullptr, device);
    // A copy of the whole record, because the device belongs to the process-wide store that other
    // cases read; it is put back at the end of the case.
    const DevInfoRecord saved = *device->GetDeviceInfo();
    DevInfoRecord renamed = saved;
    memset(renamed.szName, 0, sizeof(renamed.szName));
    // The bytes are UTF-8 for the wide name checked further down. The literal is split because a
    // hex escape takes in all the hex digits that follow it, so the A and the 0 after an escape
    // would become part of its value.
    strcpy(renamed.szName, "\xE7\xB2\xA4" "A\xC2\xB7" "00031");
    memset(renamed.szNameEx, 0, sizeof(renamed.szNameEx));
    const bool utf8 = IsDeviceTextUtf8();
    SetDeviceTextUtf8(true);
    device->SetDeviceInfo(renamed);
    // As the client names download folders: by the vehicle's name and number.
    struct StoreNames : public CUiServices {
        // A number the store does not know gives false and leaves the three output strings as they
        // were.
        bool FindDeviceByIdno(LPCWSTR number, int channel, CString& name, CString& idno, CString& ch) const override
        {
            CDevBase* d = CDevStore::GetInstance().FindByIdno(number);
            if (!d)
                return false;
            name = d->GetName();
            idno = d->GetIdno();
            ch = d->GetChannelName(channel);
            return true;
        }
    } names;
    // Puts the test's services in place and the former ones back. The member before is initialised
    // ahead of the constructor's body, so it holds the former services. Declared after names, this
    // object is destroyed before it, also when an assertion leaves the case early, so no pointer
    // to a dead names stays installed.
    struct Installed {
        const CUiServices* before = &CUiServices::Get();
        explicit Installed(const CUiServices* services) { CUiServices::Install(services); }
        ~Installed() { CUiServices::Install(before); }
    } installed(&names);
    const std::wstring name = L"\x7CA4" L"A\x00B7" L"00031";
    // Checked before downloading, so that a wrong conversion of the name is reported here and not
    // as a wrong folder later.
    ASSERT_EQ(name, std::wstring(device->GetName().GetString()));
    const CFakeRecordings::File f = Shortest(v, 2);
    ASSERT_FALSE(f.name.empty());
    AddAndSelect(v, f);
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    CDownloadQueue& queue = Results()->GetDownloads();
    ASSERT_EQ(1, queue.GetCount());
    ASSERT_TRUE(PumpUntil([&] { return queue.GetItem(0)->nState != DOWNLOAD_RUNNING; }, 60000));
    const DownloadItem* item = queue.GetItem(0);
    EXPECT_EQ(DOWNLOAD_FINISHED, item->nState);
    const std::wstring path = item->strLocalPath.GetString();
    // The folder is the vehicle's name directly followed by an opening bracket. Path() ends in a
    // backslash, since the name is appended to it without one.
    EXPECT_EQ(0u, path.find(m_folder.Path() + name + L"(")) << path;
    const std::string served = CFakeDownloads::RecordingBytes(g_platform->Recordings(), v, f, 2026, 12, 14);
    ASSERT_EQ(f.size, served.size());
    EXPECT_TRUE(TempFolder::ReadFile(path) == served);
    device->SetDeviceInfo(saved);
    SetDeviceTextUtf8(utf8);
}

TEST_F(RecordDownload, APictureOpenedFromTheListShowsInThePlaybackPane)
{
    const CFakeFleet::Vehicle& v = AVehicle();
    CFakeRecordings::File f{};
    for (const auto& file : g_platform->Recordings().Files(v, 2026, 12, 14, false))
        if (file.fileKind == 1 && file.channel == 0 && f.name.empty())
            f = file;
    ASSERT_FALSE(f.name.empty());
    AddAndSelect(v, f);
    // Playing a picture goes through the download queue: the command adds one item, and the pane
    // shows the picture once its file is complete.
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_PLAY));
    CDownloadQueue& queue = Results()->GetDownloads();
    ASSERT_EQ(1, queue.GetCount());
    ASSERT_TRUE(PumpUntil([&] { return queue.GetItem(0)->nState == DOWNLOAD_FINISHED; }));
    CVideoWnd* first = m_page->GetPlaybackPane()->GetWindow(0);
    ASSERT_NE(nullptr, first);
    const uint32_t colour = CFakeDownloads::PictureColour(f.channel);
    // With a frame around it, the window draws into the frame's own picture window; without one it
    // draws into itself. The pixels have to be read from the one that draws.
    HWND picture = first->GetFrame() ? first->GetFrame()->GetPicture().GetSafeHwnd() : first->GetSafeHwnd();
    RECT r;
    ::GetClientRect(picture, &r);
    // The finished download does not mean that the picture is painted yet, so the middle pixel is
    // polled, with UpdateWindow bringing out a pending paint. A tolerance of 40 for each colour
    // leaves room for what JPEG compression changes.
    EXPECT_TRUE(PumpUntil(
        [&] {
        ::UpdateWindow(picture);
        return Near(ScreenPixel(picture, r.right / 2, r.bottom / 2), colour, 40);
        },
        15000))
        << std::hex << ScreenPixel(picture, r.right / 2, r.bottom / 2);
    // Titled as the picture's own vehicle and channel.
    CDevBase* device = CDevStore::GetInstance().FindById(v.nId);
    ASSERT_NE(nullptr, device);
    ASSERT_NE(nullptr, first->GetTitleStrip());
    EXPECT_EQ(device->GetName() + L" - " + device->GetChannelName(f.channel), first->GetTitleStrip()->GetCenterText());
    EXPECT_EQ(CVideoWnd::kStill, first->GetMode());
    // Already listed: the second request adds nothing.
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    EXPECT_EQ(1, queue.GetCount());

    // A recording played afterwards has the window to itself: no still picture under its title.
    const CFakeRecordings::File rec = Shortest(v, 2);
    ASSERT_FALSE(rec.name.empty());
    AddAndSelect(v, rec);
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_PLAY));
    // Checked right after the command and without pumping: the still picture has to be gone as
    // soon as the recording takes the window, not when its first frame arrives.
    EXPECT_NE(CVideoWnd::kStill, first->GetMode());
    EXPECT_EQ(device->GetName() + L" - " + device->GetChannelName(rec.channel),
              first->GetTitleStrip()->GetCenterText());
    // Stopping must not bring the earlier picture back either.
    m_page->GetPlayback()->StopPlayback();
    EXPECT_NE(CVideoWnd::kStill, first->GetMode());
}

namespace {
// The folder of the test program, with its closing backslash, so that names can be appended
// directly: C:\\t\\a.exe gives C:\\t\\.
std::wstring TestFolder()
{
    wchar_t path[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.rfind(L'\\') + 1);
}

// The player's uninstall entry names its folder for as long as the case runs.
struct PlayerEntry {
    // The entry has to exist before the panel looks for the player, so a case creates this object
    // first. When the key cannot be created, key stays null and no value is written.
    PlayerEntry()
    {
        std::wstring folder = TestFolder() + L"recplayer";
        char narrow[MAX_PATH] = {0};
        // The value is written with the ANSI call below, so the folder is converted to the ANSI
        // code page here. The zeroed buffer is given one byte less than its size and so stays
        // terminated.
        WideCharToMultiByte(CP_ACP, 0, folder.c_str(), -1, narrow, MAX_PATH - 1, nullptr, nullptr);
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRecordPlayerUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS)
            RegSetValueExA(key, "Inno Setup: App Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(narrow),
                           static_cast<DWORD>(strlen(narrow) + 1));
    }
    ~PlayerEntry()
    {
        if (key)
            RegCloseKey(key);
        // The handle is closed first and the key removed afterwards, so that later cases do not
        // find the entry.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRecordPlayerUninstallKey);
    }
    HKEY key = nullptr;
};

std::vector<std::string> PlayerLog()
{
    std::vector<std::string> lines;
    const std::string text = TempFolder::ReadFile((TestFolder() + L"recplayer\\recplayer.log").c_str());
    size_t at = 0;
    // Only lines closed by a line break count, so a line the player is still writing is left out
    // and turns up complete in a later call. The text "a\\r\\nb" gives the single line "a".
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

std::string Narrow(const std::wstring& w)
{
    char out[1024] = {0};
    // The length -1 converts the terminator too, and it needs its place within the 1023 bytes
    // offered.
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, out, 1023, nullptr, nullptr);
    return out;
}

// The player's picture shows the colour bars.
bool PlayerShowsBars(HWND video)
{
    RECT client;
    ::GetClientRect(video, &client);
    // A window this small has not been laid out yet, or would show the bars too narrow to sample;
    // false makes the caller's polling try again.
    if (client.right < 50 || client.bottom < 50)
        return false;
    bool all = true;
    for (const BarSample& s : kBarSamples) {
        // Sample points are given in pixels of the clip and scaled to the window's present size: a
        // point in the middle of kBarsWidth is read in the middle of the client area.
        const COLORREF c = ScreenPixel(video, s.x * client.right / kBarsWidth, s.y * client.bottom / kBarsHeight);
        all = all &&
              Near(c, (static_cast<uint32_t>(s.rgb[0]) << 16) | (s.rgb[1] << 8) | s.rgb[2], kColourTolerance + 15);
    }
    return all;
}

void ClosePlayer(HWND player)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(player, &pid);
    // The process is opened before the window is asked to close, because afterwards its id may no
    // longer lead to it. SYNCHRONIZE is the right needed for waiting.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(player, WM_CLOSE, 0, 0);
    if (process) {
        // Waiting for the process to end keeps a player of one case from running into the next.
        // EXPECT and not ASSERT, so that the handle is closed after a time-out too.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000));
        CloseHandle(process);
    }
}
}

TEST_F(RecordDownload, ThePlayerGetsTheQuotedPathAndPlaysTheRecording)
{
    PlayerEntry entry;
    const CFakeFleet::Vehicle& v = AVehicle();
    // This entry is made by hand and not taken from the fake's list: one minute, from 3600 to
    // 3660. Its size follows from that length and is filled in on the next line.
    CFakeRecordings::File f{"/bars/a.grec", 0, 1, 3600, 3660, 0, 2, 0};
    f.size = static_cast<uint32_t>(g_platform->Recordings().MediaBytes(f.end - f.start));
    CreateDirectoryW(m_folder.File(L"my records").c_str(), nullptr);
    // Both the folder and the file name contain blanks, so a command line without quotes would
    // break into several arguments.
    const std::wstring path = m_folder.File(L"my records\\bars clip 1.grec");
    TempFolder::WriteFile(path, CFakeDownloads::RecordingBytes(g_platform->Recordings(), v, f, 2026, 12, 14));
    // The log may hold lines of earlier runs, so the case waits for it to grow beyond this count
    // and then reads the last line.
    const size_t before = PlayerLog().size();
    Results()->OpenResultFile(path.c_str(), RECORD_FILE_VIDEO);
    ASSERT_TRUE(PumpUntil([&] { return PlayerLog().size() > before; }, 30000));
    const std::wstring player = TestFolder() + L"recplayer\\recplayer.exe";
    EXPECT_EQ(Narrow(L"\"" + player + L"\" \"" + path + L"\""), PlayerLog().back());
    HWND window = nullptr;
    // The player's window is found by its class and by the bare file name as its title. The
    // assignment inside the condition keeps the handle for the steps that follow.
    ASSERT_TRUE(
        PumpUntil([&] { return (window = FindWindowW(L"VexraRecPlayer", L"bars clip 1.grec")) != nullptr; }, 30000));
    // Above the test's own windows, whose pixels would stand in front of it.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The player belongs to another process, so its controls are reached by their ids: 101 the
    // play button, 102 the position bar, 103 the status text and 104 the picture.
    HWND video = GetDlgItem(window, 104);
    // The lambda after the stream operator runs only when the check fails. It reports the status
    // text, the picture's size and the colours found, where %06lx prints blue first, as a COLORREF
    // is packed.
    EXPECT_TRUE(PumpUntil([&] { return PlayerShowsBars(video); }, 30000)) << [&] {
        RECT r;
        ::GetClientRect(video, &r);
        const std::wstring status = ::WindowText(GetDlgItem(window, 103));
        std::string seen = Narrow(status) + " " + std::to_string(r.right) + "x" + std::to_string(r.bottom);
        for (const BarSample& s : kBarSamples) {
            char text[32];
            snprintf(text, sizeof text, " %06lx",
                     ScreenPixel(video, s.x * r.right / kBarsWidth, s.y * r.bottom / kBarsHeight));
            seen += text;
        }
        return seen;
    }();
    // Pause holds the position, play moves it on, the bar moves the play to where it is put.
    HWND button = GetDlgItem(window, 101), bar = GetDlgItem(window, 102), status = GetDlgItem(window, 103);
    auto statusIs = [&](const wchar_t* text) {
        const std::wstring seen = ::WindowText(status);
        return wcscmp(seen.c_str(), text) == 0;
    };
    auto position = [&] { return static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0)); };
    // Posted, so the test does not block until the other process has handled the click; the status
    // text tells when it has.
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return statusIs(L"Paused"); }));
    // Still for half a second (the player's bar follows the play every 200 ms), then still after.
    int paused = -1;
    ASSERT_TRUE(PumpUntil([&] {
        const int before = position();
        Sleep(500);
        paused = position();
        return before == paused;
    }));
    // One second spans five of the bar's 200 ms updates, so a play that was still running would
    // have moved the position.
    Sleep(1000);
    EXPECT_EQ(paused, position());
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return statusIs(L"Playing"); }));
    EXPECT_TRUE(PumpUntil([&] { return position() > paused; }));
    const int last = static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0));
    // A minute holds 60 x 25 = 1500 frames; 1000 as the lower limit shows that the bar counts
    // frames and not seconds.
    ASSERT_GT(last, 1000);  // a minute at 25 frames a second
    SendMessageW(bar, TBM_SETPOS, TRUE, last * 3 / 4);
    // TBM_SETPOS moves the thumb without telling the parent window, so the scroll message a
    // dragging user would cause is posted after it. With a last position of 1500 the target is
    // 1125, and positions from 1075 up to 1499 are accepted below.
    PostMessageW(window, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, last * 3 / 4), reinterpret_cast<LPARAM>(bar));
    EXPECT_TRUE(PumpUntil([&] { return position() >= last * 3 / 4 - 50 && position() < last; }));
    EXPECT_TRUE(PlayerShowsBars(video));
    ClosePlayer(window);
}

TEST_F(RecordDownload, ThePlayerSaysSoWhenItCannotReadTheFile)
{
    PlayerEntry entry;
    const std::wstring path = m_folder.File(L"not a record.grec");
    TempFolder::WriteFile(path, "this is text, not a record file");
    Results()->OpenResultFile(path.c_str(), RECORD_FILE_VIDEO);
    HWND window = nullptr;
    // The window opens under the file's name although the content is no recording; the refusal is
    // then told in its status text.
    ASSERT_TRUE(
        PumpUntil([&] { return (window = FindWindowW(L"VexraRecPlayer", L"not a record.grec")) != nullptr; }, 30000));
    std::wstring status;
    EXPECT_TRUE(PumpUntil([&] {
        status = ::ItemText(window, 103);
        return status.find(L"cannot be played") != std::wstring::npos;
    }));
    // Nothing to play.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 101)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, 102)));
    ClosePlayer(window);
}

namespace {
// The results panel with the desktop's answers made by the test.
class CTestResults : public CRecordResultsPanel {
public:
    using CRecordResultsPanel::CRecordResultsPanel;
    // The text ids of the questions asked, in order. They collect until a case clears them, so a
    // check on the whole list also proves that no further question was asked.
    std::vector<int> asked;
    int answer = IDYES;
    std::vector<std::pair<std::wstring, std::wstring>> opened;
    std::vector<std::pair<std::wstring, std::wstring>> players;
    CString chosen;
    // False plays the user who cancels the folder dialog; ChooseFolder then leaves the folder it
    // was given untouched.
    bool choose = true;
    CString player = L"C:\\players\\recplayer.exe";

protected:
    int AskMessage(int textId, int) override
    {
        asked.push_back(textId);
        return answer;
    }
    // Nothing is started: the call is noted and reported as successful. A null file or parameter
    // is kept as an empty string, because a std::wstring cannot be made from null.
    bool ShellOpen(LPCWSTR file, LPCWSTR parameters) override
    {
        opened.push_back({file ? file : L"", parameters ? parameters : L""});
        return true;
    }
    bool RunPlayer(const CString& program, const CString& commandLine) override
    {
        players.push_back({program.GetString(), commandLine.GetString()});
        return true;
    }
    bool ChooseFolder(CString& folder) override
    {
        if (choose)
            folder = chosen;
        return choose;
    }
    // An empty result is how the case below plays a desktop without the player.
    CString LocatePlayer() override { return player; }
};

RecordRow FinishedRow(const char* name, uint32_t fileType)
{
    RecordRow row;
    memset(&row, 0, sizeof(row));
    strncpy(row.info.szFileName, name, sizeof(row.info.szFileName) - 1);
    strcpy(row.info.szDevIdno, "DEV");
    row.info.dwYear = 2026;
    row.info.dwMonth = 12;
    row.info.dwDay = 14;
    // Four bytes, the length of the "data" that the case writes into each file.
    row.info.dwSize = 4;
    row.dwFileType = fileType;
    row.dwLocation = RECORD_LOCATION_STORAGE;
    return row;
}

// Clears the selection and then selects one row; a negative index leaves nothing selected.
void SelectOnly(HWND list, int index)
{
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    if (index >= 0)
        ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}
}

TEST_F(RecordDownload, TheDownloadCommandsOpenShowDeleteAndChooseAsAsked)
{
    // A panel of the test's own, a second one beside the page's, since the overridden answers
    // exist only in this class.
    CTestResults panel(CWnd::FromHandle(m_host));
    ASSERT_TRUE(panel.Create(IDD_RECORD_RESULTS, CWnd::FromHandle(m_host)));
    CDownloadQueue& queue = panel.GetDownloads();
    HWND list = panel.GetDownloadList().GetSafeHwnd();
    const std::wstring folder = m_folder.Path();
    const std::wstring recording = m_folder.File(L"rec 1.grec"), picture = m_folder.File(L"p.jpg"),
                       program = m_folder.File(L"p.exe");
    // The files really exist, so that the delete commands further down can be checked on disk.
    for (const auto& f : {recording, picture, program})
        TempFolder::WriteFile(f, "data");
    queue.Add(FinishedRow("/a/rec 1.grec", RECORD_FILE_VIDEO), recording.c_str(), false, true);
    queue.Add(FinishedRow("/a/p.jpg", RECORD_FILE_PICTURE), picture.c_str(), false, true);
    queue.Add(FinishedRow("/a/p.exe", RECORD_FILE_PICTURE), program.c_str(), false, true);
    ASSERT_EQ(3, ListView_GetItemCount(list));

    // Open with nothing selected, in the axis view: the download folder in Explorer.
    panel.ShowTab(CRecordResultsPanel::kViewAxis);
    panel.RunCommand(ID_RECORD_OPEN);
    ASSERT_EQ(1u, panel.opened.size());
    EXPECT_EQ(L"Explorer.exe", panel.opened[0].first);
    EXPECT_EQ(folder, panel.opened[0].second);

    panel.ShowTab(CRecordResultsPanel::kViewDownloads);
    // A recording goes to the player, its path quoted.
    SelectOnly(list, 0);
    panel.RunCommand(ID_RECORD_OPEN);
    ASSERT_EQ(1u, panel.players.size());
    EXPECT_EQ(L"\"C:\\players\\recplayer.exe\" \"" + recording + L"\"", panel.players[0].second);
    // A picture is opened by the shell; a "picture" that is a program is not.
    SelectOnly(list, 1);
    panel.RunCommand(ID_RECORD_OPEN);
    SelectOnly(list, 2);
    panel.RunCommand(ID_RECORD_OPEN);
    // Two in all: the folder from the first step and the picture. The program in the third row
    // added nothing.
    ASSERT_EQ(2u, panel.opened.size());
    EXPECT_EQ(picture, panel.opened[1].first);
    // Show in Explorer selects the file.
    SelectOnly(list, 1);
    panel.RunCommand(ID_RECORD_SHOW_IN_FOLDER);
    ASSERT_EQ(3u, panel.opened.size());
    EXPECT_EQ(L" /select,\"" + picture + L"\"", panel.opened[2].second);

    // No player: 27079, and on OK the server's download page.
    panel.player.Empty();
    panel.answer = IDOK;
    SelectOnly(list, 0);
    panel.RunCommand(ID_RECORD_OPEN);
    EXPECT_EQ((std::vector<int>{27079}), panel.asked);
    ASSERT_EQ(4u, panel.opened.size());
    EXPECT_EQ(L"download.html", panel.opened[3].first);
    panel.answer = IDCANCEL;
    panel.RunCommand(ID_RECORD_OPEN);
    // The question was asked again, but after Cancel the count of opened things stays at 4.
    EXPECT_EQ(4u, panel.opened.size());

    // Delete: Cancel keeps all, No keeps the file, Yes removes it.
    panel.asked.clear();
    SelectOnly(list, 2);
    // The answer is still IDCANCEL from the step before, so the row stays, and it is still the
    // selected one when the next command runs.
    panel.RunCommand(ID_RECORD_DELETE);
    EXPECT_EQ(3, queue.GetCount());
    panel.answer = IDNO;
    panel.RunCommand(ID_RECORD_DELETE);
    EXPECT_EQ(2, queue.GetCount());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(program.c_str()));
    panel.answer = IDYES;
    SelectOnly(list, 1);
    panel.RunCommand(ID_RECORD_DELETE);
    EXPECT_EQ(1, queue.GetCount());
    EXPECT_EQ(1, ListView_GetItemCount(list));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(picture.c_str()));
    // One question for each of the three commands, the cancelled one included.
    EXPECT_EQ((std::vector<int>{27046, 27046, 27046}), panel.asked);
    SelectOnly(list, -1);
    panel.RunCommand(ID_RECORD_DELETE);
    EXPECT_EQ(3u, panel.asked.size());  // nothing selected: no question

    // The folder chooser: a chosen folder gets its backslash; cancel stores nothing.
    VideoTest::GetServices().storedDownloadPath.clear();
    panel.chosen = L"C:\\downloads";
    panel.RunCommand(ID_RECORD_DOWNLOAD_FOLDER);
    EXPECT_EQ(L"C:\\downloads\\", VideoTest::GetServices().storedDownloadPath);
    panel.choose = false;
    VideoTest::GetServices().storedDownloadPath.clear();
    panel.RunCommand(ID_RECORD_DOWNLOAD_FOLDER);
    EXPECT_EQ(L"", VideoTest::GetServices().storedDownloadPath);
    // The panel's window is destroyed while the panel object is still whole, and before TearDown
    // destroys the host.
    panel.DestroyWindow();
}

TEST_F(RecordDownload, ARefusedFileFailsItsRowAndTheNextOneRuns)
{
    const CFakeFleet::Vehicle& v = AVehicle();
    // The platform refuses the pictures of the second channel.
    CFakeRecordings::File log{}, picture{};
    for (const auto& f : g_platform->Recordings().Files(v, 2026, 12, 14, false)) {
        if (f.fileKind == 1 && f.channel == 1 && log.name.empty())
            log = f;
        // Channel 0 is outside the refusal, so this picture has to arrive although the row queued
        // before it fails.
        if (f.fileKind == 1 && f.channel == 0 && picture.name.empty())
            picture = f;
    }
    ASSERT_FALSE(log.name.empty());
    ASSERT_FALSE(picture.name.empty());
    AddAndSelect(v, log);
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    AddAndSelect(v, picture);
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    CDownloadQueue& queue = Results()->GetDownloads();
    ASSERT_EQ(2, queue.GetCount());
    // The second row can finish only if the queue goes on after the first, so by then the first
    // must already be marked as failed.
    ASSERT_TRUE(PumpUntil([&] { return queue.GetItem(1)->nState == DOWNLOAD_FINISHED; }));
    EXPECT_EQ(DOWNLOAD_FAILED, queue.GetItem(0)->nState);
    EXPECT_EQ(27037, queue.GetItem(0)->nStateTextId);
    EXPECT_TRUE(Logged(log.name + ": refused (3)"));
    // The failed file left nothing behind; the picture is the platform's.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(queue.GetItem(0)->strLocalPath));
    EXPECT_EQ(CFakeDownloads::PictureBytes(picture.channel, picture.size),
              TempFolder::ReadFile(queue.GetItem(1)->strLocalPath.GetString()));
    // Continue queues the failed row again; it is refused again.
    ListView_SetItemState(Results()->GetDownloadList().GetSafeHwnd(), -1, 0, LVIS_SELECTED);
    ListView_SetItemState(Results()->GetDownloadList().GetSafeHwnd(), 0, LVIS_SELECTED, LVIS_SELECTED);
    // The first download has switched the panel to its download list, where the same command works
    // on the selected download rows instead of adding found files.
    ASSERT_TRUE(Results()->RunCommand(ID_RECORD_DOWNLOAD));
    ASSERT_TRUE(PumpUntil([&] { return queue.GetItem(0)->nState == DOWNLOAD_FAILED; }));
}
