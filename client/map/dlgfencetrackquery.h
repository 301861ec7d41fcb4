#pragma once
#include <windows.h>
#include <deque>
#include <memory>
#include <vector>
#include "map/fencetrackquery.h"
#include "imagebutton.h"
#include "map/mapmarkerrecords.h"
#include "skindialog.h"
#include "statuslistctrl.h"

class CDlgVehiclePicker;

// The track-in-fence query (template 370): the operator ticks vehicles and a time range, and every
// visit of a ticked vehicle to the area comes back as a row. Made once by the main window, modeless
// and hidden until needed; OK starts the query and, while it runs, stops it. Main thread.
class CDlgFenceTrackQuery : public CSkinDialog {
public:
    enum { IDD = 370 };

    explicit CDlgFenceTrackQuery(CWnd* pParent = nullptr);
    ~CDlgFenceTrackQuery() override;

    void SetFence(const MapMarkerRecord& fence);
    const MapMarkerRecord& GetFence() const { return m_fence; }
    // Also while rows of a finished answer are still being listed.
    bool IsQueryRunning() const { return (m_pQuery && m_pQuery->IsRunning()) || !m_listing.empty(); }
    // When no query runs, the same as OK.
    void StartIfIdle();
    CStatusListCtrl& GetResultList() { return m_list; }
    CDlgVehiclePicker* GetVehicleTree() const { return m_pTree; }
    const CString& GetOkCaption() const { return m_btnOK.GetCaption(); }

    BOOL OnInitDialog() override;
    int OnCreateExtra(LPCREATESTRUCTW lpCreateStruct) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // The message boxes, replaceable where no one can answer them.
    virtual void ShowMessage(int textId);
    virtual void ShowText(const CString& text);
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    // The visits one query lists at most; lowered by tests that reach the bound without listing
    // a hundred thousand rows.
    uint32_t m_nMaxRows = CFenceTrackQuery::kMaxRows;

private:
    void StartQuery();
    void StopQuery();
    void OnStatus(int kind, int code);
    void TakeRows();
    void ListSome();
    void FinishQuery();
    void PlaceTree();
    // The texts of a listed row; a device the store no longer knows shows its visit without a name.
    FenceRowTexts RowTexts(int row) const;
    void SortRows(int column, BOOL ascending);

    MapMarkerRecord m_fence;
    CStatusListCtrl m_list;
    CSkinButton m_btnOK;
    CDlgVehiclePicker* m_pTree;
    std::unique_ptr<CFenceTrackQuery> m_pQuery;
    // Rows taken from the query and not yet listed; they go into the list a slice at a time on a timer,
    // so paints, timers and input get through between slices of a large answer.
    std::deque<FenceTrackRecord> m_listing;
    // The listed rows in list order, each with its number (the order it was listed in): the list holds
    // no rows of its own and asks for the texts of those it shows, so a hundred thousand visits cost
    // their records, not a list item and six texts each on the heap.
    struct Listed {
        FenceTrackRecord record;
        int number;
    };
    std::vector<Listed> m_rows;
    std::vector<FenceTrackRecord> m_taken;
    bool m_bAnswerComplete = false;
    // The answer went beyond the rows one query lists: told once the last row is listed.
    bool m_bCut = false;
    uint64_t m_nRefused = 0;
};
