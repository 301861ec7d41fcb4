#include "devices/devtreefeeds.h"
#include <algorithm>
#include "checktreectrl.h"
#include "devices/devbase.h"
#include "devices/devlistenerregistry.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "timeutil.h"

// The monitored vehicles' boxes: with display flag 5 every online vehicle is ticked after login and
// after every reload, in slices of one message each.
void CDevTreeFeeds::SyncMonitoredVehicles()
{
    if (CDevTreeSettings::Get().GetDisplayFlag(5)) {
        if (CDevListenerRegistry::GetInstance().IsFilling(&m_tree))
            m_bBoxesAfterFill = true;
        else
            TickOnlineBoxes(true);
    }
    DevRecordMap running;
    CDevStore::GetInstance().CollectDevices(running, 0x11, DEV_MASK_ALL, 0x11);
    m_host.SetRunningDevices(running);
}

void CDevTreeFeeds::OnTreeFilled()
{
    if (m_bRecountAfterFill) {
        m_bRecountAfterFill = false;
        UpdateCounts();
    }
    if (!m_bBoxesAfterFill)
        return;
    m_bBoxesAfterFill = false;
    // Not inside the fill's last slice: that message is long enough already.
    TickOnlineBoxes(false);
}

void CDevTreeFeeds::ForgetPendingChecks()
{
    m_pendingCheckParents.clear();
    ClearTicks();
}

void CDevTreeFeeds::ClearTicks()
{
    m_tickDevices.clear();
    m_nTickNext = 0;
    if (m_statusQueue.empty())
        ReleaseHeldSorts();
    if (m_nBatchDepth == 0)
        EndPanelBatch();
}

void CDevTreeFeeds::TickOnlineBoxes(bool now)
{
    DevObjectMap online;
    CDevStore::GetInstance().CollectDeviceObjects(online, DEV_ONLINE_MASK_ONLINE, DEV_MASK_ALL, 0x11);
    // The vehicles online now; ticks still waiting from before are in the list again.
    m_tickDevices.clear();
    m_nTickNext = 0;
    m_tickDevices.reserve(online.size());
    for (const auto& entry : online)
        m_tickDevices.push_back(entry.first);
    if (now)
        ApplyTickSlice(false);
    else
        PostTickSlice();
}

void CDevTreeFeeds::PostTickSlice()
{
    // The next slice after what else is queued for the window (probes, input, paints); all at once
    // when nothing can be posted.
    if (m_bTickSlicePosted)
        return;
    if (::PostMessageW(m_host.GetFeedWindow(), WM_DEVTREE_TICK_SLICE, 0, 0))
        m_bTickSlicePosted = true;
    else
        ApplyTickSlice(true);
}

void CDevTreeFeeds::OnTickSlice()
{
    m_bTickSlicePosted = false;
    ApplyTickSlice(false);
}

void CDevTreeFeeds::ApplyTickSlice(bool all)
{
    if (m_nTickNext >= m_tickDevices.size() || m_nBatchDepth > 0)
        return;
    CDevListenerRegistry& registry = CDevListenerRegistry::GetInstance();
    CDevStore& store = CDevStore::GetInstance();
    const size_t waiting = m_tickDevices.size() - m_nTickNext;
    // As a status batch ticks its boxes: each box alone pushed its state up the shown tree, which
    // the control re-measured every time (minutes for a fleet); the parents, the re-sorts and the
    // counts follow once, after the last slice.
    QuietTree quiet;
    BeginTreeBatch(quiet, static_cast<int>(all ? waiting : std::min<size_t>(waiting, kTickSliceItems)));
    const uint32_t started = GetTickNow();
    int applied = 0;
    while (m_nTickNext < m_tickDevices.size()) {
        if (!all && (applied >= kTickSliceItems || (applied % 64 == 63 && HasTickElapsed(started, kTickSliceMs))))
            break;
        const int id = m_tickDevices[m_nTickNext++];
        ++applied;
        // A vehicle that left the store or went offline since the list was taken is not ticked.
        CDevBase* device = store.FindById(id);
        if (!device || !device->GetOnline())
            continue;
        if (HTREEITEM item = registry.FindDeviceItem(&m_tree, id))
            SetDeviceCheck(item, kTreeChecked, device);
    }
    if (m_nTickNext >= m_tickDevices.size()) {
        m_tickDevices.clear();
        m_nTickNext = 0;
        m_bTicksDone = true;
    }
    EndTreeBatch(quiet);
    if (!m_tickDevices.empty())
        PostTickSlice();
}
