/*
 * Exercises file uploads, device configuration and upgrade jobs, configuration downloads, the
 * identification of upgrade files and the MD5 helper against scripted fake servers. A transfer
 * asks the directory fake, session, for a data server, connects to the one named there, sends a
 * block describing the job and reports through a status callback. A test therefore starts the data
 * fake first, publishes its port in the directory reply, opens a handle, sets the callbacks,
 * starts and waits for the end. The handlers passed to a fake script its connections on another
 * thread; plain variables they fill are read after the end status has come.
 */
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "fakeconfigfiles.h"
#include "fakedataserver.h"
#include "fakesessionserver.h"
#include "fakeuploadserver.h"
#include "fakewire.h"
#include "ldtesthelpers.h"
#include "linkdesk.h"
#include "paths.h"
#include "tempfolder.h"
#include "testclock.h"

using FakeWire::DataSubPacket;
using FakeWire::GetU32;
using FakeWire::PutText;
using FakeWire::PutU32;
using FakeWire::SubPacket;

namespace {
// Statuses of a transfer as (kind, code), in order.
struct TransferStatus {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> list;
    static void CALLBACK OnStatus(int kind, int code, void* user)
    {
        TransferStatus* self = static_cast<TransferStatus*>(user);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->list.push_back({kind, code});
        }
        // Notified after the lock is released, so the woken test does not run straight into a held
        // mutex.
        self->changed.notify_all();
    }
    // Looks without waiting, for tests that have to move the test clock between looks.
    bool HasEnd()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !list.empty() && list.back().first != 3;
    }
    // Waits in real time and returns false on timeout. Only the last entry is looked at, and the
    // condition is checked before sleeping, so an end that came before the call is not missed.
    bool WaitEnd(uint32_t ms = 15000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms),
                                [&] { return !list.empty() && list.back().first != 3; });
    }
    std::vector<std::pair<int, int>> All()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list;
    }
    std::vector<int> Progress()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> p;
        for (auto& s : list)
            if (s.first == 3)
                p.push_back(s.second);
        return p;
    }
};

// Test content in which misplaced blocks show up. The i / 251 term shifts the pattern as it goes
// on: byte 0 is 0, but byte 4096 is (28672 + 16) & 0xFF = 16, so swapping two blocks of 4096
// changes the file.
std::string FileBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Keeps only the low part of each character, which is right for plain ASCII paths. The test with a
// folder of other letters uses the wide functions for this reason.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The server's final word on an upload: the result, a zero word and the destination name in 260
// bytes, 268 in all.
std::string ResultBlock(uint32_t result, const std::string& dest)
{
    std::string b;
    PutU32(b, result);
    PutU32(b, 0);
    PutText(b, dest, 260);
    return b;
}

std::string U32s(std::initializer_list<uint32_t> values)
{
    std::string s;
    for (uint32_t v : values)
        PutU32(s, v);
    return s;
}

class TransferTest : public LoggedInTest {
protected:
    TransferTest() : LoggedInTest(17000000, false) {}
    void TearDown() override
    {
        // The client is taken down before the upload fake, so no transfer is left running against
        // a stopped server.
        LoggedInTest::TearDown();
        data.Stop();
    }
    // The directory server names the upload fake as the data server (address B, the one tried first).
    void NameDataServer(uint16_t port)
    {
        session.SetMcReply(3, 1, 0, FakeWire::ServerRecord("", "127.0.0.1", "", port));
    }

    CFakeUploadServer data;
    TransferStatus status;
    TempFolder folder;
};

