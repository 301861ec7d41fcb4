#include "video/records/recordfilelist.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include "cwnd.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "statuslistsort.h"
#include "uiformat.h"
#include "video/records/recordsearch.h"
#include "video/records/recordsearchtext.h"
#include "video/records/recordspan.h"

namespace {
const struct {
    int textId;
    int width;
} kColumns[] = {{27013, 120}, {27014, 70}, {27003, 90}, {27016, 90}, {27020, 90}, {27022, 90}, {27015, 240}};
const UINT kPaintHoldMs = 250;
const uint32_t kNoRow = UINT32_MAX;

CString Widen(const char* text, size_t size)
{
    std::string narrow(text, strnlen(text, size));
    int n = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, &wide[0], n);
    return CString(wide.c_str());
}
}

CRecordFileList::CRecordFileList()
    : m_pOwner(nullptr), m_nHoldTimer(0), m_bUserOrder(false), m_bPaintHeld(false), m_nKept(0),
      m_nKeptFocus(kNoRow), m_bSelectionKept(false), m_bSettingSelection(false),
      m_bMovedUnderList(false)
{
    m_list.m_uHoldMessage = 0;
}

CRecordFileList::~CRecordFileList() = default;

void CRecordFileList::SetUp(CWnd* owner, int listId, UINT_PTR holdTimer)
{
    m_pOwner = owner;
    m_nHoldTimer = holdTimer;
    m_list.SubclassDlgItem(listId, owner);
    ListView_SetExtendedListViewStyle(m_list.GetSafeHwnd(), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int i = 0; i < 7; ++i)
        m_list.AddColumn(i, LangText(kColumns[i].textId), LVCFMT_LEFT, kColumns[i].width);
    m_list.AddColumn(7, L"Relation", LVCFMT_LEFT, 0);
    m_list.AddColumn(8, L"Status", LVCFMT_LEFT, 0);
    m_list.SetIdAndStateColumns(7, 8);
}

CTimerListCtrl& CRecordFileList::GetList()
{
    SyncCount();
    return m_list;
}

std::optional<RecordRow> CRecordFileList::Get(int index) const
{
    Settle();
    if (index < 0 || index >= Count())
        return std::nullopt;
    // Past the rows the list counts: those that wait for it, by start.
    const auto at = static_cast<size_t>(index);
    const uint32_t id = at < m_order.size() ? m_order[at] : m_fresh[at - m_order.size()];
    std::optional<RecordRow> row(std::in_place);
    m_rows.Get(id, *row);
    return row;
}

void CRecordFileList::Add(const RecordRow& row)
{
    HoldPaint();
    const uint32_t id = m_rows.Add(row);
    (m_bUserOrder ? m_order : m_fresh).push_back(id);
}

void CRecordFileList::Settle() const
{
    if (!m_bPaintHeld) {
        Merge();
        return;
    }
    // Rows that go after every row the list shows move no line's index: they join at once. Rows that
    // go in above wait for the list to count them, so that a click means the line it was on.
    auto byStart = [this](uint32_t a, uint32_t b) { return m_rows.GetStart(a) < m_rows.GetStart(b); };
    if (m_nFreshSorted != m_fresh.size()) {
        std::stable_sort(m_fresh.begin(), m_fresh.end(), byStart);
        m_nFreshSorted = m_fresh.size();
    }
    if (!m_fresh.empty() && (m_order.empty() || !byStart(m_fresh.front(), m_order.back())))
        Merge();
}

void CRecordFileList::Merge() const
{
    if (m_fresh.empty())
        return;
    // Equal starts keep the order they came in, the rows listed before first.
    auto byStart = [this](uint32_t a, uint32_t b) { return m_rows.GetStart(a) < m_rows.GetStart(b); };
    std::stable_sort(m_fresh.begin(), m_fresh.end(), byStart);
    if (m_order.empty() || !byStart(m_fresh.front(), m_order.back())) {
        m_order.insert(m_order.end(), m_fresh.begin(), m_fresh.end());
    } else {
        // Rows go in above some the list shows: their indices move.
        KeepSelection();
        std::vector<uint32_t> merged;
        merged.reserve(m_order.size() + m_fresh.size());
        std::merge(m_order.begin(), m_order.end(), m_fresh.begin(), m_fresh.end(), std::back_inserter(merged), byStart);
        m_order.swap(merged);
        m_bMovedUnderList = true;
    }
    m_fresh.clear();
    m_nFreshSorted = 0;
}

