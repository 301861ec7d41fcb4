// The download list's logic without windows: the already-listed notice, local paths, files already
// there, and the queue driven by statuses through a download that records what it is asked.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "video/records/downloadqueue.h"
#include "langtable.h"
#include "video/records/recordplayerlocator.h"
#include "core/resulttext.h"
#include "tempfolder.h"
#include "uiservices.h"
#include "waittask.h"

namespace {
// These tests check a download list without any windows. Rows from MakeRow go into a
// CDownloadQueue, which asks the Host fake for a download object; that fake counts its starts and
// stops in the Calls held by the host. The tests then play the part of the transfer by calling
// OnStatus, and compare the row states with what the host recorded. The queue keeps references
// into the host, so each test declares the host first and destroys it last. Static helpers for
// paths, notices and finding the player are tested directly, with real temporary files and
// registry values.
CString Text(int id) { return CString(CLangTable::GetInstance()->GetString(id).c_str()); }

// Knows one device, DEV. For another number it returns false and leaves the outputs untouched,
// which lets a path test cover both a named and an unnamed vehicle.
class KnownBus : public CUiServices {
public:
    bool FindDeviceByIdno(LPCWSTR number, int, CString& name, CString& idno, CString& channel) const override
    {
        if (wcscmp(number, L"DEV") != 0)
            return false;
        name = L"Bus 7";
        idno = L"DEV";
        channel = L"Front";
        return true;
    }
};

// Zeroing the row first and copying one byte less than each buffer keeps both strings terminated,
// even when the input is too long. The location goes into the row and into its info, so both
// copies agree. The fixed date is what yields the 2026-12-14 folder in the path test.
RecordRow MakeRow(const char* device, const char* name, uint32_t size, uint32_t location = 1,
                  uint32_t fileType = RECORD_FILE_VIDEO)
{
    RecordRow row;
    memset(&row, 0, sizeof(row));
    strncpy(row.info.szDevIdno, device, sizeof(row.info.szDevIdno) - 1);
    strncpy(row.info.szFileName, name, sizeof(row.info.szFileName) - 1);
    row.info.dwYear = 2026;
    row.info.dwMonth = 12;
    row.info.dwDay = 14;
    row.info.dwStart = 3600;
    row.info.dwEnd = 3900;
    row.info.dwSize = size;
    row.info.dwLocation = location;
    row.dwFileType = fileType;
    row.dwLocation = location;
    return row;
}

// A download that starts as told and records its calls.
struct Calls {
    int made = 0, started = 0, stopped = 0;
    // With {0}, the first start returns 0 and each later one returns 1.
    std::vector<int> startResults;  // by order of Start; 1 when none is left
};

// Stands in for a transfer and never reports progress or an end by itself; the test has to call
// OnStatus for that. It holds a reference to the counters, so they must outlive it.
class RecordingDownload : public CDownloadTask {
public:
    RecordingDownload(Calls& calls) : m_calls(calls), m_bRunning(false) {}
    // Destroying a running download counts as a stop, the same as an explicit call.
    ~RecordingDownload() override { Stop(); }
    void SetOwner(HWND, UINT) override {}
    int Start(const FileRecord&, LPCWSTR) override
    {
        const size_t n = static_cast<size_t>(m_calls.started++);
        const int result = n < m_calls.startResults.size() ? m_calls.startResults[n] : 1;
        // A start result of 0 means failure, so the object stays idle and a later Stop adds
        // nothing to the counter.
        m_bRunning = result != 0;
        return result;
    }
    int Stop() override
    {
        // A second Stop is not counted, so one successful start adds at most one to stopped,
        // however the download ends.
        if (!m_bRunning)
            return 0;
        m_bRunning = false;
        ++m_calls.stopped;
        return 1;
    }
    int GetFlowRate() const override { return m_bRunning ? 321 : 0; }

private:
    Calls& m_calls;
    bool m_bRunning;
};

// Records each callback of the queue for later comparison. Its rows vector mirrors the list
// through the reported indexes, so an insert index may be at most the current row count and a
// removed index must be below it. The stored values are the indexes at insertion time and are not
// renumbered after a removal.
class Host : public CDownloadQueue::Host {
public:
    CDownloadTask* MakeDownload(int) override
    {
        ++calls.made;
        // The host keeps no pointer to the new object; it sees the download only through the
        // shared counters.
        return new RecordingDownload(calls);
    }
    void OnItemAdded(int index) override { rows.insert(rows.begin() + index, index); }
    void OnItemChanged(int) override { ++changes; }
    void OnItemRemoved(int index) override { rows.erase(rows.begin() + index); }
    void SetSpeedTimer(bool on) override { timer = on; }
    void ShowNotice(const CString& title, const CString& text) override { notices.push_back({title, text}); }
    void AddSystemEvent(int kind, const CString& text) override { events.push_back({kind, text}); }
    void ShowPicture(const CString& path, const RecordFileInfo&) override { pictures.push_back(path); }
    CString GetVehicleName(const RecordFileInfo& info) override
    {
        return strcmp(info.szDevIdno, "DEV") == 0 ? CString(L"Bus 7") : CString();
    }

