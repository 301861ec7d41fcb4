// The schedule bars painted into memory, and the week editor driven by its messages, in process.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "alarmstatic.h"
#include "dlgrecordsetting.h"
#include "recrodstaticex.h"
#include "windowtext.h"

namespace {

// Paints the schedule bars into a memory bitmap and compares single pixels, then creates the week
// editor and drives it by window messages. The bars take their spans through SetSegment and paint
// on Draw, so spans are set first and pixels read last. The editor reads a stored day from its
// target while it is created and writes buckets back on OK; the fake target supplies the one and
// records the other. Mode and day are set on the editor before Create. The times built here carry
// today's date.
SYSTEMTIME At(int hour, int minute, int second)
{
    SYSTEMTIME time = {};
    GetLocalTime(&time);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = 0;
    return time;
}

// A bar drawn into a memory bitmap of its size.
class CMemoryCanvas {
public:
    // The bitmap is made to match the screen and not m_dc, because a new memory DC holds a
    // monochrome bitmap and one compatible with it would lose the colours.
    CMemoryCanvas(int width, int height) : m_rect{0, 0, width, height}
    {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        // The DC's first bitmap is kept, as the destructor has to put it back.
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~CMemoryCanvas()
    {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
        // first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }
    HDC m_dc;
    RECT m_rect;

private:
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// A COLORREF holds blue, green, red from the high byte down, so kFill is red 0x2E, green 0x8B,
// blue 0x57.
const COLORREF kBack = 0xAAAAAA, kFill = 0x578B2E, kBlack = 0;

TEST(TunedeckScheduleBars, AlarmBarFillsItsSpanAndDrawsTheTicks)
{
    // 600 pixels make 25 to the hour, which keeps the whole hours on exact columns.
    const int w = 600, h = 40;
    CAlarmStatic bar;
    bar.SetSegment(0, 0, At(2, 0, 0), At(4, 0, 0));
    bar.SetSegment(0, 1, At(13, 0, 0), At(13, 0, 0));  // empty: nothing drawn
    bar.SetSegment(1, 2, At(8, 0, 0), At(9, 0, 0));    // another kind: ignored
    bar.SetSegment(0, 4, At(8, 0, 0), At(9, 0, 0));    // no fifth span
    CMemoryCanvas canvas(w, h);
    bar.Draw(canvas.m_dc, canvas.m_rect);
    const int x0 = CAlarmStatic::TimeToX(At(2, 0, 0), w), x1 = CAlarmStatic::TimeToX(At(4, 0, 0), w);
    ASSERT_EQ(x0, 50);
    ASSERT_EQ(x1, 100);
    const int row = h - 3;  // below the centred text
    EXPECT_EQ(canvas.At(x0, row), kFill);
    EXPECT_EQ(canvas.At(x1 - 1, row), kFill);
    EXPECT_EQ(canvas.At(x0 - 1, row), kBack);
    // The end of a span is exclusive: 2 to 4 o'clock fills columns 50 to 99, and 100 is background
    // again.
    EXPECT_EQ(canvas.At(x1, row), kBack);
    EXPECT_EQ(canvas.At(x0 + 1, 1), kFill);  // x0 itself carries the 2 o'clock tick
    // 8:30 falls on column 212, inside both ignored spans. The empty span at 13:00 is looked at
    // one column to the right of its start, 326.
    for (int x : {CAlarmStatic::TimeToX(At(8, 30, 0), w), CAlarmStatic::TimeToX(At(13, 0, 0), w) + 1})
        EXPECT_EQ(canvas.At(x, row), kBack) << x;
    // The frame.
    EXPECT_EQ(canvas.At(0, row), kBlack);
    EXPECT_EQ(canvas.At(w - 1, row), kBlack);
    EXPECT_EQ(canvas.At(300, h - 1), kBlack);
    // Ticks: 6 high at 6, 12 and 18 o'clock, 3 high at the other hours; 600 / 12 = 50, no offset.
    for (int k = 1; k <= 11; ++k) {
        // Tick k stands at 2k o'clock, so k = 3, 6 and 9 are the tall ones at 6, 12 and 18.
        const int x = k * 50;
        // Skips k = 1 alone, whose column 50 lies in the filled span; column 100 is already
        // outside it and is checked.
        if (x >= x0 && x < x1)
            continue;
        const int height = k % 3 == 0 ? 6 : 3;
        EXPECT_EQ(canvas.At(x, height - 1), kBlack) << k;
        EXPECT_EQ(canvas.At(x, height), kBack) << k;
        // Row 2 is inside even the short ticks, so background here shows that a tick is one pixel
        // wide.
        EXPECT_EQ(canvas.At(x + 1, 2), kBack) << k;
    }
}

TEST(TunedeckScheduleBars, TickOffsetCentresTheRemainder)
{
    const int w = 610, h = 30;  // 610 / 12 = 50 remainder 10: offset 5
    CAlarmStatic bar;
    CMemoryCanvas canvas(w, h);
    bar.Draw(canvas.m_dc, canvas.m_rect);
    // Row 5 is the last row of a 6 high tick, so a short tick would not reach it. Without the
    // offset the 6 o'clock tick would stand at 150 and not at 155.
    EXPECT_EQ(canvas.At(5 + 3 * 50, 5), kBlack);
    EXPECT_EQ(canvas.At(3 * 50, 5), kBack);
}

TEST(TunedeckScheduleBars, RecordBarFillsAboveTheFrameWithoutTicks)
{
    const int w = 600, h = 40;
    CRecrodStaticEx bar;
    bar.SetPreset(0, 3);
    bar.SetSegment(0, 0, At(0, 0, 0), At(23, 59, 59));
    CMemoryCanvas canvas(w, h);
    bar.Draw(canvas.m_dc, canvas.m_rect);
    EXPECT_EQ(bar.GetPreset(0), 3);
    // A preset that was not set reads as 1.
    EXPECT_EQ(bar.GetPreset(1), 1);
    EXPECT_EQ(canvas.At(1, h - 2), kFill);
    // 23:59:59 maps to column 599, where the right frame stands, so 598 is the last filled one.
    EXPECT_EQ(canvas.At(CAlarmStatic::TimeToX(At(23, 59, 59), w) - 1, h - 2), kFill);
    EXPECT_EQ(canvas.At(1, 1), kFill);
    EXPECT_EQ(canvas.At(300, h - 1), kBlack);
    EXPECT_EQ(canvas.At(0, 20), kBlack);
    // No span: the grey and no tick.
    CRecrodStaticEx empty;
    empty.SetSegment(0, 0, At(5, 0, 0), At(5, 0, 0));
    CMemoryCanvas plain(w, h);
    empty.Draw(plain.m_dc, plain.m_rect);
    // These are the columns where the alarm bar has its ticks for 2, 6, 12 and 18 o'clock at the
    // same width.
    for (int x : {50, 150, 300, 450})
        EXPECT_EQ(plain.At(x, 2), kBack) << x;
}

// The text's place follows the span's index and not its time. Span 2 runs from column 666 to 700,
// yet its text stands in the third quarter, 400 to 600.
TEST(TunedeckScheduleBars, SpanTextsAreDrawnInTheirQuarter)
{
    const int w = 800, h = 40;
    CRecrodStaticEx bar;
    bar.SetSegment(0, 1, At(6, 0, 0), At(6, 0, 0));
    bar.SetSegment(0, 2, At(20, 0, 0), At(21, 0, 0));
    CMemoryCanvas canvas(w, h);
    bar.Draw(canvas.m_dc, canvas.m_rect);
    // Counts pixels of exactly the text colour. Smoothed edges have other colours and the font may
    // differ, so the checks ask for some or none and not for a number.
    auto textPixels = [&](int left, int right, int top, int bottom) {
        int count = 0;
        for (int x = left; x < right; ++x)
            for (int y = top; y < bottom; ++y)
                count += canvas.At(x, y) == 0x2DFFFF;
        return count;
    };
    EXPECT_EQ(textPixels(200, 400, 0, h), 0);      // the empty span has no text
    EXPECT_GT(textPixels(400, 600, 0, h / 2), 0);  // times above
    EXPECT_GT(textPixels(400, 600, h / 2, h), 0);  // preset below
    EXPECT_EQ(textPixels(0, 200, 0, h), 0);
}

// --- The week editor ---

class CFakeTarget : public CScheduleTarget {
public:
    void SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end,
                       int preset) override
    {
        // Hours and the end's second are enough to tell the spans of these tests apart.
        m_writes.push_back({enable, day, bucket, start.wHour, end.wHour, end.wSecond, preset});
    }
    bool ReadDay(int day, DevDaySchedule& schedule) const override
    {
        m_readDay = day;
        // Hands out the same prepared day whichever one is asked for; m_readDay shows which it
        // was.
        schedule = m_day;
        return true;
    }
    struct Write {
        int enable, day, bucket, startHour, endHour, endSecond, preset;
    };
    std::vector<Write> m_writes;
    DevDaySchedule m_day = {};
    // Written from the const ReadDay, hence mutable. -1 means that no day was read.
    mutable int m_readDay = -1;
};

// The pickers run in pairs from 1204: the start of bucket b is 1204 + 2b and its end is 1205 + 2b.
// The time starts zeroed, so a missing control reads as 0:00:00.
SYSTEMTIME PickerTime(HWND dialog, int id)
{
    SYSTEMTIME time = {};
    SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    return time;
}

// The editor itself is not shown in these tests: its controls' own visibility counts.
bool Shown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

std::wstring Text(HWND dialog, int id)
{
    return ::ItemText(dialog, id);
}

// A single press of the whole-week button ticks the seven days and spans the four buckets over the
// full day. OK then has to write 7 * 4 = 28 buckets.
TEST(TunedeckWeekEditor, WholeWeekTogglesAndOkWritesEveryDay)
{
    CFakeTarget target;
    CDlgRecordSetting editor(&target);
    ASSERT_TRUE(editor.Create(163, nullptr));
    // Kept apart because the window is gone after OK, while the handle is still needed to ask
    // whether it exists.
    HWND dialog = editor.m_hWnd;
    EXPECT_EQ(SendDlgItemMessageW(dialog, 2031, CB_GETCOUNT, 0, 0), 63);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 2031, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Shown(GetDlgItem(dialog, 2240)));
    EXPECT_EQ(PickerTime(dialog, 1205).wHour, 0);

    // The message goes straight to the dialog, so the button does not change its own check mark;
    // what is read below is the handler's doing.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1194)));
    EXPECT_EQ(Text(dialog, 1194), L"\x6E05\x7A7A");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1194), UINT(BST_UNCHECKED));
    for (int id = 1195; id <= 1201; ++id)
        EXPECT_EQ(IsDlgButtonChecked(dialog, id), UINT(BST_CHECKED)) << id;
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1435), UINT(BST_CHECKED));
    SYSTEMTIME end = PickerTime(dialog, 1211);
    EXPECT_EQ(end.wHour * 3600 + end.wMinute * 60 + end.wSecond, 86399);
    EXPECT_EQ(PickerTime(dialog, 1210).wHour, 0);

    // CB_SETCURSEL sends no selection notice to the dialog, so the choice must be read from the
    // list on OK. Index 4 in the list of bucket 2 is written as preset 5.
    SendDlgItemMessageW(dialog, 2032, CB_SETCURSEL, 4, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    EXPECT_FALSE(IsWindow(dialog));
    ASSERT_EQ(target.m_writes.size(), 28u);
    for (const CFakeTarget::Write& w : target.m_writes) {
        EXPECT_EQ(w.enable, 1);
        EXPECT_EQ(w.endHour, 23);
        EXPECT_EQ(w.endSecond, 59);
        EXPECT_EQ(w.preset, w.bucket == 2 ? 5 : 1);
    }
}

