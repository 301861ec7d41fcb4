// A tip holding a 200-row, 4-column table (borders, a spanning header with a background effect, a
// bold column, striped cells) measured and drawn into a 32-bit memory DC: the medians of 5 runs of
// each pass and of both, beside the same cell texts written with one TextOutW each as the reference,
// and the process's GDI objects before and after. Run bench_richtip_table.exe under Wine.
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "dib32.h"
#include "htmldrawer.h"
#ifdef VX_HAVE_GDI_COUNT
#include "gdicount.h"
#include "benchutil.h"
#endif

namespace {
using Clock = std::chrono::steady_clock;
const int kRuns = 5;
const int kRows = 200;
const double kLimitMs = 150.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the process's GDI objects from whichever source the build has. Only counts from the same
// source are compared, one before the runs and one after.
int GdiObjects()
{
#ifdef VX_HAVE_GDI_COUNT
    return CountGdiObjects();
#else
    return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
#endif
}

// The texts depend on the row alone, so the table and the reference write the same ones. Row 7
// gives "Vehicle 1007", "offline" (7 % 7 is 0), "19.7 km/h" (259 % 120 is 19) and "2026-12-15
// 00:07".
std::vector<std::wstring> CellTexts(int row)
{
    wchar_t speed[32];
    _snwprintf(speed, 32, L"%d.%d km/h", (row * 37) % 120, row % 10);
    wchar_t time[32];
    _snwprintf(time, 32, L"2026-12-15 %02d:%02d", (row / 60) % 24, row % 60);
    return {L"Vehicle " + std::to_wstring(1000 + row), row % 7 ? L"online" : L"offline", speed, time};
}

// Builds the markup once, outside the timed runs. Odd rows carry the stripe colour. The header's
// 200 is plain text and does not follow kRows.
std::wstring TableText()
{
    std::wstring text =
        L"<b>Fleet status</b><br>"
        L"<table border=1 cellspacing=1 cellpadding=2 bordercolor=#808080>"
        L"<tr><td colspan=4 align=center bgeffect=vgradient bgcolor=#dde8ff bgendcolor=#8899cc>"
        L"<b>200 vehicles</b></td></tr>";
    for (int r = 0; r < kRows; ++r) {
        const auto cells = CellTexts(r);
        text += L"<tr>";
        text += L"<td><b>" + cells[0] + L"</b></td>";
        text += (r % 2 ? L"<td bgcolor=#f0f4ff>" : L"<td>") + cells[1] + L"</td>";
        text += L"<td>" + cells[2] + L"</td><td>" + cells[3] + L"</td></tr>";
    }
    text += L"</table>";
    return text;
}

// The memory DC drawn into, white.
struct Canvas {
    // Must stay declared before dc: members are initialised in declaration order, and dc is taken
    // from dib.
    CDib32 dib;
    HDC dc;
    Canvas(int w, int h) : dib(w, h), dc(dib.Dc())
    {
        RECT rc = {0, 0, w, h};
        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
};
}  // namespace

int main()
{
    const std::wstring text = TableText();
    CHtmlDrawer drawer;
    SIZE size = {0, 0};
    {
        // A tiny canvas is enough here, as only its DC is needed to learn the size for the real
        // one. This pass also comes before the first GDI count, so whatever the drawer makes once
        // and keeps is not taken for growth.
        Canvas probe(4, 4);
        drawer.PrepareOutput(probe.dc, text.c_str(), &size);
    }
    if (size.cx <= 0 || size.cy <= 0) {
        printf("richtip table: nothing measured\n");
        return 1;
    }
    Canvas canvas(size.cx, size.cy);
    // Counted after the canvas exists and while it lives on, so its own objects are on both sides
    // of the comparison.
    const int gdiBefore = GdiObjects();
    std::vector<double> measure, draw, both, reference;
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = Clock::now();
        SIZE got = {0, 0};
        drawer.PrepareOutput(canvas.dc, text.c_str(), &got);
        const auto t1 = Clock::now();
        RECT rect = {0, 0, got.cx, got.cy};
        drawer.DrawPreparedOutput(canvas.dc, &rect);
        // GDI may batch calls; without the flush, drawing still queued would fall outside the time
        // taken next.
        GdiFlush();
        const auto t2 = Clock::now();
        measure.push_back(Ms(t1 - t0));
        draw.push_back(Ms(t2 - t1));
        // Kept for each run because medians do not add up: passes of 10+50, 20+20 and 50+10 ms
        // have medians of 20 and 20, yet the median total is 60.
        both.push_back(Ms(t2 - t0));

        // The reference: the same cell texts, one TextOutW each, in one font.
        const auto r0 = Clock::now();
        // Making the font and building the texts are part of the reference time.
        HFONT font = CreateFontW(13, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Verdana");
        HGDIOBJ oldFont = SelectObject(canvas.dc, font);
        for (int r = 0; r < kRows; ++r) {
            const auto cells = CellTexts(r);
            // Cells sit on a fixed grid with no measuring: row 3, column 2 starts at (240, 48).
            for (int c = 0; c < 4; ++c)
                TextOutW(canvas.dc, c * 120, r * 16, cells[c].c_str(), static_cast<int>(cells[c].size()));
        }
        // The font must leave the DC before it is deleted, or it could outlive the run and raise
        // the GDI count.
        SelectObject(canvas.dc, oldFont);
        DeleteObject(font);
        GdiFlush();
        reference.push_back(Ms(Clock::now() - r0));
    }
    const int gdiAfter = GdiObjects();
    const double total = Median(both);
    printf("richtip table: %d rows x 4 columns, %ld x %ld pixels, %zu table record(s)\n", kRows, size.cx, size.cy,
           drawer.GetTableInfos().size());
    PrintFigure("richtip", "table: measuring pass", "ms", measure);
    PrintFigure("richtip", "table: drawing pass", "ms", draw);
    PrintFigure("richtip", "table: both passes", "ms", both, BenchGoal::Under(kLimitMs), gdiBefore == gdiAfter);
    PrintFigure("richtip", "reference: the cell texts, one TextOutW each", "ms", reference);
#ifdef VX_HAVE_GDI_COUNT
    const char* source = "from the handle table";
#else
    const char* source = "from GetGuiResources, which Wine answers with 0";
#endif
    printf("  GDI objects (%s): %d before, %d after%s\n", source, gdiBefore, gdiAfter,
           gdiBefore == gdiAfter ? " (unchanged)" : " (CHANGED)");
    // Both conditions decide the exit code: 0 when they hold, 2 when either fails; 1 is kept for a
    // table that measured as empty. A median of exactly 150 ms is already out of bounds.
    const bool ok = total < kLimitMs && gdiBefore == gdiAfter;
    printf("richtip table: %s\n", ok ? "within bounds" : "OUT OF BOUNDS");
    return ok ? 0 : 2;
}
