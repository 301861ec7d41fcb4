#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "fakeplatform.h"
#include "fakerecordings.h"
#include "video/records/playbackbar.h"
#include "video/records/playbackpane.h"
#include "video/records/playbacksession.h"
#include "video/records/recordaxisgeometry.h"
#include "video/records/recordmessages.h"
#include "video/records/recordresultspanel.h"
#include "video/records/recordsearch.h"
#include "video/records/recordsearchpage.h"
#include "video/records/recordtimeaxis.h"
#include "streamhub.h"
#include "videotesthelpers.h"

// Recordings whose end second is below their start run into the next day: a recording from 23:50 to
// 00:10 comes as (85800, 600) and is drawn, found on the axis, played, timed and sought like one of
// 1200 seconds; beside it one that ends at midnight's edge and one at the day's start.

using VideoTest::PumpUntil;

namespace {
CFakePlatform* g_platform = nullptr;

struct MidnightCase {
    int channel;
    uint32_t start, end;
    RECT bar;                   // in the axis of a client rectangle 0, 0, 500, 200 with 4 rows, row 0
    bool hitAt85850, hitAt300;  // a double-click on its channel's row plays it
    int lengthMs;
    const wchar_t* timeAt60s;  // the play time 60 seconds into it
    int sliderAt60s;
    int seekMsAt50;  // slider position 50
};

const MidnightCase kCases[] = {
    {0, 85800, 600, {477, 1, 481, 39}, true, false, 1200000, L"23:51:00", 5, 600000},
    {0, 0, 600, {1, 1, 4, 39}, false, true, 600000, L"00:01:00", 10, 300000},
    {1, 85800, 86399, {477, 1, 480, 39}, true, false, 599000, L"23:51:00", 10, 299000},
};

class RecordMidnight : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_platform = VideoTest::StartRecordPlatform(VideoTest::RecordPlatformOptions(VX_BARS_CLIP), "MIDNIGHT");
        ASSERT_NE(nullptr, g_platform);
    }
    static void TearDownTestSuite() { VideoTest::StopRecordPlatform(g_platform); }
    void SetUp() override
    {
        m_host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_host);
        m_page = new CRecordSearchPage(CWnd::FromHandle(m_host));
        ASSERT_TRUE(m_page->Create(m_page->m_nIDTemplate, CWnd::FromHandle(m_host)));
        m_page->ShowWindow(SW_SHOW);
        ::SetWindowPos(m_page->GetSafeHwnd(), nullptr, 0, 0, 1000, 600, SWP_NOZORDER);
        ASSERT_NE(nullptr, m_page->GetResults());
        ASSERT_NE(nullptr, m_page->GetPlayback());
    }
    void TearDown() override
    {
        m_page->DestroyWindow();
        delete m_page;
        DestroyWindow(m_host);
    }
    const CFakeFleet::Vehicle& MidnightVehicle()
    {
        static CFakeFleet fleet = g_platform->Fleet();
        return fleet.Vehicles()[static_cast<size_t>(fleet.Find(CFakeRecordings::kMidnightVehicle))];
    }
    // The storage server's file of the case, as its search lists it, as the only row of the results.
    bool ListOnly(const MidnightCase& c, RecordRow& row)
    {
        const CFakeFleet::Vehicle& v = MidnightVehicle();
        for (const auto& f : g_platform->Recordings().Files(v, 2026, 12, 14, false)) {
            if (f.fileKind != 2 || f.type != 0 || f.channel != c.channel || f.start != c.start || f.end != c.end)
                continue;
            row = RecordRow();
            strncpy(row.info.szFileName, f.name.c_str(), sizeof row.info.szFileName - 1);
            strncpy(row.info.szDevIdno, v.idno.c_str(), sizeof row.info.szDevIdno - 1);
            row.info.dwYear = 2026;
            row.info.dwMonth = 12;
            row.info.dwDay = 14;
            row.info.dwStart = f.start;
            row.info.dwEnd = f.end;
            row.info.dwChannel = static_cast<uint32_t>(f.channel);
            row.info.dwSize = f.size;
            row.info.dwLocation = 2;
            row.dwFileType = RECORD_FILE_VIDEO;
            row.dwLocation = RECORD_LOCATION_STORAGE;
            CRecordResultsPanel* results = m_page->GetResults();
            results->SendMessage(WM_RECORD_SEARCH_STARTED, RECORD_FILE_VIDEO, 0);
            results->SendMessage(WM_RECORD_VEHICLE, static_cast<WPARAM>(v.nId), 0);
            results->SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(new RecordRow(row)), 0);
            return results->GetRowCount() == 1;
        }
        return false;
    }
    bool Logged(const std::string& part)
    {
        for (const auto& line : g_platform->Log())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // A double-click on the axis at the second of the channel's row; true when it played the row's file.
    bool AxisPlays(const RecordRow& row, int second)
    {
        CPlaybackBar* bar = m_page->GetPlayback()->GetBar();
        bar->StopPlayback();
        m_page->GetResults()->SendMessage(WM_RECORD_AXIS_DBLCLK, static_cast<WPARAM>(second),
                                          static_cast<LPARAM>(row.info.dwChannel));
        return bar->GetState() != CPlaybackBar::kStopped &&
               strcmp(bar->GetSession()->GetRecord().szFileName, row.info.szFileName) == 0;
    }

    HWND m_host = nullptr;
    CRecordSearchPage* m_page = nullptr;
};