void CRecordFileList::Clear()
{
    if (m_list.GetSafeHwnd())
        m_list.DeleteAllItems();
    m_rows.Clear();
    // The room of a million rows goes back too.
    std::vector<uint32_t>().swap(m_order);
    std::vector<uint32_t>().swap(m_fresh);
    m_nFreshSorted = 0;
    m_bUserOrder = false;
    DropKeptSelection();
}

std::optional<RecordRow> CRecordFileList::GetSelected() const
{
    Settle();
    if (m_bSelectionKept) {
        const std::vector<uint32_t> kept = KeptInListOrder();
        if (kept.empty())
            return std::nullopt;
        std::optional<RecordRow> row(std::in_place);
        m_rows.Get(kept.front(), *row);
        return row;
    }
    return Get(GetSelectedListItem(m_list.GetSafeHwnd()));
}

std::vector<RecordRow> CRecordFileList::GetAllSelected() const
{
    Settle();
    std::vector<RecordRow> rows;
    if (m_bSelectionKept) {
        for (uint32_t id : KeptInListOrder()) {
            rows.emplace_back();
            m_rows.Get(id, rows.back());
        }
        return rows;
    }
    for (int item = -1; (item = ListView_GetNextItem(m_list.GetSafeHwnd(), item, LVNI_SELECTED)) >= 0;)
        if (std::optional<RecordRow> row = Get(item))
            rows.push_back(*row);
    return rows;
}

std::optional<RecordRow> CRecordFileList::FindAxisRecord(int second, int row) const
{
    Settle();
    if (second < 0)
        return std::nullopt;
    const auto at = static_cast<uint32_t>(second);
    auto covers = [&](uint32_t id, RecordRow& record) {
        const uint32_t start = m_rows.GetStart(id);
        if (m_rows.GetFileType(id) == RECORD_FILE_PICTURE || at < start || at >= RecordDayEnd(start, m_rows.GetEnd(id)))
            return false;
        m_rows.Get(id, record);
        return RecordCoversChannel(record.info, row);
    };
    std::optional<RecordRow> found;
    uint32_t foundStart = 0;
    for (uint32_t id : m_order) {
        RecordRow record;
        if (covers(id, record)) {
            found = record;
            foundStart = m_rows.GetStart(id);
            break;
        }
    }
    // Rows that wait for the list while its paint is held have their bars on the axis already; the one
    // the merged order would put first wins (an earlier start, or a listed row on a tie).
    for (uint32_t id : m_fresh) {
        RecordRow record;
        if ((!found || m_rows.GetStart(id) < foundStart) && covers(id, record)) {
            found = record;
            foundStart = m_rows.GetStart(id);
        }
    }
    return found;
}

void CRecordFileList::HoldPaint()
{
    if (m_bPaintHeld || !m_list.GetSafeHwnd() || !m_pOwner || !m_pOwner->GetSafeHwnd())
        return;
    // The list learns of the rows when the hold ends: until then it neither counts nor paints them.
    m_bPaintHeld = true;
    ::SetTimer(m_pOwner->GetSafeHwnd(), m_nHoldTimer, kPaintHoldMs, nullptr);
}

void CRecordFileList::ReleasePaint()
{
    if (!m_bPaintHeld)
        return;
    m_bPaintHeld = false;
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        ::KillTimer(m_pOwner->GetSafeHwnd(), m_nHoldTimer);
    HWND list = m_list.GetSafeHwnd();
    if (!list)
        return;
    SyncCount();
    ::InvalidateRect(list, nullptr, FALSE);
}

