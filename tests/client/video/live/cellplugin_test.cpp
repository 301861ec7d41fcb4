#include <gtest/gtest.h>
#include <windows.h>
#include <sstream>
#include <string>
#include <vector>
#include "celltesthelpers.h"
#include "video/live/livesessionregistry.h"
#include "video/live/videocell.h"
#include "waitfor.h"

using namespace VideoTest;

namespace {
constexpr int kPluginKey = 0x63643030;
constexpr int kPluginPicture = 0x63643130;

// The logging plug-in this program's framecodec loaded (plugin\MDVR\reelforge.dll beside it).
std::vector<std::string> TakeLog()
{
    using TakeFn = void(__cdecl*)(char*, int);
    static TakeFn take = reinterpret_cast<TakeFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"reelforge.dll"), "FAKE_TakeLog")));
    std::vector<std::string> lines;
    if (!take)
        return lines;
    std::string buffer(1 << 20, '\0');
    take(&buffer[0], static_cast<int>(buffer.size()));
    std::istringstream in(buffer.c_str());
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void SetInputResult(int call, int result)
{
    using SetFn = void(__cdecl*)(int, int);
    reinterpret_cast<SetFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"reelforge.dll"), "FAKE_SetInputResult")))(call, result);
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

std::string Input(int type, int length) { return "Input " + std::to_string(type) + " " + std::to_string(length); }

class CellDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetServices().Reset();
        AddTestDevices();
        ASSERT_TRUE(StartStreamhub());
        ASSERT_NE(nullptr, GetModuleHandleW(L"reelforge.dll")) << "the logging plug-in is loaded";
        TakeLog();
        cell.SetOwner(&owner);
    }
    void TearDown() override
    {
        cell.CloseLive();
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
    }
    TestOwner owner;
    CVideoCell cell;
};
}

// How a cell opens its decoder: the buffer by stream, the window, the display callback, the attribute
// block (word 2 the device's signed byte 201), the stream mode by "VIEWMODE", the delays in ms.
TEST_F(CellDecoder, TheOpenSequenceFollowsTheStreamAndTheSettings)
{
    struct {
        int stream;
        int viewMode;
        const char* buffer;
        const char* mode;
    } cases[] = {{1, 0, "OpenStream 1572864", "Mode 2"}, {0, 1, "OpenStream 6291456", "Mode 3"}};
    for (const auto& c : cases) {
        GetServices().viewMode = c.viewMode;
        ASSERT_EQ(1, cell.StartLive(7, 0, c.stream));
        ASSERT_EQ(1, cell.StartLive(7, 0, c.stream)) << "open already";
        EXPECT_EQ((std::vector<std::string>{"OpenPlayHandle", c.buffer, "SetPlayWnd window", "Display set",
                                            "Attr 1073741825,0,-3,0,0,0,0 28", c.mode, "Delay 2000 5000"}),
                  TakeLog());
        EXPECT_EQ(1, CLiveSessionRegistry::GetInstance().GetObserverCount(7, 0, c.stream));
        cell.CloseLive();
        EXPECT_EQ((std::vector<std::string>{"Display cleared", "ClosePlayHandle"}), TakeLog());
        EXPECT_EQ(0, CLiveSessionRegistry::GetInstance().GetSessionCount());
    }
    // An unknown device gets no attribute block; sound comes back with the next start.
    cell.PlaySound(0);
    TakeLog();
    ASSERT_EQ(1, cell.StartLive(999, 1, 1));
    auto log = TakeLog();
    EXPECT_TRUE(Only(log, "Attr").empty());
    EXPECT_EQ(std::vector<std::string>{"PlaySound"}, Only(log, "PlaySound"));
}

// Frames before the first key frame are dropped; key and later frames go in with the plug-in's types;
// a -7 answer resets the stream and drops everything up to the next key frame.
TEST_F(CellDecoder, TheKeyFrameGateAndTheRestartAfterMinusSeven)
{
    ASSERT_EQ(1, cell.StartLive(999, 0, 1));
    TakeLog();
    EXPECT_TRUE(cell.IsWaitingForKeyFrame());
    struct {
        int type;
        int length;
    } frames[] = {{kPicture, 1}, {0x63643230, 2}, {kKey, 3},     {kPicture, 4}, {0x63643230, 5},
                  {kPicture, 6}, {kPicture, 7},   {kPicture, 8}, {kKey, 9},     {kPicture, 10}};
    SetInputResult(4, -7);  // the fourth frame fed: the picture of length 6
    for (const auto& f : frames) {
        std::string bytes(f.length, 'f');
        cell.OnStreamData(bytes.data(), f.length, f.type, 0, 0);
    }
    EXPECT_EQ((std::vector<std::string>{Input(kPluginKey, 3), Input(kPluginPicture, 4), Input(0x63643230, 5),
                                        Input(kPluginPicture, 6), "ResetStream", Input(kPluginKey, 9),
                                        Input(kPluginPicture, 10)}),
              TakeLog());
    cell.CloseLive();
    TakeLog();
    cell.OnStreamData("x", 1, kKey, 0, 0);
    EXPECT_TRUE(TakeLog().empty()) << "a closed cell feeds nothing";
}

// Over the RTSP fake the session's frames reach the plug-in, the first of them a key frame.
TEST_F(CellDecoder, TheSessionsFramesReachThePlugin)
{
    LiveServers servers;
    FakeRtspScript script;
    script.frameIntervalMs = 5;
    ASSERT_TRUE(servers.Start(script));
    ASSERT_EQ(1, cell.StartLive(7, 2, 1));
    std::vector<std::string> inputs;
    ASSERT_TRUE(WaitFor([&] {
        auto more = Only(TakeLog(), "Input");
        inputs.insert(inputs.end(), more.begin(), more.end());
        return inputs.size() >= 30;
    }));
    EXPECT_EQ(0u, inputs[0].find("Input " + std::to_string(kPluginKey)));
    cell.CloseLive();
    servers.Stop();
}