TEST_F(TransferTest, UploadStartsAtTheServersOffsetAndResumesAfterABrokenConnection)
{
    const std::string bytes = FileBytes(12000);
    const std::wstring path = folder.File(L"param.bin");
    TempFolder::WriteFile(path, bytes);
    std::vector<uint32_t> firstOffsets[2];
    std::map<uint32_t, std::string> resumed;
    ASSERT_TRUE(data.Start({
        [&](CFakeUploadConn& c) {
        c.Answer(0, 5000);
        // Waits for the first data block, so its offset is recorded before the handler returns and
        // drops the connection.
        c.ReadUntil([&] { return !c.offsets.empty(); });
        firstOffsets[0] = c.offsets;
        },  // then the connection breaks
        [&](CFakeUploadConn& c) {
        // A different offset from the first answer, and not one the client could work out itself:
        // it must ask again and follow the new answer.
        c.Answer(0, 9000);
        ASSERT_TRUE(c.ReadUntilEnd());
        firstOffsets[1] = c.offsets;
        resumed = c.data;
        c.Send(SubPacket(18, ResultBlock(0, "/dest/param_12000.bin")));
        // Holds the connection open for up to 2 seconds, so that it does not close on the client
        // before the result has been read.
        c.ReadUntil([] { return false; }, 2000);
    },
    }));
    NameDataServer(data.Port());
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_ULOpenDevParamFile(&h, Narrow(path).c_str()), 0);
    ASSERT_EQ(LINKDESK_ULSetUploadMsgCB(h, &status, &TransferStatus::OnStatus), 0);
    EXPECT_EQ(LINKDESK_ULStopUpload(h), 1);  // no file open yet
    ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
    EXPECT_EQ(LINKDESK_ULStartUpload(h), 1);  // the file is open already
    ASSERT_TRUE(status.WaitEnd());

    EXPECT_EQ(status.All().back(), std::make_pair(2, 0));
    ASSERT_FALSE(firstOffsets[0].empty());
    EXPECT_EQ(firstOffsets[0][0], 5000u);
    ASSERT_FALSE(firstOffsets[1].empty());
    EXPECT_EQ(firstOffsets[1][0], 9000u);
    auto progress = status.Progress();
    ASSERT_FALSE(progress.empty());
    // 5000 * 100 / 12000 is 41.67, cut to 41. The offset agreed with the server counts as progress
    // before anything is sent.
    EXPECT_EQ(progress[0], 41);                                                  // 5000 of 12000
    EXPECT_NE(std::find(progress.begin(), progress.end(), 75), progress.end());  // resumed at 9000
    // What the second connection got is the file from 9000 on, in blocks of at most 4096.
    std::string tail;
    uint32_t expectAt = 9000;
    // Each block must begin where the one before ended, so a gap, an overlap or a repeat fails at
    // once. From 9000 there are 3000 bytes left to send.
    for (uint32_t at : firstOffsets[1]) {
        EXPECT_EQ(at, expectAt);
        std::string piece = resumed[at];
        EXPECT_LE(piece.size(), 4096u);
        tail += piece;
        expectAt += static_cast<uint32_t>(piece.size());
    }
    // Compared as a truth value so that a failure prints the length and not thousands of raw
    // bytes.
    EXPECT_TRUE(tail == bytes.substr(9000)) << tail.size();
    // The block announced a parameter file of the measured size, with the session in the header.
    const std::string block = data.Blocks()[0];
    // For a parameter file the block starts with kind 3 and holds the file size at 40.
    EXPECT_EQ(GetU32(block, 0), 3u);
    EXPECT_EQ(GetU32(block, 40), 12000u);

    uint32_t value = 99;
    char dest[260] = {0};
    EXPECT_EQ(LINKDESK_ULGetDestFileName(h, &value, dest), 0);
    EXPECT_STREQ(dest, "/dest/param_12000.bin");
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(LINKDESK_ULStopUpload(h), 0);
    EXPECT_EQ(LINKDESK_ULCloseUpload(h), 0);
    // The address request carried kind 3 and the block.
    auto requests = session.All(3, 1);
    ASSERT_FALSE(requests.empty());
    // 48 bytes precede the kind. The block follows it at 52, and its own first word is again the 3
    // seen above.
    EXPECT_EQ(requests[0].bytes.size(), 48u + 368u);
    EXPECT_EQ(GetU32(requests[0].bytes, 48), 3u);
    EXPECT_EQ(GetU32(requests[0].bytes, 52), 3u);
}

// Logged in by host name, the data server is chosen by that name: the address the server record shares
// with the logged-in server is tried first, not the resolved address's text.
TEST_F(TransferTest, TheLoggedInServersOwnNameChoosesTheDataAddress)
{
    // A second login, this time by name, so its result is the second code recorded. The fixture's
    // own login gave the first.
    ASSERT_EQ(LINKDESK_LoginDirSvr("localhost", session.Port(), "", "operator", "pw", 0), 0);
    ASSERT_TRUE(codes.WaitCount(2));
    ASSERT_EQ(codes.Codes()[1], GPS_LOGIN_SUCCESS);
    const std::wstring path = folder.File(L"named.cfg");
    // An empty file is enough, since only the choice of address matters here.
    TempFolder::WriteFile(path, "");
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
        c.Answer(0, 0);
        ASSERT_TRUE(c.ReadUntilEnd());
        c.Send(SubPacket(18, ResultBlock(0, "/dest/named.cfg")));
        c.ReadUntil([] { return false; }, 2000);
    }}));
    // Another listener on the record's first address: it must not be the one asked.
    SOCKET other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(0x7F000002);
    at.sin_port = htons(data.Port());
    if (bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(other, 4) != 0) {
        closesocket(other);
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    }
    session.SetMcReply(3, 1, 0, FakeWire::ServerRecord("", "127.0.0.2", "localhost", data.Port()));
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_ULOpenDevParamFile(&h, Narrow(path).c_str());
    LINKDESK_ULSetUploadMsgCB(h, &status, &TransferStatus::OnStatus);
    ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
    ASSERT_TRUE(status.WaitEnd());
    EXPECT_EQ(status.All().back(), std::make_pair(2, 0));
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(other, &ready);
    timeval none{0, 0};
    // A listening socket becomes readable when a connection is waiting. With a zero timeout select
    // only looks, and 0 means that nobody tried this address.
    EXPECT_EQ(select(0, &ready, nullptr, nullptr, &none), 0) << "the resolved address's text was used";
    closesocket(other);
    LINKDESK_ULCloseUpload(h);
}

TEST_F(TransferTest, EmptyParameterFileSendsOnlyTheEndOfData)
{
    const std::wstring path = folder.File(L"empty.cfg");
    TempFolder::WriteFile(path, "");
    // Starts at a value that cannot be right, so the later 0 proves that the handler ran and
    // counted.
    size_t received = 99;
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
        c.Answer(0, 0);
        ASSERT_TRUE(c.ReadUntilEnd());
        received = c.DataBytes();
        c.Send(SubPacket(18, ResultBlock(4, "")));
        c.ReadUntil([] { return false; }, 2000);
    }}));
    NameDataServer(data.Port());
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_ULOpenDevParamFile(&h, Narrow(path).c_str());
    LINKDESK_ULSetUploadMsgCB(h, &status, &TransferStatus::OnStatus);
    ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
    ASSERT_TRUE(status.WaitEnd());
    // The server's result 4 comes through as the failure code, and it is the only status: a file
    // of size 0 yields no progress at all.
    EXPECT_EQ(status.All(), (std::vector<std::pair<int, int>>{{1, 4}}));
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(GetU32(data.Blocks()[0], 40), 0u);
    LINKDESK_ULCloseUpload(h);
}

