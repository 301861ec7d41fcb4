// The track playback panel over the real linkdesk and the fake platform, its map calls recorded by the
// fake map component; and the track page's children and layout.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <utility>
#include <vector>
#include "cdialog.h"
#include "devtreefakes.h"
#include "map/dlgmapview.h"
#include "map/dlgtrackhost.h"
#include "map/dlgtrackplayback.h"
#include "fakegeoboard.h"
#include "fakeloggedin.h"
#include "fakeplatform.h"
#include "faketracks.h"
#include "fleetstore.h"
#include "map/gpsdatafiles.h"
#include "core/langtext.h"
#include "langtable.h"
#include "loggedinsuite.h"
#include "loadingdlg.h"
#include "map/mapeventlinks.h"
#include "map/mappanelsres.h"
#include "memorydc.h"
#include "maptestpump.h"
#include "core/resulttext.h"
#include "tempfolder.h"
#include "map/trackmessages.h"
#include "map/trackplaybackrules.h"
#include "uicolorstore.h"
#include "uiformat.h"

namespace {
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Stands where the track page is: keeps what the panel tells it.
class Recorder : public CDialog {
public:
    Recorder() : CDialog(IDD_FIXED_GPS) {}
    std::vector<Posted> posted;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message >= kTrackTotal && message <= kTrackReleasing) {
            posted.push_back({message, wParam, lParam});
            *pResult = 0;
            return TRUE;
        }
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    std::vector<WPARAM> Values(UINT message) const
    {
        std::vector<WPARAM> v;
        for (const Posted& p : posted)
            if (p.message == message)
                v.push_back(p.wParam);
        return v;
    }
    int Count(UINT message) const { return static_cast<int>(Values(message).size()); }
};

using ProbeClock = std::chrono::steady_clock;

class TestPanel : public CDlgTrackPlayback {
public:
    using CDlgTrackPlayback::CDlgTrackPlayback;
    std::vector<int> messages;
    std::vector<CString> texts;
    CString storedTrack;
    // When the panel took its own start notice last, as the clock's count (0: not yet).
    std::atomic<ProbeClock::rep> playStarted{0};

    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kTrackPlayStart)
            playStarted = ProbeClock::now().time_since_epoch().count();
        return CDlgTrackPlayback::OnAppMessage(message, wParam, lParam, pResult);
    }

protected:
    int ShowMessage(int textId, int) override
    {
        messages.push_back(textId);
        return IDOK;
    }
    void ShowText(LPCWSTR text) override { texts.push_back(text); }
    bool ChooseVehicle(int&) override { return false; }
    bool ChooseTrackFile(CString& fileName) override
    {
        fileName = storedTrack;
        return !storedTrack.IsEmpty();
    }
};

SYSTEMTIME Day(int hour, int minute, int second) { return FakeLoggedIn::Time(2026, 12, 14, hour, minute, second); }

class TrackPlaybackWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartLoggedInSuite(platform, 8);
    }
    static void TearDownTestSuite()
    {
        StopLoggedInSuite(platform);
    }
    void SetUp() override
    {
        CGpsDataFiles::GetInstance().PrepareFolder(temp.Path().c_str(), L"127.0.0.1", L"tracker");
        ASSERT_TRUE(parent.Create(IDD_FIXED_GPS, nullptr));
        ASSERT_TRUE(panel.Create(IDD_TRACK_PLAYBACK, &parent));
        panel.ShowWindow(SW_SHOW);
        vehicle = platform->Fleet().Vehicles()[0].nId;
        panel.SetVehicle(vehicle);
    }
    void TearDown() override
    {
        panel.DestroyWindow();
        parent.DestroyWindow();
        DevTreeFake::Pump();
    }
    void SetRange(const SYSTEMTIME& start, const SYSTEMTIME& end)
    {
        for (int id : {IDC_TRKPLAY_START_DATE, IDC_TRKPLAY_START_TIME})
            ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
        for (int id : {IDC_TRKPLAY_END_DATE, IDC_TRKPLAY_END_TIME})
            ::SendDlgItemMessageW(panel.m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
    }
    void Click(int id) { panel.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void SetSpeed(int position)
    {
        HWND slider = ::GetDlgItem(panel.m_hWnd, IDC_TRKPLAY_SPEED);
        ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
        panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    }
    int TrackRequests()
    {
        int n = 0;
        for (const std::string& line : platform->Log())
            if (line.rfind("track of ", 0) == 0)
                ++n;
        return n;
    }
    // The handle the fake gave the track, as its calls print it.
    static std::string TrackKey()
    {
        const auto made = FakeGeoboard::CallsStartingWith("MAP_TKInsertTrack ");
        return made.empty() ? std::string("?") : made.back().substr(strlen("MAP_TKInsertTrack "));
    }
    bool Search()
    {
        Click(IDC_TRKPLAY_SEARCH);
        return PumpUntil([&] { return !panel.GetQuery().IsRunning(); });
    }

    static CFakePlatform* platform;
    FakeGeoboardScope geoboard;
    TempFolder temp;
    Recorder parent;
    TestPanel panel;
    int vehicle = 0;
};
CFakePlatform* TrackPlaybackWindow::platform;

TEST_F(TrackPlaybackWindow, ADayIsKeptStoredAndPlayedStepByStep)
{
    SetRange(Day(6, 0, 0), Day(6, 2, 0));
    SetSpeed(10);
    ASSERT_TRUE(Search());
    EXPECT_TRUE(panel.IsLastQueryComplete());
    const size_t kept = panel.GetKeptPoints().size();
    ASSERT_GE(kept, 4u);
    // Stored once, under the name of the vehicle and the range.
    const auto files = CGpsDataFiles::GetInstance().FindFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].strName, panel.GetFileName());
    // It plays by itself once complete, one step per point, and ends.
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackStopped) > 0 && parent.Count(kTrackPosition) > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return panel.GetPlayer().GetPlayState() == kTrackStateStopped; }));
    DevTreeFake::Pump();
    std::vector<WPARAM> steps = parent.Values(kTrackPosition);
    ASSERT_EQ(steps.size(), kept);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], i);
    EXPECT_EQ(parent.Values(kTrackPushed), std::vector<WPARAM>{kept});
    EXPECT_EQ(parent.Count(kTrackPointKept), static_cast<int>(kept));
    EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKInsertTrack").size(), 1u);
    const std::string key = TrackKey();
    EXPECT_FALSE(FakeGeoboard::CallsStartingWith("MAP_TKUpdateMarker " + key + " 999999 ").empty());
    EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKPushPoint").size(), kept);

    // A row chosen in the list moves the vehicle marker to its point.
    const CString longitude = FormatGpsLongitude(panel.GetPoint(2)->gps);
    parent.posted.clear();
    Click(IDC_TRKPLAY_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackPosition) > 0; }));
    panel.SendMessage(kTrackSelect, 2, 0);
    const auto moves = FakeGeoboard::CallsStartingWith("MAP_TKUpdateMarker");
    ASSERT_FALSE(moves.empty());
    EXPECT_NE(moves.back().find(" 999999 "), std::string::npos);
    EXPECT_NE(moves.back().find(DevTreeFake::Narrow(longitude)), std::string::npos);
    EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKSelectMarker").back(), "MAP_TKSelectMarker " + TrackKey() + " -1");
    EXPECT_TRUE(panel.messages.empty());
    EXPECT_TRUE(panel.texts.empty());
}