// In alarm mode the preset lists are hidden and the stored presets are kept. The second press
// takes back the days and times of the first.
TEST(TunedeckWeekEditor, WholeWeekTwiceRestoresTheCaption)
{
    CFakeTarget target;
    CDlgRecordSetting editor(&target);
    // Must come before Create, which already hides the lists according to the mode.
    editor.m_nMode = CDlgRecordSetting::kModeAlarm;
    ASSERT_TRUE(editor.Create(163, nullptr));
    HWND dialog = editor.m_hWnd;
    for (int id = 2030; id <= 2034; ++id)
        EXPECT_FALSE(Shown(GetDlgItem(dialog, id))) << id;
    for (int i = 0; i < 2; ++i)
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1194)));
    EXPECT_EQ(Text(dialog, 1194), L"\x5168\x9009");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1196), UINT(BST_UNCHECKED));
    EXPECT_EQ(PickerTime(dialog, 1205).wHour, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    // No day is ticked, yet 28 writes are due: with every time back at zero, OK after the
    // whole-week button clears the week instead of asking for a day.
    ASSERT_EQ(target.m_writes.size(), 28u);
    EXPECT_EQ(target.m_writes[0].enable, 0);
    EXPECT_EQ(target.m_writes[27].preset, CScheduleTarget::kKeepPreset);
}

