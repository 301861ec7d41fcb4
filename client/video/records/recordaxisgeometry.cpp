/*
 * Fixes the axis rectangle and row height once from the client rectangle, then converts between
 * pixels, seconds of the day and rows in integer arithmetic.
 */
#include "video/records/recordaxisgeometry.h"
#include <cstdint>
#include "video/records/recordspan.h"

CRecordAxisGeometry::CRecordAxisGeometry(const RECT& client, int rows) : nRows(rows)
{
    nLeft = client.left + 1;
    nTop = client.top + 1;
    const int span = client.right - client.left - 1;
    // Trims the width to a multiple of 48, one step per half hour: a client 1000 wide has span
    // 999, loses 39 and leaves 960, or 20 pixels a step.
    nRight = client.right - (span > 0 ? span % 48 : 0);
    nBottom = client.bottom - (client.bottom - client.top) / 16 - 16;
    nRowHeight = rows > 0 ? (nBottom - nTop - 16) / rows : 0;
}

RECT CRecordAxisGeometry::BarRect(int row, unsigned start, unsigned end) const
{
    const int64_t width = Width();
    end = RecordDayEnd(start, end);
    RECT r;
    r.left = nLeft + static_cast<int>(static_cast<int64_t>(start) * width / 86400);
    r.right = nLeft + static_cast<int>(static_cast<int64_t>(end) * width / 86400);
    r.top = nTop + row * nRowHeight;
    r.bottom = nTop + (row + 1) * nRowHeight;
    return r;
}

bool CRecordAxisGeometry::SecondAt(int x, int& second) const
{
    if (Width() <= 0)
        return false;
    // In 64 bits, since the product passes 32 bits from 24856 pixels on. A point outside the axis
    // is not refused.
    second = static_cast<int>(static_cast<int64_t>(x - nLeft) * 86400 / Width());
    return true;
}

bool CRecordAxisGeometry::RowAt(int y, int& row) const
{
    if (nRows <= 0 || nRowHeight <= 0)
        return false;
    row = (y - nTop) / nRowHeight;
    return true;
}
