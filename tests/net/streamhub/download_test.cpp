/*
 * Runs CIODownFile against a fake directory server and a fake data server on loopback, then
 * compares the file on disk and the reported statuses with what was sent. StartDown leads to a
 * directory request, whose answer names the data server; there each connection delivers a request
 * block and plays one script of sub-packets. Statuses reach DownSink as pairs: kind 4 carries the
 * end offset of a written piece, kind 3 reports completion and kind 1 a failure with its code. A
 * test calls Serve before StartDown, waits for the closing status and stops the download before
 * reading the file.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "enginefixture.h"
#include "fakedataserver.h"
#include "fakedirserver.h"
#include "fakewire.h"
#include "imediamgr.h"
#include "loopback.h"
#include "iodownfile.h"
#include "tempfolder.h"
#include "testclock.h"

using FakeWire::DataSubPacket;
using FakeWire::SubPacket;

namespace {
// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
// 1. A piece written at the wrong offset therefore shows up in the comparison.
std::string MakeSource(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

// A piece of the source file as the server sends it: kind 16, data kind 2, its offset.
std::string Piece(const std::string& source, uint32_t offset, uint32_t length)
{
    return DataSubPacket(offset, 2, source.substr(offset, length));
}

// Collects statuses under a mutex, since the callback may run on another thread while the test is
// polling. The static callback finds its sink through the user pointer, so the sink must outlive
// the download.
struct DownSink {
    static void CALLBACK OnStatus(int kind, int code, void* user)
    {
        auto* self = static_cast<DownSink*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->statuses.push_back({kind, code});
    }
    bool WaitKind(int kind)
    {
        // Polls for about 10 seconds at most. The lock is dropped before each Sleep so the
        // callback can add its status, and a kind recorded earlier also counts.
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard<std::mutex> g(mutex);
                for (auto& s : statuses)
                    if (s.first == kind)
                        return true;
            }
            Sleep(10);
        }
        return false;
    }
    std::vector<std::pair<int, int>> Statuses()
    {
        std::lock_guard<std::mutex> g(mutex);
        return statuses;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> statuses;
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEnginePools();
        // The directory server has to be running before its port is handed to the manager in the
        // next step.
        ASSERT_TRUE(dir.Start());
        CIMediaMgr::GetInstance()->SetDirSvr(dir.Host(), dir.Port());
        CIMediaMgr::GetInstance()->SetSession("DOWN");
        memset(&record, 0, sizeof(record));
        strcpy(record.szFileName, "ch1-080000.264");
        strcpy(record.szDevId, "van-3");
        record.dwBegin = 28800;
        record.dwEnd = 29400;
        record.dwValue308 = 1;
        // This field is the announced file size that the download is held to; tests set it to 0
        // for an unknown size.
        record.dwValue312 = static_cast<uint32_t>(source.size());
        record.dwValue316 = 16;
        record.dwValue320 = 1;
        record.dwValue324 = 24;
        // Both strings name the same file: the narrow one goes to StartDown, the wide one to the
        // checks on disk.
        path = folder.PathA() + "down.264";
        wpath = folder.File(L"down.264");
    }
    void TearDown() override
    {
        TestClock::Release();
        // The download stops first, while the servers it talks to are still up.
        down.StopDown();
        data.Stop();
        dir.Stop();
    }
    void Serve(std::vector<CFakeDataServer::Script> scripts)
    {
        // The data server must start first, because its port goes into the directory answer. A
        // failed ASSERT here leaves only Serve, not the calling test.
        ASSERT_TRUE(data.Start(std::move(scripts)));
        dir.On(3, 1, CFakeDirServer::AddressAnswer(0, FakeWire::ServerRecord("127.0.0.1", "", "", data.Port())));
        down.SetMsgCallback(&sink, DownSink::OnStatus);
    }
    const std::string source = MakeSource(5000);
    CFakeDirServer dir;
    CFakeDataServer data;
    TempFolder folder;
    FileRecord record;
    std::string path;
    std::wstring wpath;
    DownSink sink;
    // Declared last and so destroyed first, before the sink that its callback points to.
    CIODownFile down;
};
}

TEST_F(DownloadTest, PiecesLandAtTheirOffsetsWhateverTheirOrder)
{
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(Piece(source, 1500, 2000) + Piece(source, 0, 1500) + Piece(source, 3500, 1500) + SubPacket(14));
        c.WaitClientClose(5000);
    }});
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    // The second start is refused with 1 and opens no connection of its own: just one request
    // block is found below.
    EXPECT_EQ(1, down.StartDown(record, path.c_str()));  // running
    ASSERT_TRUE(sink.WaitKind(3));
    down.StopDown();
    EXPECT_EQ(source, TempFolder::ReadFile(wpath));
    // Kind 4 gives the end of the piece just written, not a running total: offset 1500 plus 2000
    // bytes reports 3500, then the piece at 0 reports 1500.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 3500}, {4, 1500}, {4, 5000}, {3, 0}}), sink.Statuses());

    auto blocks = data.Blocks();
    ASSERT_EQ(1u, blocks.size());
    const std::string& b = blocks[0];
    // The block has fixed offsets: device at 4, file name at 36, begin and end times at 292 and
    // 296, the device again at 300, five record values from 332, and the resume offset at 356.
    EXPECT_EQ(3u, FakeWire::GetU32(b, 0));
    EXPECT_EQ("van-3", std::string(b.c_str() + 4));
    EXPECT_EQ("ch1-080000.264", std::string(b.c_str() + 36));
    EXPECT_EQ(28800u, FakeWire::GetU32(b, 292));
    EXPECT_EQ(29400u, FakeWire::GetU32(b, 296));
    EXPECT_EQ("van-3", std::string(b.c_str() + 300));
    const uint32_t values[5] = {1, 5000, 16, 1, 24};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[i], FakeWire::GetU32(b, 332 + 4 * i));
    EXPECT_EQ(0u, FakeWire::GetU32(b, 352));
    EXPECT_EQ(0u, FakeWire::GetU32(b, 356));  // a new file starts at 0
}

TEST_F(DownloadTest, InterruptedDownloadResumesFromTheFileSizeToAnIdenticalFile)
{
    // A partial file from an earlier run, then a connection that breaks after two more pieces.
    TempFolder::WriteFile(wpath, source.substr(0, 1200));
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        // The request asks for 1200, so 800 bytes reach 2000 and the next 700 bring the file to
        // 2700, which is the offset the second connection must ask for.
        c.Send(Piece(source, FakeWire::GetU32(c.block, 356), 800) + Piece(source, 2000, 700));
        // The pause lets the client take both pieces before the break; otherwise the resume offset
        // could be lower.
        Sleep(200);  // then the connection breaks
           },
           [&](CFakeDataConn& c) {
        uint32_t from = FakeWire::GetU32(c.block, 356);
        c.Answer(0);
        // The server re-sends from the asked offset, overlapping what the file already holds.
        c.Send(Piece(source, from - 300, source.size() - from + 300) + SubPacket(14));
        c.WaitClientClose(5000);
    }});
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    ASSERT_TRUE(sink.WaitKind(3));
    down.StopDown();
    EXPECT_EQ(source, TempFolder::ReadFile(wpath));
    auto blocks = data.Blocks();
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(1200u, FakeWire::GetU32(blocks[0], 356));
    EXPECT_EQ(2700u, FakeWire::GetU32(blocks[1], 356));
}

TEST_F(DownloadTest, AHostileServerCannotWritePastTheAnnouncedSize)
{
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        // A piece far beyond the size (a gap of ~4 GB), one that runs over it, and the file's start.
        c.Send(DataSubPacket(0xFFFFF000u, 2, std::string(1000, 'x')) +
               DataSubPacket(4500, 2, source.substr(4500, 500) + std::string(3000, 'y')) + Piece(source, 0, 4500) +
               SubPacket(14));
        c.WaitClientClose(5000);
    }});
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    ASSERT_TRUE(sink.WaitKind(3));
    down.StopDown();
    EXPECT_EQ(source, TempFolder::ReadFile(wpath));
    // The far piece leaves no status at all. The one at 4500 carries 3500 bytes but is cut at the
    // announced 5000, so its status is 5000 rather than 8000.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 5000}, {4, 4500}, {3, 0}}), sink.Statuses());
}

TEST_F(DownloadTest, OverwriteFromTheStartAndAGapOfZerosThatIsNoCompleteFile)
{
    record.dwValue312 = 0;  // size not known: no bound to apply
    TempFolder::WriteFile(wpath, std::string(1000, 'o'));
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(DataSubPacket(1500, 2, "tail") + DataSubPacket(0, 2, "head") + SubPacket(14));
        c.WaitClientClose(5000);
    }});
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    ASSERT_TRUE(sink.WaitKind(1));
    down.StopDown();
    // The old file ends at 1000 and the tail starts at 1500, leaving 500 zeros between. The head
    // replaces just the first 4 old bytes, so 996 remain and the file is 1504 bytes long.
    EXPECT_EQ("head" + std::string(996, 'o') + std::string(500, '\0') + "tail", TempFolder::ReadFile(wpath));
    // The gap was never received: the end notice cannot make it a complete file.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 1504}, {4, 4}, {1, 102}}), sink.Statuses());
}

// A download is complete only when the file holds what was promised; the first end notice is the
// last; a sub-packet too large to be held ends the transfer instead of leaving a hole.
TEST_F(DownloadTest, WhatTheServerFailsToDeliverIsAFailureNeverComplete)
{
    const std::string oversize = DataSubPacket(1000, 2, std::string(12000, 'z'));
    // One server stream with the exact statuses and file size it must lead to. In the error case
    // the server's code 9 becomes the failure code and the data after it is ignored. The oversize
    // case needs two connections: both deliver the first 1000 bytes and break off at the large
    // sub-packet, after which the download gives up with 110.
    struct Case {
        const char* name;
        uint32_t announced;
        std::string stream;
        int connections;
        std::vector<std::pair<int, int>> statuses;
        size_t fileSize;
    } cases[] = {
        {"less than announced", 5000, Piece(source, 0, 3000) + SubPacket(14), 1, {{4, 3000}, {1, 102}}, 3000},
        {"nothing at all", 5000, SubPacket(14), 1, {{1, 102}}, 0},
        {"several end notices",
         5000,
         Piece(source, 0, 5000) + SubPacket(14) + FakeWire::ErrorSubPacket(9) + SubPacket(14),
         1,
         {{4, 5000}, {3, 0}},
         5000},
        {"an error, then complete",
         5000,
         FakeWire::ErrorSubPacket(9) + Piece(source, 0, 5000) + SubPacket(14),
         1,
         {{1, 9}},
         0},
        {"a gap far beyond what came, size not known",
         0,
         Piece(source, 0, 100) + DataSubPacket(40u << 20, 2, "far") + Piece(source, 100, 100) + SubPacket(14),
         1,
         {{4, 100}, {1, 102}},
         100},
        {"a sub-packet larger than the parser",
         0,
         Piece(source, 0, 1000) + oversize + DataSubPacket(13000, 2, "tail") + SubPacket(14),
         2,
         {{4, 1000}, {4, 1000}, {1, 110}},
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.Stop();
        // The server is destroyed and rebuilt in place, giving the next case no old connections or
        // blocks while the fixture member keeps its address. It has to be stopped before this.
        data.~CFakeDataServer();
        new (&data) CFakeDataServer();
        // A status left over from the previous case would satisfy WaitKind at once, and a file
        // left over would make the download resume from its size.
        sink.statuses.clear();
        DeleteFileW(wpath.c_str());
        std::vector<CFakeDataServer::Script> scripts;
        // Each connection plays the same stream from its start, whatever offset the client asked
        // for.
        for (int i = 0; i < c.connections; ++i)
            scripts.push_back([&](CFakeDataConn& conn) {
                conn.Answer(0);
                conn.Send(c.stream);
                conn.WaitClientClose(5000);
            });
        Serve(scripts);
        record.dwValue312 = c.announced;
        ASSERT_EQ(0, down.StartDown(record, path.c_str()));
        ASSERT_TRUE(sink.WaitKind(c.statuses.back().first));
        // Gives a surplus status time to arrive, so that a second end notice acted upon would fail
        // the exact comparison below.
        Sleep(100);
        down.StopDown();
        EXPECT_EQ(c.statuses, sink.Statuses());
        EXPECT_EQ(c.fileSize, TempFolder::ReadFile(wpath).size());
    }
}

TEST_F(DownloadTest, StopBeforeDataDeletesTheEmptyFileAndAnUnopenablePathFails)
{
    // Holds the server after its answer, so the download is connected but has received no data
    // when it is stopped.
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.HoldUntil(gate);
    }});
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    // Waits up to 5 seconds for the connection; stopping earlier would not test the connected
    // state.
    for (int i = 0; i < 500 && data.Connections() == 0; ++i)
        Sleep(10);
    EXPECT_EQ(0, down.StopDown());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(wpath.c_str()));
    SetEvent(gate);
    CloseHandle(gate);

    const std::string missing = folder.PathA() + "no-such-folder\\x.264";
    // A path that cannot be opened is reported by the return value alone. The sink must stay
    // empty, which also covers the stopped download above.
    EXPECT_EQ(1, down.StartDown(record, missing.c_str()));
    Sleep(100);
    EXPECT_TRUE(sink.Statuses().empty());
}

TEST_F(DownloadTest, AServerOfItsOwnIsAskedWithAnEmptySession)
{
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(Piece(source, 0, 5000) + SubPacket(14));
        c.WaitClientClose(5000);
    }});
    // The directory server of the manager is nowhere; the download's own server answers.
    CIMediaMgr::GetInstance()->SetDirSvr("127.0.0.1", UnusedLoopbackPort());
    down.SetOwnServer(dir.Host(), dir.Port());
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    ASSERT_TRUE(sink.WaitKind(3));
    down.StopDown();
    EXPECT_EQ(source, TempFolder::ReadFile(wpath));
    // SetUp gave the manager the session "DOWN", so an empty one here shows that it is not passed
    // to the download's own server.
    EXPECT_EQ("", dir.Last(3, 1).head.session);
    ASSERT_EQ(1u, data.Requests().size());
    EXPECT_EQ("", data.Requests()[0].session);
}

TEST_F(DownloadTest, TheServersFileNameNeverBecomesALocalPath)
{
    // The name only travels back to the server in the request; the bytes go to the host's path alone.
    strcpy(record.szFileName, "..\\..\\evil.264");
    Serve({[&](CFakeDataConn& c) {
        c.Answer(0);
        c.Send(Piece(source, 0, 5000) + SubPacket(14));
        c.WaitClientClose(5000);
    }});
    ASSERT_EQ(0, down.StartDown(record, path.c_str()));
    ASSERT_TRUE(sink.WaitKind(3));
    down.StopDown();
    EXPECT_EQ("..\\..\\evil.264", std::string(data.Blocks()[0].c_str() + 36));
    EXPECT_EQ(source, TempFolder::ReadFile(wpath));
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder.Path() + L"*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    std::vector<std::wstring> names;
    // FindFirstFileW has already filled in the first entry, so the loop body runs before
    // FindNextFileW is called. The "." and ".." entries are skipped to leave real files only.
    do {
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L".."))
            names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    EXPECT_EQ(std::vector<std::wstring>{L"down.264"}, names);
    // Also looks where the name would lead if it were joined to the folder, which the listing
    // above cannot see.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder.Path() + L"..\\..\\evil.264").c_str()));
}