TEST_F(TrackPlaybackWindow, FastModeDrawsTheWholeLineInBatchesWithOnePosition)
{
    Click(IDC_TRKPLAY_FAST);
    ::SendDlgItemMessageW(panel.m_hWnd, IDC_TRKPLAY_FAST, BM_SETCHECK, BST_CHECKED, 0);
    SetRange(Day(6, 0, 0), Day(10, 0, 0));
    ASSERT_TRUE(Search());
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackStopped) > 0; }));
    DevTreeFake::Pump();
    const size_t kept = panel.GetKeptPoints().size();
    ASSERT_GT(kept, 1000u);
    EXPECT_EQ(parent.Values(kTrackPushed), (std::vector<WPARAM>{1000, kept}));
    EXPECT_EQ(parent.Values(kTrackPosition), std::vector<WPARAM>{kept - 1});
    const std::string track = "MAP_TKUpdateMarker " + TrackKey() + " ";
    EXPECT_EQ(FakeGeoboard::CallsStartingWith(track + "0 ").size(), 1u);
    EXPECT_EQ(FakeGeoboard::CallsStartingWith(track + "999999").size(), 0u);
    EXPECT_EQ(FakeGeoboard::CallsStartingWith(track + std::to_string(panel.GetPlayer().GetLastValid()) + " ").size(),
              1u);
    size_t parked = 0;
    for (TrackPointRecord* p : panel.GetKeptPoints())
        if (IsGpsFixValid(p->gps) && (p->gps.nStatus & 0x2000) && p != panel.GetKeptPoints().front() &&
            p != panel.GetKeptPoints().back())
            ++parked;
    EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKInsertMarker").size(), 1u + 2u + parked);
    EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKPushPoint").size(), kept);
    // The loading part of the slider is full.
    EXPECT_GT(panel.GetPositionSlider().m_nProgressHigh, 0);
    EXPECT_EQ(panel.GetPositionSlider().GetProgressPos(), panel.GetPositionSlider().m_nProgressHigh);
}

