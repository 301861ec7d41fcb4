#pragma once
#include <windows.h>
#include <vector>
#include "cdialog.h"
#include "cedit.h"
#include "dlgsearchoption.h"
#include "reportqueries.h"
#include "reportrecords.h"
#include "xlistctrl.h"

// The report window (dialog 5000): the search panel on the left, the list of the query kind on the
// right with its paging row. Queries go straight to linkdesk; their callbacks only copy and post
// here, and the window's thread formats the rows. Window thread only, except the callbacks.
class CDlgReport : public CDialog, public ISearchPanelHost {
public:
    CDlgReport();
    ~CDlgReport() override;

    BOOL Create(CWnd* pParent);

    void SetDevList(const GPSDevInfo* records, int count);
    const std::vector<GPSDevInfo>& GetDevList() const override { return m_vecDevices; }
    // The name of the first device whose number is exactly idno, or empty.
    CString FindDeviceName(const char* idno, size_t size) const;

    void LayoutWindow();
    void GoToPage(int page);
    void SetPageCount(int pages);

    // The entries of the search that starts at page 1; later pages keep them.
    void SetSearchEntries(const std::vector<CSearchEntry>& entries) override { m_vecEntries = entries; }
    const std::vector<CSearchEntry>& GetSearchEntries() const { return m_vecEntries; }
    void QueryUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount) override;
    void QueryAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                       int alarmType) override;
    void QueryTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount) override;

    // What a family's query handed over: its count, its rows into the family's list with the list's
    // drawing held, and what became of rows beyond the page. An answer marked cut is closed here.
    void OnRowsPosted(int family);
    void OnAlarmRow(const GPSAlarmInfo& row);
    void OnUserLogRow(const UserLogRecord& row);
    // head is followed by its data, as far as TransparentDataLength allows.
    void OnTransparentRow(const TransparentDataRecord& head, const uint8_t* data);
    void OnCountMessage(uint32_t total);
    void OnQueryFailed(int code);

    int GetQueryKind() const { return m_nQueryKind; }
    void SetQueryKind(int kind) override { m_nQueryKind = kind; }
    int GetPageCount() const { return m_nPageCount; }
    int GetCurrentPage() const { return m_nCurrentPage; }
    uint32_t GetTotalRows() const { return m_nTotalRows; }
    int GetAlarmType() const override { return m_nAlarmType; }
    void SetAlarmType(int type) override { m_nAlarmType = type; }
    int GetHotLink() const { return m_nHotLink; }
    CXListCtrl& GetList(int kind) override;
    int GetReportWidth() const override;
    CDlgSearchOption* GetSearchPanel() const { return m_pSearchPanel; }
    // Closes the three queries; no callback of theirs follows.
    void CloseQueries();
    bool HasRunningQuery() const { return m_queries.IsRunning(); }
    const CReportQueries& GetQueries() const { return m_queries; }
    // The page shown: rows its answer brought beyond it, and whether the answer was cut for not ending.
    uint32_t GetDroppedRows() const { return m_nDroppedRows; }
    bool IsAnswerCut() const { return m_bAnswerCut; }
    // Whether the page's answer and its count disagree: more rows than the count leaves for the page,
    // fewer by the answer's end, or a page asked beyond the count.
    bool IsCountAtOdds() const { return m_bCountAtOdds; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT hitTest, UINT message) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // Steps every start shares: the guard, the cleared list, the family's running query closed.
    void BeginStart(int family, CXListCtrl& list);
    void EndStart(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount);
    bool CountDisagrees(const CReportQueries::CRowBatch& batch) const;
    void SetupColumns();
    void ShowPageNumber(int page);
    // The notice under the list: empty and hidden, or what became of rows beyond the page.
    void ShowRowNotice(const CString& text);
    static int FamilyOfKind(int kind);
    int LinkAt(CPoint point) const;

    std::vector<GPSDevInfo> m_vecDevices;
    std::vector<CSearchEntry> m_vecEntries;
    int m_nQueryKind;
    uint32_t m_nTotalRows;
    int m_nPageCount;
    int m_nCurrentPage;
    SYSTEMTIME m_stBegin;
    SYSTEMTIME m_stEnd;
    int m_nAlarmType;
    uint32_t m_nDroppedRows;
    bool m_bAnswerCut;
    // The page asked, and whether its answer brought a count yet.
    uint32_t m_nAskedStart;
    uint32_t m_nAskedRows;
    bool m_bPageCounted;
    bool m_bCountAtOdds;
    CReportQueries m_queries;
    int m_nHotLink;
    BOOL m_bLayoutReady;
    CDlgSearchOption* m_pSearchPanel;
    CXListCtrl m_listTransparent;
    CXListCtrl m_listUserLog;
    CXListCtrl m_listAlarm;
    CEdit m_editPage;
    HBRUSH m_hWhite;
};
