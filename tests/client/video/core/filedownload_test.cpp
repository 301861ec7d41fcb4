// The file download wrapper over the real streamhub against the directory and data fakes: what its
// owner window and extra callback receive, how it refuses to start, and that a stopped download
// leaves no status behind for the next one.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "video/core/filedownload.h"
#include "filerecord.h"
#include "streamhub.h"
#include "tempfolder.h"
#include "testclock.h"
#include "videotesthelpers.h"
#include "waitfor.h"

using VideoTest::PumpUntil;

namespace {
// The sink window keeps only messages from WM_USER up, so the status number has to lie there.
const UINT kStatus = WM_USER + 4099;

// The i * 37 term alone would repeat every 256 bytes. The i / 97 term shifts each round, so byte 0
// is 0 but byte 256 is 2, and data written at a wrong offset shows up when the file is compared.
std::string MakeSource(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + i / 97) & 0xFF);
    return s;
}

// The same offset goes into the packet and picks the bytes, so a piece always carries the data
// that belongs at its declared place.
std::string Piece(const std::string& source, uint32_t offset, uint32_t length)
{
    return FakeWire::DataSubPacket(offset, 2, source.substr(offset, length));
}

// Calls arrive on the library's thread while the test reads them, hence the mutex and the copy
// that Calls hands out.
struct Extra {
    static int CALLBACK Callback(int kind, int value, void* user)
    {
        auto* self = static_cast<Extra*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->calls.push_back({kind, value});
        return 0;
    }
    std::vector<std::pair<int, int>> Calls()
    {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> calls;
};

class FileDownload : public ::testing::Test {
protected:
    // The directory has to be running before its host and port are given to the streamhub. The
    // record claims the size of the source, 9000 bytes, which the scripts serve whole or in part.
    void SetUp() override
    {
        ASSERT_TRUE(VideoTest::StartStreamhub());
        ASSERT_TRUE(dir.Start());
        STREAMHUB_SetDirSvr(dir.Host(), dir.Port());
        STREAMHUB_SetSession("DOWN");
        memset(&record, 0, sizeof(record));
        strcpy(record.szFileName, "/mnt/sd1/record/a.mdv");
        strcpy(record.szDevId, "DEV");
        record.dwBegin = 3600;
        record.dwEnd = 3900;
        record.dwValue312 = static_cast<uint32_t>(source.size());
        record.dwValue320 = 1;
    }
    void TearDown() override
    {
        data.Stop();
        dir.Stop();
    }
    // The data server starts first because the directory's answer carries its port.
    void Serve(std::vector<CFakeDataServer::Script> scripts)
    {
        ASSERT_TRUE(data.Start(std::move(scripts)));
        dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "", "", data.Port())));
    }
    // Pairs of kind (wParam) and value (lParam). A posted status counts only once the sink's
    // window procedure has had it, so the test must pump messages before it looks here.
    std::vector<std::pair<int, int>> Statuses()
    {
        std::vector<std::pair<int, int>> out;
        for (const MSG& m : sink.Messages(kStatus))
            out.push_back({static_cast<int>(m.wParam), static_cast<int>(m.lParam)});
        return out;
    }
    // Kinds 1 and 3 are final: 1 brings a failure code, 3 follows a complete file. Kind 4 is
    // progress and does not end the wait.
    bool Ended()
    {
        for (const auto& s : Statuses())
            if (s.first == 1 || s.first == 3)
                return true;
        return false;
    }

    const std::string source = MakeSource(9000);
    CFakeDirServer dir;
    CFakeDataServer data;
    TempFolder folder;
    FileRecord record;
    VideoTest::MessageSink sink;
};
}

TEST_F(FileDownload, PostsTheStatusesToItsOwnerAndHandsEveryOneToTheExtraCallback)
{
    // The two pieces make up the 9000 bytes and sub-packet 14 closes the file. The connection then
    // stays up until the client closes it, so the end seen by the test comes from the packet and
    // not from a dropped link.
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(Piece(source, 0, 4000) + Piece(source, 4000, 5000) + FakeWire::SubPacket(14));
        c.WaitClientClose(10000);
    }});
    // Time stands still, so the second piece's progress falls inside the window's quiet spell however
    // the library's thread is scheduled.
    FrozenTestClock clock;
    Extra extra;
    CFileDownload down(2);
    EXPECT_EQ(2, down.GetFileType());
    EXPECT_GE(100, CFileDownload::kProgressPostMs);
    down.SetOwner(sink.Wnd(), kStatus);
    down.SetCallback(&extra, &Extra::Callback);
    const std::wstring path = folder.File(L"a.mdv");
    ASSERT_EQ(1, down.Start(record, path.c_str()));
    EXPECT_NE(0u, down.GetHandle());
    EXPECT_EQ(0, down.Start(record, path.c_str()));  // one at a time
    // The extra callback has each status after the window's post: its end may come a moment later.
    ASSERT_TRUE(PumpUntil([&] { return Ended() && !extra.Calls().empty() && extra.Calls().back().first == 3; }));
    // Progress reaches the window at most every few dozen milliseconds; the end always does.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 4000}, {3, 0}}), Statuses());
    // Progress values are running totals: 4000, then 4000 + 5000 = 9000. The callback gets both,
    // while the window misses the second because no time has passed since the first.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 4000}, {4, 9000}, {3, 0}}), extra.Calls());
    // Even after the file is complete the handle stays until Stop, which returns 1 for it; a
    // second Stop finds none and returns 0.
    EXPECT_EQ(1, down.Stop());
    EXPECT_EQ(0u, down.GetHandle());
    EXPECT_EQ(0, down.Stop());
    EXPECT_EQ(0, down.GetFlowRate());
    EXPECT_EQ(source, TempFolder::ReadFile(path));
    // The block asks for the file from its start.
    ASSERT_EQ(1u, data.Blocks().size());
    EXPECT_EQ(3u, FakeWire::GetU32(data.Blocks()[0], 0));
    EXPECT_EQ(0u, FakeWire::GetU32(data.Blocks()[0], 356));
}