// Another thread sends the panel a message every few milliseconds and keeps the longest wait of those
// sent once playback had started.
class PlayProbe {
public:
    PlayProbe(HWND target, const std::atomic<ProbeClock::rep>& started)
        : m_thread([this, target, &started] {
              while (m_running) {
                  const ProbeClock::time_point sent = ProbeClock::now();
                  DWORD_PTR result = 0;
                  ::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
                  const ProbeClock::rep began = started;
                  if (began != 0 && sent.time_since_epoch().count() >= began) {
                      const double waited =
                          std::chrono::duration<double, std::milli>(ProbeClock::now() - sent).count();
                      worstMs = std::max(worstMs.load(), waited);
                      ++answered;
                  }
                  ::Sleep(5);
              }
              m_finished = true;
          })
    {
    }
    ~PlayProbe() { Stop(); }
    // On the panel's thread. The probe's last message may have been sent after that thread stopped
    // pumping: it is answered while the probe ends, or the join would wait out the send's time-out.
    void Stop()
    {
        m_running = false;
        while (m_thread.joinable() && !m_finished) {
            DevTreeFake::Pump();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<double> worstMs{0};
    std::atomic<int> answered{0};

private:
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// 100,000 points a day and a half apart from the start: fast mode draws them all, and the panel's
// thread answers meanwhile. The bound leaves room for the loaded machine; the goal is 200 ms.
TEST_F(TrackPlaybackWindow, FastModeAnswersWhileALongTrackPlaysAndDrawsEveryPoint)
{
    const double kBoundMs = 1000;
    Click(IDC_TRKPLAY_FAST);
    ::CheckRadioButton(panel.m_hWnd, IDC_TRKPLAY_NORMAL, IDC_TRKPLAY_FAST, IDC_TRKPLAY_FAST);
    SetRange(FakeLoggedIn::Time(2026, 12, 1, 0, 0, 0), FakeLoggedIn::Time(2026, 12, 12, 13, 46, 30));
    PlayProbe probe(panel.m_hWnd, panel.playStarted);
    ASSERT_TRUE(Search());
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackStopped) > 0; }, 300000));
    probe.Stop();
    DevTreeFake::Pump();
    const auto& kept = panel.GetKeptPoints();
    ASSERT_GE(kept.size(), 90000u);
    EXPECT_GT(probe.answered.load(), 0);
    EXPECT_LT(probe.worstMs.load(), kBoundMs);
    // The whole line, in the points' order.
    const std::vector<std::string> pushed = FakeGeoboard::CallsStartingWith("MAP_TKPushPoint ");
    ASSERT_EQ(pushed.size(), kept.size());
    const std::string prefix = "MAP_TKPushPoint " + TrackKey() + " ";
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(pushed[i], prefix + DevTreeFake::Narrow(FormatGpsLongitude(kept[i]->gps)) + " " +
                                 DevTreeFake::Narrow(FormatGpsLatitude(kept[i]->gps)))
            << i;
    // Drawn once, after the last point.
    const std::vector<std::string>& calls = FakeGeoboard::Calls();
    const auto drawn = std::find(calls.begin(), calls.end(), "MAP_TKDrawPoint " + TrackKey());
    ASSERT_NE(drawn, calls.end());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("MAP_TKDrawPoint ", 0) == 0; }),
              1);
    EXPECT_EQ(std::find_if(drawn, calls.end(),
                           [](const std::string& call) { return call.rfind("MAP_TKPushPoint ", 0) == 0; }),
              calls.end());
    EXPECT_EQ(parent.Values(kTrackPushed).back(), kept.size());
    EXPECT_EQ(parent.Values(kTrackPosition), std::vector<WPARAM>{kept.size() - 1});
    EXPECT_EQ(panel.GetPlayer().GetPlayState(), kTrackStateStopped);
}

// A point beyond the earth's range is no fix, and a wild point among the first does not turn the real
// points after it away: the same answer with its second point impossible and its third on another
// continent keeps every other point the plain answer keeps, and not the wild one.
TEST_F(TrackPlaybackWindow, AnImpossibleOrWildPointTakesNoTrackOver)
{
    using Place = std::pair<int32_t, int32_t>;
    auto places = [&] {
        std::vector<Place> kept;
        for (const TrackPointRecord* p : panel.GetKeptPoints())
            kept.emplace_back(p->gps.nLongitude, p->gps.nLatitude);
        return kept;
    };
    SetRange(Day(6, 0, 0), Day(6, 2, 0));
    ASSERT_TRUE(Search());
    const std::vector<Place> plain = places();
    ASSERT_GE(plain.size(), 10u);

    struct Tame {
        ~Tame() { TrackPlaybackWindow::platform->SetWildTrackPoints(false); }
    } tame;
    platform->SetWildTrackPoints(true);
    SetRange(Day(6, 0, 0), Day(6, 2, 1));  // the same rows, asked again
    ASSERT_TRUE(Search());
    const std::vector<Place> wild = places();
    EXPECT_TRUE(panel.messages.empty()) << "not too few points";
    ASSERT_EQ(wild.size(), plain.size() - 2);
    // The impossible point and the far one are dropped, and nothing is drawn there.
    std::vector<Place> expected = plain;
    expected.erase(expected.begin() + 1, expected.begin() + 3);
    EXPECT_EQ(wild, expected);
    for (const Place& p : wild) {
        EXPECT_LE(std::abs(p.first), 180000000);
        EXPECT_LE(std::abs(p.second), 90000000);
    }
}

// A track the fake serves point by point: a place and a stamp.
struct ScriptPoint {
    int32_t longitude, latitude;
    int64_t seconds;  // since 2000
};

void ServeTrack(CFakePlatform& platform, std::vector<ScriptPoint> track)
{
    const uint64_t count = track.size();
    platform.SetTrackScript(count, [track](const std::string& idno, uint64_t i) {
        const ScriptPoint& p = track[static_cast<size_t>(i)];
        return CFakeTracks::PointRow(idno, p.seconds, p.longitude, p.latitude);
    });
}

// The fleet's history again at the end of a test.
struct Untracked {
    CFakePlatform* platform;
    ~Untracked() { platform->SetTrackScript(0, nullptr); }
};

