#pragma once
#include <windows.h>
#include <atomic>
#include <string>
#include <vector>
#include "cwnd.h"
#include "linkdesk.h"
#include "queryidarray.h"
#include "reportrecords.h"

// One entry of the chooser list a search ran with: a user id (user log) or a device number.
struct CSearchEntry {
    uint32_t nUserId;
    std::string strDevIdno;
};

// The report's three linkdesk queries (transparent data, user log, alarms), one running page each.
// Their callbacks run on linkdesk's threads and only copy what arrived and post it to the target
// window, tagged with the family's generation: a copy of a query closed since is known by it. Starts
// and closes on the window's thread.
class CReportQueries {
public:
    enum { FamilyTransparent = 0, FamilyUserLog = 1, FamilyAlarm = 2, FamilyCount = 3 };
    // Posted to the target; wParam a CPostedCopy the handler frees (with free), lParam as noted.
    enum {
        WM_REPORT_ALARM_ROW = WM_USER + 4097,
        WM_REPORT_COUNT = WM_USER + 4098,  // lParam 1 for the alarm query's count, else 0
        WM_REPORT_USERLOG_ROW = WM_USER + 4099,
        WM_REPORT_TRANSPARENT_ROW = WM_USER + 4100,
        WM_REPORT_QUERY_STATUS = WM_USER + 4101,  // a failure: lParam the kind, nCode the result
    };
    // What a callback posts: the family's query generation and the copied bytes behind it.
    struct CPostedCopy {
        uint32_t nFamily;
        uint32_t nGeneration;
        uint32_t nSize;
        int32_t nCode;
        uint8_t data[1];
    };

    explicit CReportQueries(CWnd* pTarget);
    ~CReportQueries();
    CReportQueries(const CReportQueries&) = delete;
    CReportQueries& operator=(const CReportQueries&) = delete;

    // One start at a time: the start waits (bounded) for the one before to end.
    void BeginStart();
    void EndStart();
    // Closing waits for the query's worker: nothing of it is posted afterwards.
    void Close(int family);
    void CloseAll();
    bool IsRunning() const { return m_hQuery[0] || m_hQuery[1] || m_hQuery[2]; }
    // Whether a posted copy belongs to the family's query running now.
    bool IsCurrent(const CPostedCopy* copy) const;

    void StartUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                      const std::vector<CSearchEntry>& entries);
    // alarmType 0: every type.
    void StartAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                       const std::vector<CSearchEntry>& entries, int alarmType);
    void StartTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                          const std::vector<CSearchEntry>& entries, bool voltage);

private:
    static CPostedCopy* MakeCopy(int family, uint32_t generation, const void* data, size_t size);
    void PostCopy(int family, UINT message, const void* data, size_t size, LPARAM lParam, int code = 0);
    void QueryStatus(int family, int kind, int code);

    static void CALLBACK UserLogStatusCallback(int kind, int code, void* user);
    static void CALLBACK AlarmStatusCallback(int kind, int code, void* user);
    static void CALLBACK TransparentStatusCallback(int kind, int code, void* user);
    static void CALLBACK UserLogCountCallback(const void* payload, void* user);
    static void CALLBACK AlarmCountCallback(const void* payload, void* user);
    static void CALLBACK TransparentCountCallback(const void* payload, void* user);
    static void CALLBACK UserLogRowCallback(const void* payload, void* user);
    static void CALLBACK AlarmRowCallback(const void* payload, void* user);
    static void CALLBACK TransparentRowCallback(const void* payload, void* user);

    CWnd* m_pTarget;
    LINKDESK_HANDLE m_hQuery[FamilyCount];
    CQueryIdArray m_ids[FamilyCount];
    std::atomic<uint32_t> m_nGeneration[FamilyCount];
    HANDLE m_hGuard;
};
