#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"
#include "lock.h"
#include "map/fencetrackrecord.h"
#include "answerbound.h"
#include "linkdesk.h"

// Which vehicles entered and left an area in a time range, asked of the servers through linkdesk. The
// worker thread's callbacks only copy and post to the target window. The handle is made on the first
// start and kept. Main thread, but for the callbacks.
class CFenceTrackQuery {
public:
    // wParam 1 failed (lParam the result code), 3 complete.
    static constexpr UINT kStatusMessage = WM_USER + 4656;  // 5680
    // Rows have arrived: take them with TakeRows. One message stands for every row that arrives before
    // the window takes them, so a large answer costs a message per batch, not one per row.
    static constexpr UINT kRowMessage = WM_USER + 4657;  // 5681
    static constexpr int kFailed = 1;
    static constexpr int kComplete = 3;
    // kStatusMessage's wParam when the answer went beyond kMaxRows: the rows after them are refused and
    // counted, and the window ends the query.
    static constexpr int kOverLimit = 0x100;
    // Visits one query lists at most: every vehicle of a large fleet passing the area many times over,
    // more than anyone reads, and a list that stays within about 100 MB; an answer without end would
    // otherwise grow the client until it fails.
    static constexpr uint32_t kMaxRows = 100000;

    explicit CFenceTrackQuery(HWND target);
    ~CFenceTrackQuery();
    CFenceTrackQuery(const CFenceTrackQuery&) = delete;
    CFenceTrackQuery& operator=(const CFenceTrackQuery&) = delete;

    bool Open();
    // Only when idle and with at least one id; false when nothing was started.
    bool Start(const std::vector<int>& deviceIds, const SYSTEMTIME& start, const SYSTEMTIME& end, int coordinateKind,
               int shapeType, const char* longitudes, const char* latitudes);
    // After it nothing of the stopped query reaches the window: its queued messages and rows are dropped.
    void Stop();
    void Close();
    bool IsRunning() const { return m_bRunning; }
    // Every row waiting, in the order they arrived, appended to `rows`.
    void TakeRows(std::vector<FenceTrackRecord>& rows);
    // Rows of the last query refused beyond the bound so far.
    uint64_t GetRefused();
    // The rows the next query lists at most (kMaxRows unless changed).
    void SetMaxRows(uint32_t most);

private:
    static void CALLBACK OnStatus(int kind, int code, void* user);
    static void CALLBACK OnRow(const void* payload, void* user);
    void DropQueued();

    HWND m_hTarget;
    LINKDESK_HANDLE m_hQuery;
    bool m_bRunning;
    // Rows copied by the worker thread and not yet taken by the window.
    CLock m_lock;
    std::vector<FenceTrackRecord> m_waiting;
    CAnswerBound m_bound{kMaxRows};
};

// The texts of one result row: number, name, entry time and place, and exit time and place only when
// the exit time carries a date.
struct FenceRowTexts {
    CString columns[6];
};
bool IsPackedTimeSet(uint32_t packed);
FenceRowTexts MakeFenceRowTexts(const FenceTrackRecord& record, int rowNumber, const CString& deviceName);
class CDevStore;
// The row of a visit of a device the store knows; false (the visit is dropped) for any other.
bool MakeFenceRow(CDevStore& store, const FenceTrackRecord& record, int rowNumber, FenceRowTexts& row);
