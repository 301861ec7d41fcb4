/*
 * Holds what one video window shows and moves it between idle, a live channel, a tour, a picture
 * feed and a still picture. m_nMode says which of them is on, and m_pCurCell points to the live or
 * tour cell in use. Opening starts a source, sets the mode and tells the host; closing stops the
 * source by its mode first and only then resets to idle. Posted texts and failure notices come in
 * as window messages, which OnMessage applies. Create must run before a channel, tour or picture
 * can be opened, and Destroy gives up the cells, the feed and the picture holder.
 */
#include "video/live/videowndcontent.h"
#include <algorithm>
#include <cstdio>
#include <vector>
#include "core/langtext.h"
#include "cwinapp.h"
#include "cwnd.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/pollgroup.h"
#include "devices/pollgroupstore.h"
#include "events/eventrecordpool.h"
#include "messageboxdlg.h"
#include "timeutil.h"
#include "video/core/videoservices.h"
#include "video/core/videowndhost.h"
#include "video/live/livecell.h"
#include "video/live/livesessionregistry.h"
#include "video/live/realtimesessionregistry.h"
#include "video/live/tourcell.h"
#include "video/live/videopicturewnd.h"
#include "video/live/videostatusbar.h"
#include "video/live/videowndtext.h"
#include "video/pictures/pictureholder.h"
#include "video/pictures/pictureplay.h"
#include "video/pictures/snapshotsavedlg.h"

using VideoWndRules::Replace;

namespace {
const int kEventKindStreamFailure = 104;

bool DeviceExists(int deviceId)
{
    CDevStore& store = CDevStore::GetInstance();
    CAutoLock guard(store.GetLock());
    return store.FindById(deviceId) != nullptr;
}

// A lost or refused live channel: an event record (kind 104) for the event panel and a popup notice,
// for a device the client still knows.
void ReportStreamFailure(int device, int channel, LPARAM code)
{
    CString reason = LangText(code == -2 ? VideoWndText::kStreamLost : VideoWndText::kStreamFailed);
    CString text;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* dev = store.FindById(device);
        if (!dev)
            return;
        CString name = dev->GetName();
        CString channelName = dev->GetChannelName(channel);
        text.Format(L"%s(%s):%s", name.GetString(), channelName.GetString(), reason.GetString());
    }
    // A posted record belongs to the event panel. With no panel window or a failed post nobody
    // would receive it, so it goes back to the pool here. If the pool gives no record, only the
    // event is missing; the popup below still appears.
    if (EventRecord* record = CEventRecordPool::GetInstance().Take()) {
        record->nKind = kEventKindStreamFailure;
        record->nHighlight = 1;
        record->strText = text;
        GetLocalTime(&record->stTime);
        HWND events = CVideoServices::Get().GetEventPanelWnd();
        if (!events || !::IsWindow(events) ||
            !::PostMessageW(events, WM_EVENT_RECORD, reinterpret_cast<WPARAM>(record), 0))
            CEventRecordPool::GetInstance().Release(record);
    }
    CVideoServices::Get().ShowPopupNotice(text, LangText(VideoWndText::kFailureTitle));
}

// The refusal of a 65th local recording: the plain system box, owned by the main window like every
// box of the application.
void ShowRecordLimit()
{
    CWinApp* app = AfxGetApp();
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    // The 64 is fixed in this text, while Record compares with kMaxRecordings, so the two must be
    // changed together.
    const CString text = Replace(LangText(VideoWndText::kRecordLimit), L"%d", L"64");
    MessageBoxW(owner, text, app ? app->m_strAppName.GetString() : L"", MB_OK);
}
}

void RunSnapshotDialog(const std::wstring& path, const SYSTEMTIME& time, int deviceId, int channel)
{
    CWinApp* app = AfxGetApp();
    CSnapshotSaveDlg dialog(app ? app->m_pMainWnd : nullptr);
    dialog.SetDeviceChannel(deviceId, channel);
    dialog.SetTemporaryBmp(path.c_str());
    dialog.SetTime(time);
    dialog.DoModal();
}

CVideoWndContent::~CVideoWndContent() { Destroy(); }