// With a day given, the editor loads it from the target, locks the day boxes and writes that day's
// four buckets back.
TEST(TunedeckWeekEditor, FixedDayLoadsThatDayAndWritesOnlyIt)
{
    CFakeTarget target;
    // Start hour, minute and second, then the same for the end, then the preset.
    target.m_day.buckets[0] = {8, 0, 0, 18, 0, 0, 3};
    target.m_day.buckets[1] = {19, 30, 15, 20, 0, 0, 0};  // preset 0 selects nothing
    target.m_day.byEnable = 1;
    CDlgRecordSetting editor(&target);
    editor.m_nDay = 2;
    ASSERT_TRUE(editor.Create(163, nullptr));
    HWND dialog = editor.m_hWnd;
    EXPECT_EQ(target.m_readDay, 2);
    // The day boxes run from Sunday at 1195, so day 2 is 1197.
    for (int id = 1195; id <= 1201; ++id) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        EXPECT_EQ(IsDlgButtonChecked(dialog, id), UINT(id == 1197 ? BST_CHECKED : BST_UNCHECKED)) << id;
    }
    EXPECT_FALSE(Shown(GetDlgItem(dialog, 1194)));
    EXPECT_EQ(PickerTime(dialog, 1204).wHour, 8);
    EXPECT_EQ(PickerTime(dialog, 1205).wHour, 18);
    EXPECT_EQ(PickerTime(dialog, 1206).wMinute, 30);
    EXPECT_EQ(PickerTime(dialog, 1206).wSecond, 15);
    // The list counts from 0 and presets from 1, so preset 3 is index 2.
    EXPECT_EQ(SendDlgItemMessageW(dialog, 2030, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 2031, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1435), UINT(BST_CHECKED));
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    ASSERT_EQ(target.m_writes.size(), 4u);
    for (const CFakeTarget::Write& w : target.m_writes)
        EXPECT_EQ(w.day, 2);
    EXPECT_EQ(target.m_writes[0].preset, 3);
    // The empty selection, index -1, is written as 0 again, so a stored preset of 0 survives
    // loading and saving.
    EXPECT_EQ(target.m_writes[1].preset, 0);
    EXPECT_EQ(target.m_writes[1].startHour, 19);
}

}  // namespace