uint32_t PackedAt(int64_t seconds)
{
    const SYSTEMTIME t = CFakeTracks::Calendar(seconds);
    return CFakeFleet::PackTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// The tracks a platform sends and what the panel keeps, draws and stores of them: a point that cannot
// be where the vehicle is (an impossible position, or one it could not have reached by road in the
// time between the stamps) is dropped, and real movement is kept, however sparse or fast.
TEST_F(TrackPlaybackWindow, TheJumpFilterKeepsRealTracksAndDropsWhatCannotBe)
{
    Untracked untracked{platform};
    Click(IDC_TRKPLAY_FAST);
    ::SendDlgItemMessageW(panel.m_hWnd, IDC_TRKPLAY_FAST, BM_SETCHECK, BST_CHECKED, 0);
    const int64_t day = CFakeTracks::Seconds(Day(6, 0, 0));
    const int32_t lon0 = 113900000, lat0 = 22500000;
    const int32_t k100m = 898;  // millionths of a degree of latitude in 100 m
    // `count` points north from `metres` at `seconds`, each `step` metres and `stepSeconds` on.
    auto line = [&](size_t count, int64_t metres, int64_t seconds, int64_t step, int64_t stepSeconds) {
        std::vector<ScriptPoint> t;
        for (size_t i = 0; i < count; ++i)
            t.push_back({lon0, lat0 + static_cast<int32_t>((metres + step * static_cast<int64_t>(i)) * k100m / 100),
                         day + seconds + stepSeconds * static_cast<int64_t>(i)});
        return t;
    };
    const std::vector<ScriptPoint> real = line(120, 0, 0, 100, 10);
    const ScriptPoint wild = {lon0, lat0 + 7000 * k100m, 0};  // 700 km north
    auto withWild = [&](size_t at) {
        std::vector<ScriptPoint> t = real;
        ScriptPoint w = wild;
        w.seconds = day + static_cast<int64_t>(at) * 10 - 5;
        t.insert(t.begin() + static_cast<long>(at), w);
        return t;
    };
    auto join = [](std::vector<ScriptPoint> a, const std::vector<ScriptPoint>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<ScriptPoint> stale = {{lon0 - 486000, lat0, day}, {lon0 - 486000, lat0, day + 1}};  // 50 km west
    std::vector<ScriptPoint> scattered;
    for (int i = 0; i < 120; ++i)
        scattered.push_back({lon0 - 12000000 + ((i * 37) % 120) * 200000, lat0 + ((i * 53) % 120) * 100000, day + i * 10});
    std::vector<ScriptPoint> impossible = real;
    impossible[10] = {2147483647, 2147483647, impossible[10].seconds};
    impossible[50] = {181000000, 91000000, impossible[50].seconds};
    impossible[90] = {113900000, -91000000, impossible[90].seconds};

    const struct Case {
        const char* name;
        std::vector<ScriptPoint> track;
        std::vector<ScriptPoint> kept;  // by stamp; none: too few to play
    } cases[] = {
        {"one wild point first", withWild(0), real},
        {"one wild point second", withWild(1), real},
        {"one wild point in the middle", withWild(60), real},
        {"two agreeing stale points, then the real track", join(stale, line(118, 0, 2, 100, 10)),
         line(118, 0, 2, 100, 10)},
        {"a 15 km gap over 10 minutes", join(line(60, 0, 0, 100, 10), line(60, 5900 + 15000, 590 + 600, 100, 10)),
         join(line(60, 0, 0, 100, 10), line(60, 5900 + 15000, 590 + 600, 100, 10))},
        {"2 km apart, one a minute", line(120, 0, 0, 2000, 60), line(120, 0, 0, 2000, 60)},
        {"every point at a random place", scattered, {}},
        {"impossible positions", impossible,
         [&] {
             std::vector<ScriptPoint> t = real;
             t.erase(t.begin() + 90);
             t.erase(t.begin() + 50);
             t.erase(t.begin() + 10);
             return t;
         }()},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.messages.clear();
        ServeTrack(*platform, c.track);
        const size_t pushedBefore = FakeGeoboard::CallsStartingWith("MAP_TKPushPoint").size();
        SetRange(Day(6, 0, 0), Day(7, 0, ++round));  // a new query each time
        ASSERT_TRUE(Search());
        DevTreeFake::Pump();
        std::vector<uint32_t> stamps;
        for (const TrackPointRecord* p : panel.GetKeptPoints()) {
            stamps.push_back(p->gps.nValue0);
            EXPECT_LE(std::abs(p->gps.nLongitude), 180000000);
            EXPECT_LE(std::abs(p->gps.nLatitude), 90000000);
        }
        std::vector<uint32_t> expected;
        for (const ScriptPoint& p : c.kept)
            expected.push_back(PackedAt(p.seconds));
        EXPECT_EQ(stamps, expected);
        // What is drawn and stored is what is kept.
        bool found = false;
        for (const auto& file : CGpsDataFiles::GetInstance().FindFiles()) {
            if (file.strName != panel.GetFileName())
                continue;
            found = true;
            CTrackPointPool pool;
            std::vector<TrackPointRecord*> stored;
            int device = 0;
            CString name;
            bool recomputed = false;
            ASSERT_TRUE(CGpsDataFiles::GetInstance().Load(file.strName, device, name, stored, pool, recomputed));
            std::vector<uint32_t> storedStamps;
            for (TrackPointRecord* p : stored) {
                storedStamps.push_back(p->gps.nValue0);
                pool.GiveBack(p);
            }
            EXPECT_EQ(storedStamps, expected);
        }
        if (expected.empty()) {
            EXPECT_FALSE(found);
            EXPECT_EQ(panel.messages, std::vector<int>{39621});
        } else {
            EXPECT_TRUE(found);
            EXPECT_TRUE(panel.messages.empty());
            EXPECT_TRUE(PumpUntil(
                [&] { return FakeGeoboard::CallsStartingWith("MAP_TKPushPoint").size() >= pushedBefore + expected.size(); }));
            EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKPushPoint").size(), pushedBefore + expected.size());
        }
    }
}

// An answer far beyond any vehicle's day is taken up to the bound: the query is ended there, the
// operator told, what came is played, and nothing is stored as if it were the whole track.
TEST_F(TrackPlaybackWindow, ATrackBeyondTheBoundIsCutThereToldAndNotStored)
{
    Untracked untracked{platform};
    Click(IDC_TRKPLAY_FAST);
    ::SendDlgItemMessageW(panel.m_hWnd, IDC_TRKPLAY_FAST, BM_SETCHECK, BST_CHECKED, 0);
    const int64_t day = CFakeTracks::Seconds(Day(0, 0, 0));
    // Well-formed points 10 m apart on a circle of 5 km, 23 a second: twice the bound.
    const uint64_t count = 2ull * CTrackQuery::kMaxPoints;
    platform->SetTrackScript(count, [day](const std::string& idno, uint64_t i) {
        const double angle = static_cast<double>(i % 3142) * 2 * 3.14159265358979 / 3142;
        return CFakeTracks::PointRow(idno, day + static_cast<int64_t>(i / 23),
                                     113900000 + static_cast<int32_t>(std::lround(std::cos(angle) * 48600)),
                                     22500000 + static_cast<int32_t>(std::lround(std::sin(angle) * 44900)));
    });
    SetRange(Day(0, 0, 0), Day(23, 59, 59));
    Click(IDC_TRKPLAY_SEARCH);
    ASSERT_TRUE(PumpUntil([&] { return !panel.GetQuery().IsRunning(); }, 180000));
    DevTreeFake::Pump();
    ASSERT_EQ(panel.texts.size(), 1u);
    CString told;
    told.Format(LangText(39623).GetString(), static_cast<int>(CTrackQuery::kMaxPoints));
    EXPECT_EQ(CString(panel.texts[0]), told);
    EXPECT_TRUE(panel.messages.empty());
    EXPECT_EQ(panel.GetKeptPoints().size(), CTrackQuery::kMaxPoints);
    EXPECT_TRUE(CGpsDataFiles::GetInstance().FindFiles().empty());
    // The answer was ended by the client, long before its end.
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& line : platform->Log())
            if (line.rfind("track answer ", 0) == 0)
                return true;
        return false;
    }));
    std::string ended;
    for (const std::string& line : platform->Log())
        if (line.rfind("track answer ", 0) == 0)
            ended = line;
    EXPECT_EQ(ended.rfind("track answer cut after ", 0), 0u) << ended;
    const uint64_t sent = strtoull(ended.c_str() + strlen("track answer cut after "), nullptr, 10);
    EXPECT_LT(sent, count);
    // Points beyond the bound were refused, not kept: the pool holds the kept ones and little more.
    EXPECT_LT(panel.GetPool().GetTotalCount(), static_cast<int>(CTrackQuery::kMaxPoints) + 4 * CTrackPointPool::kBlock);
}