void CRecordFileList::SyncCount()
{
    Merge();
    HWND list = m_list.GetSafeHwnd();
    if (list && ListView_GetItemCount(list) != Count()) {
        m_bSettingSelection = true;
        ListView_SetItemCountEx(list, Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        m_bSettingSelection = false;
    }
    RestoreSelection();
    // Rows went in above lines the list shows: every line is painted again with what its index means now.
    if (list && m_bMovedUnderList)
        ::InvalidateRect(list, nullptr, FALSE);
    m_bMovedUnderList = false;
}

void CRecordFileList::KeepSelection() const
{
    HWND list = m_list.GetSafeHwnd();
    if (m_bSelectionKept || !list)
        return;
    // The indices the list holds are those of the order before the change. Noted once until the list
    // counts the rows again, even when nothing is picked, so rows arriving by the thousand ask nothing
    // of the list.
    const int listed = std::min(ListView_GetItemCount(list), static_cast<int>(m_order.size()));
    const int focus = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    const int picked = static_cast<int>(ListView_GetSelectedCount(list));
    m_keptSelection.clear();
    m_nKept = 0;
    m_listedSelection.clear();
    m_bListedKnown = picked == 0;
    m_nListedFocus = focus;
    if (picked > 0 && listed > 0) {
        m_keptSelection.assign(m_rows.Count(), false);
        if (picked >= listed) {
            // Every row picked: one state, not a question to the list for each row.
            for (int i = 0; i < listed; ++i)
                m_keptSelection[m_order[static_cast<size_t>(i)]] = true;
            m_nKept = static_cast<size_t>(listed);
            if (picked == ListView_GetItemCount(list)) {
                m_listedSelection.assign(static_cast<size_t>(listed), true);
                m_bListedKnown = true;
            }
        } else {
            m_listedSelection.assign(static_cast<size_t>(listed), false);
            for (int item = -1; (item = ListView_GetNextItem(list, item, LVNI_SELECTED)) >= 0 && item < listed;) {
                m_keptSelection[m_order[static_cast<size_t>(item)]] = true;
                m_listedSelection[static_cast<size_t>(item)] = true;
                ++m_nKept;
            }
            m_bListedKnown = true;
        }
    }
    m_nKeptFocus = focus >= 0 && focus < listed ? m_order[static_cast<size_t>(focus)] : kNoRow;
    m_bSelectionKept = true;
}

void CRecordFileList::RestoreSelection()
{
    HWND list = m_list.GetSafeHwnd();
    if (!m_bSelectionKept || !list)
        return;
    std::vector<bool> kept, listed;
    kept.swap(m_keptSelection);
    listed.swap(m_listedSelection);
    const bool listedKnown = m_bListedKnown;
    const int listedFocus = m_nListedFocus;
    const size_t picked = m_nKept;
    const uint32_t focus = m_nKeptFocus;
    DropKeptSelection();
    if (picked == 0 && focus == kNoRow)
        return;
    const int count = std::min(static_cast<int>(m_order.size()), ListView_GetItemCount(list));
    std::vector<bool> selected(static_cast<size_t>(std::max(count, 0)), false);
    int focused = -1;
    for (int i = 0; i < count; ++i) {
        const uint32_t id = m_order[static_cast<size_t>(i)];
        if (id < kept.size() && kept[id])
            selected[static_cast<size_t>(i)] = true;
        if (id == focus)
            focused = i;
    }
    m_bSettingSelection = true;
    // The list still holds the pick by the indices it had, where that was noted: only what differs is set.
    if (listedKnown)
        SetListSelection(list, selected, focused, listed, listedFocus);
    else
        SetListSelection(list, selected, focused);
    m_bSettingSelection = false;
}

std::vector<uint32_t> CRecordFileList::KeptInListOrder() const
{
    std::vector<uint32_t> rows;
    for (uint32_t id : m_order)
        if (id < m_keptSelection.size() && m_keptSelection[id])
            rows.push_back(id);
    return rows;
}

void CRecordFileList::DropKeptSelection() const
{
    m_keptSelection.clear();
    m_listedSelection.clear();
    m_bListedKnown = false;
    m_nListedFocus = -1;
    m_nKept = 0;
    m_nKeptFocus = kNoRow;
    m_bSelectionKept = false;
}

bool CRecordFileList::OnNotify(NMHDR* header, LRESULT* pResult)
{
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        if (item.mask & LVIF_TEXT)
            FillText(item.iItem, item.iSubItem, item.pszText, item.cchTextMax);
        *pResult = 0;
        return true;
    }
    case LVN_GETDISPINFOA: {
        LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(header)->item;
        if (item.mask & LVIF_TEXT)
            FillTextA(item.iItem, item.iSubItem, item.pszText, item.cchTextMax);
        *pResult = 0;
        return true;
    }
    case LVN_COLUMNCLICK:
        Sort(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        *pResult = 0;
        return true;
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:
        // The operator picked again while rows were coming in: the list's own selection is theirs now.
        if (m_bSelectionKept && !m_bSettingSelection)
            DropKeptSelection();
        return false;
    default:
        return false;
    }
}