// What the server says at the end is checked: a cut result block is a failure, the first result is the
// last, and progress never passes 100 %.
TEST_F(TransferTest, UploadResultsAreCheckedAndTheFirstEndIsTheLast)
{
    const std::wstring path = folder.File(L"fw.bin");
    TempFolder::WriteFile(path, FileBytes(9000));
    const struct {
        const char* name;
        std::string results;
        std::vector<std::pair<int, int>> ends;
        std::string dest;
    } cases[] = {
        {"cut result block", SubPacket(18, ResultBlock(0, "/dest/fw.bin").substr(0, 100)), {{1, 101}}, ""},
        {"success, failure, success",
         SubPacket(18, ResultBlock(0, "/dest/a.bin")) + SubPacket(18, ResultBlock(7, "")) +
             SubPacket(18, ResultBlock(0, "/dest/b.bin")),
         {{2, 0}},
         "/dest/a.bin"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        data.Stop();
        // The fake is a member of the fixture, so a new script needs the object destroyed and
        // built again in place. It is stopped first, and the new one starts without the blocks and
        // connections of the previous case.
        data.~CFakeUploadServer();
        new (&data) CFakeUploadServer();
        ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
            c.Answer(0, 0);
            ASSERT_TRUE(c.ReadUntilEnd());
            c.Send(k.results);
            c.ReadUntil([] { return false; }, 2000);
        }}));
        NameDataServer(data.Port());
        UpgradeFileInfo info{};
        strcpy(info.szName, "fw_1000");
        info.nFileType = 1;
        // Must equal the real size of the file, or the upload would not start (see
        // AnUpgradeFileOfAnotherSizeThanAnnouncedIsNotSent).
        info.nFileSize = 9000;
        TransferStatus st;
        LINKDESK_HANDLE h = nullptr;
        ASSERT_EQ(LINKDESK_ULOpenDevUpgradeFile(&h, &info, Narrow(path).c_str()), 0);
        LINKDESK_ULSetUploadMsgCB(h, &st, &TransferStatus::OnStatus);
        ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
        ASSERT_TRUE(st.WaitEnd());
        // WaitEnd returns at the first end; the pause lets a wrongly reported second one arrive
        // before the list is taken.
        Sleep(200);
        std::vector<std::pair<int, int>> ends;
        for (const auto& e : st.All()) {
            if (e.first == 3)
                EXPECT_LE(e.second, 100);
            else
                ends.push_back(e);
        }
        EXPECT_EQ(ends, k.ends);
        uint32_t value = 0;
        char dest[300];
        // Filled so that the terminator has to be written by the call. In the failing case the
        // expected empty name would otherwise not be found.
        memset(dest, 'x', sizeof dest);
        LINKDESK_ULGetDestFileName(h, &value, dest);
        EXPECT_STREQ(dest, k.dest.c_str());
        LINKDESK_ULCloseUpload(h);
    }
}

// An upgrade file is sent only with the size it was identified with: grown or shrunk since, it does
// not start and the server never hears of it.
TEST_F(TransferTest, AnUpgradeFileOfAnotherSizeThanAnnouncedIsNotSent)
{
    const std::wstring path = folder.File(L"changed.bin");
    TempFolder::WriteFile(path, FileBytes(9000));
    // A server that would accept the file, so the empty block list at the end shows that the
    // client held back and not that the server was out of reach.
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
        c.Answer(0, 0);
        c.ReadUntilEnd();
        c.Send(SubPacket(18, ResultBlock(0, "/dest/changed.bin")));
        c.ReadUntil([] { return false; }, 2000);
    }}));
    NameDataServer(data.Port());
    // The file has 9000 bytes: 1000 stands for one that has grown since, 20000 for one that has
    // shrunk, and 0 for a size that was never filled in.
    for (uint32_t announced : {1000u, 20000u, 0u}) {
        SCOPED_TRACE(announced);
        UpgradeFileInfo info{};
        strcpy(info.szName, "changed_9000");
        info.nFileType = 1;
        info.nFileSize = announced;
        LINKDESK_HANDLE h = nullptr;
        ASSERT_EQ(LINKDESK_ULOpenDevUpgradeFile(&h, &info, Narrow(path).c_str()), 0);
        EXPECT_EQ(LINKDESK_ULStartUpload(h), 1);
        LINKDESK_ULCloseUpload(h);
    }
    EXPECT_TRUE(data.Blocks().empty());
}

