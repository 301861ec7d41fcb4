#include "reportlayout.h"
#include <algorithm>
#include "tallybookres.h"

const int CReportLayout::kPagingIds[7] = {IDC_REPORT_FIRST, IDC_REPORT_PREV, IDC_REPORT_NEXT, IDC_REPORT_LAST,
                                          IDC_REPORT_PAGES, IDC_REPORT_PAGE, IDC_REPORT_JUMP};

// The list fills the page's height above the paging row, so no half of a tall page stays empty.
const int kMinListHeight = 430;
const int kPagingRowHeight = 40;

CReportLayout CReportLayout::Compute(int width, int height)
{
    CReportLayout layout = {};
    const int listBottom = 5 + std::max(kMinListHeight, height - kPagingRowHeight - 5);
    layout.rcList = {250, 5, 250 + (width - 255), listBottom};
    const int base = (width - 255) / 2;
    const int row = listBottom + 10;
    // The row stays centred under the list; the page count is wide enough for "9999 pages in all" or a
    // failure's code.
    const struct {
        int x, y, cx, cy;
    } places[7] = {{base + 53, row, 40, 18},  {base + 98, row, 50, 18},     {base + 153, row, 40, 18},
                   {base + 198, row, 40, 18}, {base + 243, row, 120, 18},   {base + 368, row - 3, 40, 22},
                   {base + 413, row - 3, 40, 22}};
    for (int i = 0; i < 7; ++i)
        layout.rcPaging[i] = {places[i].x, places[i].y, places[i].x + places[i].cx, places[i].y + places[i].cy};
    layout.rcNotice = {250, listBottom + 2, std::max(250, places[0].x - 8), listBottom + kPagingRowHeight - 2};
    return layout;
}

std::vector<int> CReportLayout::EvenWidths(int width, int count)
{
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
        widths.push_back(width / count - 10);
    return widths;
}

std::vector<int> CReportLayout::TransparentWidths(int clientWidth) { return {100, 150, clientWidth - 250}; }