CString CRecordFileList::PathText(const RecordRow& row)
{
    return row.dwLocation == RECORD_LOCATION_LOCAL && row.szWidePath[0]
               ? CString(row.szWidePath)
               : Widen(row.info.szFileName, sizeof(row.info.szFileName));
}

CString CRecordFileList::VehicleName(const RecordFileInfo& info)
{
    wchar_t idno[40] = {0};
    char narrow[33] = {0};
    memcpy(narrow, info.szDevIdno, sizeof(info.szDevIdno));
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, idno, 39);
    CDevBase* device = idno[0] ? CDevStore::GetInstance().FindByIdno(idno) : nullptr;
    return device ? device->GetName() : CString();
}

CString CRecordFileList::Text(int index, int column) const
{
    const std::optional<RecordRow> row = Get(index);
    if (!row)
        return CString();
    if (column == 7) {
        CString id;
        id.Format(L"%d", index);
        return id;
    }
    return RowText(*row, column);
}

CString CRecordFileList::RowText(const RecordRow& row, int column)
{
    switch (column) {
    case 0:
        return FormatRecordTimeText(row);
    case 1:
        return GetFileTypeText(static_cast<int>(row.info.dwRecordType));
    case 2:
        return VehicleName(row.info);
    case 3:
        return MakeRecordChannelText(row.info);
    case 4:
        return LangText(GetRecordLocationTextId(row.info.dwLocation));
    case 5:
        return FormatRecordSizeText(row.info.dwSize);
    case 6:
        return PathText(row);
    case 8:
        return CStatusListCtrl::StateText(row.info.dwRecordType == 1 ? CStatusListCtrl::StateWarning
                                                                     : CStatusListCtrl::StateNormal);
    default:
        return CString();
    }
}

void CRecordFileList::FillText(int index, int column, LPWSTR buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    const CString text = Text(index, column);
    const int n = std::min(text.GetLength(), size - 1);
    wmemcpy(buffer, text.GetString(), static_cast<size_t>(n));
    buffer[n] = 0;
}

void CRecordFileList::FillTextA(int index, int column, LPSTR buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    const CString text = Text(index, column);
    if (text.IsEmpty())
        return;
    const int n = WideCharToMultiByte(CP_ACP, 0, text.GetString(), -1, buffer, size, nullptr, nullptr);
    buffer[n > 0 ? std::min(n, size) - 1 : 0] = 0;
}

void CRecordFileList::Sort(int column)
{
    CStatusListCtrl& list = m_list;
    const BOOL ascending = column != list.m_nSortColumn ? TRUE : !list.m_bAscending;
    list.m_nSortColumn = column;
    list.m_bAscending = ascending;
    if (list.m_wndHeader.m_hWnd)
        list.m_wndHeader.SetSortMark(column, ascending);
    KeepSelection();
    // Every row found is ordered, also those the paint hold kept back: the list counts them now.
    Merge();
    std::vector<uint32_t> rows = SortedRows(column);
    // Descending is the ascending order reversed, rows of equal texts too.
    if (!ascending)
        std::reverse(rows.begin(), rows.end());
    m_order.swap(rows);
    m_bUserOrder = true;
    SyncCount();
    if (list.GetSafeHwnd())
        ::InvalidateRect(list.GetSafeHwnd(), nullptr, FALSE);
}

std::vector<uint32_t> CRecordFileList::SortedRows(int column) const
{
    std::vector<uint32_t> rows(m_order);
    switch (column) {
    case 0:
        if (!SortByTime(rows))
            SortByTexts(rows, column);
        break;
    case 5:
        SortBySize(rows);
        break;
    case 6:
        if (!SortByName(rows))
            SortByTexts(rows, column);
        break;
    case 7:
        // The index column: its numbers ascend in the list's order already.
        break;
    default:
        SortByTexts(rows, column);
        break;
    }
    return rows;
}