TEST_F(TrackPlaybackWindow, TheSameSearchTwiceReplaysWithoutAskingAgain)
{
    SetRange(Day(7, 0, 0), Day(7, 1, 0));
    SetSpeed(10);
    const int before = TrackRequests();
    ASSERT_TRUE(Search());
    ASSERT_EQ(TrackRequests(), before + 1);
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackPlayStart) > 0; }));
    const int starts = parent.Count(kTrackPlayStart);
    Click(IDC_TRKPLAY_SEARCH);
    EXPECT_FALSE(panel.GetQuery().IsRunning());
    EXPECT_EQ(parent.Count(kTrackPlayStart), starts);  // posted, not yet seen
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackPlayStart) > starts; }));
    EXPECT_EQ(TrackRequests(), before + 1);
    // One second more is another query.
    SetRange(Day(7, 0, 0), Day(7, 1, 1));
    ASSERT_TRUE(Search());
    EXPECT_EQ(TrackRequests(), before + 2);
}

TEST_F(TrackPlaybackWindow, ACancelShowsNoFailureAndKeepsNoLatePoint)
{
    std::string said;
    ASSERT_TRUE(platform->Command("track stall", said));
    SetRange(Day(0, 0, 0), Day(23, 59, 59));
    Click(IDC_TRKPLAY_SEARCH);
    ASSERT_TRUE(panel.GetQuery().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !panel.GetKeptPoints().empty(); }));
    Click(IDC_TRKPLAY_SEARCH);
    EXPECT_FALSE(panel.GetQuery().IsRunning());
    platform->Command("track cut", said);
    platform->Command("track flow", said);
    const DWORD until = GetTickCount() + 1500;
    PumpUntil([&] { return GetTickCount() > until; });
    EXPECT_TRUE(panel.GetKeptPoints().empty());
    EXPECT_TRUE(panel.texts.empty());
    EXPECT_TRUE(panel.messages.empty());
    EXPECT_EQ(panel.GetPool().GetFreeCount(), panel.GetPool().GetTotalCount());
}

TEST_F(TrackPlaybackWindow, ARefusedQueryShowsItsResultText)
{
    platform->Refuse(4, 1, 23);
    SetRange(Day(6, 0, 0), Day(7, 0, 0));
    const bool ended = Search();
    platform->Refuse(4, 1, 0);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(PumpUntil([&] { return !panel.texts.empty(); }));
    const CString expected = CString(CLangTable::GetInstance()->GetString(39620).c_str()) + L":" +
                             FormatResultMessage(23);
    EXPECT_EQ(DevTreeFake::Narrow(panel.texts[0]), DevTreeFake::Narrow(expected));
    EXPECT_FALSE(panel.IsLastQueryComplete());
}

