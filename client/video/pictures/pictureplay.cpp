/*
 * Turns picture notices of one device into a rotating display. Notices are queued by
 * NotifyNewPicture; a worker thread downloads them one at a time, loads each file into its
 * channel's slot and lines the channel up for showing. The same worker takes channels from that
 * line, spaced by kChangeMs, and posts the caption and a message to the owner, whose window then
 * draws the current slot. Notices, pictures, caption and current channel are shared under m_lock.
 * SetDevice belongs before Start, because Forget does nothing while the worker runs.
 */
#include "video/pictures/pictureplay.h"
#include <cstring>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "video/core/filedownload.h"
#include "filerecord.h"
#include "langtable.h"
#include "linkdeskrecords.h"
#include "logwriter.h"
#include "timeutil.h"
#include "uiimage.h"
#include "video/core/videocellowner.h"
#include "video/core/videocommands.h"
#include "video/core/videoservices.h"

namespace {
const UINT kCloseCommand = ID_DEV_PICTURES_CLOSE;
const int kCloseTextId = 16099;
const uint32_t kPassMs = 100;
const uint32_t kStopReportMs = 5000;
}

CPicturePlay::CPicturePlay()
    : m_pOwner(nullptr), m_pLog(nullptr), m_bRunning(false), m_nDeviceId(-1), m_nChannelCount(0), m_nCurChannel(-1),
      m_dwRotationTick(0), m_pDownload(new CFileDownload(0)), m_nDownloading(0), m_nReady(1),
      m_strFolder(CVideoServices::Get().GetPictureDownloadPath()), m_nDownloadChannel(-1)
{
}

CPicturePlay::~CPicturePlay()
{
    Stop();
    // Only the base's download remains here: a derived feed's own is gone with it already.
    if (m_pDownload)
        m_pDownload->Stop();
}

void CPicturePlay::SetDevice(int deviceId, int channelCount)
{
    // Nothing of the former device may be taken for the new one's.
    Forget();
    CAutoLock guard(&m_lock);
    m_nDeviceId = deviceId;
    // Slots past the count stay null: with 4 channels, slots 0 to 3 get an empty image and the
    // others none.
    m_nChannelCount = channelCount < 0 ? 0 : channelCount > kMaxChannels ? kMaxChannels : channelCount;
    for (int i = 0; i < kMaxChannels; ++i)
        m_pictures[i].reset(i < m_nChannelCount ? CUiImage::Create(1) : nullptr);
}

int CPicturePlay::Start()
{
    if (m_bRunning)
        return 0;
    // Raised before the thread starts and taken back if that fails, so a second Start returns 0
    // while a worker exists.
    m_bRunning = true;
    const int started = m_worker.Start(&CPicturePlay::WorkerRoutine, this);
    if (!started)
        m_bRunning = false;
    return started;
}

int CPicturePlay::Stop()
{
    const bool running = m_bRunning;
    if (running) {
        // The worker must have ended before the flag falls and Forget runs: Forget returns early
        // while the flag is up, and it clears what the worker uses without the lock.
        m_worker.Stop(kStopReportMs);
        m_bRunning = false;
    }
    Forget();
    return running ? 1 : 0;
}

// With the worker ended: the download under way stops and the queued and shown pictures go.
void CPicturePlay::Forget()
{
    if (m_bRunning)
        return;
    StopFileDownload();
    CAutoLock guard(&m_lock);
    m_notices.clear();
    m_shown.clear();
    m_nDownloading = 0;
    m_nDownloadChannel = -1;
    m_nReady = 1;
    m_nCurChannel = -1;
    m_strCaption.Empty();
    // Null slots stay null, so the channel count of SetDevice survives a stop and a new start.
    for (int i = 0; i < kMaxChannels; ++i)
        if (m_pictures[i])
            m_pictures[i].reset(CUiImage::Create(1));
}

void CPicturePlay::NotifyNewPicture(const RecordFileInfo& notice)
{
    // With 4 channels, 0 to 3 pass; 4 is refused, and so is 0xFFFFFFFF, which becomes -1 here.
    const int channel = static_cast<int>(notice.dwChannel);
    // The channel comes from the platform: a negative one must not pass as a large unsigned either.
    if (channel < 0 || channel >= m_nChannelCount) {
        (m_pLog ? m_pLog : CLogWriter::GetInstance())
            ->Write(1, L"CPicturePlay::NotifyNewPicture Channel Unvalid(%d > %d)", channel, m_nChannelCount);
        return;
    }
    CAutoLock guard(&m_lock);
    // A full queue loses its oldest notice, so the newest pictures still get their turn.
    if (m_notices.size() >= kMaxQueued)
        m_notices.pop_front();
    m_notices.push_back(notice);
}

