#pragma once
#include <windows.h>
#include <cstddef>
#include <string>
#include <functional>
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
// Whether the characters are a text cell (neither a number nor a date-time), without making a CString.
bool IsStatusTextCell(const char* text, size_t length);
bool IsStatusTextCell(const wchar_t* text, size_t length);

// Indexes into texts in sorted order; descending is the ascending order reversed.
std::vector<int> StatusSortOrder(const std::vector<CString>& texts, bool ascending);
// Each text's place in the ascending order; texts that compare equal share it, so rows sorted stably
// by it come in the order StatusSortOrder gives.
std::vector<int> StatusSortRanks(const std::vector<CString>& texts);

// lstrcmpW's order of ASCII texts with no call per pair: each character's weight in the comparison's
// first pass (the thread's locale), for keys that compare byte by byte. Keys that differ order their
// texts as lstrcmpW does (memcmp, then the shorter first); texts with equal keys (differing in case or
// hyphens only, or equal) are for lstrcmpW to order.
class CTextOrderKeys {
public:
    CTextOrderKeys();
    // The text's key appended; false (the key unusable) for a character outside ASCII.
    bool Append(const char* text, size_t length, std::string& key) const;
    bool Append(const wchar_t* text, size_t length, std::string& key) const;
    // -1, 0 or 1 as memcmp over the keys' common length, then their lengths.
    static int Compare(const char* a, size_t lengthA, const char* b, size_t lengthB);

private:
    // 0: the character weighs nothing in the first pass (hyphen, apostrophe, controls).
    unsigned char m_weight[128];
    bool m_bUsable;
};

// A list that keeps its selection by index, after its rows took new places: these items shown selected
// and that one focused and marked (none below 0), in place of what it showed.
void SetListSelection(HWND list, const std::vector<int>& selected, int focused);
// The same with the list's items as flags (item i selected when selected[i]): every item selected is
// one call for all, and a selection of most items is all selected but the others, so that a large
// pick costs at most as many calls as the smaller of the picked and unpicked items.
void SetListSelection(HWND list, const std::vector<bool>& selected, int focused);
// The same where the list is known to hold `held` (item i picked when held[i], none beyond) and the focus
// on `heldFocus` (none below 0): only the items whose pick differs are set while they are at most half,
// since setting every item at once costs as much as the list is long.
void SetListSelection(HWND list, const std::vector<bool>& selected, int focused, const std::vector<bool>& held,
                      int heldFocus);
// An owner-data list's request for a cell's text (LVN_GETDISPINFOW or A), answered from `cellText`
// (row, column); false for any other notice.
bool AnswerListTextRequest(NMHDR* header, const std::function<CString(int row, int column)>& cellText);
