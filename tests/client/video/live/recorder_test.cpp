#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "devices/devstore.h"
#include "events/eventrecordpool.h"
#include "langtable.h"
#include "video/live/livesessionregistry.h"
#include "video/live/localrecorder.h"
#include "video/live/realtimesessionregistry.h"
#include "tapedeck.h"
#include "tapefile.h"
#include "tempfolder.h"
#include "videotesthelpers.h"
#include "waitfor.h"

using namespace VideoTest;

namespace {
// A login's recording folder of its own, the language texts of the recorder, and the tree and event
// windows the recorders post to.
class Recordings : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        AddTestDevices();
        wchar_t name[64];
        _snwprintf(name, 64, L"\\vexra\\live%lu_%lu_127.0.0.1\\", GetCurrentProcessId(), GetTickCount());
        name[63] = 0;
        wchar_t windows[MAX_PATH] = {};
        GetWindowsDirectoryW(windows, MAX_PATH);
        m_folder = std::wstring(windows, 2) + name;
        ASSERT_EQ(0, TAPEDECK_Initialize(0, name, 0, 0, 0));
        TempFolder::WriteFile(m_lang.File(L"lang.ini"),
                              "[STRING]\r\n39750=failed\r\n39751=recording\r\n16001=wait\r\n");
        CLangTable::GetInstance()->SetLanguageFile(m_lang.File(L"lang.ini").c_str());
        GetServices().tree = m_tree.Wnd();
        GetServices().events = m_events.Wnd();
    }
    void TearDown() override
    {
        registry.RemoveAll();
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
        GetServices().Reset();
        TAPEDECK_UnInitialize();
        TempFolder::RemoveTree(m_folder);
        for (const MSG& m : m_events.Messages(WM_EVENT_RECORD))
            CEventRecordPool::GetInstance().Release(reinterpret_cast<EventRecord*>(m.wParam));
    }
    std::vector<EventRecord> Events()
    {
        std::vector<EventRecord> out;
        for (const MSG& m : m_events.Messages(WM_EVENT_RECORD))
            out.push_back(*reinterpret_cast<EventRecord*>(m.wParam));
        return out;
    }
    CRealtimeSessionRegistry& registry = CRealtimeSessionRegistry::GetInstance();
    LiveServers servers;
    TempFolder m_lang;
    MessageSink m_tree, m_events;
    std::wstring m_folder;
};
}

// The stream header and every access unit the server sent come back from the record file: bytes,
// types and stamps. The recording shares the connection of a viewer of the same channel.
TEST_F(Recordings, ARecordedChannelReadsBackAsTheServerSentIt)
{
    FakeRtspScript script;
    script.streamHeader = std::string("STREAM-HEADER\0\x01\x02", 16);
    ASSERT_TRUE(servers.Start(script));
    RecordingObserver viewer;
    CLiveSessionRegistry::GetInstance().AddViewer(7, 2, 0, &viewer);
    registry.Add(7, 2, 1, 0);
    EXPECT_EQ(1, registry.Contains(7, 2, 1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}}), GetServices().Refreshes());
    const size_t units = servers.rtsp.Units().size();
    ASSERT_TRUE(PumpUntil([&] { return viewer.frames >= static_cast<int>(units); }));
    EXPECT_EQ(1, servers.rtsp.Connections());
    EXPECT_EQ(1, registry.GetEntryStatus(7, 2, 1));
    EXPECT_EQ(1, registry.GetEntryFlags(7, 2, 1));
    std::wstring path = registry.GetRecordFileName(7, 2, 1).GetString();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(0u, path.find(m_folder + L"DEV\\")) << path.c_str();
    ASSERT_TRUE(PumpUntil([&] { return Events().size() == 1; })) << "the file's opening is told";
    registry.Remove(7, 2, 1);
    EXPECT_EQ(0, registry.Contains(7, 2, 1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}, {7, 0}}), GetServices().Refreshes());
    CLiveSessionRegistry::GetInstance().RemoveViewer(7, 2, 0, &viewer);

    TapeFileHead head;
    std::vector<TapeFrame> frames;
    ASSERT_TRUE(ReadTapeFile(path, head, frames));
    EXPECT_EQ(7, head.nDevId);
    EXPECT_EQ(2, head.nChannel);
    EXPECT_STREQ(L"DEV", head.szDevIdno);
    ASSERT_EQ(units + 1, frames.size());
    EXPECT_EQ(1, frames[0].nFrameType);
    EXPECT_EQ(script.streamHeader, frames[0].data);
    for (size_t i = 0; i < units; ++i) {
        const TapeFrame& f = frames[i + 1];
        const auto& unit = servers.rtsp.Units()[i];
        EXPECT_EQ(IsKeyUnit(unit) ? kKey : kPicture, f.nFrameType) << i;
        EXPECT_TRUE(UnitBytes(unit) == f.data) << i;
        uint64_t stamp = CFakeRtspServer::StampOf(static_cast<int>(i));
        EXPECT_EQ(static_cast<uint32_t>(stamp), f.dwStampLow) << i;
        EXPECT_EQ(static_cast<uint32_t>(stamp >> 32), f.dwStampHigh) << i;
    }
    // Status 0 and the file's opening each told the tree; the event says it records.
    EXPECT_GE(m_tree.Messages(WM_RECORD_DEVICE_CHANGED).size(), 2u);
    auto events = Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(104, events[0].nKind);
    EXPECT_STREQ(L"Bus 7(Door):recording", events[0].strText);
    EXPECT_EQ(0, events[0].nHighlight);
    servers.Stop();
}