// An empty upgrade file announced with its size of 0 is no firmware: it does not start, whoever
// identified it, and the server never hears of it. An empty parameter file still goes (see above).
TEST_F(TransferTest, AnEmptyUpgradeFileIsNeverSent)
{
    // A name of the pattern that is taken for firmware by itself, 55 characters long, so that only
    // the size of 0 can be the reason for the refusal. FilesAreToldByTheirFirstBytesAndNames
    // checks that pattern.
    const std::wstring path = folder.File(L"KVR3618_" + std::wstring(34, L'e') + L"0123456789.up");
    TempFolder::WriteFile(path, "");
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
        c.Answer(0, 0);
        c.ReadUntilEnd();
        c.Send(SubPacket(18, ResultBlock(0, "/dest/empty.bin")));
        c.ReadUntil([] { return false; }, 2000);
    }}));
    NameDataServer(data.Port());
    UpgradeFileInfo info{};
    strcpy(info.szName, "0123456789_0");
    info.nFileType = 1;
    info.nFileSize = 0;
    TransferStatus st;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_ULOpenDevUpgradeFileW(&h, &info, path.c_str()), 0);
    LINKDESK_ULSetUploadMsgCB(h, &st, &TransferStatus::OnStatus);
    EXPECT_EQ(LINKDESK_ULStartUpload(h), 1);
    // Nothing runs, so there is nothing to stop.
    EXPECT_EQ(LINKDESK_ULStopUpload(h), 1);
    LINKDESK_ULCloseUpload(h);
    EXPECT_TRUE(data.Blocks().empty());
    // The refusal is told by the return value alone; the callback hears nothing.
    EXPECT_TRUE(st.All().empty());
}

// A file being sent is held for reading only: nobody can cut or rewrite it before its end, so it
// arrives whole, as announced, for a parameter file and an upgrade file alike.
TEST_F(TransferTest, AFileBeingSentCannotBeCutAndArrivesWhole)
{
    const std::string bytes = FileBytes(9000);
    for (const bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade ? "upgrade file" : "parameter file");
        const std::wstring path = folder.File(upgrade ? L"held.bin" : L"held.cfg");
        TempFolder::WriteFile(path, bytes);
        DWORD cutError = 0;
        std::string received;
        data.Stop();
        data.~CFakeUploadServer();
        new (&data) CFakeUploadServer();
        ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
            c.Answer(0, 0);
            // Data has come: the upload holds the file open until its end.
            ASSERT_TRUE(c.ReadUntil([&] { return !c.data.empty(); }));
            // Asks to truncate while sharing reading and writing itself, so a refusal can come
            // only from the share mode of the handle the upload holds.
            HANDLE cut = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     TRUNCATE_EXISTING, 0, nullptr);
            cutError = cut == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
            if (cut != INVALID_HANDLE_VALUE)
                CloseHandle(cut);
            ASSERT_TRUE(c.ReadUntilEnd());
            // The pieces are kept in a map by offset, so joining them in map order gives the file
            // in its own order.
            for (const auto& part : c.data)
                received += part.second;
            c.Send(SubPacket(18, ResultBlock(0, "/dest/held")));
            c.ReadUntil([] { return false; }, 2000);
        }}));
        NameDataServer(data.Port());
        UpgradeFileInfo info{};
        strcpy(info.szName, "held_9000");
        info.nFileType = 1;
        info.nFileSize = 9000;
        TransferStatus st;
        LINKDESK_HANDLE h = nullptr;
        ASSERT_EQ(upgrade ? LINKDESK_ULOpenDevUpgradeFile(&h, &info, Narrow(path).c_str())
                          : LINKDESK_ULOpenDevParamFile(&h, Narrow(path).c_str()),
                  0);
        LINKDESK_ULSetUploadMsgCB(h, &st, &TransferStatus::OnStatus);
        ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
        ASSERT_TRUE(st.WaitEnd());
        // cutError starts at 0, so this also fails if the handler never got as far as trying the
        // cut.
        EXPECT_EQ(cutError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(received, bytes);
        EXPECT_EQ(st.All().back(), std::make_pair(2, 0));
        LINKDESK_ULCloseUpload(h);
    }
}

// An operator's profile and temporary folders may hold letters no ANSI code page has: the wide forms
// identify and send a file there whole.
TEST_F(TransferTest, FilesUnderAFolderOfAnyLettersAreIdentifiedAndSentWhole)
{
    const std::wstring where = folder.Path() + L"\u00fcn\u00ef \u7ca4\u03a9\\";
    // A return of zero means that the folders were made.
    ASSERT_FALSE(CreateFolderChainW(where));
    const std::string bytes = FileBytes(9000);
    const std::wstring path = where + L"fw_main.bin";
    // These four bytes are the value 0xc9b3bed6, lowest byte first, which
    // FilesAreToldByTheirFirstBytesAndNames expects to mark a file as type 1 whatever its name.
    TempFolder::WriteFile(path, std::string("\xd6\xbe\xb3\xc9", 4) + bytes.substr(4));
    const std::string sent = TempFolder::ReadFile(path);
    ASSERT_EQ(sent.size(), 9000u);

    UpgradeFileInfo identified;
    ASSERT_EQ(LINKDESK_GetDevUpgradeFileInfoW(path.c_str(), &identified), 0);
    EXPECT_EQ(identified.nFileType, 1u);
    EXPECT_EQ(identified.nFileSize, 9000u);
    EXPECT_STREQ(identified.szName, "fw_main_9000");

    const struct {
        const char* name;
        bool upgrade;
        uint32_t kind;
    } cases[] = {{"upgrade file", true, 1}, {"parameter file", false, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        data.Stop();
        data.~CFakeUploadServer();
        new (&data) CFakeUploadServer();
        std::map<uint32_t, std::string> got;
        ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
            c.Answer(0, 0);
            ASSERT_TRUE(c.ReadUntilEnd());
            got = c.data;
            c.Send(SubPacket(18, ResultBlock(0, "/dest/fw_main.bin")));
            c.ReadUntil([] { return false; }, 2000);
        }}));
        NameDataServer(data.Port());
        TransferStatus st;
        LINKDESK_HANDLE h = nullptr;
        ASSERT_EQ(k.upgrade ? LINKDESK_ULOpenDevUpgradeFileW(&h, &identified, path.c_str())
                            : LINKDESK_ULOpenDevParamFileW(&h, path.c_str()),
                  0);
        LINKDESK_ULSetUploadMsgCB(h, &st, &TransferStatus::OnStatus);
        ASSERT_EQ(LINKDESK_ULStartUpload(h), 0);
        ASSERT_TRUE(st.WaitEnd());
        EXPECT_EQ(st.All().back(), std::make_pair(2, 0));
        std::string received;
        for (const auto& piece : got) {
            // The key must equal the number of bytes joined so far. With the map's rising order
            // this rules out gaps and overlaps.
            EXPECT_EQ(piece.first, received.size());
            received += piece.second;
        }
        EXPECT_TRUE(received == sent) << received.size();
        ASSERT_FALSE(data.Blocks().empty());
        EXPECT_EQ(GetU32(data.Blocks()[0], 0), k.kind);
        if (k.upgrade)
            EXPECT_EQ(data.Blocks()[0].substr(40, 13), std::string("fw_main_9000", 13));
        else
            EXPECT_EQ(GetU32(data.Blocks()[0], 40), 9000u);
        LINKDESK_ULCloseUpload(h);
    }
}