// A window without a host counts as kind 0, so it accepts dropped channels and groups like a pane
// of that kind.
int CVideoWndContent::HostKind() const { return m_pHost ? m_pHost->GetKind() : 0; }

void CVideoWndContent::Create(CWnd* window, CVideoStatusBar* title, CVideoPictureWnd* picture)
{
    m_pWindow = window;
    m_pTitle = title;
    m_pPicture = picture;
    // The cells and the feed get this object as their owner, so they must not outlive it; Destroy
    // closes or stops them before it deletes them. The live cell has to exist before
    // SetRememberPlace, which uses it without a test.
    m_pLiveCell = new CLiveCell;
    m_pLiveCell->SetOwner(this);
    SetRememberPlace();
    m_pTourCell = new CTourCell;
    m_pTourCell->SetOwner(this);
    m_pHolder = new CPictureHolder;
    m_pFeed = new CPicturePlay;
    m_pFeed->SetOwner(this);
    SetTitle(CString());
}

void CVideoWndContent::Destroy()
{
    // Each pointer is cleared after its delete, so a second call, such as the destructor's after
    // an explicit Destroy, skips these blocks.
    if (m_pLiveCell) {
        m_pLiveCell->Close();
        delete m_pLiveCell;
        m_pLiveCell = nullptr;
    }
    if (m_pTourCell) {
        m_pTourCell->Stop();
        m_pTourCell->Close();
        delete m_pTourCell;
        m_pTourCell = nullptr;
    }
    if (m_pFeed) {
        m_pFeed->Stop();
        delete m_pFeed;
        m_pFeed = nullptr;
    }
    m_pCurCell = nullptr;
    {
        // Messages still queued die with the window.
        CAutoLock guard(&m_textLock);
        m_bCaptionPosted = m_bTitlePosted = false;
    }
    if (m_pHolder) {
        m_pHolder->Detach();
        delete m_pHolder;
        m_pHolder = nullptr;
    }
    // These two came in through Create and are not owned here, so they are forgotten and not
    // deleted.
    m_pTitle = nullptr;
    m_pPicture = nullptr;
}

void CVideoWndContent::SetRememberPlace()
{
    m_pLiveCell->SetRememberPlace(HostKind(), m_pHost ? m_pHost->GetPaneNumber() : 0, m_nIndex);
}

HWND CVideoWndContent::GetPictureWnd() { return m_pPicture ? m_pPicture->GetSafeHwnd() : nullptr; }

void CVideoWndContent::DrawOverPicture(HDC dc, int width, int height)
{
    if (m_pPicture)
        m_pPicture->DrawEdge(dc, RECT{0, 0, width, height});
}

HWND CVideoWndContent::GetNotifyWnd() { return m_pWindow ? m_pWindow->m_hWnd : nullptr; }

// One message of each kind is queued at a time: a text posted while one waits only replaces the
// stored text, which the waiting message applies. With 64 windows the cells' posts would otherwise
// queue far faster than the main thread applies them.
void CVideoWndContent::PostText(CString& slot, bool& posted, const CString& text, UINT message)
{
    // Texts A, B and C posted before the main thread gets to them make one message: A queues it, B
    // and C only change the slot, and the handler shows C. If posting fails, the flag stays false
    // and the next text tries again.
    CAutoLock guard(&m_textLock);
    slot = text;
    HWND wnd = m_pWindow ? m_pWindow->m_hWnd : nullptr;
    if (posted || !wnd)
        return;
    // Posted under the text lock, so the handler cannot clear the flag before it is set.
    posted = ::PostMessageW(wnd, message, 0, 0) != FALSE;
}

void CVideoWndContent::PostCaptionText(const CString& text)
{
    PostText(m_strPostedCaption, m_bCaptionPosted, text, WM_VIDEO_CAPTION_TEXT);
}

void CVideoWndContent::PostTitle(const CString& title)
{
    PostText(m_strPostedTitle, m_bTitlePosted, title, WM_VIDEO_TITLE_TEXT);
}

