/*
 * Keeps the rows of a download list and runs them one at a time: Add appends a row, StartNext
 * picks the first waiting one, and StartItem has the host make the download and starts it. While
 * it runs, m_pDownload owns the download and m_pCurrent points at its row. OnStatus drives the
 * rest: byte counts update the progress, and an end closes the current row and starts the next.
 * CloseCurrent never starts another row itself, so a command on several rows can work through them
 * first. The host is told by index, after the row has changed.
 */
#include "video/records/downloadqueue.h"
#include <cstring>
#include "filerecord.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "core/resulttext.h"
#include "waittask.h"

namespace {
const int kTextDownloading = 27036;
const int kTextFailed = 27037;
const int kTextFinished = 27038;
const int kTextStopped = 27049;
const int kTextWaiting = 27071;
const int kTitleDownload = 27069;
const int kTextListed = 27070;
const int kLabelVehicle = 39782;
const int kLabelFile = 39776;
const int kLabelPath = 39773;
const int kLabelReason = 39629;
const int kEventNotice = 104;
const int kCodeComplete = 63;

FileRecord ToFileRecord(const RecordFileInfo& info)
{
    // The copy below is byte for byte, so the two structs must keep the same layout. The assertion
    // catches a difference in size only, not fields that changed places.
    static_assert(sizeof(FileRecord) == sizeof(RecordFileInfo), "one record, two views");
    FileRecord record;
    memcpy(&record, &info, sizeof(record));
    return record;
}

// The compare stops at a terminator or at the field's size, so a field filled to its last byte is
// not read past its end.
bool SameText(const char* a, const char* b, size_t size) { return strncmp(a, b, size) == 0; }
}

CDownloadQueue::CDownloadQueue(Host& host) : m_host(host), m_pCurrent(nullptr), m_pDownload(nullptr), m_qwFileSize(0) {}

CDownloadQueue::~CDownloadQueue() { DropDownload(); }

CString CDownloadQueue::FileNameText(const RecordFileInfo& info)
{
    // The name may fill its field without a terminator; the zeroed rest of the longer buffer ends
    // the text.
    char narrow[257] = {0};
    memcpy(narrow, info.szFileName, sizeof(info.szFileName));
    wchar_t wide[257] = {0};
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 256);
    return CString(wide);
}

CString CDownloadQueue::BuildListedNotice(const CString& vehicleName, const std::vector<CString>& fileNames)
{
    CString text = LangText(kLabelVehicle) + L":" + vehicleName + L"\r";
    // Five names give three lines and then the dots; two names give two lines and no dots.
    for (size_t i = 0; i < fileNames.size() && i < 3; ++i) {
        text += GetSafeFileName(fileNames[i]) + L"\r\n";
        if (i == 2)
            text += L"...\r\n";
    }
    return text + LangText(kTextListed);
}

CString CDownloadQueue::MakeLocalPath(const CString& downloadFolder, const RecordFileInfo& info)
{
    // An empty folder gives an empty path, which IsAlreadyDownloaded answers with false and Delete
    // does not try to remove.
    const CString folder = MakeDeviceDateFolder(downloadFolder, ToFileRecord(info));
    if (folder.IsEmpty())
        return CString();
    // The server names the file: it becomes one plain name inside the dated folder, nothing more.
    return folder + MakeSafePathComponent(GetSafeFileName(FileNameText(info)));
}

// The length must match exactly, so a file cut short by an earlier stop does not count as
// downloaded.
bool CDownloadQueue::IsAlreadyDownloaded(const CString& path, ULONGLONG size)
{
    ULONGLONG length = 0;
    return !path.IsEmpty() && GetFileLength(path, length) && length == size;
}

// The location is part of the match: the same file name of one device from two sources makes two
// rows. Add does not ask this itself, so a caller that wants no duplicates asks first.
bool CDownloadQueue::IsListed(const RecordSearchRow& row) const
{
    for (const auto& item : m_items) {
        const RecordFileInfo& a = item->row.info;
        if (SameText(a.szDevIdno, row.info.szDevIdno, sizeof(a.szDevIdno)) && a.dwLocation == row.info.dwLocation &&
            SameText(a.szFileName, row.info.szFileName, sizeof(a.szFileName)))
            return true;
    }
    return false;
}

// An index out of range gives null, which lets the operator's commands skip rows that are gone.
// The queue keeps the item, and the pointer is good until that row is deleted.
const DownloadItem* CDownloadQueue::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// The index is looked up each time instead of stored, because deleting a row above the current one
// shifts it.
int CDownloadQueue::GetCurrentIndex() const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == m_pCurrent)
            return m_pCurrent ? i : -1;
    return -1;
}

// The index is not checked here; callers pass one they have just validated. Progress and speed
// texts stay as they were.
void CDownloadQueue::SetState(int index, int state, int textId)
{
    DownloadItem* item = m_items[static_cast<size_t>(index)].get();
    item->nState = state;
    item->nStateTextId = textId;
    m_host.OnItemChanged(index);
}