TEST_F(TransferTest, ConfigurationSetAndDeviceUpgradeReportTheDevicesProgressAndResult)
{
    // One script serves both jobs of this test. It tells them apart by the first word of the
    // block: 4 for the configuration, which succeeds, and 2 for the upgrade, which ends with
    // result 5.
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
        c.Answer(0, 0);
        ASSERT_TRUE(c.ReadUntilEnd());
        c.Send(SubPacket(20, U32s({0, 5})));  // no progress from a zero whole
        // Whole first, then done: 3 of 10 gives 30 %. The next one, 30 of 10, would be 300 % and
        // is reported as 100.
        c.Send(SubPacket(20, U32s({10, 3})));
        c.Send(SubPacket(20, U32s({10, 30})));  // more done than the whole: no more than 100 %
        c.Send(SubPacket(19, U32s({GetU32(c.block, 0) == 4 ? 0u : 5u})));
        c.ReadUntil([] { return false; }, 2000);
    }}));
    NameDataServer(data.Port());
    LINKDESK_HANDLE cfg = nullptr;
    ASSERT_EQ(LINKDESK_ULOpenSetDevCfg(&cfg, "DEV-42", 77, "mode=1"), 0);
    LINKDESK_ULSetSetDCfgMsgCB(cfg, &status, &TransferStatus::OnStatus);
    // These job functions answer differently from the file upload ones. Start returns 1 when it
    // has started, and stop returns 0 when there was nothing to stop and 1 after a run.
    EXPECT_EQ(LINKDESK_ULStopSetDevCfg(cfg), 0);
    ASSERT_EQ(LINKDESK_ULStartSetDevCfg(cfg), 1);
    ASSERT_TRUE(status.WaitEnd());
    EXPECT_EQ(status.All(), (std::vector<std::pair<int, int>>{{3, 30}, {3, 100}, {2, 0}}));
    EXPECT_EQ(LINKDESK_ULStopSetDevCfg(cfg), 1);
    EXPECT_EQ(LINKDESK_ULCloseSetDevCfg(cfg), 0);
    std::string block = data.Blocks()[0];
    EXPECT_EQ(GetU32(block, 0), 4u);
    EXPECT_EQ(block.substr(4, 7), std::string("DEV-42\0", 7));
    // The caller's number is at 36 and the configuration text follows at 40.
    // RefusalsAndSilenceEndWithTheirCodes uses the number at 36 to choose the server's answer.
    EXPECT_EQ(GetU32(block, 36), 77u);
    EXPECT_EQ(block.substr(40, 7), std::string("mode=1\0", 7));

    TransferStatus upgrade;
    UpgradeFileInfo info{};
    strcpy(info.szName, "fw_2000");
    info.nFileType = 1;
    info.nFileSize = 2000;
    LINKDESK_HANDLE du = nullptr;
    ASSERT_EQ(LINKDESK_DUOpenDevUpgrade(&du, "DEV-43", &info, 5, "now"), 0);
    LINKDESK_DUSetDevUpMsgCB(du, &upgrade, &TransferStatus::OnStatus);
    ASSERT_EQ(LINKDESK_DUStartDevUpgrade(du), 1);
    ASSERT_TRUE(upgrade.WaitEnd());
    EXPECT_EQ(upgrade.All().back(), std::make_pair(1, 5));
    // The second connection's block. In an upgrade job the file's name is at 300 and its size at
    // 336.
    block = data.Blocks()[1];
    EXPECT_EQ(GetU32(block, 0), 2u);
    EXPECT_EQ(block.substr(300, 8), std::string("fw_2000\0", 8));
    EXPECT_EQ(GetU32(block, 336), 2000u);
    EXPECT_EQ(LINKDESK_DUCloseDevUpgrade(du), 0);
}