BOOL CVideoWndContent::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_VIDEO_CELL_STATUS:
        // Only the live cell's failures close the window; a stale notice of another cell is dropped.
        if (reinterpret_cast<CVideoCell*>(wParam) == m_pLiveCell && m_nMode == kLive) {
            int device = 0, channel = 0;
            // The channel is read and reported before CloseVideo gives it up. The cell pointer in
            // wParam was only compared, not followed, so a late notice needs no living cell behind
            // it.
            m_pLiveCell->GetDeviceChannel(&device, &channel);
            ReportStreamFailure(device, channel, lParam);
            CloseVideo();
        }
        *pResult = 0;
        return TRUE;
    case WM_PICTURE_FEED_SHOWN:
        if (m_nMode == kPictures)
            RepaintPicture();
        *pResult = 0;
        return TRUE;
    case WM_VIDEO_CAPTION_TEXT: {
        CString text;
        {
            // Copying the text and clearing the flag are one locked step: a text posted afterwards
            // finds the flag false and queues a new message, so the newest text is not lost. The
            // title below works the same way.
            CAutoLock guard(&m_textLock);
            text = m_strPostedCaption;
            m_bCaptionPosted = false;
        }
        SetCaption(text);
        *pResult = 0;
        return TRUE;
    }
    case WM_VIDEO_TITLE_TEXT: {
        CString text;
        {
            CAutoLock guard(&m_textLock);
            text = m_strPostedTitle;
            m_bTitlePosted = false;
        }
        SetTitle(text);
        *pResult = 0;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CVideoWndContent::AfterLiveStart()
{
    ShowPlayButton(false);
    m_pPicture->SetHasVideo(true);
    // Mode and cell are set before the sound part below, because PlaySound does nothing without a
    // current cell and uses the mode to reach the live session.
    m_nMode = kLive;
    m_pCurCell = m_pLiveCell;
    m_pTitle->SetFlowRate(true);
    if (m_pHost)
        m_pHost->RefreshActiveState();
    const CVideoServices& services = CVideoServices::Get();
    if (services.IsLiveSoundOn())
        PlaySound();
    else if (services.GetSoundOpen() && m_pHost)
        m_pHost->OnSoundButton();
    m_pLiveCell->UpdateTitle();
}

void CVideoWndContent::OpenLive(int deviceId, int channel, int mainStream, int kind)
{
    // A window that already plays is left alone here; OpenLiveFromDrop, by contrast, stops the old
    // video first. Kind 3 opens the device's pictures, kind 0 a live channel, and other kinds open
    // nothing.
    if (m_nMode != kIdle || !m_pLiveCell)
        return;
    if (kind == 3) {
        OpenPictures(deviceId);
        return;
    }
    if (kind != 0)
        return;
    if (m_pLiveCell->Open(deviceId, channel, mainStream))
        AfterLiveStart();
    if (m_pHost)
        m_pHost->ForgetChannelInOthers(m_nIndex, deviceId, channel);
}

void CVideoWndContent::OpenPictures(int deviceId)
{
    int channels = 0;
    {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        if (!device)
            return;
        channels = device->GetChannelCount();
    }
    // A feed left running by a reset that did not stop it must not take a new device under way.
    m_pFeed->Stop();
    m_nMode = kPictures;
    m_pFeed->SetDevice(deviceId, channels);
    m_pFeed->Start();
    // Start gives no result here, so success is read from IsRunning; on failure the mode set above
    // is taken back to idle.
    if (!m_pFeed->IsRunning()) {
        Reset();
        return;
    }
    ShowPlayButton(false);
    m_pPicture->SetHasVideo(true);
    // The feed names the channel it shows; until then no earlier title stays.
    SetTitle(CString());
    if (m_pHost)
        m_pHost->RefreshActiveState();
    RepaintPicture();
}

bool CVideoWndContent::IsShowingPictures(int deviceId) const
{
    return m_nMode == kPictures && m_pFeed && m_pFeed->IsRunning() && m_pFeed->GetDeviceId() == deviceId;
}

void CVideoWndContent::NotifyPicture(int deviceId, const RecordFileInfo& notice)
{
    if (IsShowingPictures(deviceId))
        m_pFeed->NotifyNewPicture(notice);
}

void CVideoWndContent::OpenLiveFromDrop(int deviceId, int channel)
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    {
        // The pair may come from another program: a channel the device does not have opens nothing.
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        CDevBase* device = store.FindById(deviceId);
        // Valid channels run from 0 to the count less 1: a device with 4 channels takes 0 to 3.
        if (!device || channel < 0 || channel >= device->GetChannelCount()) {
            SetCursor(old);
            return;
        }
    }
    if (m_pHost)
        m_pHost->SelectWindow(m_nIndex);
    const int stream = CVideoServices::Get().GetDragMainStream();
    if (IsShowing(deviceId, channel, stream)) {
        SetCursor(old);
        return;
    }
    // FindOtherWindow gives 0 for none, and otherwise the number that the message shows unchanged.
    // This window was tested just before, so a channel and stream already open here or elsewhere
    // in the grid is not opened again by a drop.
    if (int other = m_pHost ? m_pHost->FindOtherWindow(m_nIndex, deviceId, channel, stream) : 0) {
        SetCursor(old);
        wchar_t number[16];
        _snwprintf(number, 16, L"%d", other);
        number[15] = 0;
        ShowMessageText(Replace(LangText(VideoWndText::kOpenedAlready), L"%d", number), 0);
        return;
    }
    // The old source must be stopped while the mode still names it. After Reset the mode is idle
    // and StopCurrent would stop nothing.
    if (HasVideo()) {
        StopCurrent();
        Reset();
    }
    if (m_pLiveCell->Open(deviceId, channel, stream))
        AfterLiveStart();
    if (m_pHost)
        m_pHost->ForgetChannelInOthers(m_nIndex, deviceId, channel);
    SetCursor(old);
}