// With a detail panel that takes batches, the points kept from what arrived while the window was busy
// reach it in one call, and no message per point is posted.
TEST_F(TrackPlaybackWindow, KeptPointsReachTheDetailPanelABatchAtATime)
{
    std::vector<size_t> batches;
    std::vector<TrackPointRecord*> passed;
    panel.SetPassKeptPoints([&](const std::vector<TrackPointRecord*>& points) {
        batches.push_back(points.size());
        passed.insert(passed.end(), points.begin(), points.end());
    });
    SetRange(Day(6, 0, 0), Day(8, 0, 0));
    Click(IDC_TRKPLAY_SEARCH);
    // Not pumped until the end has been posted behind the points.
    MSG msg;
    const DWORD start = GetTickCount();
    while (!PeekMessageW(&msg, panel.m_hWnd, CTrackQuery::kQueryMessage, CTrackQuery::kQueryMessage, PM_NOREMOVE)) {
        ASSERT_LT(GetTickCount() - start, 30000u) << "no end";
        Sleep(5);
    }
    ASSERT_TRUE(PumpUntil([&] { return !panel.GetQuery().IsRunning(); }));
    DevTreeFake::Pump();
    const std::vector<TrackPointRecord*>& kept = panel.GetKeptPoints();
    ASSERT_GE(kept.size(), 100u);
    EXPECT_EQ(std::vector<size_t>{kept.size()}, batches);
    EXPECT_EQ(kept, passed) << "every kept point, in order";
    EXPECT_EQ(0, parent.Count(kTrackPointKept));
    panel.SetPassKeptPoints(nullptr);
}

TEST_F(TrackPlaybackWindow, TwoPointsAreTooFewAndTheListLetsThemGoFirst)
{
    SetRange(Day(6, 0, 0), Day(6, 0, 10));
    ASSERT_TRUE(Search());
    ASSERT_TRUE(PumpUntil([&] { return !panel.messages.empty(); }));
    DevTreeFake::Pump();
    EXPECT_EQ(panel.messages, std::vector<int>{39621});
    EXPECT_TRUE(panel.GetKeptPoints().empty());
    EXPECT_TRUE(CGpsDataFiles::GetInstance().FindFiles().empty());
    // The points the list was told of are taken back before their buffers are reused.
    ASSERT_GE(parent.Count(kTrackPointKept), 1);
    size_t lastKept = 0, release = 0;
    for (size_t i = 0; i < parent.posted.size(); ++i) {
        if (parent.posted[i].message == kTrackPointKept)
            lastKept = i;
        if (parent.posted[i].message == kTrackReleasing && release == 0)
            release = i;
    }
    EXPECT_GT(release, lastKept);
    EXPECT_EQ(panel.GetPool().GetFreeCount(), panel.GetPool().GetTotalCount());
}

TEST_F(TrackPlaybackWindow, AStoredTrackReopensAndPlays)
{
    SetRange(Day(8, 0, 0), Day(8, 1, 0));
    SetSpeed(10);
    ASSERT_TRUE(Search());
    ASSERT_TRUE(PumpUntil(
        [&] { return panel.GetPlayer().GetPlayState() == kTrackStateStopped && parent.Count(kTrackStopped) > 0; }));
    const size_t kept = panel.GetKeptPoints().size();
    panel.storedTrack = panel.GetFileName();
    parent.posted.clear();
    FakeGeoboard::Calls().clear();
    Click(IDC_TRKPLAY_OPEN);
    EXPECT_EQ(panel.GetKeptPoints().size(), kept);
    EXPECT_EQ(panel.GetPlayer().GetPlayState(), kTrackStatePlaying);
    ASSERT_TRUE(PumpUntil([&] { return panel.GetPlayer().GetPlayState() == kTrackStateStopped; }));
    DevTreeFake::Pump();
    EXPECT_EQ(parent.Count(kTrackPointKept), static_cast<int>(kept));
    EXPECT_EQ(parent.Values(kTrackTotal), std::vector<WPARAM>{kept});
    EXPECT_EQ(parent.Count(kTrackPosition), static_cast<int>(kept));
    EXPECT_EQ(FakeGeoboard::CallsStartingWith("MAP_TKPushPoint").size(), kept);
}

TEST_F(TrackPlaybackWindow, StartNotBeforeEndAsksNothing)
{
    SetRange(Day(6, 0, 0), Day(6, 0, 0));
    const int before = TrackRequests();
    Click(IDC_TRKPLAY_SEARCH);
    EXPECT_EQ(panel.messages, std::vector<int>{27029});
    EXPECT_FALSE(panel.GetQuery().IsRunning());
    EXPECT_EQ(TrackRequests(), before);
}

// Normal mode plays once more than 100 kept points wait ahead, while the rest still comes; fast mode
// waits for the end.
TEST_F(TrackPlaybackWindow, NormalModeStartsPlayingBeforeTheAnswerEnds)
{
    for (int mode : {kTrackModeNormal, kTrackModeFast}) {
        SCOPED_TRACE(mode);
        const int radio = mode == kTrackModeNormal ? IDC_TRKPLAY_NORMAL : IDC_TRKPLAY_FAST;
        Click(radio);
        ::CheckRadioButton(panel.m_hWnd, IDC_TRKPLAY_NORMAL, IDC_TRKPLAY_FAST, radio);
        // The answer holds after its first few hundred rows.
        platform->StallTrackAnswers(true, 300);
        SetRange(Day(0, 0, 0), Day(23, 59, 59));
        parent.posted.clear();
        Click(IDC_TRKPLAY_SEARCH);
        ASSERT_TRUE(panel.GetQuery().IsRunning());
        ASSERT_TRUE(PumpUntil([&] { return panel.GetReceivedCount() > 250; }));
        DevTreeFake::Pump();
        EXPECT_TRUE(panel.GetQuery().IsRunning());
        EXPECT_GT(panel.GetKeptPoints().size(), 100u);
        if (mode == kTrackModeNormal) {
            EXPECT_EQ(panel.GetPlayer().GetPlayState(), kTrackStatePlaying);
            EXPECT_EQ(parent.Count(kTrackPlayStart), 1);
        } else {
            EXPECT_EQ(panel.GetPlayer().GetPlayState(), kTrackStateStopped);
            EXPECT_EQ(parent.Count(kTrackPlayStart), 0);
        }
        Click(IDC_TRKPLAY_SEARCH);
        platform->StallTrackAnswers(false);
        platform->CutTrackAnswers();
        DevTreeFake::Pump();
    }
}

