/*
 * Checks tapedeck's search for recorded files. Most of the tests lay down tape files whose
 * channel, kind, start and length they choose, while the last one lets the recorder make the file.
 * Each search passes its records and its closing status to callbacks that collect them under a
 * lock, and the tests poll that collection before comparing it. The callbacks are set before
 * StartSearch, so no result can come before there is somewhere to put it. The collector has to
 * outlive the search, because the callbacks write into it through a raw pointer.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>
#include "recmessages.h"
#include "tapelogin.h"
#include "tapedeck.h"
#include "tapefile.h"
#include "tempfolder.h"
#include "waitfor.h"

using namespace TapedeckTest;

namespace {
// What one search handed over: the records and the statuses, in order of arrival.
struct Found {
    std::mutex mutex;
    std::vector<TapedeckFileRecord> records;
    std::vector<int> order;  // 1 a record, 2 a status
    HANDLE gate = nullptr;   // when made, each record waits for it
    static void __stdcall OnData(const TapedeckFileRecord* record, void* user)
    {
        auto* f = static_cast<Found*>(user);
        // The wait comes before the lock: a record held at the gate would otherwise block
        // Statuses() and the test's own look at the order. The ten second limit keeps a gate that
        // is never set from hanging the run.
        if (f->gate)
            WaitForSingleObject(f->gate, 10000);
        std::lock_guard<std::mutex> g(f->mutex);
        f->records.push_back(*record);
        f->order.push_back(1);
    }
    static void __stdcall OnStatus(int, int, void* user)
    {
        auto* f = static_cast<Found*>(user);
        std::lock_guard<std::mutex> g(f->mutex);
        f->order.push_back(2);
    }
    size_t Statuses()
    {
        std::lock_guard<std::mutex> g(mutex);
        size_t n = 0;
        for (int o : order)
            n += o == 2;
        return n;
    }
};

// Fields not set here, milliseconds among them, stay zero, so the end times the tests expect fall
// on whole seconds.
SYSTEMTIME At(int hour, int minute, int second, int day = 14)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

class TapedeckSearch : public LoginFolder {
protected:
    void SetUp() override
    {
        // The base class goes first, since m_folder is used right after it. CreateDirectoryW makes
        // one level at a time, so the device's folder must exist before Write adds a day's folder
        // below it.
        LoginFolder::SetUp();
        CreateDirectoryW((m_folder + L"bus-7").c_str(), nullptr);
    }
    // A file of the device with frames every second from `start` for `seconds`, the last one cut
    // short when `torn` (a file still being written), in the folder of its start's day or, `undated`,
    // in the device's folder itself as older versions wrote them. Returns its size.
    DWORD Write(const std::wstring& name, int channel, int kind, const SYSTEMTIME& start, int seconds,
                bool torn = false, bool undated = false)
    {
        TapeFileHead head;
        MakeTapeFileHead(head, L"bus-7", 7, channel, kind, start);
        std::string bytes(reinterpret_cast<const char*>(&head), sizeof(head));
        auto frame = [&](int type, uint64_t stamp, const std::string& data) {
            // The 64-bit stamp is stored as two halves: 5000000000 becomes high 1 and low
            // 705032704, so a reader that dropped the high half would get wrong times.
            TapeFrameHead f{kTapeFrameMagic, type, static_cast<uint32_t>(stamp), static_cast<uint32_t>(stamp >> 32),
                            static_cast<uint32_t>(data.size())};
            bytes.append(reinterpret_cast<const char*>(&f), sizeof(f));
            bytes += data;
        };
        frame(1, 0, "stream header");
        const uint64_t base = 5000000000ull;  // the device's clock, not the wall clock
        // Stamps are in microseconds and both ends are included: 600 seconds give 601 frames, the
        // last exactly 600 s after the first. Every fourth frame, starting with the first, is a
        // key frame.
        for (int s = 0; s <= seconds; ++s)
            frame(s % 4 ? kPicture : kKey, base + static_cast<uint64_t>(s) * 1000000, std::string(50, 'p'));
        // The length is given because the text holds zero bytes, which would otherwise end it
        // after four characters. These 8 bytes are less than a frame head; they count in the
        // file's size but add no frame.
        if (torn)
            bytes += std::string("TDFR\0\0\0\0", 8);
        wchar_t day[16];
        _snwprintf(day, 16, L"%04u-%02u-%02u\\", start.wYear, start.wMonth, start.wDay);
        // _snwprintf writes no terminator when the text fills the buffer.
        day[15] = 0;
        std::wstring folder = m_folder + L"bus-7\\" + (undated ? L"" : day);
        // Several files share a day, so this often fails because the folder is already there,
        // which does no harm.
        CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring path = folder + name;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(h);
        return done;
    }
};
}

// Files of the asked channel and type whose span overlaps the window, each once with its times and
// size, then exactly one status; -1 asks for every channel and type.
TEST_F(TapedeckSearch, FindsTheFilesOverlappingTheWindowThenReportsOnce)
{
    const DWORD size1 = Write(L"a.tdrec", 1, 0, At(10, 0, 0), 600);        // 10:00:00 - 10:10:00
    Write(L"b.tdrec", 2, 0, At(10, 5, 0), 60);                             // another channel
    Write(L"c.tdrec", 1, 1, At(10, 20, 0), 30);                            // alarm
    Write(L"d.tdrec", 1, 0, At(11, 0, 1), 30);                             // after the window
    // Runs from 23:59:00 to 00:59:00 and lies in the folder of the day it started, so a search
    // that opened only the asked day's folder would miss it.
    Write(L"e.tdrec", 1, 0, At(23, 59, 0, 13), 3600);                      // from the day before into it
    const DWORD size6 = Write(L"f.tdrec", 1, 0, At(10, 59, 0), 20, true);  // still being written
    Write(L"g.tdrec", 1, 0, At(10, 30, 0), 10, false, true);               // of an older version
    struct Case {
        int channel, type;
        std::vector<std::wstring> names;
    } cases[] = {
        {1, 0, {L"a.tdrec", L"e.tdrec", L"f.tdrec", L"g.tdrec"}},
        {1, 1, {L"c.tdrec"}},
        {-1, -1, {L"a.tdrec", L"b.tdrec", L"c.tdrec", L"e.tdrec", L"f.tdrec", L"g.tdrec"}},
        {3, -1, {}},
    };
    for (const Case& c : cases) {
        void* handle = nullptr;
        ASSERT_EQ(0, TAPEDECK_OpenSearchHandle(&handle));
        Found found;
        ASSERT_EQ(0, TAPEDECK_SetSearchMsgCB(handle, &found, Found::OnStatus));
        ASSERT_EQ(0, TAPEDECK_SetSearchDataCB(handle, &found, Found::OnData));
        // The window is given in seconds of the day, 0 to 39600, which ends at 11:00:00; d.tdrec
        // starts at second 39601 and just misses it.
        ASSERT_EQ(0, TAPEDECK_StartSearch(handle, L"bus-7", c.channel, c.type, 2026, 12, 14, 0, 11 * 3600));
        ASSERT_TRUE(WaitFor([&] { return found.Statuses() == 1; }));
        // Once the search is stopped and closed nothing more is added, so the records are read
        // below without the lock.
        ASSERT_EQ(0, TAPEDECK_StopSearch(handle));
        ASSERT_EQ(0, TAPEDECK_CloseSearchHandle(handle));
        std::vector<std::wstring> names;
        for (const auto& r : found.records)
            names.push_back(std::wstring(r.szPath).substr(std::wstring(r.szPath).rfind(L'\\') + 1));
        // The order in which files are found is not part of the check, so the names are sorted to
        // match the lists above.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(c.names, names) << c.channel << " " << c.type;
        ASSERT_EQ(found.order.back(), 2);
        // One entry more than the records means a single status, and the check before it shows
        // that it came last.
        EXPECT_EQ(found.records.size() + 1, found.order.size());
        for (const auto& r : found.records) {
            std::wstring name(r.szPath);
            EXPECT_EQ(0u, name.find(m_folder + L"bus-7\\"));
            EXPECT_STREQ(L"bus-7", r.szDevIdno);
            if (name.find(L"a.tdrec") != std::wstring::npos) {
                EXPECT_EQ(10, r.stStart.wHour);
                EXPECT_EQ(10, r.stEnd.wHour);
                EXPECT_EQ(10, r.stEnd.wMinute);
                EXPECT_EQ(1u, r.dwChannel);
                EXPECT_EQ(0u, r.dwRecordType);
                EXPECT_EQ(size1, r.dwSize);
            }
            if (name.find(L"f.tdrec") != std::wstring::npos) {
                EXPECT_EQ(20, r.stEnd.wSecond);  // the last whole frame's stamp
                EXPECT_EQ(size6, r.dwSize);
            }
            if (name.find(L"e.tdrec") != std::wstring::npos) {
                EXPECT_EQ(13, r.stStart.wDay);
                EXPECT_EQ(14, r.stEnd.wDay);
            }
        }
    }
}

// After StopSearch returns nothing more is called, not even the status.
TEST_F(TapedeckSearch, NoCallbackAfterStopReturns)
{
    for (int i = 0; i < 5; ++i)
        Write(L"x" + std::to_wstring(i) + L".tdrec", 0, 0, At(8, i, 0), 10);
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenSearchHandle(&handle));
    Found found;
    // A manual-reset event: once set it stays set, so it lets through every record and not just
    // the first.
    found.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TAPEDECK_SetSearchMsgCB(handle, &found, Found::OnStatus);
    TAPEDECK_SetSearchDataCB(handle, &found, Found::OnData);
    ASSERT_EQ(0, TAPEDECK_StartSearch(handle, L"bus-7", -1, -1, 2026, 12, 14, 0, 86399));
    // The first search cannot have finished, since its first record is held at the gate.
    EXPECT_EQ(1, TAPEDECK_StartSearch(handle, L"bus-7", -1, -1, 2026, 12, 14, 0, 86399));  // runs already
    // Opens the gate while StopSearch is under way; a stop that waits for the record being
    // delivered would otherwise sit there until the gate's ten second limit.
    HANDLE opener = CreateThread(
        nullptr, 0, [](void* gate) -> DWORD {
            Sleep(100);
            SetEvent(gate);
            return 0;
        },
        found.gate, 0, nullptr);
    ASSERT_EQ(0, TAPEDECK_StopSearch(handle));
    size_t seen;
    {
        std::lock_guard<std::mutex> g(found.mutex);
        seen = found.order.size();
    }
    // Longer than the opener's 100 ms: had StopSearch returned with a record still held at the
    // gate, that record would be let through during this sleep and change the count.
    Sleep(200);
    {
        std::lock_guard<std::mutex> g(found.mutex);
        EXPECT_EQ(seen, found.order.size());
    }
    // The record already held may still arrive, but not the other four; none at all is fine when
    // the stop came before the first.
    EXPECT_LE(seen, 1u);
    EXPECT_EQ(0u, found.Statuses());
    EXPECT_EQ(0, TAPEDECK_CloseSearchHandle(handle));
    EXPECT_NE(0, TAPEDECK_CloseSearchHandle(handle));
    // The opener must be done with the gate before the gate's handle is closed.
    WaitForSingleObject(opener, 5000);
    CloseHandle(opener);
    CloseHandle(found.gate);
}

// A channel the recorder wrote a few seconds of is found with its path, times and size.
TEST_F(TapedeckSearch, FindsWhatTheRecorderWrote)
{
    void* rec = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"bus-7", 7, 3, 0, &rec));
    // Stamps run from 1000000 to 1000000 + 75 * 40000 = 4000000, a span of 3 s, with key frames at
    // 0, 25, 50 and 75.
    for (int i = 0; i <= 75; ++i)
        TAPEDECK_InputRecData(rec, "frame", 5, i % 25 ? kPicture : kKey, 1000000u + i * 40000u, 0);
    // The name stays empty until the recorder has opened its file, and it must be fetched before
    // the close, after which the handle is refused.
    ASSERT_TRUE(WaitFor([&] {
        wchar_t name[MAX_PATH] = {};
        return TAPEDECK_GetFileName(rec, name) == 0 && name[0];
    }));
    wchar_t path[MAX_PATH] = {};
    TAPEDECK_GetFileName(rec, path);
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(rec));
    SYSTEMTIME now;
    GetLocalTime(&now);
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenSearchHandle(&handle));
    Found found;
    TAPEDECK_SetSearchMsgCB(handle, &found, Found::OnStatus);
    TAPEDECK_SetSearchDataCB(handle, &found, Found::OnData);
    ASSERT_EQ(0, TAPEDECK_StartSearch(handle, L"bus-7", 3, -1, now.wYear, now.wMonth, now.wDay, 0, 86399));
    ASSERT_TRUE(WaitFor([&] { return found.Statuses() == 1; }));
    TAPEDECK_CloseSearchHandle(handle);
    ASSERT_EQ(1u, found.records.size());
    const auto& r = found.records[0];
    EXPECT_STREQ(path, r.szPath);
    EXPECT_EQ(3u, r.dwChannel);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, r.dwSize);
    const int start = r.stStart.wHour * 3600 + r.stStart.wMinute * 60 + r.stStart.wSecond;
    const int end = r.stEnd.wHour * 3600 + r.stEnd.wMinute * 60 + r.stEnd.wSecond;
    // Adding a day before the remainder covers a recording that crosses midnight: from 86398 to 1
    // gives (1 - 86398 + 86400) % 86400 = 3.
    EXPECT_EQ(3, (end - start + 86400) % 86400);  // 75 frames of 40 ms
}
