/*
 * Owns the video windows of a pane and carries out operations on one of them, on those that match
 * or on all. Create fills the first m_nCount slots of m_windows; Destroy empties them but keeps
 * the count, so a slot below the count can be null. A window's index is its slot, and its control
 * id and displayed number follow from it, which is why Swap rewrites all of them. The group
 * operations choose windows by what they show, such as a channel and stream, pictures or a tour
 * group, and leave the actual work to the window.
 */
#include "video/live/panewindows.h"
#include <utility>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "video/core/videoservices.h"
#include "video/live/livecell.h"
#include "video/live/tourcell.h"
#include "video/live/videownd.h"
#include "video/pictures/pictureplay.h"

CPaneWindows::CPaneWindows() : m_windows{}, m_nCount(0), m_nFirstId(0) {}

CPaneWindows::~CPaneWindows() { Destroy(); }

void CPaneWindows::Create(CWnd* parent, CVideoWndHost* host, int count, int firstId)
{
    // Clamped to 0 to kMaxWindows so that the loops up to m_nCount stay inside the array.
    m_nCount = count < 0 ? 0 : count > kMaxWindows ? kMaxWindows : count;
    m_nFirstId = firstId;
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = new CVideoWnd;
        // The host and index are set before the window is created, so they are already there for
        // messages sent during creation.
        wnd->SetPane(host);
        wnd->SetIndex(i);
        RECT rect = {0, 0, 0, 0};
        wnd->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, firstId + i);
        // Windows start hidden with an empty rectangle, until they are placed and shown.
        wnd->ShowWindow(SW_HIDE);
        m_windows[i] = wnd;
        // Number reads the window from its slot, so the slot must be filled first.
        Number(i);
        wnd->RefreshTitle();
    }
}

void CPaneWindows::Destroy()
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_windows[i]) {
            // The window is destroyed while its object is still whole, so the object's own
            // handlers can run; only then is it deleted. Clearing the slot makes a second Destroy,
            // such as the one from the destructor, do nothing.
            m_windows[i]->DestroyWindow();
            delete m_windows[i];
            m_windows[i] = nullptr;
        }
    }
}

CVideoWnd* CPaneWindows::Get(int index) const
{
    // Null both for an index out of range and for a slot already emptied.
    return index >= 0 && index < m_nCount ? m_windows[index] : nullptr;
}

bool CPaneWindows::HasVideo(int index) const
{
    CVideoWnd* wnd = Get(index);
    return wnd && wnd->HasVideo();
}

bool CPaneWindows::IsShowing(int index, int deviceId, int channel, int mainStream) const
{
    CVideoWnd* wnd = Get(index);
    return wnd && wnd->IsShowing(deviceId, channel, mainStream);
}

void CPaneWindows::Number(int index)
{
    // Users see numbers from 1, so index 0 becomes "1". The slot must hold a window.
    wchar_t number[16];
    _snwprintf(number, 16, L"%d", index + 1);
    // _snwprintf writes no terminator when the text fills the buffer.
    number[15] = 0;
    m_windows[index]->SetWindowNumberText(number);
}

// Exchanges the windows themselves, so each takes its video along to the other slot. Both indexes
// must name existing windows. After swapping 2 and 5, the window that was in slot 2 has index 5,
// id m_nFirstId + 5 and number 6.
void CPaneWindows::Swap(int source, int target)
{
    std::swap(m_windows[source], m_windows[target]);
    for (int i : {source, target}) {
        CVideoWnd* wnd = m_windows[i];
        wnd->SetIndex(i);
        ::SetWindowLongPtrW(wnd->GetSafeHwnd(), GWLP_ID, m_nFirstId + i);
        Number(i);
        // Both windows lose their selection; selecting one again is left to the caller.
        wnd->SetSelected(false);
        wnd->RefreshTitle();
        // Comes after SetIndex, so that the channel is saved under the new index.
        wnd->SaveChannel();
    }
}

void CPaneWindows::CheckAutoClose(int kind)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->CheckAutoClose(kind);
}

void CPaneWindows::StopSoundAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->StopSound();
}

void CPaneWindows::ApplyDisplayModeAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->SetDisplayModeOverride(-1);
}

void CPaneWindows::ApplyRatioAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->SetRatioOverride(-1);
}

void CPaneWindows::ApplyDelayTimesAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->ApplyDelayTimes();
}

void CPaneWindows::RelayoutAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->Relayout();
}

void CPaneWindows::RefreshAll()
{
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (!wnd)
            continue;
        if (wnd->IsLive()) {
            // A live window whose device is gone is closed, not just retitled.
            if (wnd->GetLiveCell()->HasDevice())
                wnd->RefreshTitle();
            else
                wnd->CloseVideo();
        }
        // Also reached by a window closed just above, so its title is brought up to date after the
        // closing.
        wnd->RefreshTitle();
    }
}

void CPaneWindows::RefreshChannelTitle(int deviceId, int channel)
{
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        // IsShowing matches one stream value at a time, so both are tried and the title is
        // refreshed whichever stream is open.
        if (wnd && (wnd->IsShowing(deviceId, channel, 0) || wnd->IsShowing(deviceId, channel, 1)))
            wnd->RefreshTitle();
    }
}

void CPaneWindows::RestartCloseClocks()
{
    // Only the first 16 windows are stamped; later ones and windows running a tour keep their old
    // tick.
    for (int i = 0; i < 16 && i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo() && m_windows[i]->GetMode() != CVideoWnd::kTour)
            m_windows[i]->StampOpenTick();
}

void CPaneWindows::LoadLastChannels()
{
    for (int i = 0; i < m_nCount; ++i) {
        if (!m_windows[i])
            continue;
        m_windows[i]->LoadLastChannel();
        m_windows[i]->RefreshTitle();
    }
}

