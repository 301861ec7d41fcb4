#include "video/records/recordfilelist.h"
#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_set>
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
    : m_pOwner(nullptr), m_nHoldTimer(0), m_bUserOrder(false), m_bPaintHeld(false), m_nKeptFocus(kNoRow),
      m_bSelectionKept(false), m_bSettingSelection(false)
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
    if (index < 0 || index >= static_cast<int>(m_order.size()))
        return std::nullopt;
    std::optional<RecordRow> row(std::in_place);
    m_rows.Get(m_order[static_cast<size_t>(index)], *row);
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
    }
    m_fresh.clear();
}

void CRecordFileList::Clear()
{
    if (m_list.GetSafeHwnd())
        m_list.DeleteAllItems();
    m_rows.Clear();
    // The room of a million rows goes back too.
    std::vector<uint32_t>().swap(m_order);
    std::vector<uint32_t>().swap(m_fresh);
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
    for (uint32_t id : m_order) {
        const uint32_t start = m_rows.GetStart(id);
        if (m_rows.GetFileType(id) == RECORD_FILE_PICTURE || at < start || at >= RecordDayEnd(start, m_rows.GetEnd(id)))
            continue;
        RecordRow record;
        m_rows.Get(id, record);
        if (RecordCoversChannel(record.info, row))
            return record;
    }
    return std::nullopt;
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
    Settle();
    HWND list = m_list.GetSafeHwnd();
    if (list && ListView_GetItemCount(list) != Count()) {
        m_bSettingSelection = true;
        ListView_SetItemCountEx(list, Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        m_bSettingSelection = false;
    }
    RestoreSelection();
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
    for (int item = -1; (item = ListView_GetNextItem(list, item, LVNI_SELECTED)) >= 0 && item < listed;)
        m_keptSelection.push_back(m_order[static_cast<size_t>(item)]);
    m_nKeptFocus = focus >= 0 && focus < listed ? m_order[static_cast<size_t>(focus)] : kNoRow;
    m_bSelectionKept = true;
}

void CRecordFileList::RestoreSelection()
{
    HWND list = m_list.GetSafeHwnd();
    if (!m_bSelectionKept || !list)
        return;
    const std::unordered_set<uint32_t> kept(m_keptSelection.begin(), m_keptSelection.end());
    const uint32_t focus = m_nKeptFocus;
    DropKeptSelection();
    if (kept.empty() && focus == kNoRow)
        return;
    std::vector<int> selected;
    int focused = -1;
    const int count = std::min(static_cast<int>(m_order.size()), ListView_GetItemCount(list));
    for (int i = 0; i < count; ++i) {
        const uint32_t id = m_order[static_cast<size_t>(i)];
        if (kept.count(id))
            selected.push_back(i);
        if (id == focus)
            focused = i;
    }
    m_bSettingSelection = true;
    SetListSelection(list, selected, focused);
    m_bSettingSelection = false;
}

std::vector<uint32_t> CRecordFileList::KeptInListOrder() const
{
    const std::unordered_set<uint32_t> kept(m_keptSelection.begin(), m_keptSelection.end());
    std::vector<uint32_t> rows;
    for (uint32_t id : m_order)
        if (kept.count(id))
            rows.push_back(id);
    return rows;
}

void CRecordFileList::DropKeptSelection() const
{
    m_keptSelection.clear();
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
    switch (column) {
    case 0:
        return FormatRecordTimeText(*row);
    case 1:
        return GetFileTypeText(static_cast<int>(row->info.dwRecordType));
    case 2:
        return VehicleName(row->info);
    case 3:
        return MakeRecordChannelText(row->info);
    case 4:
        return LangText(GetRecordLocationTextId(row->info.dwLocation));
    case 5:
        return FormatRecordSizeText(row->info.dwSize);
    case 6:
        return PathText(*row);
    case 7: {
        CString id;
        id.Format(L"%d", index);
        return id;
    }
    case 8:
        return CStatusListCtrl::StateText(row->info.dwRecordType == 1 ? CStatusListCtrl::StateWarning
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
    Settle();
    const int count = Count();
    std::vector<CString> texts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        texts[static_cast<size_t>(i)] = Text(i, column);
    const std::vector<int> order = StatusSortOrder(texts, ascending != FALSE);
    std::vector<uint32_t> rows;
    rows.reserve(order.size());
    for (int i : order)
        rows.push_back(m_order[static_cast<size_t>(i)]);
    m_order.swap(rows);
    m_bUserOrder = true;
    // Rows held back from the list are counted when the hold ends, and the selection set again then.
    if (!m_bPaintHeld)
        SyncCount();
    if (list.GetSafeHwnd())
        ::InvalidateRect(list.GetSafeHwnd(), nullptr, FALSE);
}