TEST_F(FileDownload, AFailureReachesTheOwnerWithItsCode)
{
    // The directory refuses with 23 and names no server, so this test needs no data server. The
    // same 23 must come out as the value of status 1.
    dir.On(3, 1, CFakeDirServer::AddressAnswer(23, std::string()));
    CFileDownload down(2);
    down.SetOwner(sink.Wnd(), kStatus);
    ASSERT_EQ(1, down.Start(record, folder.File(L"refused.mdv").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    ASSERT_EQ(1u, Statuses().size());
    EXPECT_EQ(1, Statuses()[0].first);
    EXPECT_EQ(23, Statuses()[0].second);
    down.Stop();
    // Nothing arrived, so nothing is left behind.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.File(L"refused.mdv").c_str()));
}

TEST_F(FileDownload, RefusesPathsItCannotOpen)
{
    // A working server is offered so that a connection made in spite of the bad path would be
    // counted.
    Serve({[&](CFakeDataConn& c) { c.Answer(0); }});
    const struct {
        const wchar_t* name;
        std::wstring path;
    } cases[] = {
        {L"a missing folder", folder.File(L"no\\such\\folder\\a.mdv")},
        {L"empty", std::wstring()},
    };
    for (const auto& c : cases) {
        CFileDownload down(2);
        down.SetOwner(sink.Wnd(), kStatus);
        // The refusal shows in the return value of Start itself, and no handle is left for Stop to
        // act on.
        EXPECT_EQ(0, down.Start(record, c.path.c_str())) << c.name;
        EXPECT_EQ(0u, down.GetHandle()) << c.name;
        EXPECT_EQ(0, down.Stop()) << c.name;
    }
    // A connection would be made on another thread, so it gets a little time to appear before the
    // count is checked.
    Sleep(200);
    EXPECT_EQ(0, data.Connections());
}

TEST_F(FileDownload, AStoppedDownloadLeavesNoStatusForTheNext)
{
    // Manual-reset and unset: the server sends 3000 of the 9000 bytes and then holds the
    // connection, so no final status can come before the operator's stop.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(Piece(source, 0, 3000));
        c.HoldUntil(release);
    }});
    Extra extra;
    CFileDownload down(2);
    down.SetOwner(sink.Wnd(), kStatus);
    down.SetCallback(&extra, &Extra::Callback);
    const std::wstring path = folder.File(L"stopped.mdv");
    ASSERT_EQ(1, down.Start(record, path.c_str()));
    // The status is posted but not yet handled when the operator stops.
    ASSERT_TRUE(WaitFor([&] { return !extra.Calls().empty(); }));
    MSG queued;
    // The callback runs after the window's post, so one recorded call means the message is already
    // queued. PM_NOREMOVE only looks and leaves it there for Stop to clear.
    ASSERT_TRUE(PeekMessageW(&queued, sink.Wnd(), kStatus, kStatus, PM_NOREMOVE));
    EXPECT_EQ(1, down.Stop());
    EXPECT_FALSE(PeekMessageW(&queued, sink.Wnd(), kStatus, kStatus, PM_NOREMOVE));
    // Pumping would deliver any status still queued to the sink, so an empty list afterwards shows
    // that none slipped through.
    VideoTest::Pump();
    EXPECT_TRUE(Statuses().empty());
    // The server's script waits on this event, so it is set before the handle is closed.
    SetEvent(release);
    CloseHandle(release);
    // The partial file stays for a later resume.
    EXPECT_EQ(source.substr(0, 3000), TempFolder::ReadFile(path));
}

TEST_F(FileDownload, ProgressSpreadInTimeReachesTheOwnerEachTime)
{
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        for (uint32_t at = 0; at < 9000; at += 3000) {
            c.Send(Piece(source, at, 3000));
            // Ten posting intervals between pieces put each progress well outside the quiet spell
            // of the one before, so unlike in the frozen-clock test the window gets all three
            // totals.
            Sleep(10 * CFileDownload::kProgressPostMs);
        }
        c.Send(FakeWire::SubPacket(14));
        c.WaitClientClose(10000);
    }});
    CFileDownload down(2);
    down.SetOwner(sink.Wnd(), kStatus);
    ASSERT_EQ(1, down.Start(record, folder.File(L"spread.mdv").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 3000}, {4, 6000}, {4, 9000}, {3, 0}}), Statuses());
}