// The hidden group and vehicle lists: the top groups, then a group's recorders of type 3, and the
// chosen one becomes the panel's vehicle.
TEST_F(TrackPlaybackWindow, TheHiddenListsChooseARecorderOfAGroup)
{
    HWND groups = ::GetDlgItem(panel.m_hWnd, IDC_TRKPLAY_GROUPS),
         devices = ::GetDlgItem(panel.m_hWnd, IDC_TRKPLAY_DEVICES);
    EXPECT_FALSE(::IsWindowVisible(groups));
    EXPECT_FALSE(::IsWindowVisible(devices));
    auto command = [&](int id, int code, HWND from) {
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
    };
    auto itemData = [](HWND list) {
        std::vector<int> data;
        const int n = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            data.push_back(static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, i, 0)));
        std::sort(data.begin(), data.end());
        return data;
    };
    const CFakeFleet& fleet = platform->Fleet();
    std::vector<int> topGroups;
    for (const CFakeFleet::Group& g : fleet.Groups())
        if (g.nParent == 0)
            topGroups.push_back(g.nId);
    std::sort(topGroups.begin(), topGroups.end());
    // Twice: a second drop-down lists each group once.
    for (int round = 0; round < 2; ++round) {
        command(IDC_TRKPLAY_GROUPS, CBN_DROPDOWN, groups);
        EXPECT_EQ(itemData(groups), topGroups);
    }
    size_t recorders = 0, others = 0;
    int chosen = 0;
    for (int at = 0; at < static_cast<int>(topGroups.size()); ++at) {
        ::SendMessageW(groups, CB_SETCURSEL, at, 0);
        command(IDC_TRKPLAY_GROUPS, CBN_SELCHANGE, groups);
        const int group = static_cast<int>(::SendMessageW(groups, CB_GETITEMDATA, at, 0));
        std::vector<int> expected;
        for (const CFakeFleet::Vehicle& v : fleet.Vehicles()) {
            if (v.nGroup != group)
                continue;
            if (v.nType == 3)
                expected.push_back(v.nId);
            else
                ++others;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(itemData(devices), expected) << "group " << group;
        recorders += expected.size();
        if (!expected.empty() && !chosen) {
            chosen = expected.back();
            for (int i = 0; i < static_cast<int>(expected.size()); ++i)
                if (static_cast<int>(::SendMessageW(devices, CB_GETITEMDATA, i, 0)) == chosen)
                    ::SendMessageW(devices, CB_SETCURSEL, i, 0);
            DevTreeFake::Pump();
            parent.posted.clear();
            command(IDC_TRKPLAY_DEVICES, CBN_SELCHANGE, devices);
            EXPECT_EQ(panel.GetVehicle(), chosen);
            DevTreeFake::Pump();
            EXPECT_EQ(parent.Values(kTrackVehicle), std::vector<WPARAM>{static_cast<WPARAM>(chosen)});
        }
    }
    // The fleet has both kinds, so the type rule was put to work.
    EXPECT_GT(recorders, 0u);
    EXPECT_GT(others, 0u);
    EXPECT_NE(chosen, 0);
}

// Inside the group boxes, which draw only their frames, the panel's own colour: what the page shown
// before left on the screen there is painted over when the panel is shown.
TEST_F(TrackPlaybackWindow, ThePanelPaintsInsideItsGroupBoxes)
{
    parent.SetWindowPos(nullptr, 0, 0, 420, 800, SWP_NOZORDER | SWP_SHOWWINDOW);
    DevTreeFake::Pump();
    const COLORREF back = CUiColorStore::GetInstance().GetRecordSearchColor();
    struct Case {
        int box;
        POINT free;  // in dialog units: inside the box, under no control
    } cases[] = {{IDC_TRKPLAY_VEHICLE_BOX, {60, 28}},
                 {IDC_TRKPLAY_TIME_BOX, {7, 70}},
                 {IDC_TRKPLAY_POSITION_BOX, {7, 145}},
                 {IDC_TRKPLAY_MODE_BOX, {70, 190}}};
    for (const Case& c : cases) {
        RECT r = {c.free.x, c.free.y, c.free.x + 1, c.free.y + 1};
        ::MapDialogRect(panel.m_hWnd, &r);
        POINT at = {r.left, r.top};
        HWND box = ::GetDlgItem(panel.m_hWnd, c.box);
        ASSERT_NE(nullptr, box);
        ::MapWindowPoints(panel.m_hWnd, box, &at, 1);
        // The previous page's pixels, as they are left behind on the screen.
        panel.ShowWindow(SW_HIDE);
        HDC dc = ::GetDC(parent.m_hWnd);
        RECT all;
        ::GetClientRect(parent.m_hWnd, &all);
        HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
        ::FillRect(dc, &all, magenta);
        ::DeleteObject(magenta);
        ::ReleaseDC(parent.m_hWnd, dc);
        ::ValidateRect(parent.m_hWnd, nullptr);
        EXPECT_EQ(RGB(255, 0, 255), ShownPixel(box, at.x, at.y)) << c.box;
        panel.ShowWindow(SW_SHOW);
        ::UpdateWindow(panel.m_hWnd);
        DevTreeFake::Pump();
        EXPECT_EQ(back, ShownPixel(box, at.x, at.y)) << c.box;
    }
}

