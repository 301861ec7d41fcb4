#pragma once
#include <windows.h>
#include <map>
#include <vector>
#include "cdialog.h"
#include "imagebutton.h"
#include "playrequestpool.h"
#include "timerlistctrl.h"

class CRecordTimeAxis;
struct RecordRow;

// The lower right of the record search page (template 338): the time axis, the record file list and
// the download list behind three tab buttons. It owns the found rows; a row is known to the list by a
// small id that maps back to it. Playback requests go to the parent (WM_RECORD_PLAY). Main thread.
class CRecordResultsPanel : public CDialog {
public:
    enum { kViewFiles = 0, kViewDownloads = 1, kViewAxis = 2 };

    explicit CRecordResultsPanel(CWnd* pParent = nullptr);
    ~CRecordResultsPanel() override;

    void ShowTab(int view);
    int GetView() const { return m_nView; }
    // Takes the row over.
    void AddRecord(RecordRow* row);
    void ClearRecords();
    void OpenRecord(RecordRow* row);
    void RequestPlay(RecordRow* row, int channel, int startMs);
    // The record the axis shows at the second and row; null when none covers it.
    RecordRow* FindAxisRecord(int second, int row) const;
    // The selected row of the file list (none in the axis view).
    RecordRow* GetSelectedRecord() const;
    // The context menu's entries for the selected row, as commands and texts (playback channels:
    // 32972 + k plays the k-th channel named).
    HMENU BuildRowMenu();
    BOOL RunCommand(UINT command);

    CTimerListCtrl& GetFileList() { return m_listFiles; }
    CRecordTimeAxis* GetAxis() const { return m_pAxis; }
    CPlayRequestPool& GetPool() { return m_pool; }
    RecordRow* GetRow(int index) const;
    int GetRowCount() const { return static_cast<int>(m_order.size()); }
    // Rows came in the last quarter second and the list shows them when it is over.
    bool IsListPaintHeld() const { return m_bListPaintHeld; }

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Layout();
    void ShowRowMenu();
    void OnRowDoubleClick();
    void HoldListPaint();
    void ReleaseListPaint();

    CSkinButton m_tabs[3];
    CTimerListCtrl m_listFiles;
    CTimerListCtrl m_listDownloads;
    CRecordTimeAxis* m_pAxis;
    int m_nView;
    CPlayRequestPool m_pool;
    // The rows in list order, their starts (for the insertion) and the ids the list keeps.
    std::vector<RecordRow*> m_order;
    std::vector<uint32_t> m_starts;
    std::map<int, RecordRow*> m_ids;
    int m_nNextId;
    // Rows arriving by the thousand are painted a few times a second, not once each.
    bool m_bListPaintHeld;
    // The channels of the last menu's playback entries, in entry order.
    std::vector<int> m_menuChannels;
};