int CDownloadQueue::Add(const RecordRow& row, const CString& localPath, bool showAfter, bool alreadyDownloaded)
{
    std::unique_ptr<DownloadItem> item(new DownloadItem());
    item->row = row;
    item->strLocalPath = localPath;
    item->nState = alreadyDownloaded ? DOWNLOAD_FINISHED : DOWNLOAD_WAITING;
    item->nStateTextId = alreadyDownloaded ? kTextFinished : kTextWaiting;
    item->strProgress = alreadyDownloaded ? L"100%" : L"";
    item->bShowAfter = showAfter;
    m_items.push_back(std::move(item));
    const int index = GetCount() - 1;
    // The host hears of the row before StartNext can report changes to it. The row may already be
    // running or failed when Add returns.
    m_host.OnItemAdded(index);
    if (!m_pDownload && !alreadyDownloaded)
        StartNext();
    return index;
}

// Takes ownership of what the host makes. The members are set only after a successful start, and
// before SetState, so a host that asks for the current row during the callback gets this one.
bool CDownloadQueue::StartItem(int index)
{
    DownloadItem* item = m_items[static_cast<size_t>(index)].get();
    CDownloadTask* download = m_host.MakeDownload(static_cast<int>(item->row.dwFileType));
    if (download && download->Start(ToFileRecord(item->row.info), item->strLocalPath)) {
        m_pDownload = download;
        m_pCurrent = item;
        m_qwFileSize = item->row.info.dwSize;
        m_host.SetSpeedTimer(true);
        SetState(index, DOWNLOAD_RUNNING, kTextDownloading);
        return true;
    }
    // A download that did not start never became m_pDownload, so it is freed here; null is fine
    // for delete. The row becomes failed, which keeps StartNext from choosing it again.
    delete download;
    SetState(index, DOWNLOAD_FAILED, kTextFailed);
    m_host.ShowNotice(LangText(kTitleDownload), LangText(kLabelVehicle) + L":" + m_host.GetVehicleName(item->row.info) +
                                                    L"\r" + FileNameText(item->row.info) + LangText(kTextFailed));
    return false;
}

void CDownloadQueue::StartNext()
{
    // A row that cannot start fails and the next waiting one is tried, in a loop rather than a chain
    // of calls: a long list of refused rows must not deepen the stack.
    while (!m_pDownload) {
        // The search begins at the top in each pass. With rows finished, waiting, waiting it takes
        // index 1; if that one is refused it is failed by the next pass, which takes index 2.
        int next = -1;
        for (int i = 0; i < GetCount() && next < 0; ++i)
            if (m_items[static_cast<size_t>(i)]->nState == DOWNLOAD_WAITING)
                next = i;
        if (next < 0 || StartItem(next))
            return;
    }
}

// Leaves m_pCurrent alone, so CloseCurrent can still find the row after the download is gone.
void CDownloadQueue::DropDownload()
{
    if (!m_pDownload)
        return;
    m_pDownload->Stop();
    delete m_pDownload;
    m_pDownload = nullptr;
}

// Sets the texts but not nState: Finish and OnStatus set the state before the call, Stop sets it
// afterwards.
void CDownloadQueue::CloseCurrent(bool failed)
{
    if (!m_pDownload)
        return;
    DropDownload();
    // The index has to be taken before m_pCurrent is cleared, since the lookup depends on that
    // pointer.
    const int index = GetCurrentIndex();
    m_pCurrent = nullptr;
    if (index >= 0) {
        DownloadItem* item = m_items[static_cast<size_t>(index)].get();
        // A finished state wins over the argument, which is why Finish can pass true and still get
        // the finished text.
        item->nStateTextId = item->nState == DOWNLOAD_FINISHED ? kTextFinished : failed ? kTextFailed : kTextStopped;
        item->strSpeed.Empty();
        m_host.OnItemChanged(index);
    }
    m_host.SetSpeedTimer(false);
}

void CDownloadQueue::Finish()
{
    const int index = GetCurrentIndex();
    if (index < 0)
        return;
    DownloadItem* item = m_pCurrent;
    item->nState = DOWNLOAD_FINISHED;
    item->strProgress = L"100%";
    m_host.OnItemChanged(index);
    m_host.ShowNotice(LangText(kTextFinished), LangText(kLabelVehicle) + L":" + m_host.GetVehicleName(item->row.info) +
                                                   L"\r" + LangText(kLabelFile) + L":" + FileNameText(item->row.info) +
                                                   L"\r" + LangText(kLabelPath) + L":" + item->strLocalPath);
    // Copies are taken because the picture is shown after the row is closed, when the host's
    // callbacks have run and m_pCurrent is null.
    const CString path = item->strLocalPath;
    const RecordFileInfo record = item->row.info;
    const bool show = item->bShowAfter;
    CloseCurrent(true);
    if (show)
        m_host.ShowPicture(path, record);
}

