// Tables: the measuring pass's records, spreading, alignment, nesting, borders and the bounds on
// spans, sizes and depth.
#include <gtest/gtest.h>
#include "htmldrawer.h"
#include "tipcanvas.h"
#include "tempfolder.h"
#include "tipfixture.h"
#include "tooltiptestres.h"

namespace {

// The checks below treat any other colour as something the renderer drew.
const COLORREF kWhite = RGB(255, 255, 255);

class Tables : public TipTest {
protected:
    // Stays 0 until SetUp reads the font's line height; the expected heights below are built from
    // it.
    int H = 0;
    void SetUp() override
    {
        TipTest::SetUp();
        H = tm.tmHeight;
    }
    // Returns the record of table i from the drawer's latest pass. An index past the end yields a
    // shared default record, so a missing table doesn't read beyond the vector.
    const HtmlTableInfo& Table(size_t i)
    {
        static HtmlTableInfo none;
        return i < drawer.GetTableInfos().size() ? drawer.GetTableInfos()[i] : none;
    }
};

// The spans expected at one grid position. A position covered by a neighbour's span holds -1 for
// both.
struct Spans {
    int row, col, colSpan, rowSpan;
};

// A spanning cell wider than its columns shares out the shortfall evenly, and the last column
// takes the odd pixel. The pixel between the columns isn't deducted: the two widths add up to the
// spanning cell's full width.
TEST_F(Tables, ColumnSpanKeepsTheColumnsWideEnoughWithTheRemainderLast)
{
    SIZE size = Measure(L"<table><tr><td colspan=2>AAAAAAAAAAAAAAAAAAA</td></tr><tr><td>a</td><td>b</td></tr></table>");
    const HtmlTableInfo& t = Table(0);
    // The counts are asserted, not just expected, because the Cell() results below are
    // dereferenced.
    ASSERT_EQ(2, t.nRows);
    ASSERT_EQ(2, t.nCols);
    for (const Spans& s : {Spans{0, 0, 2, 1}, Spans{0, 1, -1, -1}, Spans{1, 0, 1, 1}, Spans{1, 1, 1, 1}}) {
        EXPECT_EQ(s.colSpan, t.Cell(s.row, s.col)->nColSpan) << s.row << "," << s.col;
        EXPECT_EQ(s.rowSpan, t.Cell(s.row, s.col)->nRowSpan) << s.row << "," << s.col;
    }
    const int wide = W(L"AAAAAAAAAAAAAAAAAAA") + 4;  // content plus twice the default padding 2
    const int a = W(L"a") + 4, b = W(L"b") + 4;
    EXPECT_EQ(wide, t.Cell(0, 0)->nCellWidth);
    EXPECT_EQ(H + 4, t.Cell(0, 0)->nCellHeight);
    EXPECT_EQ(W(L"AAAAAAAAAAAAAAAAAAA"), t.Cell(0, 0)->nContentWidth);
    // With wide 100, a 10 and b 11, diff is 79: the columns become 10 + 39 = 49 and 11 + 39 + 1 =
    // 51.
    const int diff = wide - (a + b);
    EXPECT_EQ(a + diff / 2, t.colWidths[0]);
    EXPECT_EQ(b + diff / 2 + diff % 2, t.colWidths[1]);
    EXPECT_EQ(H + 4, t.rowHeights[0]);
    EXPECT_EQ(H + 4, t.rowHeights[1]);
    // Spacing 0, one pixel between the columns and the rows.
    EXPECT_EQ(t.colWidths[0] + t.colWidths[1] + 1 + 1, size.cx);
    // The final 1 is a trailing pixel that the measured size has beyond the table itself; the
    // tiling test takes it off again.
    EXPECT_EQ(2 * (H + 4) + 1 + 1, size.cy);
}

// The spanned position in the second row moves b to column 1. Missing height is halved as for
// columns, but here the first row takes the odd pixel.
TEST_F(Tables, RowSpanPushesTheNextRowsCellsAndSpreadsHeightFirstRowFirst)
{
    Measure(L"<table><tr><td rowspan=2>R<br>R<br>R</td><td>a</td></tr><tr><td>b</td></tr></table>");
    const HtmlTableInfo& t = Table(0);
    ASSERT_EQ(2, t.nRows);
    ASSERT_EQ(2, t.nCols);
    for (const Spans& s : {Spans{0, 0, 1, 2}, Spans{1, 0, -1, -1}, Spans{0, 1, 1, 1}, Spans{1, 1, 1, 1}}) {
        EXPECT_EQ(s.colSpan, t.Cell(s.row, s.col)->nColSpan) << s.row << "," << s.col;
        EXPECT_EQ(s.rowSpan, t.Cell(s.row, s.col)->nRowSpan) << s.row << "," << s.col;
    }
    const int tall = 3 * H + 4;
    EXPECT_EQ(tall, t.Cell(0, 0)->nCellHeight);
    // For H = 15, tall is 49 and the two rows give 38, so diff is 11: the rows become 19 + 5 + 1 =
    // 25 and 19 + 5 = 24, together 49 again.
    const int diff = tall - 2 * (H + 4);
    // Without a shortfall nothing would be spread and the two checks below would prove nothing. It
    // takes a line height above 4.
    ASSERT_GT(diff, 0);
    EXPECT_EQ(H + 4 + diff / 2 + diff % 2, t.rowHeights[0]);
    EXPECT_EQ(H + 4 + diff / 2, t.rowHeights[1]);
    EXPECT_EQ(W(L"b") + 4, t.Cell(1, 1)->nCellWidth);

    Measure(L"<table><tr><td colspan=2 rowspan=2>X</td><td>a</td></tr><tr><td>b</td></tr></table>");
    const HtmlTableInfo& u = Table(0);
    ASSERT_EQ(2, u.nRows);
    ASSERT_EQ(3, u.nCols);
    // One cell spanning both ways marks three further positions as covered, and b has to skip two
    // of them to land in column 2.
    for (const Spans& s : {Spans{0, 0, 2, 2}, Spans{0, 1, -1, -1}, Spans{1, 0, -1, -1}, Spans{1, 1, -1, -1},
                           Spans{0, 2, 1, 1}, Spans{1, 2, 1, 1}}) {
        EXPECT_EQ(s.colSpan, u.Cell(s.row, s.col)->nColSpan) << s.row << "," << s.col;
        EXPECT_EQ(s.rowSpan, u.Cell(s.row, s.col)->nRowSpan) << s.row << "," << s.col;
    }
    EXPECT_EQ(W(L"b") + 4, u.Cell(1, 2)->nCellWidth);
}

// The long line sets the tip's width, so the table has room to spare. Columns without a width
// absorb that room; fixed columns leave it free for the align attribute to use.
TEST_F(Tables, LooseColumnsSpreadOverTheWidthAndFixedOnesAlign)
{
    const std::wstring line = L"a much longer line of text above the table";
    TipRender tip;
    RenderTip(drawer, line + L"<br><table><tr><td>a</td><td>b</td></tr></table>", tip);
    const int avail = W(line) + 1;
    ASSERT_EQ(avail, tip.size.cx);
    const HtmlTableInfo& t = Table(0);
    EXPECT_EQ(avail, t.colWidths[0] + t.colWidths[1] + 1);
    // What remains after both natural widths and the pixel between them. An extra of 101 adds 50
    // to the first column and 51 to the second.
    const int extra = avail - (W(L"a") + 4 + W(L"b") + 4 + 1);
    EXPECT_EQ(W(L"a") + 4 + extra / 2, t.colWidths[0]);
    EXPECT_EQ(W(L"b") + 4 + extra - extra / 2, t.colWidths[1]);

    // With every column fixed, the table keeps its width and its align attribute places it.
    for (const wchar_t* align : {L"left", L"center", L"right"}) {
        TipRender fixed;
        RenderTip(drawer,
                  line + L"<br><table align=" + align +
                      L" border=1 bordercolor=#ff0000><tr><td width=20>a</td><td width=30>b</td></tr></table>",
                  fixed);
        const HtmlTableInfo& f = Table(0);
        EXPECT_EQ(1, f.fixedCols[0]);
        EXPECT_EQ(1, f.fixedCols[1]);
        EXPECT_EQ(26, f.colWidths[0]);  // width 20, one pixel of cell border and padding 2 each side
        EXPECT_EQ(36, f.colWidths[1]);
        // 65 pixels: both columns, one pixel between them and the one-pixel frame on each side. In
        // a tip 300 wide, the left edge is then at 0, 117 or 235.
        const int width = 26 + 36 + 1 + 2;
        const int left = wcscmp(align, L"left") == 0     ? 0
                         : wcscmp(align, L"center") == 0 ? (avail - width) / 2
                                                         : avail - width;
        // The band starts below the text line, so the leftmost ink found belongs to the table's
        // frame and not to the text.
        RECT band = {0, H, fixed.canvas->Width(), fixed.canvas->Height()};
        RECT ink = fixed.canvas->InkBox(kWhite, band);
        EXPECT_EQ(left, ink.left) << align;
        if (HasFailure())
            fixed.canvas->SaveFailure("table_align");
    }
}

// An outer table takes its record before the tables in its cells, so the order is outer, nested,
// then the next top-level table. The differing column counts 1, 3 and 2 show which record is
// which.
TEST_F(Tables, NestedTablesAreCountedWhereTheirLayoutBegins)
{
    Measure(
        L"<table><tr><td>x<table><tr><td>1</td><td>2</td><td>3</td></tr></table></td></tr></table>"
        L"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    ASSERT_EQ(3u, drawer.GetTableInfos().size());
    EXPECT_EQ(1, Table(0).nCols);
    EXPECT_EQ(1, Table(0).nRows);
    EXPECT_EQ(3, Table(1).nCols);
    EXPECT_EQ(1, Table(1).nRows);
    EXPECT_EQ(2, Table(2).nCols);
    EXPECT_EQ(2, Table(2).nRows);
    // The nested table sits below the text of its cell.
    EXPECT_EQ(2 * H + 4 + 4, Table(0).rowHeights[0]);
}

// Stray text must affect neither layout nor pixels, so the noisy markup is compared at tolerance 0
// with the same table without it.
TEST_F(Tables, TextOutsideRowsAndCellsIsNotDrawn)
{
    TipRender plain, noisy;
    RenderTip(drawer, L"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", plain);
    RenderTip(drawer, L"<table>XX<tr>YY<td>a</td>ZZ<td>b</td></tr>WW<tr><td>c</td></tr>VV</table>", noisy);
    EXPECT_EQ(plain.size.cx, noisy.size.cx);
    EXPECT_EQ(plain.size.cy, noisy.size.cy);
    EXPECT_EQ("", noisy.canvas->Compare([&](int x, int y) { return plain.canvas->Pixel(x, y); }, 0, "between_rows"));
}

// The light colour belongs to the left and top edges and the dark one to the right and bottom.
// Sampling at the middle of each side keeps clear of the corners, where the two colours meet.
TEST_F(Tables, ThreePixelBorderFrameAndOnePixelCellBorders)
{
    const COLORREF light = RGB(255, 0, 0), dark = RGB(0, 0, 255);
    TipRender tip;
    RenderTip(drawer, L"<table border=3 bordercolorlight=#ff0000 bordercolordark=#0000ff><tr><td>abc</td></tr></table>",
              tip);
    TipCanvas& c = *tip.canvas;
    const int w = tip.size.cx, h = tip.size.cy;
    EXPECT_EQ(W(L"abc") + 4 + 2 + 6 + 1, w);  // cell borders of 1, the frame of 3 on each side
    const int midY = h / 2, midX = w / 2;
    for (int x : {0, 1, 2})
        EXPECT_EQ(light, c.Pixel(x, midY)) << x;
    for (int y : {0, 1, 2})
        EXPECT_EQ(light, c.Pixel(midX, y)) << y;
    // The right edge includes x = w, one past the measured width, whereas the bottom edge ends at
    // h - 1.
    for (int x : {w - 2, w - 1, w})
        EXPECT_EQ(dark, c.Pixel(x, midY)) << x;
    // The table was widened to the tip's width (one more than measured), not heightened.
    for (int y : {h - 3, h - 2, h - 1})
        EXPECT_EQ(dark, c.Pixel(midX, y)) << y;
    EXPECT_EQ(kWhite, c.Pixel(midX, h));
    // The cell's own border, one pixel, just inside the frame.
    EXPECT_EQ(light, c.Pixel(3, midY));
    // The padding starts here, so a cell border thicker than one pixel would show.
    EXPECT_EQ(kWhite, c.Pixel(4, midY));
    if (HasFailure())
        c.SaveFailure("border3");

    TipRender dotted;
    RenderTip(drawer, L"<table border=3 borderstyle=dotted bordercolor=#ff0000><tr><td>abc</td></tr></table>", dotted);
    // Walks down the left edge, skipping the corners. A dotted line must give both coloured and
    // blank pixels; a solid or missing one leaves one of the counts at 0.
    int on = 0, off = 0;
    for (int y = 2; y < dotted.size.cy - 2; ++y)
        (dotted.canvas->Pixel(0, y) == light ? on : off)++;
    EXPECT_GT(on, 0);
    EXPECT_GT(off, 0);
    // The second pixel column is blank at mid height despite border=3, where a solid frame would
    // be coloured.
    EXPECT_EQ(kWhite, dotted.canvas->Pixel(1, dotted.size.cy / 2));
}

// The gradient runs from black to white, so the red channel alone shows the brightness. The limits
// 30 and 220 leave room for rounding and for how the steps are divided.
TEST_F(Tables, CellBackgroundsAndTableEffects)
{
    TipRender tip;
    RenderTip(drawer, L"<table><tr><td bgcolor=#00ff00 width=30 height=20></td></tr></table>", tip);
    EXPECT_EQ(RGB(0, 255, 0), tip.canvas->Pixel(10, 10));
    TipRender effect;
    RenderTip(drawer,
              L"<table bgeffect=hgradient bgcolor=#000000 bgendcolor=#ffffff><tr><td width=100 height=10></td></tr>"
              L"</table>",
              effect);
    EXPECT_LT(GetRValue(effect.canvas->Pixel(3, 5)), 30);
    EXPECT_GT(GetRValue(effect.canvas->Pixel(100, 5)), 220);
}

TEST_F(Tables, BackgroundPictureIsTiledFromTheTopLeft)
{
    TempFolder folder;
    const std::wstring file = folder.File(L"tile.bmp");
    // Two odd pixels in opposite corners make a shifted or mirrored tiling visible; a plain tile
    // would hide it.
    TipCanvas tile(3, 2, RGB(0, 0, 255));
    SetPixel(tile.dc(), 0, 0, RGB(255, 0, 0));
    SetPixel(tile.dc(), 2, 1, RGB(0, 255, 0));
    // The file has to exist before the first render that names it.
    tile.Save(file);
    for (const std::wstring& source : {L"file:" + file, L"file: " + file, L"idres:" + std::to_wstring(IDB_TIP_GREEN)}) {
        TipRender tip;
        RenderTip(drawer, L"<table background=\"" + source + L"\"><tr><td width=30 height=20></td></tr></table>", tip);
        const bool fromFile = source.compare(0, 5, L"file:") == 0;
        const int w = tip.size.cx - 1, h = tip.size.cy - 1;
        if (fromFile) {
            // The pattern repeats from (0, 0): pixel (5, 3) must show tile pixel (2, 1), the green
            // one. Beyond the table the canvas must stay white.
            auto expected = [&](int x, int y) { return x < w && y < h ? tile.Pixel(x % 3, y % 2) : kWhite; };
            EXPECT_EQ("", tip.canvas->Compare(expected, 0, "table_tiles")) << source.c_str();
        } else {
            // The program's 8 x 6 picture: green on its left half, magenta on its right.
            EXPECT_EQ(RGB(0, 200, 0), tip.canvas->Pixel(9, 7));
            // Both points lie in the second tile across and down: x 9 and 13 wrap to 1 and 5 of 8,
            // on either side of its middle, and y 7 wraps to 1 of 6.
            EXPECT_EQ(RGB(255, 0, 255), tip.canvas->Pixel(13, 7));
        }
    }
    // Too short, an unknown key, or the library key with no library: no picture.
    for (const wchar_t* source : {L"file:", L"abc:def", L"iddll:7", L"nocolon"}) {
        TipRender tip;
        RenderTip(drawer,
                  std::wstring(L"<table background=\"") + source + L"\"><tr><td width=30 height=20></td></tr></table>",
                  tip);
        // The cell has no text and the table no border, so any ink at all would come from a
        // picture.
        EXPECT_FALSE(tip.canvas->HasInk(kWhite, {0, 0, tip.canvas->Width(), tip.canvas->Height()})) << source;
    }
}

// Excessive spans are cut to the grid's limit or to the rows that exist, and zero or negative ones
// count as 1.
TEST_F(Tables, SpansSizesAndDepthAreBounded)
{
    SIZE size = Measure(L"<table border=1><tr><td colspan=1000>x</td></tr><tr><td>y</td><td>z</td></tr></table>");
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(256, Table(0).nCols);
    EXPECT_EQ(256, Table(0).Cell(0, 0)->nColSpan);
    // The oversized span in the first row must not disturb the ordinary cells of the row below.
    EXPECT_EQ(1, Table(0).Cell(1, 1)->nColSpan);

    Measure(L"<table><tr><td rowspan=50>x</td><td>a</td></tr><tr><td>b</td></tr></table>");
    EXPECT_EQ(2, Table(0).nRows);
    // A rowspan of 50 adds no rows: it ends at the table's last real row.
    EXPECT_EQ(2, Table(0).Cell(0, 0)->nRowSpan);

    Measure(L"<table><tr><td colspan=-5 rowspan=0>x</td><td colspan=\"-1%\">a</td></tr></table>");
    EXPECT_EQ(2, Table(0).nCols);
    EXPECT_EQ(1, Table(0).Cell(0, 0)->nColSpan);
    EXPECT_EQ(1, Table(0).Cell(0, 0)->nRowSpan);
    EXPECT_EQ(1, Table(0).Cell(0, 1)->nColSpan);
}

// The cells stay open until the second loop, so all 40 tables really nest. Only eight get a
// record, and the width stays moderate.
TEST_F(Tables, NestingIsBoundedAtEightTables)
{
    std::wstring deep;
    for (int i = 0; i < 40; ++i)
        deep += L"<table border=1><tr><td>" + std::to_wstring(i);
    for (int i = 0; i < 40; ++i)
        deep += L"</td></tr></table>";
    TipRender tip;
    RenderTip(drawer, deep, tip);
    EXPECT_EQ(8u, drawer.GetTableInfos().size());
    EXPECT_GT(tip.size.cx, 0);
    EXPECT_LT(tip.size.cx, 2000);
}

// Only 256 of the 300 rows are kept, and the width of 99999 is cut to 4096 before the padding of 4
// is added. The positive total height guards against a sum that wraps.
TEST_F(Tables, RowsAndLengthsAreBounded)
{
    std::wstring many = L"<table>";
    for (int i = 0; i < 300; ++i)
        many += L"<tr><td width=99999 height=99999>.</td></tr>";
    many += L"</table>";
    SIZE size = Measure(many);
    EXPECT_EQ(256, Table(0).nRows);
    EXPECT_EQ(4096 + 4, Table(0).colWidths[0]);
    EXPECT_GT(size.cy, 0);
}

TEST_F(Tables, GridsPastTheBudgetOfOneTextAreEmpty)
{
    // Grids beyond the budget of one text are empty: 20 tables of 256 x 256 would want 1.3 million.
    std::wstring big = L"<table>";
    // A single cell with colspan=256 makes the grid 256 wide, so the markup stays short while each
    // table wants 65536 positions.
    for (int r = 0; r < 256; ++r)
        big += r ? L"<tr><td>.</td></tr>" : L"<tr><td colspan=256>.</td></tr>";
    big += L"</table>";
    std::wstring twenty;
    for (int i = 0; i < 20; ++i)
        twenty += big;
    const SIZE whole = Measure(twenty);
    // A small canvas is enough: drawing has to cope with the empty grids, but no pixels are
    // checked.
    TipCanvas corner(200, 200, kWhite);
    RECT rect = {0, 0, whole.cx, whole.cy};
    drawer.DrawPreparedOutput(corner.dc(), &rect);
    ASSERT_EQ(20u, drawer.GetTableInfos().size());
    // Sixteen grids of 65536 make 1048576 positions, so table 15 is the last to get one. Later
    // tables keep their record but have no rows or columns.
    EXPECT_EQ(256, Table(15).nCols);
    EXPECT_EQ(0, Table(16).nCols);
    EXPECT_EQ(0, Table(19).nRows);
}

// The rowspan holds position 0 in the next two rows, so f would cover positions 1 to 9, one more
// than its colspan of 9 counts. The test mainly asks that rendering gets through this.
TEST_F(Tables, CellsPastTheGridAreNotLaidOut)
{
    // Cells past the widest row's positions are not laid out and write nothing outside the grid.
    TipRender spill;
    RenderTip(drawer,
              L"<table><tr><td rowspan=3>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr>"
              L"<tr><td colspan=9>f</td></tr></table>",
              spill);
    EXPECT_GT(spill.size.cx, 0);
}

}  // namespace