bool CRecordFileList::SortByTime(std::vector<uint32_t>& rows) const
{
    // "hh:mm:ss" (a picture) or "hh:mm:ss - hh:mm:ss": with two-digit hours the texts compare
    // character by character at the same places, so as (start, a picture before a video, end). A
    // third digit of hours (no second of a day has it) shifts the places: then the texts decide.
    const uint32_t kThreeDigitHours = 100 * 3600;
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    keys.reserve(rows.size());
    for (uint32_t id : rows) {
        const uint32_t start = m_rows.GetStart(id), end = m_rows.GetEnd(id);
        const bool picture = m_rows.GetFileType(id) == RECORD_FILE_PICTURE;
        if (start >= kThreeDigitHours || (!picture && end >= kThreeDigitHours))
            return false;
        const uint64_t key = static_cast<uint64_t>(start) << 20 | (picture ? 0 : (uint64_t(1) << 19 | end));
        keys.emplace_back(key, id);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keys.size(); ++i)
        rows[i] = keys[i].second;
    return true;
}

void CRecordFileList::SortBySize(std::vector<uint32_t>& rows) const
{
    // "%.3fMB" compares as its characters ('.' before the digits), not as a number: 10.000MB comes
    // before 9.000MB. The key is the text before "MB" (at most "4096.000"), its bytes in order.
    std::map<uint32_t, uint64_t> formatted;
    auto keyOf = [&](uint32_t bytes) -> uint64_t {
        const uint64_t scaled = static_cast<uint64_t>(bytes) * 125;  // bytes / 1048576 * 1000
        uint64_t milli = scaled / 131072;
        const uint64_t rest = scaled % 131072;
        char text[24] = {0};
        if (rest == 65536) {
            // Halfway: rounded as the text itself rounds it.
            auto found = formatted.find(bytes);
            if (found != formatted.end())
                return found->second;
            const CString shown = FormatRecordSizeText(bytes);
            for (int i = 0; i < shown.GetLength() && i < 8 && shown[i] != L'M'; ++i)
                text[i] = static_cast<char>(shown[i]);
        } else {
            if (rest > 65536)
                ++milli;
            snprintf(text, sizeof(text), "%u.%03u", static_cast<unsigned>(milli / 1000), static_cast<unsigned>(milli % 1000));
        }
        uint64_t key = 0;
        for (int i = 0; i < 8; ++i)
            key = key << 8 | static_cast<unsigned char>(text[i]);
        if (rest == 65536)
            formatted[bytes] = key;
        return key;
    };
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    keys.reserve(rows.size());
    for (uint32_t id : rows)
        keys.emplace_back(keyOf(m_rows.GetSize(id)), id);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keys.size(); ++i)
        rows[i] = keys[i].second;
}

bool CRecordFileList::SortByName(std::vector<uint32_t>& rows) const
{
    // The path is a local file's wide path, else the record's name. Keys of the characters' weights
    // order the names as the list's comparison does; names with equal keys go to the comparison.
    const CTextOrderKeys weights;
    std::string keys;
    std::vector<uint32_t> ends;
    std::vector<uint64_t> texts;
    ends.reserve(rows.size());
    texts.reserve(rows.size());
    for (uint32_t id : rows) {
        const uint32_t widePlace = m_rows.GetWidePathPlace(id);
        const bool wide = m_rows.GetLocation(id) == RECORD_LOCATION_LOCAL && widePlace != 0;
        const uint32_t place = wide ? widePlace : m_rows.GetNamePlace(id);
        size_t length = 0;
        const uint8_t* bytes = m_rows.GetText(place, length);
        bool usable;
        if (wide) {
            std::wstring text(length / sizeof(wchar_t), L'\0');
            if (length)
                memcpy(&text[0], bytes, text.size() * sizeof(wchar_t));
            usable = IsStatusTextCell(text.data(), text.size()) && weights.Append(text.data(), text.size(), keys);
        } else {
            const auto* text = reinterpret_cast<const char*>(bytes);
            usable = IsStatusTextCell(text, length) && weights.Append(text, length, keys);
        }
        // A name that is a number or a date-time, or has characters beyond ASCII: the texts decide.
        if (!usable)
            return false;
        ends.push_back(static_cast<uint32_t>(keys.size()));
        texts.push_back(static_cast<uint64_t>(place) << 1 | (wide ? 1 : 0));
    }
    std::vector<uint32_t> at(rows.size());
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = static_cast<uint32_t>(i);
    auto less = [&](uint32_t a, uint32_t b) {
        const uint32_t beginA = a ? ends[a - 1] : 0, beginB = b ? ends[b - 1] : 0;
        const int c = CTextOrderKeys::Compare(keys.data() + beginA, ends[a] - beginA, keys.data() + beginB,
                                              ends[b] - beginB);
        if (c || texts[a] == texts[b])
            return c < 0;
        RecordRow rowA, rowB;
        m_rows.Get(rows[a], rowA);
        m_rows.Get(rows[b], rowB);
        return lstrcmpW(PathText(rowA), PathText(rowB)) < 0;
    };
    std::stable_sort(at.begin(), at.end(), less);
    std::vector<uint32_t> sorted;
    sorted.reserve(rows.size());
    for (uint32_t i : at)
        sorted.push_back(rows[i]);
    rows.swap(sorted);
    return true;
}