TEST_F(TransferTest, RefusalsAndSilenceEndWithTheirCodes)
{
    // The number given on opening arrives at 36 in the block and selects the refusal: 1 gets code
    // 108, anything else code 7.
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) { c.Answer(GetU32(c.block, 36) == 1 ? 108 : 7, 0); }}));
    NameDataServer(data.Port());
    const struct {
        uint32_t value;
        int connections;
        int code;
    } cases[] = {{1, 2, 108}, {2, 1, 7}};
    // The server counts connections over the whole test, so the expected number adds up: 2 after
    // the first case, 3 after the second.
    int seen = 0;
    for (const auto& k : cases) {
        TransferStatus s;
        LINKDESK_HANDLE h = nullptr;
        LINKDESK_ULOpenSetDevCfg(&h, "DEV-1", k.value, "");
        LINKDESK_ULSetSetDCfgMsgCB(h, &s, &TransferStatus::OnStatus);
        ASSERT_EQ(LINKDESK_ULStartSetDevCfg(h), 1);
        ASSERT_TRUE(s.WaitEnd());
        seen += k.connections;
        EXPECT_EQ(data.Connections(), seen);
        EXPECT_EQ(s.All(), (std::vector<std::pair<int, int>>{{1, k.code}}));
        LINKDESK_ULCloseSetDevCfg(h);
    }

    // A directory server that names no data server: 101 after RecntCount silent requests.
    session.SetMcReply(3, 1, 0, "");
    session.SetMc(CFakeSessionServer::McNone);
    TransferStatus silent;
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_ULOpenSetDevCfg(&h, "DEV-1", 0, "");
    LINKDESK_ULSetSetDCfgMsgCB(h, &silent, &TransferStatus::OnStatus);
    ASSERT_EQ(LINKDESK_ULStartSetDevCfg(h), 1);
    // The wait for a silent directory server runs on the test clock, so the clock has to be moved
    // for the job to give up.
    ASSERT_TRUE(AdvanceUntil([&] { return silent.HasEnd(); }, 1000, 200));
    EXPECT_EQ(silent.All(), (std::vector<std::pair<int, int>>{{1, 101}}));
    EXPECT_EQ(session.Count(3, 1), 1 + 1 + 2);  // one address per run, two silent tries
    LINKDESK_ULCloseSetDevCfg(h);
    session.SetMc(CFakeSessionServer::McAnswer);
}

// Stop or Close from the transfer's own callback (its refusal) returns at once: the thread is
// signalled, not waited for by itself.
TEST_F(TransferTest, StopOrCloseFromItsOwnCallbackDoesNotHang)
{
    // One refusal for each case. Code 7 is not retried, so each job uses up exactly one handler.
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) { c.Answer(7, 0); }, [&](CFakeUploadConn& c) { c.Answer(7, 0); }}));
    NameDataServer(data.Port());
    struct InCallback : COwnCallbackEnd {
        static void CALLBACK OnStatus(int kind, int, void* user)
        {
            // Fires on the failure only, which is the last thing a refused job reports.
            if (kind == 1)
                static_cast<InCallback*>(user)->Fire();
        }
    };
    const StopOrCloseCase cases[] = {{"stop", &LINKDESK_ULStopSetDevCfg, false},
                                     {"close", &LINKDESK_ULCloseSetDevCfg, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        InCallback in;
        in.op = k.op;
        LINKDESK_ULOpenSetDevCfg(&in.handle, "DEV-1", 2, "");
        LINKDESK_ULSetSetDCfgMsgCB(in.handle, &in, &InCallback::OnStatus);
        ASSERT_EQ(LINKDESK_ULStartSetDevCfg(in.handle), 1);
        EXPECT_TRUE(WaitFor([&] { return in.returned.load(); }));
        if (!k.closes)
            EXPECT_EQ(LINKDESK_ULCloseSetDevCfg(in.handle), 0);
    }
    Sleep(200);  // a closed transfer's last steps end on their own
}

TEST_F(TransferTest, AfterTheEndOfDataTheClientKeepsAliveAndGivesUpOnSixtySilentSeconds)
{
    // With a single attempt allowed, the silent connection ends the job. The connection count at
    // the end checks that no other was opened.
    LINKDESK_SetRecntCount(1);
    std::atomic<int> keepalives(0);
    std::atomic<bool> ended(false);
    ASSERT_TRUE(data.Start({[&](CFakeUploadConn& c) {
        c.Answer(0, 0);
        ASSERT_TRUE(c.ReadUntilEnd());
        ended = true;
        // Reads on without a word back until the client goes.
        c.ReadUntil(
            [&] {
            keepalives = c.nKeepalives;
            return false;
            },
            30000);
        keepalives = c.nKeepalives;
    }}));
    NameDataServer(data.Port());
    LINKDESK_HANDLE h = nullptr;
    LINKDESK_ULOpenSetDevCfg(&h, "DEV-1", 0, "");
    LINKDESK_ULSetSetDCfgMsgCB(h, &status, &TransferStatus::OnStatus);
    ASSERT_EQ(LINKDESK_ULStartSetDevCfg(h), 1);
    // The clock must not move before the end of data has arrived, or the steps would not all fall
    // into the silence being measured.
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
    // 55 s: a keepalive every 5 s, no failure yet. Each step waits for its keepalive: two steps the
    // client's thread saw as one on a loaded machine sent one keepalive for both.
    for (int i = 0; i < 11; ++i) {
        TestClock::Advance(5000);
        // After step i at least i + 1 keepalives must have come, so all 11 steps together need 11.
        ASSERT_TRUE(WaitFor([&] { return keepalives > i; })) << i << ": " << keepalives.load();
    }
    EXPECT_TRUE(status.All().empty());
    // Moves on from 55 seconds to the limit, where the silence is reported as 110, the same code
    // as a lost connection.
    ASSERT_TRUE(AdvanceThenWait([&] { return status.HasEnd(); }, 1000, 100));
    EXPECT_EQ(status.All(), (std::vector<std::pair<int, int>>{{1, 110}}));
    EXPECT_GE(keepalives.load(), 11);
    EXPECT_EQ(data.Connections(), 1);
    LINKDESK_ULCloseSetDevCfg(h);
}

