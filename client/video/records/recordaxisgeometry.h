#pragma once
#include <windows.h>

// Where the record time axis draws a day of 86400 seconds and its channel rows inside a client
// rectangle. An axis too narrow for one step (width 0), a row height of 0 or no rows has no point
// positions: the lookups then fail instead of dividing by zero.
struct CRecordAxisGeometry {
    int nLeft, nTop, nRight, nBottom;  // the axis rectangle
    int nRowHeight;
    int nRows;

    CRecordAxisGeometry(const RECT& client, int rows);

    int Width() const { return nRight - nLeft; }
    // A record that runs into the next day (end below start) is drawn up to 24:00.
    RECT BarRect(int row, unsigned start, unsigned end) const;
    // False when the point has no second or row (see above); the row may be negative or beyond the rows.
    bool SecondAt(int x, int& second) const;
    bool RowAt(int y, int& row) const;
};