// A refused channel posts 5126 with the recorder and the code; the tree panel's answer removes the
// entry. A stale recorder pointer removes nothing.
TEST_F(Recordings, ARefusedStreamGives5126AndTheEntryGoes)
{
    ASSERT_TRUE(servers.Start(FakeRtspScript(), 2));
    m_tree.onMessage = [&](const MSG& m) {
        if (m.message == WM_RECORD_STREAM_LOST)
            registry.RemoveFor(reinterpret_cast<CLocalRecorder*>(m.wParam));
    };
    registry.Add(7, 0, 0, 1);
    ASSERT_TRUE(PumpUntil([&] { return registry.Contains(7, 0, 0) == 0; }));
    auto lost = m_tree.Messages(WM_RECORD_STREAM_LOST);
    ASSERT_GE(lost.size(), 1u);
    EXPECT_EQ(-2, static_cast<int>(lost[0].lParam));
    EXPECT_EQ(CRealtimeSessionRegistry::kIconNone, registry.GetChannelIcon(7, 0));
    // A second 5126 of the same recorder may still be queued: it finds nothing to remove.
    registry.RemoveFor(reinterpret_cast<CLocalRecorder*>(lost[0].wParam));
    EXPECT_EQ(0, registry.GetCount());
    servers.Stop();
}

// A server that closes the connection is a lost stream, not a refusal: the tree is told, the icon
// goes back to waiting and the recording stays while the channel starts over.
TEST_F(Recordings, AServerCloseKeepsTheEntryWaiting)
{
    FakeRtspScript script;
    script.closeAfterFrames = 5;
    ASSERT_TRUE(servers.Start(script));
    registry.Add(7, 0, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return registry.GetChannelIcon(7, 0) == CRealtimeSessionRegistry::kIconRecording; }));
    size_t told = m_tree.Messages(WM_RECORD_DEVICE_CHANGED).size();
    ASSERT_TRUE(PumpUntil([&] { return registry.GetEntryStatus(7, 0, 0) == 0; }));
    EXPECT_TRUE(PumpUntil([&] { return m_tree.Messages(WM_RECORD_DEVICE_CHANGED).size() > told; }));
    EXPECT_EQ(CRealtimeSessionRegistry::kIconWaiting, registry.GetChannelIcon(7, 0));
    EXPECT_TRUE(m_tree.Messages(WM_RECORD_STREAM_LOST).empty());
    EXPECT_EQ(1, registry.Contains(7, 0, 0));
    servers.Stop();
}

// A recording whose file cannot be opened, and one started before tapedeck knows the login, show as
// failed: a highlighted event with text 39750 and, while the stream runs, icon 11.
TEST_F(Recordings, AFailedOpenGivesAHighlightedEventAndIcon11)
{
    ASSERT_TRUE(servers.Start(FakeRtspScript()));
    TempFolder::WriteFile(m_folder + L"DEV", "a file where the device folder belongs");
    registry.Add(7, 1, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Events().size() == 1 && registry.GetEntryStatus(7, 1, 0) == 1; }));
    EXPECT_EQ(0, registry.GetEntryFlags(7, 1, 0));
    EXPECT_EQ(CRealtimeSessionRegistry::kIconFailed, registry.GetChannelIcon(7, 1));
    EXPECT_STREQ(L"Bus 7(Rear):failed", Events()[0].strText);
    EXPECT_EQ(1, Events()[0].nHighlight);
    EXPECT_EQ(L"", std::wstring(registry.GetRecordFileName(7, 1, 0).GetString()));

    TAPEDECK_UnInitialize();
    registry.Add(8, 3, 1, 0);
    EXPECT_EQ(0, registry.GetEntryFlags(8, 3, 1)) << "no handle: failed at once";
    ASSERT_TRUE(PumpUntil([&] { return Events().size() == 2; }));
    std::wstring text = Events()[1].strText.GetString();
    EXPECT_EQ(0u, text.find(L"Bus 8(")) << text.c_str();
    EXPECT_EQ(text.size() - 8, text.find(L"):failed")) << text.c_str();
    servers.Stop();
}