// Configuration blocks as received.
struct CfgBlocks {
    std::mutex mutex;
    std::vector<std::pair<std::string, uint32_t>> list;
    // Copies the payload with its explicit length, because it is raw data that need not end in a
    // terminator.
    static void CALLBACK OnData(const void* payload, int length, uint32_t value, void* user)
    {
        CfgBlocks* self = static_cast<CfgBlocks*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->list.push_back({std::string(static_cast<const char*>(payload), static_cast<size_t>(length)), value});
    }
};

TEST_F(TransferTest, DeviceConfigurationArrivesThroughTheDataStream)
{
    CFakeDataServer cfgServer;
    ASSERT_TRUE(cfgServer.Start({[](CFakeDataConn& c) {
        c.Answer(0);
        // Only the packets whose second number is 16 reach the host, so the one with 3 is left
        // out. The first number is passed on as the callback's value, which gives 7 and 9.
        // Sub-packet 14 ends the stream.
        c.Send(DataSubPacket(7, 16, "CFG-A") + DataSubPacket(8, 3, "skip") + DataSubPacket(9, 16, "CFG-B") +
               SubPacket(14));
        c.WaitClientClose(5000);
    }}));
    session.SetMcReply(3, 1, 0, FakeWire::ServerRecord("", "127.0.0.1", "", cfgServer.Port()));
    CfgBlocks blocks;
    LINKDESK_HANDLE h = nullptr;
    ASSERT_EQ(LINKDESK_DLOpenGetDevCfg(&h, "DEV-7"), 0);
    LINKDESK_DLSetGetDCfgMsgCB(h, &status, &TransferStatus::OnStatus);
    LINKDESK_DLSetGetDCfgDataCB(h, &blocks, &CfgBlocks::OnData);
    EXPECT_EQ(LINKDESK_DLStopGetDevCfg(h), 0);
    ASSERT_EQ(LINKDESK_DLStartGetDevCfg(h), 1);
    // The stream's own states: 3 is its end here, not progress.
    ASSERT_TRUE(WaitFor([&] { return !status.All().empty(); }, 10000));
    EXPECT_EQ(status.All(), (std::vector<std::pair<int, int>>{{3, 0}}));
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        EXPECT_EQ(blocks.list, (std::vector<std::pair<std::string, uint32_t>>{{"CFG-A", 7}, {"CFG-B", 9}}));
    }
    const std::string block = cfgServer.Blocks()[0];
    EXPECT_EQ(GetU32(block, 0), 4u);
    EXPECT_EQ(block.substr(4, 6), std::string("DEV-7\0", 6));
    EXPECT_EQ(LINKDESK_DLCloseGetDevCfg(h), 0);
    cfgServer.Stop();
}

// The configuration as a host writes it: each piece at its offset, a gap zero-filled first.
struct CfgFile {
    std::mutex mutex;
    std::string bytes;
    static void CALLBACK OnData(const void* payload, int length, uint32_t value, void* user)
    {
        CfgFile* self = static_cast<CfgFile*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        // Filled up first because replace throws when its position lies beyond the end of the
        // string.
        if (value > self->bytes.size())
            self->bytes.resize(value, '\0');
        // Overwrites what is already there and appends the rest: 6 bytes at offset 8 of a 10-byte
        // file replace 2, add 4 and leave 14. A piece that comes again after a reconnect therefore
        // lands on itself and is not added twice.
        self->bytes.replace(value, std::min(static_cast<size_t>(length), self->bytes.size() - value),
                            static_cast<const char*>(payload), static_cast<size_t>(length));
    }
    std::string Bytes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
};

