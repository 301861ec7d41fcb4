#pragma once
#include <windows.h>
#include <vector>

// Where the report window puts its lists and paging controls for a parent client size of W x H.
struct CReportLayout {
    RECT rcList;       // every list: x 250, y 5, W - 255 wide, down to 40 above the bottom, at least 430 high
    RECT rcPaging[7];  // first, previous, next, last, page count, page edit, jump; under the list
    RECT rcNotice;     // under the list, from its left edge to the paging row: two lines of text
    static const int kPagingIds[7];

    static CReportLayout Compute(int width, int height);
    // Each of count columns of a list of the given width: width / count - 10.
    static std::vector<int> EvenWidths(int width, int count);
    // The transparent-data list: 100, 150 and the rest of its client width.
    static std::vector<int> TransparentWidths(int clientWidth);
};