// The registry's bookkeeping: one recorder per key, main and sub apart, unknown devices and absent
// keys change nothing and tell nobody. An event that no window receives goes back to the pool.
TEST_F(Recordings, TheRegistryKeepsOneRecorderPerKey)
{
    GetServices().events = nullptr;
    CEventRecordPool& pool = CEventRecordPool::GetInstance();
    pool.Release(pool.Take());
    uint32_t freeBefore = pool.GetFreeCount();
    registry.Add(7, 0, 1, 0);
    registry.Add(7, 0, 1, 1);
    registry.Add(7, 0, 0, 0);
    registry.Add(999, 0, 0, 0);
    EXPECT_EQ(2, registry.GetCount());
    EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 0, 0));
    EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 0, 1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 1}, {7, 1}}), GetServices().Refreshes());
    registry.Remove(7, 3, 0);
    registry.Remove(999, 0, 0);
    EXPECT_EQ(2u, GetServices().Refreshes().size());
    EXPECT_EQ(0, registry.Contains(7, 3, 0));
    EXPECT_EQ(0, registry.GetEntryStatus(7, 3, 0));
    EXPECT_EQ(0, registry.GetEntryFlags(7, 3, 0));
    EXPECT_EQ(CRealtimeSessionRegistry::kIconWaiting, registry.GetChannelIcon(7, 0));
    EXPECT_EQ(CRealtimeSessionRegistry::kIconNone, registry.GetChannelIcon(7, 1));
    // Both files opened (record state 1 twice): the two events went back to the pool.
    ASSERT_TRUE(PumpUntil([&] { return m_tree.Messages(WM_RECORD_DEVICE_CHANGED).size() >= 2; }));
    EXPECT_EQ(1, registry.GetEntryFlags(7, 0, 1));
    EXPECT_TRUE(WaitFor([&] { return pool.GetFreeCount() == freeBefore; }));
    registry.RemoveAll();
    EXPECT_EQ(0, registry.GetCount());
    EXPECT_EQ(2u, GetServices().Refreshes().size()) << "RemoveAll tells nobody";
    EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
}

// Stopping a recording writes out its queue; meanwhile the channel's stream thread, which hands every
// frame to the recorder while it holds the session's observer lock, goes on feeding the channel's
// other viewers. Here the close is made to last: the writer is held inside its first message, which
// waits for the device store this thread holds, and the close waits for that message to end.
TEST_F(Recordings, StoppingARecordingDoesNotStallTheChannelsOtherViewers)
{
    FakeRtspScript script;
    script.loops = 1000;
    script.frameIntervalMs = 40;
    ASSERT_TRUE(servers.Start(script));
    RecordingObserver viewer;
    CLiveSessionRegistry::GetInstance().AddViewer(7, 2, 0, &viewer);
    ASSERT_TRUE(PumpUntil([&] { return viewer.frames.load() > 0; }));
    CLocalRecorder recorder;
    std::thread stopper;
    {
        CAutoLock held(CDevStore::GetInstance().GetLock());
        recorder.Start(7, 2, 1, 0);
        // The file's head is written just before the writer's first message.
        ASSERT_TRUE(WaitFor([&] {
            std::wstring path = recorder.GetFileName().GetString();
            WIN32_FILE_ATTRIBUTE_DATA data;
            return !path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
                   data.nFileSizeLow >= sizeof(TapeFileHead);
        }));
        stopper = std::thread([&] { recorder.Stop(); });
        const int before = viewer.frames.load();
        EXPECT_TRUE(WaitFor([&] { return viewer.frames.load() >= before + 5; }))
            << "the channel's viewer stalled while the recording was closed";
    }
    stopper.join();
    EXPECT_FALSE(recorder.IsOpen());
    CLiveSessionRegistry::GetInstance().RemoveViewer(7, 2, 0, &viewer);
    servers.Stop();
}
