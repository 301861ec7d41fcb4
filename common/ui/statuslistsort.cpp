/*
 * Orders the rows of a list by the texts of one column and keeps a Windows list view in step with
 * the result. ClassifyStatusCell gives each text a kind, StatusSortOrder sorts within the kinds
 * and merges them, and StatusSortRanks turns that order into shared places. CTextOrderKeys is a
 * separate route for texts: its constructor builds a weight table once, Append turns texts into
 * keys and Compare orders those. The remaining functions touch the control itself, setting
 * selection and focus with few messages and answering its requests for text.
 */
#include "statuslistsort.h"
#include <commctrl.h>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Writes fields only once the whole pattern has matched, so a failed parse leaves the caller's
// zeros. Digits are checked by position, not against the calendar.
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
    // Each field is two digits and a separator, so field f starts at f * 3: in "24-05-17 08:30:00"
    // field 3 reads positions 9 and 10 and gives 8.
    for (int f = 0; f < 6; ++f)
        fields[f] = (text[f * 3] - L'0') * 10 + (text[f * 3 + 1] - L'0');
    return true;
}

// Both cells must be of the same kind, since only a.kind is looked at.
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

// Repeats the tests of ClassifyStatusCell and ParseDateTime for raw characters, so a change to
// what counts as a number or date-time has to be made in both places. An empty text passes the
// loop untouched and is a number.
template <typename Char>
bool IsTextCell(const Char* text, size_t length)
{
    int points = 0;
    bool number = true;
    for (size_t i = 0; i < length && number; ++i) {
        if (text[i] == '.')
            number = ++points <= 1;
        else
            number = text[i] >= '0' && text[i] <= '9';
    }
    if (number)
        return false;
    if (length != 17)
        return true;
    static const char kPattern[] = "00-00-00 00:00:00";
    for (size_t i = 0; i < 17; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == '0' ? !digit : text[i] != static_cast<Char>(kPattern[i]))
            return true;
    }
    return false;
}

// On false the key may already hold bytes of the characters before the failing one, so the caller
// must drop or cut it back.
template <typename Char>
bool AppendKey(const unsigned char* weights, const Char* text, size_t length, std::string& key)
{
    for (size_t i = 0; i < length; ++i) {
        // A plain char may be signed: byte 0xE9 would be negative and pass the range test below,
        // then index before the table. Made unsigned first, it is 233 and is refused.
        const auto c = static_cast<unsigned>(static_cast<typename std::make_unsigned<Char>::type>(text[i]));
        if (c >= 128)
            return false;
        if (weights[c])
            key += static_cast<char>(weights[c]);
    }
    return true;
}

}  // namespace

bool IsStatusTextCell(const char* text, size_t length) { return IsTextCell(text, length); }

bool IsStatusTextCell(const wchar_t* text, size_t length) { return IsTextCell(text, length); }

CStatusSortCell ClassifyStatusCell(const CString& text)
{
    CStatusSortCell cell = {};
    int points = 0;
    bool number = true;
    // "12.5" stays a number; "1.2.3" fails at its second point and "-5" at its minus sign, so both
    // end up as text.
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

// For "10", "5a", "9" the numbers sort to 9, 10 and the text list holds 5a; the merge compares "9"
// with "5a", takes 5a first, and gives 5a, 9, 10.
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
    // head[kind] is the next index of that kind not yet merged. The three lists hold n entries
    // together, so every round finds a best.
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
    // Reversing also turns round equal texts, which then stand in the opposite of their starting
    // order.
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

// The texts "5", "3", "5" have the order 1, 0, 2 and get the ranks 1, 0, 1.
std::vector<int> StatusSortRanks(const std::vector<CString>& texts)
{
    const std::vector<int> order = StatusSortOrder(texts, true);
    std::vector<int> ranks(texts.size(), 0);
    int rank = -1;
    CStatusSortCell last = {};
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        const CStatusSortCell cell = ClassifyStatusCell(texts[i]);
        // The kinds are compared before CompareSameKind is called, as it needs cells of one kind;
        // a change of kind always starts a new rank.
        if (k == 0 || cell.kind != last.kind || CompareSameKind(last, texts[order[k - 1]], cell, texts[i]) != 0)
            ++rank;
        ranks[i] = rank;
        last = cell;
    }
    return ranks;
}

// The table follows the thread's locale at construction; a later change of locale needs a new
// object.
CTextOrderKeys::CTextOrderKeys() : m_weight(), m_bUsable(true)
{
    // A character's sort key starts with its first-pass weights, ended by a 1; one weight is two
    // bytes. Every weight found is ranked among the others, so a key holds a byte per character.
    const LCID locale = GetThreadLocale();
    std::vector<std::string> first(128);
    for (int c = 1; c < 128; ++c) {
        const wchar_t text[2] = {static_cast<wchar_t>(c), 0};
        unsigned char key[64] = {0};
        const int n = LCMapStringW(locale, LCMAP_SORTKEY, text, 1, reinterpret_cast<LPWSTR>(key), sizeof(key));
        int i = 0;
        while (i + 1 < n && key[i] != 1) {
            first[c] += static_cast<char>(key[i]);
            first[c] += static_cast<char>(key[i + 1]);
            i += 2;
        }
        // A character of several weights, or a key not made, would not rank as one byte.
        if (n <= 0 || first[c].size() > 2)
            m_bUsable = false;
    }
    std::vector<std::string> weights;
    for (int c = 1; c < 128; ++c)
        if (!first[c].empty())
            weights.push_back(first[c]);
    // std::string compares its characters as unsigned bytes, so the weights sort in the same order
    // as memcmp would put them.
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    for (int c = 1; c < 128; ++c)
        if (!first[c].empty())
            m_weight[c] = static_cast<unsigned char>(
                1 + (std::lower_bound(weights.begin(), weights.end(), first[c]) - weights.begin()));
}