// A track marker's popup carries the km its point lies from the track's first point, with distance
// mode 1 and the mileage-recomputed flag.
class RecordingPopups : public CMapVehicleTexts {
public:
    using CMapVehicleTexts::BuildVehiclePopupHtml;
    CString BuildVehiclePopupHtml(const GpsBlock&, CDevBase*, int distanceMode, double distance,
                                  int mileageOnly) const override
    {
        CString text;
        text.Format(L"popup %d %.3f %d", distanceMode, distance, mileageOnly);
        return text;
    }
};

TEST_F(TrackPlaybackWindow, MarkerPopupsGiveTheDistanceFromTheFirstPoint)
{
    RecordingPopups popups;
    CMapVehicleTexts::Install(&popups);
    Click(IDC_TRKPLAY_FAST);
    ::CheckRadioButton(panel.m_hWnd, IDC_TRKPLAY_NORMAL, IDC_TRKPLAY_FAST, IDC_TRKPLAY_FAST);
    SetRange(Day(9, 0, 0), Day(11, 0, 0));
    ASSERT_TRUE(Search());
    ASSERT_TRUE(PumpUntil([&] { return parent.Count(kTrackStopped) > 0; }));
    CMapVehicleTexts::Install(nullptr);
    const auto& kept = panel.GetKeptPoints();
    ASSERT_GE(kept.size(), 3u);
    const int last = panel.GetPlayer().GetLastValid();
    ASSERT_GT(last, 0);
    const double km = (static_cast<double>(static_cast<uint32_t>(kept[static_cast<size_t>(last)]->gps.nMileage)) -
                       static_cast<uint32_t>(kept.front()->gps.nMileage)) *
                      0.001;
    ASSERT_GT(km, 1.0);
    char expected[64];
    snprintf(expected, sizeof expected, "[popup 1 %.3f 0]", km);
    const std::string track = "MAP_TKUpdateMarker " + TrackKey() + " ";
    const auto firstMarker = FakeGeoboard::CallsStartingWith(track + "0 ");
    const auto lastMarker = FakeGeoboard::CallsStartingWith(track + std::to_string(last) + " ");
    ASSERT_EQ(firstMarker.size(), 1u);
    ASSERT_EQ(lastMarker.size(), 1u);
    EXPECT_NE(firstMarker[0].find("[popup 1 0.000 0]"), std::string::npos) << firstMarker[0];
    EXPECT_NE(lastMarker[0].find(expected), std::string::npos) << lastMarker[0] << " / " << expected;
}

// The page: its children, the panel 245 wide, the map over 0.618 of the height.
TEST(TrackHostWindow, ChildrenAndLayout)
{
    FakeGeoboardScope geoboard;
    DevTreeFake::RecordingHost treeHost;
    CDevTreeHost::Install(&treeHost);
    Recorder parent;
    ASSERT_TRUE(parent.Create(IDD_FIXED_GPS, nullptr));
    parent.ShowWindow(SW_SHOW);
    CDlgTrackHost host(&parent);
    ASSERT_TRUE(host.Create(IDD_TRACK_HOST, &parent));
    host.ShowWindow(SW_SHOW);
    auto shown = [](CWnd* w) { return (::GetWindowLongW(w->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0; };
    ASSERT_NE(host.GetMapView(), nullptr);
    ASSERT_NE(host.GetPlaybackPanel(), nullptr);
    ASSERT_NE(host.GetDetailPanel(), nullptr);
    ASSERT_NE(host.GetLoading(), nullptr);
    EXPECT_FALSE(shown(host.GetLoading()));
    EXPECT_TRUE(shown(host.GetMapView()));
    EXPECT_TRUE(shown(host.GetDetailPanel()));
    EXPECT_TRUE(shown(host.GetPlaybackPanel()));
    host.SetWindowPos(nullptr, 0, 0, 1200, 1000, SWP_NOZORDER);
    auto rectOf = [&](CWnd* child) {
        RECT r;
        ::GetWindowRect(child->GetSafeHwnd(), &r);
        ::MapWindowPoints(nullptr, host.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT client;
    ::GetClientRect(host.m_hWnd, &client);
    const RECT panel = rectOf(host.GetPlaybackPanel()), map = rectOf(host.GetMapView()),
               detail = rectOf(host.GetDetailPanel());
    EXPECT_EQ(panel.right, 245);
    EXPECT_EQ(map.left, 246);
    EXPECT_EQ(map.top, 0);
    EXPECT_EQ(map.bottom, static_cast<int>(client.bottom * 0.618));
    EXPECT_EQ(detail.top, map.bottom);
    EXPECT_EQ(detail.right, client.right - 1);
    // Display flag 5 off: the next layout hides the map at every size.
    treeHost.flag5 = false;
    for (int height : {900, 700}) {
        host.SetWindowPos(nullptr, 0, 0, 1200, height, SWP_NOZORDER);
        EXPECT_FALSE(shown(host.GetMapView()));
        EXPECT_EQ(rectOf(host.GetDetailPanel()).top, 0);
    }

    // 5639 shows and hides the loading animation.
    host.SendMessage(kTrackBusy, 1, 0);
    EXPECT_TRUE(shown(host.GetLoading()));
    host.SendMessage(kTrackBusy, 0, 0);
    EXPECT_FALSE(shown(host.GetLoading()));
    host.DestroyWindow();
    parent.DestroyWindow();
    CDevTreeHost::Install(nullptr);
}
}  // namespace