TEST_F(TransferTest, AConfigurationDownloadBrokenHalfwayIsReadAgainOnceThenFails)
{
    // Five whole pieces and a short one; a broken connection carries the first half.
    const std::string conf = FileBytes(5 * CFakeConfigFiles::kPieceBytes + 123);
    CFakeConfigFiles files;
    CFakeConfigFiles::Hooks hooks;
    hooks.read = [&](const std::string& idno, std::string& out) {
        out = conf;
        // Only DEV-7 has a configuration to read; another id would get the code 36.
        return static_cast<uint8_t>(idno == "DEV-7" ? 0 : 36);
    };
    hooks.apply = [](const std::string&, const std::string&) { return 0u; };
    hooks.log = [](const std::string&) {};
    ASSERT_TRUE(files.Start(hooks));
    uint8_t result = 0xFF;
    std::string record;
    // The fake makes its own address reply, which is passed on through the directory server, so
    // the client finds it as it would find a real data server.
    ASSERT_TRUE(files.AnswerAddress(2, 4, result, record));
    session.SetMcReply(3, 1, result, record);

    // One break: the stream connects once more and the whole file arrives. A second break in that
    // attempt ends the download with the lost connection's code, never with its end.
    const struct {
        int breaks;
        std::vector<std::pair<int, int>> statuses;
        std::string file;
    } cases[] = {
        {1, {{3, 0}}, conf},
        {2, {{1, 110}}, conf.substr(0, conf.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.breaks);
        TransferStatus done;
        CfgFile file;
        // The fake goes on counting over both cases, so each compares with the count at its own
        // start. Both need exactly 2 connections: one retry is made, whether it succeeds or not.
        const int before = files.DownloadConnections();
        files.BreakDownloads(c.breaks);
        LINKDESK_HANDLE h = nullptr;
        ASSERT_EQ(LINKDESK_DLOpenGetDevCfg(&h, "DEV-7"), 0);
        LINKDESK_DLSetGetDCfgMsgCB(h, &done, &TransferStatus::OnStatus);
        LINKDESK_DLSetGetDCfgDataCB(h, &file, &CfgFile::OnData);
        ASSERT_EQ(LINKDESK_DLStartGetDevCfg(h), 1);
        ASSERT_TRUE(WaitFor([&] { return !done.All().empty(); }, 20000));
        // Stopped: the thread has ended, so nothing more is reported or written.
        LINKDESK_DLStopGetDevCfg(h);
        EXPECT_EQ(done.All(), c.statuses);
        EXPECT_EQ(file.Bytes(), c.file);
        EXPECT_EQ(files.DownloadConnections() - before, 2);
        EXPECT_EQ(LINKDESK_DLCloseGetDevCfg(h), 0);
    }
    files.Stop();
}

TEST(UpgradeFileInfoTest, FilesAreToldByTheirFirstBytesAndNames)
{
    TempFolder folder;
    // Content that begins with the given number and text, then padded with a filler or cut to the
    // exact size.
    auto magic = [](uint32_t m, size_t size, const std::string& rest = "") {
        std::string s;
        PutU32(s, m);
        s += rest;
        s.resize(size, 'z');
        return s;
    };
    // The literal is split because a 3 right after \x59 would be read as part of the same hex
    // escape.
    std::string typed3 =
        "\x01\x02\x03\x04\x59"
        "3\x07\x08" +
        std::string(100, 'q');
    const std::string longUp = "kvr3618_" + std::string(34, 'a') + "0123456789" + ".UP";  // 55 characters
    ASSERT_EQ(longUp.size(), 55u);
    const struct {
        std::string file;  // created unless empty content is marked by `missing`
        std::string content;
        bool missing;
        uint32_t type;
        uint32_t size;
        std::string name;
    } cases[] = {
        {"fw_main.bin", magic(0xc9b3bed6, 100), false, 1, 100, "fw_main_100"},
        {"fw_2012.img", magic(0x20120905, 92), false, 1, 92, "fw_2012_92"},
        {"short.img", magic(0x20120905, 50), false, 3, 50, "short_50"},
        {"named.pkg", magic(0xaabbccdd, 60, std::string("MODEL-X1\0", 9)), false, 1, 60, "MODEL-X1"},
        {longUp, std::string(300, 'u'), false, 1, 300, "0123456789_300"},
        // The model's name on an empty or missing file is still no firmware.
        {longUp, "", false, 1, 0, "0123456789_0"},
        {"KVR3618_" + std::string(34, 'b') + "9876543210" + ".up", "", true, 1, 0, "9876543210_0"},
        {"dev.dat", typed3, false, 3, static_cast<uint32_t>(typed3.size()), "0102030459330708"},
        {"missing.bin", "", true, 3, 0, "missing_0"},
        {"empty.up", "", false, 3, 0, "empt_0"},
        {"abcdefghijklmnopqrstuvwxyz0123456789.bin", "twelve bytes", false, 3, 12, "abcdefghijklmnopqrstuvwxyz0_12"},
        // Every digit of the size stays: the stem gives way.
        {"abcdefghijklmnopqrstuvwxyz0123456789.img", std::string(123456, 'w'), false, 3, 123456,
         "abcdefghijklmnopqrstuvwx_123456"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file + " of " + std::to_string(k.content.size()) + " bytes");
        const std::wstring path = folder.File(std::wstring(k.file.begin(), k.file.end()));
        if (!k.missing)
            TempFolder::WriteFile(path, k.content);
        UpgradeFileInfo info;
        // Filled with a non-zero pattern, so a field the call does not set, or a missing
        // terminator, shows up below.
        memset(&info, 0x7F, sizeof info);
        // A file of size 0 is refused: no rule may take it for firmware.
        ASSERT_EQ(LINKDESK_GetDevUpgradeFileInfo(Narrow(path).c_str(), &info), k.size == 0 ? 1 : 0);
        // Checked for the refused files as well: with a return of 1 the type, size and name are
        // still filled in.
        EXPECT_EQ(info.nFileType, k.type);
        EXPECT_EQ(info.nFileSize, k.size);
        EXPECT_EQ(std::string(info.szName, strnlen(info.szName, 32)), k.name);
        EXPECT_EQ(info.szName[31], '\0');
    }
}

TEST(Md5EncryptTest, DigestNeedsRoomForTheTerminator)
{
    char buffer[40];
    memset(buffer, 'x', sizeof buffer);
    // The digest is 32 hex characters and needs 33 bytes with its terminator. With 32 the call is
    // refused and the buffer stays untouched; nothing is cut to fit.
    EXPECT_EQ(LINKDESK_Md5Encrypt("abc", buffer, 32), 1);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(LINKDESK_Md5Encrypt("abc", buffer, 33), 0);
    EXPECT_STREQ(buffer, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(LINKDESK_Md5Encrypt("", buffer, 33), 0);
    EXPECT_STREQ(buffer, "d41d8cd98f00b204e9800998ecf8427e");
}
}  // namespace
