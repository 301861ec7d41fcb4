#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"

// The order of a status list's rows by one column. A cell is a number (decimal digits with at most
// one point; empty counts as 0), a date-time "yy-mm-dd hh:mm:ss" (exactly 17 characters) or text.
// Two cells of the same kind compare as numbers or field by field; texts and cells of different
// kinds compare with lstrcmpW. Comparing across kinds that way is no ordering on its own (10 < 5a,
// 5a < 9, 9 < 10), so each kind is sorted within itself and the kinds are then merged by lstrcmpW:
// the result depends only on the texts, never on the order the rows started in.
struct CStatusSortCell {
    enum Kind { Number = 0, DateTime = 1, Text = 2 };
    Kind kind;
    double number;
    int fields[6];
};

CStatusSortCell ClassifyStatusCell(const CString& text);

// Indexes into texts in sorted order; descending is the ascending order reversed.
std::vector<int> StatusSortOrder(const std::vector<CString>& texts, bool ascending);

// A list that keeps its selection by index, after its rows took new places: these items shown selected
// and that one focused and marked (none below 0), in place of what it showed.
void SetListSelection(HWND list, const std::vector<int>& selected, int focused);
