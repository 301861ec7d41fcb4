#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cstring.h"
#include "answerbound.h"
#include "linkdesk.h"
#include "map/trackpointpool.h"

// One vehicle's GPS history asked of the servers through linkdesk. The query's worker thread only
// copies what arrives and posts it to the owning window; the window does the rest. The linkdesk
// handle is made on the first start and kept for every later query.
class CTrackQuery {
public:
    // wParam: 1 failed (lParam 101 unreachable, 110 broken or silent, else the server's result),
    // 3 every point sent (lParam 0).
    static constexpr UINT kQueryMessage = WM_USER + 4646;  // 5670
    // Points have arrived: wParam 0, take them with TakePoints (or wParam one point of the pool). The
    // window owns what it takes. One message stands for every point that arrives before the window
    // takes them, so a long track costs a message per batch, not one per point.
    static constexpr UINT kPointMessage = WM_USER + 4647;  // 5671
    // The count arrived: read it with GetCount.
    static constexpr UINT kCountMessage = WM_USER + 4648;  // 5672
    static constexpr int kFailed = 1;
    static constexpr int kComplete = 3;
    // kQueryMessage's wParam when the answer went beyond kMaxPoints: the points after them are refused,
    // and the window ends the query.
    static constexpr int kOverLimit = 0x100;
    // Points one query takes at most. A vehicle reporting once a second sends 86,400 a day; this is
    // more than two such days, and at 752 bytes a point it keeps a track within about 150 MB, where
    // an answer without end would otherwise take every byte the process can get.
    static constexpr uint32_t kMaxPoints = 200000;

    CTrackQuery(HWND window, CTrackPointPool* pool);
    ~CTrackQuery();
    CTrackQuery(const CTrackQuery&) = delete;
    CTrackQuery& operator=(const CTrackQuery&) = delete;

    // The window the callbacks post to, when it was not known at construction.
    void SetWindow(HWND window) { m_hWnd = window; }
    bool Open();
    void SetQuery(LPCWSTR idno, const SYSTEMTIME& start, const SYSTEMTIME& end, int distance, int parking,
                  int constant);
    bool IsSameQuery(LPCWSTR idno, const SYSTEMTIME& start, const SYSTEMTIME& end, int distance, int parking,
                     int constant) const;
    // 0 when the query runs, else linkdesk's refusal.
    int Start();
    // After it the stopped query's messages still queued for the window are taken out, and the
    // points among them given back: nothing of it reaches the window later.
    void Stop();
    void Close();
    bool IsRunning() const { return m_bRunning; }
    bool HasHandle() const { return m_hQuery != nullptr; }
    // Points of the running query refused beyond kMaxPoints.
    uint64_t GetRefused();
    // The count of the running query; false until it arrived.
    bool GetCount(TrackCountRecord& count);
    // The points of a kPointMessage, in the order they arrived: its own point, or (wParam 0) every point
    // waiting; appended to `points`.
    void TakePoints(WPARAM wParam, std::vector<TrackPointRecord*>& points);

private:
    static void CALLBACK OnMessage(int kind, int code, void* user);
    static void CALLBACK OnPoint(const void* payload, void* user);
    static void CALLBACK OnCount(const void* payload, void* user);
    void DropQueued();

    LINKDESK_HANDLE m_hQuery;
    bool m_bRunning;
    HWND m_hWnd;
    CTrackPointPool* m_pPool;
    CString m_strIdno;
    SYSTEMTIME m_start, m_end;
    int m_nConstant;
    int m_nDistance;
    int m_nParking;
    // Under the pool's lock: written by the worker thread, read by the window.
    TrackCountRecord m_count;
    bool m_bCountReceived;
    // Points copied by the worker thread and not yet taken by the window; under the pool's lock.
    std::vector<TrackPointRecord*> m_waiting;
    // Under the pool's lock: the points of the running query taken and refused.
    CAnswerBound m_bound{kMaxPoints};
};
