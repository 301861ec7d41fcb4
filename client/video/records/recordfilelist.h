#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cstring.h"
#include "timerlistctrl.h"

class CWnd;
struct RecordRow;
struct RecordFileInfo;

// The file tab of the record results: the found rows in list order and the owner-data list that
// shows them. The list keeps no rows of its own; it asks for the texts of the rows it paints, so a row
// costs the same however many came before it. Rows arriving by the thousand are counted and painted a
// few times a second, not once each. Main thread.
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

    // Takes the row over: in start order, unless the operator ordered the rows by a column: then last.
    void Add(RecordRow* row);
    // Every row deleted and the list emptied.
    void Clear();
    RecordRow* Get(int index) const;
    int Count() const { return static_cast<int>(m_order.size()); }
    // The list's selected row, or its selected rows in list order: the rows the operator picked, also
    // while rows that came in above them are not yet counted by the list.
    RecordRow* GetSelected() const;
    std::vector<RecordRow*> GetAllSelected() const;
    // The first row other than a picture whose time covers the second on the channel row of the axis.
    RecordRow* FindAxisRecord(int second, int row) const;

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
    void SyncCount();
    // The list keeps its selection and focus by index: before rows move under the indices, the rows
    // shown selected and focused are noted, and once the list counts the rows they are set again
    // wherever those rows stand.
    void KeepSelection();
    void RestoreSelection();
    std::vector<RecordRow*> KeptInListOrder() const;
    void DropKeptSelection();
    void Sort(int column);
    void FillText(int index, int column, LPWSTR buffer, int size) const;
    void FillTextA(int index, int column, LPSTR buffer, int size) const;

    CTimerListCtrl m_list;
    CWnd* m_pOwner;
    UINT_PTR m_nHoldTimer;
    // The rows in list order (the list's item k is m_order[k]) and their starts (for the insertion).
    std::vector<RecordRow*> m_order;
    std::vector<uint32_t> m_starts;
    // The operator ordered the rows by a column: the starts are no longer in order.
    bool m_bUserOrder;
    bool m_bPaintHeld;
    // The rows the list was last told it holds.
    int m_nListed;
    // The operator's picked rows while the list's indices lag behind them (see KeepSelection).
    std::vector<RecordRow*> m_keptSelection;
    RecordRow* m_pKeptFocus;
    bool m_bSelectionKept;
    bool m_bSettingSelection;
};