void CVideoWndContent::StopCurrent()
{
    if (m_nMode == kLive)
        m_pLiveCell->CloseChannel();
    else if (m_nMode == kTour)
        m_pTourCell->Stop();
}

// Clears the state only: it stops no source and leaves the picture's video mark and the play
// button as they are. FullReset adds the video mark and the repaint.
void CVideoWndContent::Reset()
{
    m_nMode = kIdle;
    m_pCurCell = nullptr;
    if (m_pTitle)
        m_pTitle->SetFlowRate(false);
    if (m_pHost)
        m_pHost->RefreshActiveState();
}

void CVideoWndContent::FullReset()
{
    m_pPicture->SetHasVideo(false);
    Reset();
    FlashWnd();
    m_pWindow->Invalidate(FALSE);
    m_pPicture->Invalidate(FALSE);
}

void CVideoWndContent::CloseVideo()
{
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ShowPlayButton(true);
    if (m_nMode == kLive)
        m_pLiveCell->CloseChannel();
    else if (m_nMode == kTour)
        StopTour();
    else if (m_nMode == kPictures)
        m_pFeed->Stop();
    FullReset();
    SetCursor(old);
}

// Closes a live channel or a picture feed as CloseVideo does, but does not bring the play button
// back.
void CVideoWndContent::CloseCell()
{
    if (m_nMode == kLive)
        m_pLiveCell->CloseChannel();
    else if (m_nMode == kPictures)
        m_pFeed->Stop();
    FullReset();
}

void CVideoWndContent::ReopenLast()
{
    if (m_nMode != kIdle || !m_pLiveCell->Reopen())
        return;
    AfterLiveStart();
}

void CVideoWndContent::StartTour(const CString& groupName)
{
    std::vector<PollEntry> entries;
    {
        CPollGroup* group = CPollGroupStore::GetInstance().FindByName(groupName.GetString());
        if (!group || group->GetCount() == 0)
            return;
        entries = group->GetEntries();
    }
    if (HasVideo()) {
        StopCurrent();
        Reset();
    }
    // A group of one has nothing to switch between, so it is opened as a plain live channel: the
    // entry (7, 2) asks for channel 2 of device 7, with the same checks as a dropped channel.
    if (entries.size() == 1) {
        OpenLiveFromDrop(entries[0].first, entries[0].second);
        return;
    }
    m_pTourCell->LoadGroup(groupName.GetString());
    ShowPlayButton(false);
    m_nMode = kTour;
    m_pCurCell = m_pTourCell;
    if (m_pHost)
        m_pHost->RefreshActiveState();
}

