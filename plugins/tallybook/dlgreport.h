#pragma once
#include <windows.h>
#include <atomic>
#include <string>
#include <vector>
#include "cdialog.h"
#include "cedit.h"
#include "linkdesk.h"
#include "queryidarray.h"
#include "reportrecords.h"
#include "xlistctrl.h"

class CDlgSearchOption;

// One entry of the chooser list a search ran with: a user id (user log) or a device number.
struct CSearchEntry {
    uint32_t nUserId;
    std::string strDevIdno;
};

// The report window (dialog 5000): the search panel on the left, the list of the query kind on the
// right with its paging row. Queries go straight to linkdesk; their callbacks only copy and post
// here, and the window's thread formats the rows. Window thread only, except the callbacks.
class CDlgReport : public CDialog {
public:
    enum { RowsPerPage = 21 };
    enum { KindUserLog = 0, KindAlarmLog = 1, KindTransparent = 2, KindVoltage = 3 };
    enum { FamilyTransparent = 0, FamilyUserLog = 1, FamilyAlarm = 2, FamilyCount = 3 };
    enum {
        WM_REPORT_ALARM_ROW = WM_USER + 4097,
        WM_REPORT_COUNT = WM_USER + 4098,
        WM_REPORT_USERLOG_ROW = WM_USER + 4099,
        WM_REPORT_TRANSPARENT_ROW = WM_USER + 4100,
        WM_REPORT_QUERY_STATUS = WM_USER + 4101,
    };

    CDlgReport();
    ~CDlgReport() override;

    BOOL Create(CWnd* pParent);

    void SetDevList(const GPSDevInfo* records, int count);
    const std::vector<GPSDevInfo>& GetDevList() const { return m_vecDevices; }
    // The name of the first device whose number is exactly idno, or empty.
    CString FindDeviceName(const char* idno, size_t size) const;

    void LayoutWindow();
    void GoToPage(int page);
    void SetPageCount(int pages);

    // The entries of the search that starts at page 1; later pages keep them.
    void SetSearchEntries(const std::vector<CSearchEntry>& entries) { m_vecEntries = entries; }
    const std::vector<CSearchEntry>& GetSearchEntries() const { return m_vecEntries; }
    void QueryUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount);
    void QueryAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount, int alarmType);
    void QueryTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount);

    void OnAlarmRow(const GPSAlarmInfo& row);
    void OnUserLogRow(const UserLogRecord& row);
    // head is followed by its data, as far as TransparentDataLength allows.
    void OnTransparentRow(const TransparentDataRecord& head, const uint8_t* data);
    void OnCountMessage(uint32_t total);
    void OnQueryFailed(int code);

    int GetQueryKind() const { return m_nQueryKind; }
    void SetQueryKind(int kind) { m_nQueryKind = kind; }
    int GetPageCount() const { return m_nPageCount; }
    int GetCurrentPage() const { return m_nCurrentPage; }
    uint32_t GetTotalRows() const { return m_nTotalRows; }
    int GetAlarmType() const { return m_nAlarmType; }
    void SetAlarmType(int type) { m_nAlarmType = type; }
    int GetHotLink() const { return m_nHotLink; }
    CXListCtrl& GetList(int kind);
    CDlgSearchOption* GetSearchPanel() const { return m_pSearchPanel; }
    // Closes the three queries; no callback of theirs follows.
    void CloseQueries();
    bool HasRunningQuery() const { return m_hQuery[0] || m_hQuery[1] || m_hQuery[2]; }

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
    // What a callback posts: the family's query generation and the copied bytes behind it.
    struct CPostedCopy {
        uint32_t nFamily;
        uint32_t nGeneration;
        uint32_t nSize;
        int32_t nCode;
        uint8_t data[1];
    };
    static CPostedCopy* MakeCopy(int family, uint32_t generation, const void* data, size_t size);
    void PostCopy(int family, UINT message, const void* data, size_t size, LPARAM lParam, int code = 0);
    bool IsCurrent(const CPostedCopy* copy) const;

    static void CALLBACK UserLogStatusCallback(int kind, int code, void* user);
    static void CALLBACK AlarmStatusCallback(int kind, int code, void* user);
    static void CALLBACK TransparentStatusCallback(int kind, int code, void* user);
    static void CALLBACK UserLogCountCallback(const void* payload, void* user);
    static void CALLBACK AlarmCountCallback(const void* payload, void* user);
    static void CALLBACK TransparentCountCallback(const void* payload, void* user);
    static void CALLBACK UserLogRowCallback(const void* payload, void* user);
    static void CALLBACK AlarmRowCallback(const void* payload, void* user);
    static void CALLBACK TransparentRowCallback(const void* payload, void* user);
    void QueryStatusCallback(int family, int kind, int code);

    // Steps every start shares: the guard, the cleared list, the family's running query closed.
    void BeginStart(int family, CXListCtrl& list);
    void CloseFamily(int family);
    void EndStart(const SYSTEMTIME& begin, const SYSTEMTIME& end);
    std::vector<uint8_t> DeviceSlots() const;
    void SetupColumns();
    void ShowPageNumber(int page);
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
    LINKDESK_HANDLE m_hQuery[FamilyCount];
    CQueryIdArray m_ids[FamilyCount];
    std::atomic<uint32_t> m_nGeneration[FamilyCount];
    HANDLE m_hGuard;
    int m_nHotLink;
    BOOL m_bLayoutReady;
    CDlgSearchOption* m_pSearchPanel;
    CXListCtrl m_listTransparent;
    CXListCtrl m_listUserLog;
    CXListCtrl m_listAlarm;
    CEdit m_editPage;
    HBRUSH m_hWhite;
};