    Calls calls;
    std::vector<int> rows;
    int changes = 0;
    bool timer = false;
    std::vector<std::pair<CString, CString>> notices;
    std::vector<std::pair<int, CString>> events;
    std::vector<CString> pictures;
};

std::vector<int> States(const CDownloadQueue& queue)
{
    std::vector<int> out;
    for (int i = 0; i < queue.GetCount(); ++i)
        out.push_back(queue.GetItem(i)->nState);
    return out;
}

std::vector<int> StateTexts(const CDownloadQueue& queue)
{
    std::vector<int> out;
    for (int i = 0; i < queue.GetCount(); ++i)
        out.push_back(queue.GetItem(i)->nStateTextId);
    return out;
}
}

TEST(DownloadLogic, TheAlreadyListedNoticeNamesAtMostThreeFiles)
{
    // The notice is built from a label with the vehicle name, one line per file with its folders
    // cut off, and a closing text. The dots appear with three names already, as the second case
    // shows, and a fourth name is left out.
    const CString head = Text(39782) + L":Bus 7\r";
    const struct {
        std::vector<CString> names;
        CString body;
    } cases[] = {
        {{L"/mnt/a.mdv"}, L"a.mdv\r\n"},
        {{L"/mnt/a.mdv", L"b.mdv", L"C:\\x\\c.mdv"}, L"a.mdv\r\nb.mdv\r\nc.mdv\r\n...\r\n"},
        {{L"a", L"b", L"c", L"d"}, L"a\r\nb\r\nc\r\n...\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(head + c.body + Text(27070), CDownloadQueue::BuildListedNotice(L"Bus 7", c.names))
            << c.names.size();
    // An empty vehicle name keeps the colon, directly followed by the line break.
    EXPECT_STREQ(Text(39782) + L":\r" + L"x\r\n" + Text(27070), CDownloadQueue::BuildListedNotice(L"", {L"x"}));
}

TEST(DownloadLogic, LocalPathsStayInTheVehiclesDatedFolder)
{
    KnownBus services;
    CUiServices::Install(&services);
    TempFolder folder;
    const CString base = folder.Path().c_str();
    // The last part after either kind of slash becomes the file name. Then a lone ".." becomes
    // "_", the reserved device name CON gets a leading underscore, a colon becomes a dash and a
    // control character an underscore. VAN9 is unknown to the services, so its folder is the bare
    // number. The bell.jpg literal is split because "be" would otherwise be read as more hex
    // digits of the escape.
    const struct {
        const char* device;
        const char* name;
        const wchar_t* path;
    } cases[] = {
        {"DEV", "/mnt/sd1/record/H1.mdv", L"Bus 7(DEV)\\2026-12-14\\H1.mdv"},
        {"VAN9", "/storage/x.grec", L"VAN9\\2026-12-14\\x.grec"},
        {"DEV", "..", L"Bus 7(DEV)\\2026-12-14\\_"},
        {"DEV", "CON", L"Bus 7(DEV)\\2026-12-14\\_CON"},
        {"DEV", "a:b", L"Bus 7(DEV)\\2026-12-14\\a-b"},
        {"DEV", "x\\y", L"Bus 7(DEV)\\2026-12-14\\y"},
        {"DEV",
         "/pic/\x01"
         "bell.jpg",
         L"Bus 7(DEV)\\2026-12-14\\_bell.jpg"},
    };
    for (const auto& c : cases) {
        const RecordRow row = MakeRow(c.device, c.name, 10);
        // The base is joined without a separator, so the temporary folder's path must end in a
        // backslash.
        EXPECT_STREQ(base + c.path, CDownloadQueue::MakeLocalPath(base, row.info)) << c.name;
    }
    // Building the path also creates the vehicle and date folders, so a download can write there
    // at once.
    const DWORD attributes = GetFileAttributesW(base + L"Bus 7(DEV)\\2026-12-14");
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    // The services object is local to this test, so it is uninstalled before it goes out of scope.
    CUiServices::Install(nullptr);
}

TEST(DownloadLogic, AFileCountsAsDownloadedOnlyWithTheRecordsSize)
{
    TempFolder folder;
    const std::wstring path = folder.File(L"a.mdv");
    TempFolder::WriteFile(path, std::string(1000, 'x'));
    EXPECT_TRUE(CDownloadQueue::IsAlreadyDownloaded(path.c_str(), 1000));
    EXPECT_FALSE(CDownloadQueue::IsAlreadyDownloaded(path.c_str(), 999));
    // A missing file does not count as a file of size 0, even when the record gives 0 as its size.
    EXPECT_FALSE(CDownloadQueue::IsAlreadyDownloaded(folder.File(L"none.mdv").c_str(), 0));
}

TEST(DownloadLogic, TheQueueRunsOneAtATimeThroughEveryEnd)
{
    TempFolder folder;
    Host host;
    host.calls.startResults = {0};  // the first start fails
    CDownloadQueue queue(host);
    std::vector<CString> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(CString(folder.File(L"f" + std::to_wstring(i)).c_str()));
    // The start is tried inside Add, because nothing else is running. The row has therefore
    // already failed when Add returns.
    queue.Add(MakeRow("DEV", "/a/f0", 1000), paths[0], false, false);
    // A start failure fails the row with a notice and goes on to the next.
    EXPECT_EQ((std::vector<int>{DOWNLOAD_FAILED}), States(queue));
    ASSERT_EQ(1u, host.notices.size());
    EXPECT_STREQ(Text(27069), host.notices[0].first);
    EXPECT_STREQ(Text(39782) + L":Bus 7\r/a/f0" + Text(27037), host.notices[0].second);
    queue.Add(MakeRow("DEV", "/a/f1", 1000), paths[1], false, false);
    queue.Add(MakeRow("DEV", "/a/f2", 0), paths[2], false, false);
    // The last argument marks a file that is already there: the row is finished at once with 100%
    // and does not wait behind f1 and f2.
    queue.Add(MakeRow("VAN", "/a/f3", 1000), paths[3], false, true);
    EXPECT_EQ((std::vector<int>{DOWNLOAD_FAILED, DOWNLOAD_RUNNING, DOWNLOAD_WAITING, DOWNLOAD_FINISHED}),
              States(queue));
    EXPECT_EQ((std::vector<int>{27037, 27036, 27071, 27038}), StateTexts(queue));
    EXPECT_STREQ(L"100%", queue.GetItem(3)->strProgress);
    EXPECT_TRUE(host.timer);
    // A row is recognised by device, file name and location. The size is not compared: 5 still
    // matches the listed row of size 0, while location 2 or device DEV8 does not.
    EXPECT_TRUE(queue.IsListed(MakeRow("DEV", "/a/f2", 5)));
    EXPECT_FALSE(queue.IsListed(MakeRow("DEV", "/a/f2", 5, 2)));
    EXPECT_FALSE(queue.IsListed(MakeRow("DEV8", "/a/f2", 5)));

    // Progress and speed of the current row.
    queue.OnStatus(4, 250);
    EXPECT_STREQ(L"25.00%", queue.GetItem(1)->strProgress);
    queue.OnSpeedTimer();
    EXPECT_STREQ(L"321 KB/S", queue.GetItem(1)->strSpeed);
    queue.OnStatus(2, 0);  // other kinds change nothing
    EXPECT_EQ(DOWNLOAD_RUNNING, queue.GetItem(1)->nState);

    // Kind 1 with 63 is complete: finished, notice, and the next (size 0) starts.
    queue.OnStatus(1, 63);
    EXPECT_EQ((std::vector<int>{DOWNLOAD_FAILED, DOWNLOAD_FINISHED, DOWNLOAD_RUNNING, DOWNLOAD_FINISHED}),
              States(queue));
    EXPECT_STREQ(L"100%", queue.GetItem(1)->strProgress);
    EXPECT_STREQ(L"", queue.GetItem(1)->strSpeed);
    EXPECT_STREQ(Text(27038), host.notices.back().first);
    EXPECT_STREQ(Text(39782) + L":Bus 7\r" + Text(39776) + L":/a/f1\r" + Text(39773) + L":" + paths[1],
                 host.notices.back().second);
    EXPECT_TRUE(host.events.empty());
    // A size of 0 has no share to show.
    queue.OnStatus(4, 500);
    EXPECT_STREQ(L"", queue.GetItem(2)->strProgress);

    // Another code fails the row with its text, a notice and event 104; nothing waits, so the timer stops.
    queue.OnStatus(1, 23);
    EXPECT_EQ(DOWNLOAD_FAILED, queue.GetItem(2)->nState);
    EXPECT_EQ(27037, queue.GetItem(2)->nStateTextId);
    ASSERT_EQ(1u, host.events.size());
    EXPECT_EQ(104, host.events[0].first);
    EXPECT_STREQ(GetResultCodeText(23), host.events[0].second);
    EXPECT_STREQ(Text(27037), host.notices.back().first);
    EXPECT_STREQ(Text(39782) + L":Bus 7\r" + Text(39776) + L":/a/f2\r" + Text(39629) + L":" + GetResultCodeText(23),
                 host.notices.back().second);
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_FALSE(host.timer);

    // A late status with nothing current is ignored.
    const int changes = host.changes;
    queue.OnStatus(3, 0);
    queue.OnStatus(1, 63);
    queue.OnStatus(4, 10);
    EXPECT_EQ(changes, host.changes);

    // Continue on a finished row does nothing; on failed rows it queues them and starts the first.
    queue.Continue({1, 3});
    EXPECT_FALSE(queue.IsRunning());
    EXPECT_EQ(27038, queue.GetItem(1)->nStateTextId);
    // Row 0 starts again, this time with result 1 because the list of start results is used up,
    // and row 2 waits behind it.
    queue.Continue({0, 2});
    EXPECT_EQ((std::vector<int>{DOWNLOAD_RUNNING, DOWNLOAD_FINISHED, DOWNLOAD_WAITING, DOWNLOAD_FINISHED}),
              States(queue));

    // Stop of the current and a waiting row: both stopped, the download stopped, nothing else waits.
    const int stopped = host.calls.stopped;
    queue.Stop({0, 2});
    EXPECT_EQ(stopped + 1, host.calls.stopped);
    // Both rows are stopped together; row 2 must not start when row 0 makes room.
    EXPECT_EQ((std::vector<int>{DOWNLOAD_STOPPED, DOWNLOAD_FINISHED, DOWNLOAD_STOPPED, DOWNLOAD_FINISHED}),
              States(queue));
    EXPECT_EQ((std::vector<int>{27049, 27038, 27049, 27038}), StateTexts(queue));
    EXPECT_FALSE(queue.IsRunning());
}

TEST(DownloadLogic, DeletingTheRunningRowWithYesRemovesItsFileAndStartsTheNext)
{
    TempFolder folder;
    Host host;
    CDownloadQueue queue(host);
    const CString a = folder.File(L"a.part").c_str(), b = folder.File(L"b.part").c_str(),
                  c = folder.File(L"c.part").c_str();
    queue.Add(MakeRow("DEV", "/a", 100), a, false, false);
    queue.Add(MakeRow("DEV", "/b", 100), b, false, false);
    queue.Add(MakeRow("DEV", "/c", 100), c, false, false);
    TempFolder::WriteFile(a.GetString(), "partial");
    TempFolder::WriteFile(c.GetString(), "kept");
    ASSERT_EQ(0, queue.GetCurrentIndex());
    // The running download is stopped, its partial file deleted and the row removed. Then b moves
    // up to index 0 and starts, so the current index is 0 again but means another row.
    queue.Delete({0}, true);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(a));
    EXPECT_EQ(2, queue.GetCount());
    EXPECT_EQ(2u, host.rows.size());
    EXPECT_EQ(0, queue.GetCurrentIndex());
    EXPECT_EQ(DOWNLOAD_RUNNING, queue.GetItem(0)->nState);
    EXPECT_EQ(1, host.calls.stopped);
    // With No the file stays.
    queue.Delete({1}, false);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c));
    EXPECT_EQ(1, queue.GetCount());
    EXPECT_EQ(0, queue.GetCurrentIndex());
}

