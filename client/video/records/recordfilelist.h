#pragma once
#include <windows.h>
#include <cstdint>
#include <optional>
#include <vector>
#include "cstring.h"
#include "timerlistctrl.h"
#include "video/records/recordrowstore.h"

class CWnd;

// The file tab of the record results: the found rows in list order and the owner-data list that
// shows them. The list keeps no rows of its own; it asks for the texts of the rows it paints, so a row
// costs the same however many came before it. Rows arriving by the thousand are counted and painted a
// few times a second, not once each, and are kept compactly (CRecordRowStore): callers get copies.
// Main thread.
class CRecordFileList {
public:
    CRecordFileList();
    ~CRecordFileList();
    CRecordFileList(const CRecordFileList&) = delete;
    CRecordFileList& operator=(const CRecordFileList&) = delete;

    // The list control listId of owner taken over with its columns; a paint hold ends on owner's timer
    // holdTimer, whose tick the owner passes to ReleasePaint.
    void SetUp(CWnd* owner, int listId, UINT_PTR holdTimer);
    HWND GetHwnd() const { return m_list.GetSafeHwnd(); }
    // The list, its count brought up to the rows kept.
    CTimerListCtrl& GetList();

    // A copy of the row goes in: in start order, unless the operator ordered the rows by a column:
    // then last.
    void Add(const RecordRow& row);
    // Every row deleted and the list emptied.
    void Clear();
    std::optional<RecordRow> Get(int index) const;
    int Count() const { return static_cast<int>(m_order.size() + m_fresh.size()); }
    // The list's selected row, or its selected rows in list order: the rows the operator picked, also
    // while rows that came in above them are not yet counted by the list.
    std::optional<RecordRow> GetSelected() const;
    std::vector<RecordRow> GetAllSelected() const;
    // The first row other than a picture whose time covers the second on the channel row of the axis.
    std::optional<RecordRow> FindAxisRecord(int second, int row) const;

    // Rows came in the last quarter second and the list counts and shows them when it is over.
    bool IsPaintHeld() const { return m_bPaintHeld; }
    void ReleasePaint();
    // The list's questions for texts and its column clicks (which order the rows, again: the other
    // way); false for any other notice.
    bool OnNotify(NMHDR* header, LRESULT* pResult);

    // A row's text in a column of the list.
    CString Text(int index, int column) const;
    // The file's path: a local file's wide path, else the record's name.
    static CString PathText(const RecordRow& row);
    // The vehicle's name for a record's device number; empty for an unknown device.
    static CString VehicleName(const RecordFileInfo& info);

private:
    void HoldPaint();
    // The rows that came since the order was last looked at, merged into it by start; not while the
    // paint is held: the list then still counts and shows the order as it was, and an index must
    // mean the line the operator sees until the list counts the rows again (SyncCount merges them).
    void Settle() const;
    void Merge() const;
    void SyncCount();
    // The list keeps its selection and focus by index: before rows move under the indices, the rows
    // shown selected and focused are noted by their numbers, and once the list counts the rows they
    // are set again wherever those rows stand.
    void KeepSelection() const;
    void RestoreSelection();
    std::vector<uint32_t> KeptInListOrder() const;
    void DropKeptSelection() const;
    void Sort(int column);
    // The rows in the order of a column's texts, ascending; equal texts keep their order. Compared
    // on the rows' own numbers and texts where that gives the texts' order, else on the texts.
    std::vector<uint32_t> SortedRows(int column) const;
    bool SortByTime(std::vector<uint32_t>& rows) const;
    void SortBySize(std::vector<uint32_t>& rows) const;
    bool SortByName(std::vector<uint32_t>& rows) const;
    void SortByTexts(std::vector<uint32_t>& rows, int column) const;
    // A row's text in a column (not the index column).
    static CString RowText(const RecordRow& row, int column);
    void FillText(int index, int column, LPWSTR buffer, int size) const;
    void FillTextA(int index, int column, LPSTR buffer, int size) const;

    CTimerListCtrl m_list;
    CWnd* m_pOwner;
    UINT_PTR m_nHoldTimer;
    CRecordRowStore m_rows;
    // The rows' numbers in list order (the list's item k is m_order[k]). Rows that came since the
    // order was last looked at wait in m_fresh, in the order they came, and go in together: a row
    // that belongs in the middle does not move a million others each time.
    mutable std::vector<uint32_t> m_order;
    mutable std::vector<uint32_t> m_fresh;
    // The operator ordered the rows by a column: the starts are no longer in order.
    bool m_bUserOrder;
    bool m_bPaintHeld;
    // The operator's picked rows, marked by number, while the list's indices lag behind them
    // (KeepSelection); how many are marked.
    mutable std::vector<bool> m_keptSelection;
    mutable size_t m_nKept;
    mutable uint32_t m_nKeptFocus;
    mutable bool m_bSelectionKept;
    // The list's own picked items when the pick was kept, by index, where known: the pick is set again
    // by what differs, as setting every item of a million costs a second.
    mutable std::vector<bool> m_listedSelection;
    mutable bool m_bListedKnown = false;
    mutable int m_nListedFocus = -1;
    bool m_bSettingSelection;
    // Rows were merged in above others since the list last counted them.
    mutable bool m_bMovedUnderList;
    // How many of the waiting rows were in start order when last sorted.
    mutable size_t m_nFreshSorted = 0;
};