void CVideoWndContent::StopTour()
{
    if (m_nMode != kTour)
        return;
    ShowPlayButton(true);
    m_pTourCell->Stop();
    // Reset comes before SetTitle so that the idle branch there runs, which empties both the
    // centre text and the caption; the tour branch would leave the caption alone.
    Reset();
    SetTitle(CString());
    m_pWindow->Invalidate(FALSE);
}

void CVideoWndContent::ToggleTour()
{
    if (m_nMode == kIdle) {
        if (m_pTourCell->Start()) {
            ShowPlayButton(false);
            m_nMode = kTour;
            m_pCurCell = m_pTourCell;
            if (m_pHost)
                m_pHost->RefreshActiveState();
        }
    } else if (m_nMode == kTour) {
        StopTour();
    }
}

void CVideoWndContent::ShowPictureFile(LPCWSTR path)
{
    m_nMode = kStill;
    m_pCurCell = nullptr;
    m_pHolder->Load(path);
    m_pPicture->SetHasVideo(true);
    ShowPlayButton(false);
    RepaintPicture();
}

void CVideoWndContent::LeaveStill()
{
    if (m_nMode == kStill)
        FullReset();
}

void CVideoWndContent::PlaySound()
{
    if (!m_pCurCell || m_pCurCell->GetSoundFlag())
        return;
    // The other sounds are stopped before this cell starts, since the reverse order would silence
    // it as well. A live channel has its sound started through the session registry too, a tour
    // only through its cell.
    CVideoServices::Get().StopSoundEverywhere();
    if (m_nMode == kLive) {
        int device = 0, channel = 0;
        m_pLiveCell->GetDeviceChannel(&device, &channel);
        CLiveSessionRegistry::GetInstance().PlaySound(device, channel, m_pLiveCell->GetStreamType());
    }
    m_pCurCell->PlaySound(0);
    m_pCurCell->SetVolume(100);
}

void CVideoWndContent::StopSound()
{
    if (m_pCurCell)
        m_pCurCell->StopSound();
}

void CVideoWndContent::SetTitle(const CString& text)
{
    if (!m_pTitle)
        return;
    // The mode decides where the text goes. Idle puts it in the caption on the picture and empties
    // the title bar. A tour puts its prefix in front, but an empty text stays empty. Live and
    // still change the title bar alone, and a picture feed also clears the caption.
    switch (m_nMode) {
    case kIdle:
        m_pTitle->SetCenterText(CString());
        SetCaption(text);
        break;
    case kTour:
        m_pTitle->SetCenterText(text.IsEmpty() ? CString() : LangText(VideoWndText::kTourPrefix) + text);
        break;
    default:
        m_pTitle->SetCenterText(text);
        if (m_nMode == kPictures)
            SetCaption(CString());
        break;
    }
}

void CVideoWndContent::SetCaption(const CString& text)
{
    if (m_pPicture)
        m_pPicture->SetCaption(text);
}

void CVideoWndContent::ShowPlayButton(bool show)
{
    if (m_pPicture)
        m_pPicture->ShowPlayButton(show);
}

void CVideoWndContent::RepaintPicture()
{
    if (m_pPicture && m_pPicture->GetSafeHwnd())
        m_pPicture->Invalidate(FALSE);
}

int CVideoWndContent::GetChannel(int* deviceId, int* channel)
{
    // These two modes are set together with m_pCurCell, so it is used without a null test. The
    // result is 1 only for a channel now playing: an idle window fills in the live cell's channel
    // but returns 0, and a picture feed or a still leaves the outputs untouched.
    if (m_nMode == kLive || m_nMode == kTour)
        return m_pCurCell->GetDeviceChannel(deviceId, channel) ? 1 : 0;
    if (m_nMode == kIdle) {
        m_pLiveCell->GetDeviceChannel(deviceId, channel);
        return 0;
    }
    return 0;
}

bool CVideoWndContent::IsShowing(int deviceId, int channel, int mainStream)
{
    if (m_nMode != kLive)
        return false;
    int device = 0, chn = 0;
    m_pLiveCell->GetDeviceChannel(&device, &chn);
    // Streams are compared as zero or not zero, so the values 1 and 2 count as the same stream.
    return device == deviceId && chn == channel && (m_pLiveCell->GetMainStream() != 0) == (mainStream != 0);
}