TEST(DownloadLogic, AFinishedPictureForTheScreenIsShownAndShownAgainOnAClick)
{
    Host host;
    CDownloadQueue queue(host);
    // The third argument asks for the picture to be shown once it has arrived; the second row goes
    // without it and is already finished.
    queue.Add(MakeRow("DEV", "/p/1.jpg", 100, 1, RECORD_FILE_PICTURE), L"C:\\d\\1.jpg", true, false);
    queue.Add(MakeRow("DEV", "/p/2.jpg", 100, 1, RECORD_FILE_PICTURE), L"C:\\d\\2.jpg", false, true);
    queue.OnRowClick(0);  // not finished yet
    EXPECT_TRUE(host.pictures.empty());
    // Kind 3 finishes the current row, which shows the picture the first time.
    queue.OnStatus(3, 0);
    ASSERT_EQ(1u, host.pictures.size());
    EXPECT_STREQ(L"C:\\d\\1.jpg", host.pictures[0]);
    queue.OnRowClick(0);
    queue.OnRowClick(1);  // downloaded before, not for the screen
    // An index past the two rows is ignored. The total of two comes from the finish and the click
    // on row 0.
    queue.OnRowClick(7);
    ASSERT_EQ(2u, host.pictures.size());
}

TEST(DownloadLogic, OnlyPicturesAreOpenedAndThePlayerGetsTheQuotedPath)
{
    // The last extension decides, in either letter case: b.jpg.exe is refused. A dot in a folder
    // name does not count, so C:\a.jpg\b has no extension.
    const struct {
        const wchar_t* path;
        bool open;
    } cases[] = {{L"C:\\a\\b.jpg", true},  {L"C:\\a\\b.JPEG", true}, {L"b.bmp", true},      {L"b.png", true},
                 {L"b.gif", true},         {L"b.exe", false},        {L"b.jpg.exe", false}, {L"b.bat", false},
                 {L"C:\\a.jpg\\b", false}, {L"noext", false},        {L"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.open, IsOpenablePicture(c.path)) << c.path;
    // Both paths are quoted, so the spaces in "my files" do not split the argument.
    EXPECT_STREQ(L"\"C:\\p\\recplayer.exe\" \"D:\\my files\\a b.grec\"",
                 MakePlayerCommandLine(L"C:\\p\\recplayer.exe", L"D:\\my files\\a b.grec"));
}

TEST(DownloadLogic, ThePlayerIsFoundThroughItsUninstallEntryThenTheProgramFolder)
{
    TempFolder installed, program;
    CreateDirectoryW(program.File(L"recplayer").c_str(), nullptr);
    TempFolder::WriteFile(installed.File(L"recplayer.exe"), "MZ");
    TempFolder::WriteFile(program.File(L"recplayer\\recplayer.exe"), "MZ");
    // An entry left on the machine would win over the program folder, so it is removed first. The
    // result is not checked because the key may not exist. The test needs write access to the
    // machine's registry branch.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRecordPlayerUninstallKey);
    EXPECT_STREQ(program.File(L"recplayer\\recplayer.exe").c_str(), FindRecordPlayer(program.Path().c_str()));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRecordPlayerUninstallKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The folder without its trailing backslash, as the installer writes it.
    std::string folder = installed.PathA();
    folder.pop_back();
    // The size includes the terminator here, unlike in the two later writes.
    RegSetValueExA(key, "Inno Setup: App Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    EXPECT_STREQ(installed.File(L"recplayer.exe").c_str(), FindRecordPlayer(program.Path().c_str()));
    // A value without a terminator, longer than the bound: read bounded and terminated, no crash.
    std::string unterminated(300, 'Q');
    RegSetValueExA(key, "Inno Setup: App Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated.data()),
                   static_cast<DWORD>(unterminated.size()));
    EXPECT_LE(ReadRecordPlayerFolder().GetLength(), 260);
    // The folder read from the long value holds no player, so the search falls back to the program
    // folder.
    EXPECT_STREQ(program.File(L"recplayer\\recplayer.exe").c_str(), FindRecordPlayer(program.Path().c_str()));
    std::string exact(20, 'R');
    RegSetValueExA(key, "Inno Setup: App Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(exact.data()), 20);
    // All 20 characters must come back; none may be lost to make room for the missing terminator.
    EXPECT_STREQ(L"RRRRRRRRRRRRRRRRRRRR", ReadRecordPlayerFolder());
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRecordPlayerUninstallKey);
    // Without the key the folder is empty, which is also how the test leaves the registry.
    EXPECT_STREQ(L"", ReadRecordPlayerFolder());
}