// Must run before CloseCurrent, which clears the row the notice is built from. The notice names
// vehicle and file; the system event carries the reason alone.
void CDownloadQueue::ReportFailure(const CString& reason)
{
    const DownloadItem* item = m_pCurrent;
    if (!item)
        return;
    m_host.ShowNotice(LangText(kTextFailed), LangText(kLabelVehicle) + L":" + m_host.GetVehicleName(item->row.info) +
                                                 L"\r" + LangText(kLabelFile) + L":" + FileNameText(item->row.info) +
                                                 L"\r" + LangText(kLabelReason) + L":" + reason);
    m_host.AddSystemEvent(kEventNotice, reason);
}

void CDownloadQueue::OnStatus(int kind, int value)
{
    // A status that arrives after the download was closed finds no current row and is dropped.
    const int index = GetCurrentIndex();
    if (!m_pDownload || index < 0)
        return;
    if (kind == 4) {
        // Without a size there is no share to show.
        if (m_qwFileSize > 0) {
            // The count arrives as a signed int and is read as unsigned, so counts over 2 GB stay
            // positive: -1294967296 means 3000000000 bytes, which of a size of 4000000000 shows as
            // 75.00%.
            m_pCurrent->strProgress.Format(L"%0.2f%%", static_cast<double>(static_cast<uint32_t>(value)) * 100.0 /
                                                           static_cast<double>(m_qwFileSize));
            m_host.OnItemChanged(index);
        }
    } else if (kind == 3 || (kind == 1 && value == kCodeComplete)) {
        Finish();
        StartNext();
    } else if (kind == 1) {
        const CString reason = GetResultCodeText(value);
        // The state is set first because CloseCurrent changes only the text; the row then stays
        // failed until Continue makes it wait again.
        m_pCurrent->nState = DOWNLOAD_FAILED;
        ReportFailure(reason);
        CloseCurrent(true);
        StartNext();
    }
}

void CDownloadQueue::OnSpeedTimer()
{
    const int index = GetCurrentIndex();
    if (!m_pDownload || index < 0)
        return;
    m_pCurrent->strSpeed.Format(L"%d KB/S", m_pDownload->GetFlowRate());
    m_host.OnItemChanged(index);
}

void CDownloadQueue::Stop(const std::vector<int>& rows)
{
    bool stoppedCurrent = false;
    for (int index : rows) {
        const DownloadItem* item = GetItem(index);
        if (!item || (item->nState != DOWNLOAD_RUNNING && item->nState != DOWNLOAD_WAITING))
            continue;
        if (item == m_pCurrent) {
            // Closing first frees the download and clears m_pCurrent; SetState below then marks
            // the row as stopped.
            CloseCurrent(false);
            stoppedCurrent = true;
        }
        SetState(index, DOWNLOAD_STOPPED, kTextStopped);
    }
    // The next start waits for the end of the loop. If running row 2 and waiting row 3 are both
    // selected, starting at once would begin row 3 only to stop it.
    if (stoppedCurrent)
        StartNext();
}

// Makes stopped and failed rows wait again. If a download is running they are taken up when it
// ends, in list order rather than in the order given here.
void CDownloadQueue::Continue(const std::vector<int>& rows)
{
    for (int index : rows) {
        const DownloadItem* item = GetItem(index);
        if (item && (item->nState == DOWNLOAD_STOPPED || item->nState == DOWNLOAD_FAILED))
            SetState(index, DOWNLOAD_WAITING, kTextWaiting);
    }
    if (!m_pDownload)
        StartNext();
}

void CDownloadQueue::Delete(const std::vector<int>& rows, bool deleteFiles)
{
    bool closedCurrent = false;
    // From the bottom up the indexes of the rows still to go stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int index = *it;
        const DownloadItem* item = GetItem(index);
        if (!item)
            continue;
        if (item == m_pCurrent && item->nState == DOWNLOAD_RUNNING) {
            // The download is stopped and freed before its file is deleted below.
            CloseCurrent(false);
            closedCurrent = true;
        }
        if (deleteFiles && !item->strLocalPath.IsEmpty())
            ::DeleteFileW(item->strLocalPath);
        // The erase frees the item, so the pointer must not outlive it, even when the row was
        // current without being in the running state.
        if (item == m_pCurrent)
            m_pCurrent = nullptr;
        m_items.erase(m_items.begin() + index);
        // The row is already gone at this point, so GetCount is one lower when the host is called.
        m_host.OnItemRemoved(index);
    }
    if (closedCurrent)
        StartNext();
}

// A row that was added as already downloaded qualifies too, since it starts out finished.
void CDownloadQueue::OnRowClick(int index)
{
    const DownloadItem* item = GetItem(index);
    if (item && item->nState == DOWNLOAD_FINISHED && item->bShowAfter)
        m_host.ShowPicture(item->strLocalPath, item->row.info);
}