void CPicturePlay::Draw(HDC dc, const RECT& rect)
{
    CAutoLock guard(&m_lock);
    if (m_nCurChannel < 0 || m_nCurChannel >= kMaxChannels)
        return;
    CUiImage* picture = m_pictures[m_nCurChannel].get();
    if (picture && picture->IsValid())
        picture->DrawRect(dc, rect);
}

void CPicturePlay::AddMenuItems(HMENU menu, int& position)
{
    // Each added item moves the position on by one, so the caller can go on inserting behind them.
    if (!m_bRunning || !menu)
        return;
    const std::wstring text = CLangTable::GetInstance()->GetString(kCloseTextId);
    ::InsertMenuW(menu, static_cast<UINT>(position++), MF_BYPOSITION | MF_STRING, kCloseCommand, text.c_str());
    ::InsertMenuW(menu, static_cast<UINT>(position++), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

int CPicturePlay::GetCurrentChannel()
{
    CAutoLock guard(&m_lock);
    return m_nCurChannel;
}

CString CPicturePlay::GetCaption()
{
    CAutoLock guard(&m_lock);
    return m_strCaption;
}

size_t CPicturePlay::GetQueuedCount()
{
    CAutoLock guard(&m_lock);
    return m_notices.size();
}

RecordFileInfo CPicturePlay::NoticeFromAlarm(const GPSAlarmInfo& alarm)
{
    RecordFileInfo notice;
    memset(&notice, 0, sizeof notice);
    // Both texts may fill their fields: copied bounded, always terminated.
    strncpy(notice.szFileName, alarm.szText, 255);
    strncpy(notice.szDevIdno, alarm.szDevIDNO, 31);
    notice.dwChannel = static_cast<uint32_t>(alarm.nParam[0]);
    notice.dwSize = static_cast<uint32_t>(alarm.nParam[1]);
    notice.dwRecordType = static_cast<uint32_t>(alarm.nParam[2]);
    notice.dwLocation = static_cast<uint32_t>(alarm.nParam[3]);
    notice.dwReserved = static_cast<uint32_t>(static_cast<int32_t>(alarm.sParam));
    return notice;
}

int CALLBACK CPicturePlay::OnDownloadStatus(int kind, int, void* user)
{
    // Only lowers the flag; WorkerLoop collects the file on a later pass. The feed's lock is not
    // taken here, because the worker holds it while it starts or stops a download and the two
    // could block each other.
    if (user && (kind == 1 || kind == 3))
        static_cast<CPicturePlay*>(user)->m_nDownloading = 0;
    return 0;
}

int CPicturePlay::StartFileDownload(const RecordFileInfo& notice, LPCWSTR path)
{
    m_pDownload->Stop();
    m_pDownload->SetCallback(this, &CPicturePlay::OnDownloadStatus);
    // The record is copied byte for byte below, so the build must fail if the two sizes ever
    // differ.
    static_assert(sizeof(FileRecord) == sizeof(RecordFileInfo), "one record, two names");
    FileRecord record;
    memcpy(&record, &notice, sizeof record);
    return m_pDownload->Start(record, path);
}

int CPicturePlay::StopFileDownload() { return m_pDownload->Stop(); }

uint32_t CPicturePlay::WorkerRoutine(void* self)
{
    static_cast<CPicturePlay*>(self)->WorkerLoop();
    return 0;
}

void CPicturePlay::WorkerLoop()
{
    {
        CAutoLock guard(&m_lock);
        m_nCurChannel = 0;
    }
    bool first = true;
    // One wait serves as both the pace of the passes and the stop check: a time-out runs a pass,
    // the stop event ends the loop.
    while (WaitForSingleObject(m_worker.GetStopEvent(), kPassMs) == WAIT_TIMEOUT) {
        // The first picture is shown without waiting for the interval.
        if (first || HasTickElapsed(m_dwRotationTick, kChangeMs)) {
            // No lock is needed for this list: the worker alone uses it while running, and Forget
            // clears it only afterwards.
            if (!m_shown.empty()) {
                const int channel = m_shown.front();
                m_shown.pop_front();
                if (channel >= 0 && channel < kMaxChannels) {
                    {
                        CAutoLock guard(&m_lock);
                        m_nCurChannel = channel;
                    }
                    // Stamped before the picture is told: the next change counts from this one, not
                    // from whenever this thread runs again after posting.
                    m_dwRotationTick = GetTickNow();
                    ShowPicture(channel);
                    first = false;
                }
            }
        }
        CAutoLock guard(&m_lock);
        // Collects a finished download: the callback has lowered the flag and a channel is set.
        // That channel stays set afterwards, so a file is loaded just once only as long as
        // StopFileDownload returns 1 once per download.
        if (!m_nDownloading && m_nDownloadChannel >= 0 && StopFileDownload() == 1) {
            std::unique_ptr<CUiImage> picture(CUiImage::Create(1));
            if (picture)
                picture->LoadFile(m_strCurFile);
            // The new image replaces the channel's former one even if the file did not load;
            // ShowPicture checks validity and can fall back on another channel.
            m_pictures[m_nDownloadChannel] = std::move(picture);
            m_shown.push_back(m_nDownloadChannel);
            m_nReady = 1;
        }
        // m_nReady is 0 from a started download until its picture is collected, which keeps
        // downloads one at a time.
        if (!m_notices.empty() && m_nReady) {
            const RecordFileInfo notice = m_notices.front();
            m_notices.pop_front();
            StartDownload(notice);
        }
    }
}

// Under the feed's lock.
void CPicturePlay::StartDownload(const RecordFileInfo& notice)
{
    const int channel = static_cast<int>(notice.dwChannel);
    static const wchar_t* const kNames[] = {L"%d-%d.jpg", L"%d-%d_extra.jpg"};
    // For device 12 and channel 3 the file is 12-3.jpg, or 12-3_extra.jpg if the first start
    // fails. If both fail, the notice is dropped and m_nReady stays 1, so the next pass takes the
    // next notice.
    for (const wchar_t* pattern : kNames) {
        CString name;
        name.Format(pattern, m_nDeviceId, channel);
        m_strCurFile = m_strFolder + name;
        ::DeleteFileW(m_strCurFile);
        // The status may come before Start returns: the flag is up first.
        m_nDownloading = 1;
        if (StartFileDownload(notice, m_strCurFile)) {
            m_nDownloadChannel = channel;
            m_nReady = 0;
            return;
        }
        m_nDownloading = 0;
    }
}

void CPicturePlay::ShowPicture(int channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return;
    int shown = -1;
    {
        CAutoLock guard(&m_lock);
        auto loaded = [this](int i) { return m_pictures[i] && m_pictures[i]->IsValid(); };
        // The asked channel wins; otherwise the lowest loaded one is shown. If 2 is asked but only
        // 1 and 3 are loaded, 1 is shown.
        if (loaded(channel)) {
            shown = channel;
        } else {
            for (int i = 0; i < m_nChannelCount && shown < 0; ++i)
                if (i != channel && loaded(i))
                    shown = i;
        }
        if (shown < 0)
            return;
        // Replaces the channel WorkerLoop has set, so that Draw and the caption agree on the
        // picture.
        m_nCurChannel = shown;
    }
    CString caption;
    {
        CDevStore& store = CDevStore::GetInstance();
        // The store's lock and the feed's lock are taken in turn, not nested, so no lock order
        // arises between them. A device no longer in the store leaves the caption empty.
        CAutoLock guard(store.GetLock());
        if (CDevBase* device = store.FindById(m_nDeviceId))
            caption.Format(L"%s - %s", device->GetName().GetString(), device->GetChannelName(shown).GetString());
    }
    {
        CAutoLock guard(&m_lock);
        m_strCaption = caption;
    }
    // Only posts: the main thread may be waiting in Stop for this thread.
    if (m_pOwner) {
        m_pOwner->PostTitle(caption);
        if (HWND wnd = m_pOwner->GetNotifyWnd())
            ::PostMessageW(wnd, WM_PICTURE_FEED_SHOWN, 0, 0);
    }
}
