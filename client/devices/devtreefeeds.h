#pragma once
#include <windows.h>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_set>
#include <vector>
#include "cstring.h"
#include "lock.h"
#include "devices/devstore.h"
#include "devices/devtreectrl.h"
#include "devices/devtreemessages.h"

class CDevBase;
class CDevGroup;
class CEventPanelOps;

// What the tree panel's feeds need of the panel.
class CDevTreeFeedsHost {
public:
    virtual ~CDevTreeFeedsHost() = default;
    // The window the feeds' messages are posted to; it hands them back to the feeds.
    virtual HWND GetFeedWindow() const = 0;
    // The running-state channel (the process-wide one) emptied, then given these devices.
    virtual void SetRunningDevices(const DevRecordMap& devices) = 0;
    // After the device store changed: every tree rebuilt, then the windows drop vanished devices.
    virtual void RefreshAll() = 0;
};

// The device tree panel's feeds: the status subscription, the device-change notice and the reload it
// starts, the local recording notices, the monitored vehicles' boxes, a device's changed record and
// the online/total counts. Library callbacks only copy and post to the host's window; the rest runs
// on the main thread.
class CDevTreeFeeds {
public:
    CDevTreeFeeds(CDevTreeCtrl& tree, CDevTreeFeedsHost& host);
    ~CDevTreeFeeds();
    CDevTreeFeeds(const CDevTreeFeeds&) = delete;
    CDevTreeFeeds& operator=(const CDevTreeFeeds&) = delete;

    // The root's name before its counts.
    void SetRootText(const CString& text) { m_strRootText = text; }
    // The device-change notice and the status channel, once after login.
    void Open();
    // The status channel's devices (count entries of 32-byte numbers).
    void SetStatusDevices(const char* numbers, int count);
    // Everything stopped and dropped, as the window goes.
    void Close();
    // Before a rebuild deletes every item: parents still waiting for their boxes are gone with them,
    // and so are the items of ticks still waiting for their slice.
    void ForgetPendingChecks();

    // Status records are applied in slices of at most this many (and about kStatusSliceMs), one
    // slice per message, so that a fleet's status keeps the window answering.
    static const int kStatusSliceRecords = 2000;
    static const uint32_t kStatusSliceMs = 40;
    // The online vehicles' boxes are ticked in slices of at most this many (and about kTickSliceMs),
    // one slice per message: a fleet's ticks, each a row of the event panel, took most of a second.
    static const int kTickSliceItems = 1000;
    static const uint32_t kTickSliceMs = 30;
    // The library's callbacks (library threads), `user` the feeds: copy and post.
    static void CALLBACK OnStatusRecords(const GPSVehiStatus* records, const uint8_t* online, int count, void* user);
    static void CALLBACK OnDeviceListChanged(int code, void* user);
    static void CALLBACK OnReloadRecord(int kind, intptr_t value, void* user);

    // The posted messages' handlers.
    // Queues the batch (null: none) and applies the next slice of the queued records.
    void OnStatusBatch(DevStatusBatch* batch);
    // The server's list changed: the reload starts and the event panel is told.
    void OnListChanged();
    void OnReloadEnd(WPARAM kind, LPARAM generation);
    void OnRecordFailed(void* recorder, int code);

