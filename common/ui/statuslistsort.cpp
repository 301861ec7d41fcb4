#include "statuslistsort.h"
#include <commctrl.h>
#include <algorithm>
#include <cwchar>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool ParseDateTime(const CString& text, int* fields)
{
    if (text.GetLength() != 17)
        return false;
    static const wchar_t kPattern[] = L"00-00-00 00:00:00";
    for (int i = 0; i < 17; ++i) {
        wchar_t c = text[i];
        if (kPattern[i] == L'0' ? !IsDigit(c) : c != kPattern[i])
            return false;
    }
    for (int f = 0; f < 6; ++f)
        fields[f] = (text[f * 3] - L'0') * 10 + (text[f * 3 + 1] - L'0');
    return true;
}

int CompareSameKind(const CStatusSortCell& a, const CString& ta, const CStatusSortCell& b, const CString& tb)
{
    if (a.kind == CStatusSortCell::Number) {
        if (a.number != b.number)
            return a.number < b.number ? -1 : 1;
    } else if (a.kind == CStatusSortCell::DateTime) {
        for (int f = 0; f < 6; ++f)
            if (a.fields[f] != b.fields[f])
                return a.fields[f] < b.fields[f] ? -1 : 1;
    }
    // Equal numbers written differently ("1", "01") still get a fixed order from their texts.
    return lstrcmpW(ta, tb);
}

}  // namespace

CStatusSortCell ClassifyStatusCell(const CString& text)
{
    CStatusSortCell cell = {};
    int points = 0;
    bool number = true;
    for (int i = 0; i < text.GetLength() && number; ++i) {
        if (text[i] == L'.')
            number = ++points <= 1;
        else
            number = IsDigit(text[i]);
    }
    if (number) {
        cell.kind = CStatusSortCell::Number;
        cell.number = text.IsEmpty() ? 0.0 : wcstod(text, nullptr);
    } else if (ParseDateTime(text, cell.fields)) {
        cell.kind = CStatusSortCell::DateTime;
    } else {
        cell.kind = CStatusSortCell::Text;
    }
    return cell;
}

std::vector<int> StatusSortOrder(const std::vector<CString>& texts, bool ascending)
{
    const int n = static_cast<int>(texts.size());
    std::vector<CStatusSortCell> cells(n);
    std::vector<int> kinds[3];
    for (int i = 0; i < n; ++i) {
        cells[i] = ClassifyStatusCell(texts[i]);
        kinds[cells[i].kind].push_back(i);
    }
    for (std::vector<int>& list : kinds) {
        std::stable_sort(list.begin(), list.end(),
                         [&](int a, int b) { return CompareSameKind(cells[a], texts[a], cells[b], texts[b]) < 0; });
    }
    std::vector<int> order;
    order.reserve(n);
    size_t head[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k) {
        int best = -1;
        for (int kind = 0; kind < 3; ++kind) {
            if (head[kind] == kinds[kind].size())
                continue;
            // Heads are of different kinds, so lstrcmpW decides; a tie keeps the kind order.
            if (best < 0 || lstrcmpW(texts[kinds[kind][head[kind]]], texts[kinds[best][head[best]]]) < 0)
                best = kind;
        }
        order.push_back(kinds[best][head[best]++]);
    }
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

void SetListSelection(HWND list, const std::vector<int>& selected, int focused)
{
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int item : selected)
        ListView_SetItemState(list, item, LVIS_SELECTED, LVIS_SELECTED);
    if (focused >= 0) {
        ListView_SetItemState(list, focused, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list, focused);
    }
}