int PlayMs(CPlaybackBar* bar)
{
    int t = 0;
    STREAMHUB_PBGetPlayTime(bar->GetSession()->GetHandle(), &t);
    return t;
}

// The colour the axis paints at a point.
COLORREF AxisColour(CRecordTimeAxis* axis, int x, int y)
{
    RECT client;
    ::GetClientRect(axis->GetSafeHwnd(), &client);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    axis->PaintTo(dc);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return colour;
}
}

// Each case's bar, its hits on the axis, the length the platform is asked for, the play time and the
// slider 60 seconds in, and a seek to the middle.
TEST_F(RecordMidnight, ARecordingOverMidnightIsDrawnPlayedAndSoughtLikeAnyOther)
{
    const CRecordAxisGeometry fixed(RECT{0, 0, 500, 200}, 4);
    for (const MidnightCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        RecordRow row;
        ASSERT_TRUE(ListOnly(c, row)) << "the platform holds the file";
        const std::string name = row.info.szFileName;
        CPlaybackBar* bar = m_page->GetPlayback()->GetBar();

        // The bar: the searched day's part, up to 24:00 for one that runs into the next day.
        const RECT r = fixed.BarRect(0, c.start, c.end);
        EXPECT_EQ(c.bar.left, r.left);
        EXPECT_EQ(c.bar.right, r.right);
        EXPECT_EQ(c.bar.top, r.top);
        EXPECT_EQ(c.bar.bottom, r.bottom);
        CRecordTimeAxis* axis = m_page->GetResults()->GetAxis();
        EXPECT_EQ(1u, axis->GetBars(c.channel).size());
        const RECT shown = axis->Geometry().BarRect(c.channel, c.start, c.end);
        EXPECT_EQ(0x0001760Fu, AxisColour(axis, std::max(shown.left, shown.right - 2), shown.top + 2))
            << "its bar's right end is drawn";

        // The axis finds it where its bar is, and plays it from the clicked second's place in it.
        EXPECT_EQ(c.hitAt85850, AxisPlays(row, 85850));
        if (c.hitAt85850) {
            EXPECT_TRUE(PumpUntil([&] {
                return Logged(name + " channel " + std::to_string(c.channel) + " from " +
                              std::to_string((85850 - c.start) * 1000) + " ms");
            }));
        }
        EXPECT_EQ(c.hitAt300, AxisPlays(row, 300));

        // Played from the list sixty seconds in: the length asked for, the play time and the slider.
        bar->StopPlayback();
        m_page->GetResults()->RequestPlay(&row, c.channel, 60000);
        ASSERT_EQ(CPlaybackBar::kPlaying, bar->GetState());
        bar->OnPlayButton();
        ASSERT_EQ(CPlaybackBar::kPaused, bar->GetState());
        EXPECT_TRUE(PumpUntil([&] {
            return Logged("playback of " + std::string(row.info.szDevIdno) + " " + name + ": length " +
                          std::to_string(c.lengthMs) + " ms");
        }));
        int position = -1;
        CString text;
        EXPECT_TRUE(PumpUntil([&] { return bar->GetSession()->GetPlayPosition(position, text); }, 10000));
        EXPECT_STREQ(c.timeAt60s, text.GetString());
        EXPECT_EQ(c.sliderAt60s, position);

        // Playing, the slider and the play time move; a seek to the middle is taken.
        bar->OnPlayButton();
        ASSERT_EQ(CPlaybackBar::kPlaying, bar->GetState());
        EXPECT_TRUE(PumpUntil([&] { return !bar->GetCurrentText().IsEmpty() && bar->GetSlider().GetPos() > 0; }));
        bar->GetSlider().SetPos(50);
        bar->SeekToSlider();
        EXPECT_TRUE(PumpUntil([&] {
            const int t = PlayMs(bar);
            return Logged(name + " channel " + std::to_string(c.channel) + " from " + std::to_string(c.seekMsAt50) +
                          " ms") ||
                   (t >= c.seekMsAt50 - 1000 && t <= c.seekMsAt50 + 5000);
        })) << PlayMs(bar);
        bar->StopPlayback();
    }
}
