// Tables of the HTML drawer: grid size, column widths, row heights, spans, borders and backgrounds.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include "htmldrawer.h"
#include "htmltext.h"

namespace {
const std::wstring::size_type npos = std::wstring::npos;

// Works on its own copy, so the caller's string keeps its case. Border style and alignment names
// are lowered before lookup, while colours, lengths and the image name are passed on as written.
std::wstring Lowered(std::wstring text)
{
    for (auto& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

// Brings a count into 0 .. MaxTableCells. Spans are wrapped in a further max with 1, so
// colspan="0" ends as 1, while a grid size may stay 0.
int ClampCells(int value)
{
    if (value < 0)
        return 0;
    return value > CHtmlDrawer::MaxTableCells ? static_cast<int>(CHtmlDrawer::MaxTableCells) : value;
}
}  // namespace

// Drops whatever the record held and lays the grid out row by row in one vector. Widths and
// heights start at 0 because the measuring pass only raises them, by a maximum or by adding a
// share.
void HtmlTableInfo::Init(int rows, int cols)
{
    nRows = rows;
    nCols = cols;
    cells.assign(static_cast<size_t>(rows) * cols, HtmlCellInfo());
    colWidths.assign(static_cast<size_t>(cols), 0);
    rowHeights.assign(static_cast<size_t>(rows), 0);
    fixedCols.assign(static_cast<size_t>(cols), 0);
}

// With nCols 3, row 1 and column 2 give cells[5]. A position outside the grid gives null, which
// DrawTableRow relies on to stop when a row has more cells than the grid has places.
HtmlCellInfo* HtmlTableInfo::Cell(int row, int col)
{
    if (row < 0 || col < 0 || row >= nRows || col >= nCols)
        return nullptr;
    return &cells[static_cast<size_t>(row) * nCols + col];
}

const HtmlCellInfo* HtmlTableInfo::Cell(int row, int col) const
{
    // Borrows the range check and index of the other overload, which changes nothing in the
    // record, so casting const away is harmless here.
    return const_cast<HtmlTableInfo*>(this)->Cell(row, col);
}

// Counts the grid without laying anything out. It has to place cells as DrawTableRow does, or the
// grid would not fit them. For example, a first row of two cells, the first with rowspan 2, is 2
// wide; two cells in the second row then start at column 1 and end at 3, so nCols becomes 3.
void CHtmlDrawer::GetTableSize(const std::wstring& table, int& nCols, int& nRows)
{
    nCols = 0;
    nRows = 0;
    // Rows spanning down push the cells of the rows below to the right; the grid is as wide as the
    // widest row with those positions counted, so that no cell falls outside it.
    std::vector<int> covered;
    size_t pos = table.find(L'>');
    pos = pos == npos ? table.size() : pos + 1;
    std::wstring run, tag, attributes;
    while (nRows < MaxTableCells) {
        // The empty open string makes FindMatchingEnd look for the first "<tr" outside nested
        // tables, so the rows of a table inside a cell are not counted here.
        size_t tr = CHtmlTokenizer::FindMatchingEnd(table, L"", L"<tr", pos);
        if (tr >= table.size())
            break;
        size_t end = CHtmlTokenizer::FindMatchingEnd(table, L"<tr", L"</tr", tr + 3);
        const std::wstring row = table.substr(tr, end - tr);
        size_t cellPos = row.find(L'>');
        cellPos = cellPos == npos ? row.size() : cellPos + 1;
        int col = 0;
        // covered holds, per column, how many rows from this one on are still taken by a cell
        // above; next is the same for the following row. A rowspan of 3 in row 0 leaves 2 for row
        // 1, 1 for row 2 and 0 for row 3.
        std::vector<int> next(covered.size(), 0);
        for (size_t i = 0; i < covered.size(); ++i)
            next[i] = covered[i] > 0 ? covered[i] - 1 : 0;
        // A row is followed only until it is four times over the limit, which bounds the loop and
        // the size of the vectors. The exact cut to MaxTableCells comes after the walk.
        while (col < 4 * MaxTableCells) {
            size_t td = CHtmlTokenizer::FindMatchingEnd(row, L"", L"<td", cellPos);
            if (td >= row.size())
                break;
            // Columns held from above are skipped before the cell is placed, not after the
            // previous one. Held columns at the end of a row need no count, as the row that began
            // the span already counted them.
            while (col < static_cast<int>(covered.size()) && covered[col] > 0)
                ++col;
            CHtmlTokenizer::GetNextToken(row, td, run, tag, attributes);
            int colSpan = 1, rowSpan = 1;
            std::wstring name, value;
            for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
                // A value with a leading minus counts as a span of 1 and is not handed to
                // GetLength.
                const bool negative = !value.empty() && value[0] == L'-';
                if (name == L"colspan")
                    colSpan = negative ? 1 : m_sheet.GetLength(value.c_str(), 1, FALSE);
                else if (name == L"rowspan")
                    rowSpan = negative ? 1 : m_sheet.GetLength(value.c_str(), 1, FALSE);
                // After the last attribute GetNextAttribute returns a position at or past the end
                // of the text rather than npos, so both ends of the walk are tested.
                if (p >= attributes.size())
                    break;
            }
            colSpan = std::max(1, ClampCells(colSpan));
            rowSpan = std::max(1, ClampCells(rowSpan));
            if (rowSpan > 1) {
                if (static_cast<int>(next.size()) < col + colSpan)
                    next.resize(static_cast<size_t>(col + colSpan), 0);
                // The maximum keeps a longer reservation from an earlier row when this cell
                // overlaps it.
                for (int k = col; k < col + colSpan; ++k)
                    next[k] = std::max(next[k], rowSpan - 1);
            }
            col += colSpan;
            size_t cellEnd = CHtmlTokenizer::FindMatchingEnd(row, L"<td", L"</td", td + 3);
            // Without a "</td" the rest of the row belongs to this cell and the walk of the row
            // ends.
            cellPos = cellEnd >= row.size() ? row.size() : cellEnd + 4;
        }
        nCols = std::max(nCols, col);
        covered.swap(next);
        ++nRows;
        pos = end >= table.size() ? table.size() : end + 5;
    }
    nCols = ClampCells(nCols);
    nRows = ClampCells(nRows);
}

// Writes the tag's attributes into m_style, so the caller pushes a style before the call and pops
// it afterwards. Spans are returned apart from the style, as 1 when not given and within 1 ..
// MaxTableCells otherwise. Attributes act in the order they are written, so a later one overrides
// an earlier one.
void CHtmlDrawer::GetTableAttributes(const std::wstring& attributes, BOOL bTableTag, BOOL bCellTag, int& nColSpan,
                                     int& nRowSpan)
{
    nColSpan = 1;
    nRowSpan = 1;
    HtmlStyle& st = m_style;
    std::wstring name, value;
    for (size_t p = 0; (p = CHtmlTokenizer::GetNextAttribute(attributes, p, name, value)) != npos;) {
        const wchar_t* v = value.c_str();
        const bool negative = !value.empty() && value[0] == L'-';
        // The names cross over here: cellpadding is kept in nMargin and cellspacing in nPadding.
        // The layout accordingly reads nPadding as the gap between cells and nMargin as the inset
        // within a cell.
        if (bTableTag && name == L"cellpadding") {
            st.nMargin = ClampLength(m_sheet.GetLength(v, st.nMargin, FALSE));
        } else if (bTableTag && name == L"cellspacing") {
            st.nPadding = ClampLength(m_sheet.GetLength(v, st.nPadding, FALSE));
        } else if (bTableTag && name == L"background") {
            st.strBkImage = value;
        } else if (name == L"rowspan") {
            nRowSpan = negative ? 1 : m_sheet.GetLength(v, 1, FALSE);
        } else if (name == L"colspan") {
            nColSpan = negative ? 1 : m_sheet.GetLength(v, 1, FALSE);
        } else if (name == L"border") {
            st.nBorderWidth = ClampLength(m_sheet.GetLength(v, st.nBorderWidth, FALSE));
            // A width alone is enough to show a border: it turns a style of none into solid but
            // leaves a style already chosen. A width of 0 removes the style as well.
            if (st.nBorderWidth == 0)
                st.nBorderStyle = CDrawManager::BorderNone;
            else if (st.nBorderStyle == CDrawManager::BorderNone)
                st.nBorderStyle = CDrawManager::BorderSolid;
        } else if (name == L"borderstyle") {
            CHtmlStyleSheet::SetBorderStyle(Lowered(value), st);
        } else if (name == L"bordercolor") {
            // Sets both edges, so a bordercolorlight or bordercolordark written after it can still
            // change one of them.
            st.crBorderLight = st.crBorderDark = m_sheet.GetColor(v, st.crBorderLight);
        } else if (name == L"bordercolorlight") {
            st.crBorderLight = m_sheet.GetColor(v, st.crBorderLight);
        } else if (name == L"bordercolordark") {
            st.crBorderDark = m_sheet.GetColor(v, st.crBorderDark);
        } else if (name == L"bgcolor") {
            st.crBkgnd = m_sheet.GetColor(v, st.crBkgnd);
            // An effect of -1 means no fill, so a colour on its own switches to a solid one. An
            // effect already chosen stays and merely takes the new colour.
            if (st.nBkEffect == -1)
                st.nBkEffect = CDrawManager::EffectSolid;
        } else if (name == L"bgmidcolor") {
            st.crBkgndMid = m_sheet.GetColor(v, st.crBkgndMid);
        } else if (name == L"bgendcolor") {
            st.crBkgndEnd = m_sheet.GetColor(v, st.crBkgndEnd);
        } else if (name == L"bgeffect") {
            st.nBkEffect = CDrawManager::GetEffectByName(v, st.nBkEffect);
        } else if (name == L"align") {
            CHtmlStyleSheet::SetHorzAlign(Lowered(value), st);
        } else if (name == L"valign") {
            CHtmlStyleSheet::SetVerticalAlign(Lowered(value), st);
        } else if (name == L"width") {
            st.nCellWidth = ClampLength(m_sheet.GetLength(v, st.nCellWidth, FALSE));
        } else if (name == L"height") {
            st.nCellHeight = ClampLength(m_sheet.GetLength(v, st.nCellHeight, FALSE));
        }
        if (p >= attributes.size())
            break;
    }
    // Leaves style and width in agreement whatever order the attributes came in: either both say
    // no border or both say there is one. Only a solid border on the table tag keeps its width, so
    // border="5" stays 5 on a solid table but becomes 1 on a row or cell, or on a table with
    // another style.
    if (st.nBorderStyle == CDrawManager::BorderNone || st.nBorderWidth == 0) {
        st.nBorderStyle = CDrawManager::BorderNone;
        st.nBorderWidth = 0;
    } else if (st.nBorderStyle != CDrawManager::BorderSolid || bCellTag) {
        st.nBorderWidth = 1;
    }
    nColSpan = std::max(1, ClampCells(nColSpan));
    nRowSpan = std::max(1, ClampCells(nRowSpan));
}

// Runs once per pass for the same table. Measuring appends a record, lets the rows fill in their
// cells and then derives column widths and row heights; drawing finds that record again by its
// number, widens the columns to the space given, paints the frame and places the rows. Both passes
// must therefore meet the tables in the same order. Returns the outer size, frame included.
SIZE CHtmlDrawer::DrawHtmlTable(const std::wstring& table, const RECT& rect)
{
    SIZE result = {0, 0};
    // Tables nested deeper than this are skipped in both passes alike, so the table counter agrees.
    if (m_nTableDepth >= MaxTableDepth)
        return result;
    if (m_bMeasuring) {
        int cols = 0, rows = 0;
        GetTableSize(table, cols, rows);
        // Past the budget of grid positions a table keeps its place in the list with an empty grid,
        // so both passes still count it, and lays out nothing.
        long long used = 0;
        for (const auto& t : m_tables)
            used += static_cast<long long>(t.nRows) * t.nCols;
        if (used + static_cast<long long>(rows) * cols > MaxTotalCells)
            rows = cols = 0;
        m_tables.emplace_back();
        m_tables.back().Init(rows, cols);
    }
    // The counter is advanced before use, so it has to stand at -1 when a pass begins for the
    // first table to get record 0. A number without a record gives an empty size.
    ++m_nTable;
    if (m_nTable < 0 || m_nTable >= static_cast<int>(m_tables.size()))
        return result;
    const int tableIndex = m_nTable;
    // The working copy: moved out while the rows are laid out (nested tables append to the list) and
    // moved back, widened, at the end.
    HtmlTableInfo info = std::move(m_tables[tableIndex]);
    ++m_nTableDepth;

    PushStyle(L"table");
    // The sheet's rule goes first and the tag's own attributes second, so the attributes win.
    m_sheet.ApplyCssStyle(L"table", m_style);
    std::wstring run, tag, attributes;
    size_t pos = CHtmlTokenizer::GetNextToken(table, 0, run, tag, attributes);
    int unusedCol = 1, unusedRow = 1;
    GetTableAttributes(attributes, TRUE, FALSE, unusedCol, unusedRow);
    UpdateContext();

    const int s = m_style.nPadding;
    const bool dbl = m_style.nBorderStyle == CDrawManager::BorderDouble;
    const int bw = m_style.nBorderWidth;
    // Length of one side without the frame: a gap of s before, between and after the cells, one
    // more pixel between neighbours, and the cells themselves. Widths 40 and 60 with s = 2 give 3
    // * 2 + 1 + 100 = 107. The floor at 0 catches an empty list with no spacing, which would give
    // -1; the cap leaves half of int's range for the frame added to it.
    auto extent = [s](const std::vector<int>& sizes) {
        long long sum = 0;
        for (int v : sizes)
            sum += v;
        long long n = static_cast<long long>(sizes.size());
        long long total = (n + 1) * s + (n - 1) + sum;
        return static_cast<int>(std::max(0LL, std::min(total, 0x3FFFFFFFLL)));
    };

    RECT tableRect = rect;
    if (!m_bMeasuring) {
        // A double border takes 3 pixels on each side whatever its width; others take bw on each
        // side.
        int width = extent(info.colWidths) + (dbl ? 6 : 2 * bw);
        const int height = extent(info.rowHeights) + (dbl ? 6 : 2 * bw);
        const int avail = rect.right - rect.left;
        if (width < avail) {
            int loose = 0;
            for (int c = 0; c < info.nCols; ++c)
                loose += info.fixedCols[c] ? 0 : 1;
            int remaining = avail - width;
            // Shares the spare width among the columns without a declared width, dividing what is
            // left by the columns still to come so that no pixel is lost: 50 over three columns
            // gives 16, 17 and 17.
            for (int c = 0; c < info.nCols && loose > 0; ++c) {
                if (info.fixedCols[c])
                    continue;
                const int add = remaining / loose;
                info.colWidths[c] += add;
                remaining -= add;
                width += add;
                --loose;
            }
        }
        tableRect.left = rect.left;
        // Still narrower than the space only when no column could be widened, so the table's
        // alignment takes effect just for tables whose columns are all fixed, or that have none.
        if (width < avail) {
            if (m_style.nHorzAlign == 1)
                tableRect.left = rect.left + (avail - width) / 2;
            else if (m_style.nHorzAlign == 2)
                tableRect.left = rect.right - width;
        }
        tableRect.top = rect.top;
        tableRect.right = tableRect.left + width;
        tableRect.bottom = tableRect.top + height;

        // The image is painted only when no fill effect is set; a bgcolor on the table tag
        // therefore hides it. The border comes afterwards so that neither background covers it.
        if (m_style.nBkEffect == -1 && !m_style.strBkImage.empty())
            DrawTableBackgroundImage(tableRect);
        else if (m_style.nBkEffect >= 0)
            m_drawManager.FillEffect(m_hDC, m_style.nBkEffect, tableRect, m_style.crBkgnd, m_style.crBkgndMid,
                                     m_style.crBkgndEnd, 5, 0);
        if (bw > 0)
            m_drawManager.DrawRectangle(m_hDC, tableRect.left, tableRect.top, tableRect.right, tableRect.bottom,
                                        m_style.crBorderLight, m_style.crBorderDark, m_style.nBorderStyle, bw);
    }
    RECT inner = tableRect;
    if (!m_bMeasuring) {
        // Takes off the same frame that was added to width and height above, so the cells' own
        // arithmetic can start at inner's corner.
        const int in = dbl ? 3 : bw;
        ::InflateRect(&inner, -in, -in);
    }

    for (int r = 0; r < info.nRows; ++r) {
        size_t tr = CHtmlTokenizer::FindMatchingEnd(table, L"", L"<tr", pos);
        if (tr >= table.size())
            break;
        size_t end = CHtmlTokenizer::FindMatchingEnd(table, L"<tr", L"</tr", tr + 3);
        DrawTableRow(table.substr(tr, end - tr), inner, info, r);
        pos = end >= table.size() ? table.size() : end + 5;
    }

    if (m_bMeasuring) {
        // Cells by span, narrowest first and in grid order within a span, as the widths and heights
        // must take them; sorted once instead of walking the grid once per span.
        std::vector<std::pair<int, int>> byCols, byRows;
        for (int j = 0; j < info.nRows; ++j)
            for (int c = 0; c < info.nCols; ++c) {
                const HtmlCellInfo& cell = *info.Cell(j, c);
                // Positions covered by a neighbour's span carry -1 and are left out. Row and
                // column are packed into one number, row * nCols + column, and taken apart again
                // below by division and remainder.
                if (cell.nColSpan >= 1)
                    byCols.emplace_back(cell.nColSpan, j * info.nCols + c);
                if (cell.nRowSpan >= 1)
                    byRows.emplace_back(cell.nRowSpan, j * info.nCols + c);
            }
        std::stable_sort(byCols.begin(), byCols.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        std::stable_sort(byRows.begin(), byRows.end(),
                         [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
        for (const auto& entry : byCols) {
            const int n = entry.first, j = entry.second / info.nCols, c = entry.second % info.nCols;
            const HtmlCellInfo& cell = *info.Cell(j, c);
            if (n == 1) {
                info.colWidths[c] = std::max(info.colWidths[c], cell.nCellWidth);
                // One cell with a declared width fixes its whole column, which then gets no share
                // of spare width when drawing.
                if (cell.bFixed)
                    info.fixedCols[c] = 1;
                continue;
            }
            const int last = std::min(c + n, info.nCols);
            long long sum = 0;
            for (int k = c; k < last; ++k) {
                if (cell.bFixed)
                    info.fixedCols[k] = 1;
                sum += info.colWidths[k];
            }
            if (sum < cell.nContentWidth) {
                const int diff = static_cast<int>(cell.nCellWidth - sum);
                for (int k = c; k < last; ++k)
                    info.colWidths[k] += diff / n;
                info.colWidths[last - 1] += diff % n;
            }
        }
        // Single-row cells come first, so a spanning cell sees heights already settled and adds
        // only what is lacking. Rows of 20 and 15 under a spanning cell of 46 lack 11: each gets 5
        // and the first also the odd pixel, giving 26 and 20.
        for (const auto& entry : byRows) {
            const int n = entry.first, j = entry.second / info.nCols;
            const HtmlCellInfo& cell = *info.Cell(j, entry.second % info.nCols);
            if (n == 1) {
                info.rowHeights[j] = std::max(info.rowHeights[j], cell.nCellHeight);
                continue;
            }
            const int last = std::min(j + n, info.nRows);
            long long sum = 0;
            for (int k = j; k < last; ++k)
                sum += info.rowHeights[k];
            if (sum < cell.nCellHeight) {
                const int diff = static_cast<int>(cell.nCellHeight - sum);
                for (int k = j; k < last; ++k)
                    info.rowHeights[k] += diff / n;
                info.rowHeights[j] += diff % n;
            }
        }
        // GetTableAttributes cuts a double border to width 1, so this gives 2 * 1 * 3 = 6, the
        // same frame that the drawing pass adds.
        const int frame = 2 * bw * (dbl ? 3 : 1);
        result.cx = extent(info.colWidths) + frame;
        result.cy = extent(info.rowHeights) + frame;
    } else {
        result.cx = tableRect.right - tableRect.left;
        result.cy = tableRect.bottom - tableRect.top;
    }
    // Goes back by index, since a nested table may have made the list reallocate and a reference
    // taken earlier would dangle.
    m_tables[tableIndex] = std::move(info);

    --m_nTableDepth;
    PopStyle(L"table");
    UpdateContext();
    return result;
}

// Matches the row's cells, in text order, to the free grid positions of row nRow. When measuring
// it stores spans and marks the positions they cover; when drawing it turns the stored sizes into
// a rectangle for each cell. Inner is read only when drawing.
void CHtmlDrawer::DrawTableRow(const std::wstring& row, const RECT& inner, HtmlTableInfo& info, int nRow)
{
    PushStyle(L"tr");
    m_sheet.ApplyCssStyle(L"tr", m_style);
    std::wstring run, tag, attributes;
    size_t pos = CHtmlTokenizer::GetNextToken(row, 0, run, tag, attributes);
    int unusedCol = 1, unusedRow = 1;
    GetTableAttributes(attributes, FALSE, TRUE, unusedCol, unusedRow);
    UpdateContext();

    // Has to be the spacing the table used for its own extent, or the cells would drift from the
    // frame. A tr tag cannot change it by attribute, as cellspacing is read on the table tag only.
    const int s = m_style.nPadding;
    int i = 0;
    while (pos < row.size()) {
        size_t td = CHtmlTokenizer::FindMatchingEnd(row, L"", L"<td", pos);
        if (td >= row.size())
            break;
        size_t end = CHtmlTokenizer::FindMatchingEnd(row, L"<td", L"</td", td + 3);
        pos = end >= row.size() ? row.size() : end + 4;
        // Passes the positions that a cell to the left or above has taken; the measuring pass
        // marked them with -1.
        while (i < info.nCols && info.Cell(nRow, i)->nColSpan == -1)
            ++i;
        // A cell with no grid position left is not laid out: the grid never grows past its size.
        HtmlCellInfo* cell = info.Cell(nRow, i);
        if (!cell)
            break;
        RECT cellRect = {0, 0, 0, 0};
        if (!m_bMeasuring) {
            const int cs = std::max(1, std::min(cell->nColSpan, info.nCols - i));
            const int rs = std::max(1, std::min(cell->nRowSpan, info.nRows - nRow));
            // Follows the same sums as the table's extent. With widths 40 and 60 and s = 2, the
            // second column starts at 2 + (2 + 40 + 1) = 45 and ends at 105, and the closing gap
            // brings it to 107.
            long long left = inner.left + s, top = inner.top + s, width = 0, height = 0;
            for (int c = 0; c < i; ++c)
                left += s + info.colWidths[c] + 1;
            for (int c = i; c < i + cs; ++c)
                width += info.colWidths[c];
            // A spanning cell also takes in the gaps it bridges: over both of those columns it is
            // 40 + 60 + 3 = 103 wide.
            width += static_cast<long long>(s + 1) * (cs - 1);
            for (int r = 0; r < nRow; ++r)
                top += s + info.rowHeights[r] + 1;
            for (int r = nRow; r < nRow + rs; ++r)
                height += info.rowHeights[r];
            height += static_cast<long long>(s + 1) * (rs - 1);
            cellRect.left = static_cast<LONG>(left);
            cellRect.top = static_cast<LONG>(top);
            cellRect.right = static_cast<LONG>(left + width);
            cellRect.bottom = static_cast<LONG>(top + height);
        }
        // The cell points into the table's working copy, not into m_tables, so it stays valid when
        // a table nested in this cell appends to that list.
        DrawTableCell(row.substr(td, end - td), cellRect, *cell);
        if (m_bMeasuring) {
            // Spans are cut to the grid only now that the cell's position is known: a colspan of 5
            // at column 2 of 4 becomes 2. The widths and heights later index the grid by these
            // spans.
            cell->nColSpan = std::max(1, std::min(cell->nColSpan, info.nCols - i));
            cell->nRowSpan = std::max(1, std::min(cell->nRowSpan, info.nRows - nRow));
            // Marks only positions to the right in this row and in the rows below, so a cell
            // already laid out is not overwritten.
            for (int r = nRow; r < nRow + cell->nRowSpan; ++r) {
                for (int c = i; c < i + cell->nColSpan; ++c) {
                    if (r == nRow && c == i)
                        continue;
                    HtmlCellInfo* covered = info.Cell(r, c);
                    if (covered) {
                        covered->nColSpan = -1;
                        covered->nRowSpan = -1;
                    }
                }
            }
        }
        i += std::max(1, cell->nColSpan);
    }
    PopStyle(L"tr");
    UpdateContext();
}

// Lays out the cell's text blocks and nested tables from top to bottom. Measuring records spans
// and sizes in cellInfo; drawing uses the recorded content height to align vertically. Returns the
// content's size without padding or border.
SIZE CHtmlDrawer::DrawTableCell(const std::wstring& cellText, const RECT& rect, HtmlCellInfo& cellInfo)
{
    SIZE content = {0, 0};
    PushStyle(L"td");
    m_sheet.ApplyCssStyle(L"td", m_style);
    // Table and row tags write their width and height into this same style, and without the reset
    // a cell would take them for its own. As the sheet's td rule has been applied by now, only the
    // td tag's attributes can set a cell's size.
    m_style.nCellWidth = m_style.nCellHeight = m_style.nReserved1 = m_style.nReserved2 = 0;
    std::wstring run, tag, attributes;
    size_t pos = CHtmlTokenizer::GetNextToken(cellText, 0, run, tag, attributes);
    int colSpan = 1, rowSpan = 1;
    GetTableAttributes(attributes, FALSE, TRUE, colSpan, rowSpan);
    const int inset = m_style.nBorderWidth + m_style.nMargin;

    RECT area = rect;
    if (m_bMeasuring) {
        cellInfo.nColSpan = colSpan;
        cellInfo.nRowSpan = rowSpan;
        // The declared width is the least the content counts for; the measured width can only
        // raise it further down.
        cellInfo.nContentWidth = m_style.nCellWidth;
        cellInfo.bFixed = m_style.nCellWidth > 0 ? 1 : 0;
        area = {rect.left, rect.top, rect.left + m_style.nCellWidth, rect.top};
    } else {
        if (m_style.nBkEffect >= 0)
            m_drawManager.FillEffect(m_hDC, m_style.nBkEffect, rect, m_style.crBkgnd, m_style.crBkgndMid,
                                     m_style.crBkgndEnd, 5, 0);
        m_drawManager.DrawRectangle(m_hDC, rect.left, rect.top, rect.right, rect.bottom, m_style.crBorderLight,
                                    m_style.crBorderDark, m_style.nBorderStyle, 1);
        ::InflateRect(&area, -inset, -inset);
        const int height = cellInfo.nContentHeight;
        // 1 centres and 2 puts the content at the bottom; other values leave it at the top.
        // Content 20 high in an area of 60 starts 20 lower when centred and 40 lower at the
        // bottom.
        if (m_style.nVertAlign == 1)
            area.top = area.top + (area.bottom - height - area.top) / 2;
        else if (m_style.nVertAlign == 2)
            area.top = area.bottom - height;
    }

    int contentWidth = 0;
    int contentHeight = 0;
    while (pos < cellText.size()) {
        // Splits the cell at its outermost tables: text before a table is drawn as a string and
        // the table by DrawHtmlTable, which comes back here for its own cells. MaxTableDepth ends
        // that recursion.
        size_t table = CHtmlTokenizer::FindTag(cellText, L"<table", pos);
        size_t blockEnd = table == npos ? cellText.size() : table;
        if (blockEnd > pos) {
            SIZE part = DrawHtmlString(cellText.substr(pos, blockEnd - pos), area);
            // Each block starts where the last one ended, so heights add up while the width is
            // that of the widest block.
            area.top = AddBounded(area.top, part.cy);
            contentWidth = std::max(contentWidth, static_cast<int>(part.cx));
            contentHeight = AddBounded(contentHeight, part.cy);
        }
        if (table == npos)
            break;
        size_t end = CHtmlTokenizer::FindMatchingEnd(cellText, L"<table", L"</table", table + 7);
        SIZE part = DrawHtmlTable(cellText.substr(table, end - table), area);
        area.top = AddBounded(area.top, part.cy);
        contentWidth = std::max(contentWidth, static_cast<int>(part.cx));
        contentHeight = AddBounded(contentHeight, part.cy);
        // Points at the "</table" itself, so the close tag heads the next text block; GetTagId
        // knows no tag of that name and gives 0 for it.
        pos = end;
    }
    if (m_bMeasuring) {
        cellInfo.nContentWidth = std::max(cellInfo.nContentWidth, contentWidth);
        cellInfo.nContentHeight = contentHeight;
        // Padding and border go around the larger of declared and measured size. Width 50, content
        // 70, padding 3 and border 1 give 70 + 2 * 4 = 78, and the drawing pass takes the same
        // inset off again.
        cellInfo.nCellWidth = std::max(m_style.nCellWidth, cellInfo.nContentWidth) + 2 * inset;
        cellInfo.nCellHeight = std::max(m_style.nCellHeight, contentHeight) + 2 * inset;
    }
    content.cx = contentWidth;
    content.cy = contentHeight;
    PopStyle(L"td");
    return content;
}