bool CTextOrderKeys::Append(const char* text, size_t length, std::string& key) const
{
    return m_bUsable && AppendKey(m_weight, text, length, key);
}

bool CTextOrderKeys::Append(const wchar_t* text, size_t length, std::string& key) const
{
    return m_bUsable && AppendKey(m_weight, text, length, key);
}

// When one key is the start of the other, memcmp finds no difference and the length decides: "ab"
// comes before "abc".
int CTextOrderKeys::Compare(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    const int c = memcmp(a, b, std::min(lengthA, lengthB));
    if (c)
        return c < 0 ? -1 : 1;
    return lengthA == lengthB ? 0 : lengthA < lengthB ? -1 : 1;
}

// Indexes outside the list are skipped and duplicates fall on the same flag.
void SetListSelection(HWND list, const std::vector<int>& selected, int focused)
{
    const int count = ListView_GetItemCount(list);
    std::vector<bool> flags(static_cast<size_t>(std::max(count, 0)), false);
    for (int item : selected)
        if (item >= 0 && item < count)
            flags[static_cast<size_t>(item)] = true;
    SetListSelection(list, flags, focused);
}

void SetListSelection(HWND list, const std::vector<bool>& selected, int focused)
{
    const size_t count = std::min(selected.size(), static_cast<size_t>(std::max(ListView_GetItemCount(list), 0)));
    // With 7 of 10 items picked, 14 > 10 selects everything and then clears 3; with 5 picked, 10 >
    // 10 fails and the 5 are set singly.
    const size_t picked = static_cast<size_t>(std::count(selected.begin(), selected.begin() + count, true));
    // Whichever is fewer is set item by item: the picked items on an empty selection, or the unpicked
    // ones on a whole one.
    const bool most = count > 0 && picked * 2 > count;
    // Index -1 addresses all items at once. The mask includes the focus, which this clears, so the
    // focus has to be set after it.
    ListView_SetItemState(list, -1, most ? LVIS_SELECTED : 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (size_t i = 0; i < count; ++i)
        if (selected[i] != most)
            ListView_SetItemState(list, static_cast<int>(i), most ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    if (focused >= 0) {
        ListView_SetItemState(list, focused, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list, focused);
    }
}

void SetListSelection(HWND list, const std::vector<bool>& selected, int focused, const std::vector<bool>& held,
                      int heldFocus)
{
    const size_t count = static_cast<size_t>(std::max(ListView_GetItemCount(list), 0));
    // Items past the end of held count as not picked.
    auto differs = [&](size_t i) { return selected[i] != (i < held.size() && held[i]); };
    size_t differ = 0;
    for (size_t i = 0; i < count && i < selected.size() && differ * 2 <= count; ++i)
        differ += differs(i) ? 1 : 0;
    // Going on needs one flag per item, because the loop below reads selected[i] for the whole
    // list. Of 10 items, 5 differing are set singly, while 6 lead to the full reset.
    if (selected.size() != count || differ * 2 > count) {
        SetListSelection(list, selected, focused);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        if (differs(i))
            ListView_SetItemState(list, static_cast<int>(i), selected[i] ? LVIS_SELECTED : 0, LVIS_SELECTED);
    if (focused >= 0) {
        ListView_SetItemState(list, focused, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list, focused);
    } else if (heldFocus >= 0) {
        // No call has cleared all items on this path, so the old focus must be taken off by
        // itself.
        ListView_SetItemState(list, heldFocus, 0, LVIS_FOCUSED);
    }
}

bool AnswerListTextRequest(NMHDR* header, const std::function<CString(int row, int column)>& cellText)
{
    if (header->code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        // The text is copied into the list's own buffer, cut to fit with its terminator, because
        // the CString returned by cellText is gone after this statement.
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
            lstrcpynW(item.pszText, cellText(item.iItem, item.iSubItem).GetString(), item.cchTextMax);
        return true;
    }
    if (header->code == LVN_GETDISPINFOA) {
        LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            item.pszText[0] = 0;
            // A text too long for the buffer makes the conversion return 0 and may leave no
            // terminator, so the last byte is set to end what was written.
            if (!WideCharToMultiByte(CP_ACP, 0, cellText(item.iItem, item.iSubItem).GetString(), -1, item.pszText,
                                     item.cchTextMax, nullptr, nullptr))
                item.pszText[item.cchTextMax - 1] = 0;
        }
        return true;
    }
    return false;
}