void CPaneWindows::ShowChannelTitle(int deviceId, int channel, int kind)
{
    CString text;
    {
        // The device is looked up and read only while the store's lock is held. The finished text
        // outlives this block, so the lock is released before any window is touched.
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        CString name = device->GetName(), channelName = device->GetChannelName(channel);
        text.Format(L"%s - %s ", name.GetString(), channelName.GetString());
    }
    // Kind 2 writes to the first window whatever it shows; any other kind writes to the windows
    // showing the channel with stream value 0.
    if (kind == 2) {
        if (m_windows[0])
            m_windows[0]->SetCenterText(text);
        return;
    }
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo() && m_windows[i]->IsShowing(deviceId, channel, 0))
            m_windows[i]->SetCenterText(text);
}

void CPaneWindows::CloseAllVideo()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo())
            m_windows[i]->CloseVideo();
}

void CPaneWindows::CloseChannel(int deviceId, int channel, int forget)
{
    // Only windows showing the channel with this stream are closed; one showing it with the other
    // stream stays open.
    const int stream = CVideoServices::Get().GetDragMainStream();
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (wnd && wnd->HasVideo() && wnd->IsShowing(deviceId, channel, stream)) {
            wnd->CloseCell();
            if (forget)
                wnd->ForgetChannel();
        }
    }
}

void CPaneWindows::ForgetChannelInOthers(int except, int deviceId, int channel)
{
    for (int i = 0; i < m_nCount; ++i)
        if (i != except && m_windows[i])
            m_windows[i]->ForgetChannelIf(deviceId, channel);
}

// Gives the first match as a number counted from 1, unlike FindTourGroup, which gives an index
// from 0. On failure *number is left unchanged.
int CPaneWindows::FindPictureWindow(int deviceId, int* number) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->IsShowingPictures(deviceId)) {
            if (number)
                *number = i + 1;
            return 1;
        }
    return 0;
}

int CPaneWindows::ClosePictures(int deviceId)
{
    int number = 0;
    if (!FindPictureWindow(deviceId, &number))
        return 0;
    // Takes the number back to an index. Only the first window showing the device's pictures is
    // closed.
    m_windows[number - 1]->CloseCell();
    return 1;
}

void CPaneWindows::NotifyPictureAll(int deviceId, const GPSAlarmInfo& alarm)
{
    // The alarm is converted once and the same notice goes to every window, together with the
    // device id.
    const RecordFileInfo notice = CPicturePlay::NoticeFromAlarm(alarm);
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i])
            m_windows[i]->NotifyPicture(deviceId, notice);
}

void CPaneWindows::StartAllTours()
{
    // Windows with video are left out, so the toggle reaches only idle windows that have a group.
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && !m_windows[i]->HasVideo() && m_windows[i]->GetTourCell()->HasGroup())
            m_windows[i]->ToggleTour();
}

void CPaneWindows::StopAllTours()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour)
            m_windows[i]->StopTour();
}

int CPaneWindows::FindTourGroup(const CString& name, int* index) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour &&
            m_windows[i]->GetTourCell()->IsGroup(name.GetString())) {
            if (index)
                *index = i;
            return 1;
        }
    return 0;
}

// Does not stop at the first match, because StartTourGroupAt checks only its own window and
// several may run the same group.
void CPaneWindows::StopTourGroup(const CString& name)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour &&
            m_windows[i]->GetTourCell()->IsGroup(name.GetString()))
            m_windows[i]->StopTour();
}

int CPaneWindows::StartTourGroupAt(const CString& name, int index)
{
    CVideoWnd* wnd = Get(index);
    // Refuses a missing window and one already touring this group, so a running tour is not
    // restarted. A window touring another group is accepted.
    if (!wnd || (wnd->GetMode() == CVideoWnd::kTour && wnd->GetTourCell()->IsGroup(name.GetString())))
        return 0;
    wnd->StartTour(name);
    return 1;
}

void CPaneWindows::StopFinishedTours()
{
    for (int i = 0; i < m_nCount; ++i) {
        CVideoWnd* wnd = m_windows[i];
        if (!wnd || wnd->GetMode() != CVideoWnd::kTour)
            continue;
        CTourCell* cell = wnd->GetTourCell();
        // The stored group decides: the group editor empties or deletes groups in the store only.
        if (cell->GetPairCount() == 0 || cell->IsGroupEmpty(cell->GetGroupName().c_str()))
            wnd->StopTour();
    }
}

// Here index is passed on as the pair to remove, not as a window index. Nothing is stopped here: a
// tour left without pairs runs on until StopFinishedTures is called.
void CPaneWindows::SetTourTextAll(int index, const CString& name)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->GetMode() == CVideoWnd::kTour)
            m_windows[i]->GetTourCell()->RemovePair(index, name.GetString());
}

void CPaneWindows::ReopenAllIdle()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && !m_windows[i]->HasVideo())
            m_windows[i]->ReopenLast();
}

void CPaneWindows::CloseAndForgetAll()
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i]) {
            if (m_windows[i]->HasVideo())
                m_windows[i]->CloseVideo();
            // Runs for idle windows too, so that none keeps a channel for ReopenAllIdle to open
            // again.
            m_windows[i]->ForgetChannel();
        }
}

bool CPaneWindows::AnyIdleWithDevice() const
{
    // Counts a window only when it has no video but its live cell still has a device.
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && !m_windows[i]->HasVideo() && m_windows[i]->GetLiveCell()->HasDevice())
            return true;
    return false;
}

bool CPaneWindows::AnyVideo() const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_windows[i] && m_windows[i]->HasVideo())
            return true;
    return false;
}