void CRecordFileList::SortByTexts(std::vector<uint32_t>& rows, int column) const
{
    // Rows whose text cannot differ share a class (a device's name, a type, a channel of a device):
    // each class's text is made once and the classes ranked by the list's comparison.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> classes;
    std::vector<uint32_t> classOf;
    std::vector<CString> texts;
    classOf.reserve(rows.size());
    for (uint32_t id : rows) {
        std::pair<uint64_t, uint64_t> key(0, 0);
        switch (column) {
        case 0: {
            const bool picture = m_rows.GetFileType(id) == RECORD_FILE_PICTURE;
            key = {picture ? 1 : 0, static_cast<uint64_t>(m_rows.GetStart(id)) << 32 | (picture ? 0 : m_rows.GetEnd(id))};
            break;
        }
        case 1:
        case 8:
            key = {m_rows.GetRecordType(id), 0};
            break;
        case 2:
            key = {m_rows.GetIdnoPlace(id), 0};
            break;
        case 3: {
            const uint32_t channel = m_rows.GetChannel(id);
            uint64_t mask = 0;
            if (channel == RECORD_CHANNEL_MULTI) {
                size_t length = 0;
                const uint8_t* bytes = m_rows.GetText(m_rows.GetNamePlace(id), length);
                char name[sizeof(RecordFileInfo::szFileName)] = {0};
                memcpy(name, bytes, std::min(length, sizeof(name) - 1));
                mask = uint64_t(1) << 32 | ParseMdvChannelMask(name);
            }
            key = {m_rows.GetIdnoPlace(id), channel == RECORD_CHANNEL_MULTI ? mask : channel};
            break;
        }
        case 4:
            key = {m_rows.GetReportedLocation(id), 0};
            break;
        case 5:
            key = {m_rows.GetSize(id), 0};
            break;
        default: {
            const uint32_t widePlace = m_rows.GetWidePathPlace(id);
            const bool wide = m_rows.GetLocation(id) == RECORD_LOCATION_LOCAL && widePlace != 0;
            key = {wide ? 1 : 0, wide ? widePlace : m_rows.GetNamePlace(id)};
            break;
        }
        }
        auto found = classes.find(key);
        if (found == classes.end()) {
            found = classes.emplace(key, static_cast<uint32_t>(texts.size())).first;
            RecordRow row;
            m_rows.Get(id, row);
            texts.push_back(RowText(row, column));
        }
        classOf.push_back(found->second);
    }
    const std::vector<int> ranks = StatusSortRanks(texts);
    // Counted into place by rank: stable, and one pass over the rows.
    std::vector<uint32_t> start(texts.size() + 1, 0);
    for (uint32_t c : classOf)
        ++start[static_cast<size_t>(ranks[c]) + 1];
    for (size_t r = 1; r < start.size(); ++r)
        start[r] += start[r - 1];
    std::vector<uint32_t> sorted(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        sorted[start[static_cast<size_t>(ranks[classOf[i]])]++] = rows[i];
    rows.swap(sorted);
}
