#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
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
// Their callbacks run on linkdesk's threads and only copy what arrived into the family's batch, up to
// the page's rows, and tell the target window that a batch waits: one message at a time however many
// rows arrive, so the window's queue never fills with rows. Rows beyond the page are counted, not
// kept; an answer that brings kMostRowsBeyondPage of them is marked cut for the window to close.
// Starts and closes on the window's thread.
class CReportQueries {
public:
    enum { FamilyTransparent = 0, FamilyUserLog = 1, FamilyAlarm = 2, FamilyCount = 3 };
    // Posted to the target.
    enum {
        // wParam the family: its batch has news (TakeBatch). At most one is on its way per family.
        WM_REPORT_ROWS = WM_USER + 4097,
        // wParam a CPostedCopy the handler frees (with free): a failure, lParam the kind, nCode the result.
        WM_REPORT_QUERY_STATUS = WM_USER + 4101,
    };
    // What a failure posts: the family's query generation and the copied bytes behind it.
    struct CPostedCopy {
        uint32_t nFamily;
        uint32_t nGeneration;
        uint32_t nSize;
        int32_t nCode;
        uint8_t data[1];
    };
    // Rows an answer may bring beyond its page before it counts as one that does not end.
    static constexpr uint32_t kMostRowsBeyondPage = 10000;
    // Rows dropped beyond the page are told to the window at the first and then every this many.
    static constexpr uint32_t kDroppedNewsEvery = 1000;

    // What a family's running query handed over since the window last took its batch.
    struct CRowBatch {
        std::vector<std::string> rows;  // each row's bytes, in order
        bool bCount = false;            // a count record came: nTotal is its total
        uint32_t nTotal = 0;
        uint32_t nTaken = 0;    // rows of the whole answer kept for the page so far
        uint32_t nDropped = 0;  // rows of the whole answer beyond the page so far
        bool bCut = false;      // the answer reached kMostRowsBeyondPage beyond the page
        bool bEnded = false;    // the answer's end came: its rows are all there
    };

    explicit CReportQueries(CWnd* pTarget);
    ~CReportQueries();
    CReportQueries(const CReportQueries&) = delete;
    CReportQueries& operator=(const CReportQueries&) = delete;

    // One start at a time: the start waits (bounded) for the one before to end.
    void BeginStart();
    void EndStart();
    // Closing waits for the query's worker: nothing of it is posted or kept afterwards.
    void Close(int family);
    void CloseAll();
    bool IsRunning() const { return m_hQuery[0] || m_hQuery[1] || m_hQuery[2]; }
    // Whether the family's query has started and not yet reported its end or failure.
    bool IsAnswering(int family) const { return m_ids[family].IsHeld(); }
    // Whether a posted copy belongs to the family's query running now.
    bool IsCurrent(const CPostedCopy* copy) const;
    // Moves what waits in the family's batch into `batch`; the next news posts a message again.
    void TakeBatch(int family, CRowBatch& batch);

    // Each page takes at most rowCount rows.
    void StartUserLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                      const std::vector<CSearchEntry>& entries);
    // alarmType 0: every type.
    void StartAlarmLog(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                       const std::vector<CSearchEntry>& entries, int alarmType);
    void StartTransparent(const SYSTEMTIME& begin, const SYSTEMTIME& end, int startRow, int rowCount,
                          const std::vector<CSearchEntry>& entries, bool voltage);

private:
    // The batch of one family's running query, filled on linkdesk's thread, taken on the window's.
    struct CFamilyRows {
        std::mutex mutex;
        uint32_t nPageRows = 0;
        CRowBatch waiting;  // its counters and cut mark cover the whole answer
        bool bPosted = false;
    };

    static CPostedCopy* MakeCopy(int family, uint32_t generation, const void* data, size_t size);
    void PostCopy(int family, UINT message, const void* data, size_t size, LPARAM lParam, int code = 0);
    void QueryStatus(int family, int kind, int code);
    void ResetRows(int family, uint32_t pageRows);
    void OnRow(int family, const void* row, size_t size);
    void OnCount(int family, const void* payload);
    // Called with the family's mutex held: whether the caller is to post the news (and now owes it).
    bool ClaimPost(CFamilyRows& rows);
    void PostRows(int family);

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
    CFamilyRows m_rows[FamilyCount];
    HANDLE m_hGuard;
};