void CVideoWndContent::SetAutoClose(int on, int seconds)
{
    m_nAutoClose = on;
    m_nAutoCloseSec = seconds;
}

void CVideoWndContent::CheckAutoClose(int paneKind)
{
    if (m_nMode != kLive)
        return;
    uint32_t interval = 0;
    // Kind 1 uses the window's own setting, kind 0 the common one, and other kinds are not closed
    // by time. Seconds become milliseconds, so 30 gives 30000, and 0 turns the check off. The max
    // below keeps a negative common setting from turning into a huge unsigned interval.
    if (paneKind == 1)
        interval = m_nAutoClose ? static_cast<uint32_t>(m_nAutoCloseSec) * 1000 : 0;
    else if (paneKind == 0)
        interval = static_cast<uint32_t>(std::max(0, CVideoServices::Get().GetVideoClose())) * 1000;
    if (interval && HasTickElapsed(m_pLiveCell->GetOpenTick(), interval))
        CloseVideo();
}

// A stored -1 means that the window has no ratio of its own and follows the common view size.
int CVideoWndContent::GetRatio() const { return m_nRatio == -1 ? CVideoServices::Get().GetViewSize() : m_nRatio; }

bool CVideoWndContent::DrawPicture(HDC dc, const RECT& client)
{
    // The result says whether the window has something to show. In live and tour mode it is true
    // although nothing is drawn here.
    if (m_nMode == kIdle)
        return false;
    if (m_nMode == kStill) {
        m_pHolder->Draw(dc, client);
    } else if (m_nMode == kPictures && m_pFeed) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        m_pFeed->Draw(dc, client);
    }
    return true;
}

void CVideoWndContent::FlashWnd()
{
    if (m_pCurCell)
        m_pCurCell->FlashWnd();
}

bool CVideoWndContent::IsRecording()
{
    if (m_nMode != kLive)
        return false;
    return m_pLiveCell->IsRecording() != 0;
}

int CVideoWndContent::GetFlowRateValue()
{
    if (m_nMode != kLive)
        return 0;
    int rate = 0;
    m_pLiveCell->GetFlowRate(&rate);
    return rate;
}

void CVideoWndContent::Capture()
{
    if (!m_pCurCell)
        return;
    wchar_t folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    // GetTempFileNameW with 0 as the number creates the file at once, so a failed capture or a
    // missing channel must delete it again. Of the prefix Windows uses only the first three
    // characters.
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"Ostrelbmp", 0, path))
        return;
    int device = 0, channel = 0;
    if (!m_pCurCell->CaptureBMP(path) || !m_pCurCell->GetDeviceChannel(&device, &channel)) {
        DeleteFileW(path);
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    RunSnapshotDialog(path, now, device, channel);
}

void CVideoWndContent::DeviceSnapshot()
{
    int device = 0, channel = 0;
    if (!m_pCurCell || !m_pCurCell->GetDeviceChannel(&device, &channel) || !DeviceExists(device))
        return;
    CVideoServices::Get().CaptureAndSaveSnapshot(device, channel);
}

void CVideoWndContent::Record(bool start)
{
    if (m_nMode != kLive)
        return;
    int device = 0, channel = 0;
    m_pLiveCell->GetDeviceChannel(&device, &channel);
    CRealtimeSessionRegistry& registry = CRealtimeSessionRegistry::GetInstance();
    // A recording is kept in the registry under device, channel and stream, not in this window, so
    // stopping must pass the same three values as starting.
    const int stream = m_pLiveCell->GetMainStream();
    if (!start) {
        registry.Remove(device, channel, stream);
        CVideoServices::Get().RefreshDeviceItem(device, 0);
    } else if (registry.GetCount() < VideoWndText::kMaxRecordings) {
        // The limit counts the recordings of the whole registry, not those of this window: with a
        // limit of 64, a count of 63 still lets one in and a count of 64 does not.
        registry.Add(device, channel, stream, 0);
    } else {
        ShowRecordLimit();
    }
    if (m_pTitle)
        m_pTitle->Invalidate(FALSE);
}