    // An online or offline notice; status records still queued are applied first, so the notice is
    // applied after every record that came before it.
    void OnVehicleStatus(const GPSAlarmInfo& alarm);
    void NotifyDeviceChanged(CDevBase* device, int alarmChange, int status);
    // Root and group texts end with "(online/total)".
    void UpdateCounts();
    // With display flag 5 every online vehicle's box ticked (and so monitored) in one batch, then the
    // running-state devices set. While the tree's device items are still made in slices the boxes wait
    // for OnTreeFilled: asking for each waiting item would make its group out of turn, box by box.
    void SyncMonitoredVehicles();
    // The tree's slices made their last item: boxes that waited for it are ticked, in slices from
    // the next message on.
    void OnTreeFilled();
    // The next slice of the waiting ticks (the posted message's handler).
    void OnTickSlice();
    // The device's changed record reaches its items, windows and poll groups before `current` takes it.
    void UpdateDeviceItem(CDevBase* current, CDevBase* updated);
    // Starts the device-list reload (the device-change notice).
    void StartReload();

private:
    // Every online vehicle's box ticked: the first slice now (`now`) or from a posted message.
    void TickOnlineBoxes(bool now);
    // One slice of the waiting ticks (all of them with `all`); the next slice is posted.
    void ApplyTickSlice(bool all);
    void PostTickSlice();
    void ClearTicks();
    // Status records or ticks wait for a slice: whole-tree work waits for the last one.
    bool SlicesWaiting() const { return !m_statusQueue.empty() || m_nTickNext < m_tickDevices.size(); }
    // One slice of the queued records (all of them with `all`); the next slice is posted.
    void ApplyStatusSlice(bool all);
    void ApplyStatusRecord(const GPSVehiStatus& record, int16_t online, uint32_t packedNow);
    // The notice's online state given to the device found for it (a record's device is found once).
    void ApplyVehicleStatus(CDevBase* device, const GPSAlarmInfo& alarm);
    void ClearStatusQueue();
    // A large batch's tree: hidden (when shown) with its root collapsed, then put back as it was.
    struct QuietTree {
        bool active;
        bool shown;
        bool focused;
        HTREEITEM selected;
        HTREEITEM firstVisible;
        HTREEITEM collapsed;
    };
    void BeginQuietTree(QuietTree& quiet);
    void EndQuietTree(const QuietTree& quiet);
    // Around a batch of box and item changes (status records, the monitored vehicles): the registry's
    // batch, the parents' boxes worked out once at its end, and from `count` changes on the quiet tree.
    // While status slices are queued, the parents' boxes, the re-sorts and the counts wait for the
    // last slice: done per slice they cost a fleet's batch several times over.
    void BeginTreeBatch(QuietTree& quiet, int count);
    void EndTreeBatch(const QuietTree& quiet);
    void ReleaseHeldSorts();
    // The event panel told of the end of the batch held open for it.
    void EndPanelBatch();
    // The device item's box set to the check index, pushed and passed up, with the check message (in a
    // batch, the event panel told directly when the item's device is given).
    void SetDeviceCheck(HTREEITEM item, int index, CDevBase* device = nullptr);
    void UpdatePendingCheckParents();
    void ClearReload();
    void StopReload();
    void AddSystemEvent(int kind, const CString& text, bool highlight, bool post);

    CDevTreeCtrl& m_tree;
    CDevTreeFeedsHost& m_host;
    CString m_strRootText;

    // The status subscription and the device-list reload (the library's handles).
    void* m_hStatus = nullptr;
    void* m_hReload = nullptr;
    bool m_bReloadRunning = false;
    // Each reload has its number; an end posted by an older one is dropped.
    LONG m_nReloadGeneration = 0;
    CLock m_reloadLock;
    std::map<int, CDevBase*> m_reloadDevices;
    std::map<int, CDevGroup*> m_reloadGroups;
    // Whole-tree work waits for the end of a status batch.
    int m_nBatchDepth = 0;
    // Status batches not yet applied, oldest first, and the next record of the oldest.
    std::deque<DevStatusBatch*> m_statusQueue;
    int m_nStatusNext = 0;
    bool m_bStatusSlicePosted = false;
    // The online vehicles still to be ticked, by id, and the next of them.
    std::vector<int> m_tickDevices;
    size_t m_nTickNext = 0;
    bool m_bTickSlicePosted = false;
    // The slice being applied ticks the last waiting box.
    bool m_bTicksDone = false;
    bool m_bCountsPending = false;
    // The registry's batch is held open between slices (its re-sorts wait).
    bool m_bSortsHeld = false;
    // Whether the tree showed check boxes as the outermost batch began.
    bool m_bBatchBoxes = false;
    bool m_bBoxesAfterFill = false;
    // Counts changed while the tree's groups were still being made.
    bool m_bRecountAfterFill = false;
    // Parents of device items whose box a batch changed.
    std::unordered_set<HTREEITEM> m_pendingCheckParents;
    // The event panel told of the outermost batch's begin (or of the first tick slice's), told of its
    // end (or of the last tick slice's).
    CEventPanelOps* m_pBatchEvents = nullptr;
};
