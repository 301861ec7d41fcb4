/*
 * Uploads a configuration file to the server and then has the chosen devices apply it one at a
 * time, driven by presses of a single button and by the reports of the transfers. A press reaches
 * OnConfig, which either starts an upload or, if the server already holds the file, goes straight
 * to the devices. A finished upload leads to NextDevice, and each device's final report leads
 * there again until EndRun sums up. The rows' success marks, the current row and the stop and done
 * flags carry the state between these events. PrepareParamFile has to come before Start, which
 * already writes to the second path.
 */
#include "admin/batchconfigrun.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "core/resulttext.h"

namespace {
const wchar_t kTempPrefix[] = L"qevclientbmp";
const int kImageOnline = 2;
const int kImageOffline = 3;
// The run halts at a device that fails with this code.
const int kHaltCode = 2;
// Texts of our own failures: the file to send cannot be read.
const int kUnreadableTextId = 22701;
const int kOfflineTextId = 10544;
const int kConfiguredTextId = 60008;
const int kEndCountsTextId = 60031;
const int kStoppedTextId = 60032;
const int kSetStoppedStatusTextId = 60010;
const int kStopCaptionTextId = 60033;

CString Percent(int percent)
{
    CString text;
    text.Format(L"%d%%", percent);
    return text;
}
}  // namespace

// Mode -1 means none chosen yet; OnConfig refuses it before the mode is used as an index into the
// server values and names. The transfers and the view are held by reference and must outlive this
// object, whose destructor still calls the transfers.
CBatchConfigRun::CBatchConfigRun(CBatchTransfers& transfers, CBatchConfigView& view)
    : m_transfers(transfers), m_view(view), m_pDevices(nullptr), m_szPathA(), m_szPathB(), m_nMode(-1), m_nLastMode(-1),
      m_nChangedImpossible(0), m_nAllDone(0), m_nChangedDone(0), m_nServerValue{0xFFFFFFFFu, 0xFFFFFFFFu}, m_szDestName(),
      m_nCurrentRow(-1), m_nUploadStopped(0), m_nSetStopped(0), m_bStopCaption(false)
{
}

CBatchConfigRun::~CBatchConfigRun()
{
    m_transfers.StopUpload();
    m_transfers.StopSet();
}

void CBatchConfigRun::PrepareParamFile(LPCWSTR first, LPCWSTR second)
{
    if (!first || !first[0] || !second || !second[0])
        return;
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH, folder);
    wchar_t path[MAX_PATH] = {};
    // With 0 as its number, GetTempFileNameW also creates the file, which reserves the name. Any
    // failure up to here returns with the former pair of paths untouched.
    if (n == 0 || n >= MAX_PATH || !::GetTempFileNameW(folder, kTempPrefix, 0, path))
        return;
    DeletePathA();
    wcscpy_s(m_szPathA, path);
    wcsncpy_s(m_szPathB, second, _TRUNCATE);
}

// Clearing the path makes a second call harmless, and StartUpload takes an empty path as nothing
// to send.
void CBatchConfigRun::DeletePathA()
{
    if (m_szPathA[0])
        ::DeleteFileW(m_szPathA);
    m_szPathA[0] = 0;
}

BatchDeviceRow CBatchConfigRun::MakeRow(int deviceId) const
{
    BatchDeviceRow row;
    row.nDeviceId = deviceId;
    row.strState = LangText(60016);
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    if (!device) {
        // Gone from the store since it was chosen: the id stands for it, and the run skips it.
        row.strName.Format(L"%d", deviceId);
        return row;
    }
    row.strName = device->GetName();
    row.nImage = device->GetOnline() ? kImageOnline : kImageOffline;
    // Any other type leaves the type column empty.
    if (device->GetType() == 1)
        row.strType = L"MDVR";
    else if (device->GetType() == 2)
        row.strType = LangText(69429);
    return row;
}

// Builds the rows anew, so progress and success marks are lost. Without a device list the view is
// still told, and shows no rows.
void CBatchConfigRun::FillRows()
{
    m_rows.clear();
    if (m_pDevices)
        for (int id : *m_pDevices)
            m_rows.push_back(MakeRow(id));
    m_view.RowsReset();
}

// The list is kept by pointer, not copied: it must outlive its use here, and DeleteRows and Clear
// change the caller's own vector.
void CBatchConfigRun::Start(std::vector<int>* devices)
{
    m_pDevices = devices;
    FillRows();
    if (m_view.SaveLocalCfgFile(m_szPathB, 1) == 0) {
        // The changed parameters cannot be written: only all of them can go.
        m_nChangedImpossible = 1;
        m_view.EnableChangedMode(false);
        m_nMode = kAll;
        m_view.CheckMode(kAll);
    }
}

// An unknown mode changes nothing, and kChanged is refused once Start has found it impossible. The
// file with the changes is written on choosing it; StartOrStop writes the chosen file again before
// a fresh upload.
void CBatchConfigRun::ChooseMode(int mode)
{
    if (mode == kChanged) {
        if (m_nChangedImpossible)
            return;
        m_nMode = kChanged;
        m_view.SaveLocalCfgFile(m_szPathB, 1);
    } else if (mode == kAll) {
        m_nMode = kAll;
    }
}

// Does not tell the view; the callers reset their rows in a loop and then report once with
// RowsReset.
void CBatchConfigRun::ResetRow(BatchDeviceRow& row)
{
    row.strProgress.Empty();
    row.strState = LangText(60016);
    row.bSuccess = false;
}

void CBatchConfigRun::SetState(int index, const CString& text)
{
    // The current row can be -1 before a run or lie past the end after one, so such an index is
    // ignored.
    if (index < 0 || index >= static_cast<int>(m_rows.size()))
        return;
    m_rows[static_cast<size_t>(index)].strState = text;
    m_view.RowChanged(index);
}

// The flag is more than a record of the text: StartOrStop reads it to choose what a press does.
void CBatchConfigRun::SetCaption(bool stop)
{
    m_bStopCaption = stop;
    m_view.SetConfigCaption(LangText(stop ? kStopCaptionTextId : 60007));
}

void CBatchConfigRun::OnConfig()
{
    // A press while the file goes up or a device applies it stops that: never two runs at once.
    if (IsRunning()) {
        StartOrStop();
        return;
    }
    if (m_nMode == -1) {
        m_view.Alert(LangText(60028), 0);
        return;
    }
    if (m_rows.empty()) {
        m_view.Alert(LangText(60015), 0);
        return;
    }
    const bool done = (m_nMode == kChanged ? m_nChangedDone : m_nAllDone) != 0;
    // This test comes first, so the done flag counts only after a change of mode. Say kAll has
    // completed: pressing again retries its failed rows, changing to kChanged uploads that file,
    // and changing back to kAll finds it done and sends the stored name to every device without an
    // upload.
    if (m_nLastMode == m_nMode) {
        // The file is on the server already: only the devices without success go again.
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].bSuccess)
                ResetRow(m_rows[i]);
        m_view.RowsReset();
    } else if (!done) {
        for (BatchDeviceRow& row : m_rows)
            ResetRow(row);
        m_view.RowsReset();
        StartOrStop();
        return;
    } else {
        // This mode's file is on the server still, but the rows' marks were earned with the other
        // mode's file: every device takes this one again.
        for (BatchDeviceRow& row : m_rows)
            ResetRow(row);
        m_view.RowsReset();
    }
    // NextDevice advances before it looks, so -1 makes row 0 the first one tried.
    m_nCurrentRow = -1;
    NextDevice(false);
}

// The order of the branches is the rule: a transfer under way is stopped first, then an earlier
// stop is resumed, and only with neither does a fresh upload begin. Testing the remembered stops
// earlier would start a second transfer beside the running one.
void CBatchConfigRun::StartOrStop()
{
    if (m_transfers.IsSetting()) {
        m_transfers.StopSet();
        SetCaption(false);
        m_view.EnableControls(true);
        // Remembered so that the next start goes back to the devices with the file already on the
        // server, instead of uploading it again.
        m_nSetStopped = 1;
        SetState(m_nCurrentRow, LangText(kStoppedTextId));
        m_view.SetStatus(LangText(kSetStoppedStatusTextId));
    } else if (m_transfers.IsUploading()) {
        m_transfers.StopUpload();
        SetCaption(false);
        m_view.EnableControls(true);
        m_view.SetStatus(LangText(60011));
        m_nUploadStopped = 1;
    } else if (m_nSetStopped) {
        // Walks the rows from the top; those marked successful are passed over. The argument lets
        // EndRun forget the stop once the walk is complete.
        m_nCurrentRow = -1;
        SetCaption(true);
        NextDevice(true);
    } else if (m_nUploadStopped) {
        SetCaption(true);
        m_view.EnableControls(false);
        StartUpload();
    } else if (m_bStopCaption) {
        // The caption offers a stop but nothing runs: this press only gives the controls back, and
        // a later one starts.
        SetCaption(false);
        m_view.EnableControls(true);
    } else {
        // Written before the upload starts, because StartUpload hands over only the path.
        m_view.SaveLocalCfgFile(m_nMode == kChanged ? m_szPathB : m_szPathA, 1);
        SetCaption(true);
        m_view.EnableControls(false);
        StartUpload();
    }
}

void CBatchConfigRun::StartUpload()
{
    const wchar_t* path = m_nMode == kChanged ? m_szPathB : m_szPathA;
    if (path[0] && m_transfers.StartUpload(path))
        return;
    // Nothing could start: the window is the operator's again.
    SetCaption(false);
    m_view.EnableControls(true);
    m_view.Alert(LangText(kUnreadableTextId), 0);
}

void CBatchConfigRun::OnUploadState(int kind, int code)
{
    // A report that arrives after the upload was stopped must not start the devices.
    if (!m_transfers.IsUploading())
        return;
    if (kind == LINKDESK_TRANSFER_FAILED) {
        // The handle stays: the next press closes it, the one after sends again.
        m_view.Alert(FormatResultMessage(code), 0);
    } else if (kind == LINKDESK_TRANSFER_FINISHED) {
        m_view.SetStatus(LangText(60005));
        uint32_t value = 0;
        char name[260] = {};
        m_transfers.GetDestination(value, name);
        // Ends the name within the buffer before it is copied. The member it goes to may be no
        // larger than these 260 bytes, as the copy takes the member's size.
        name[sizeof(name) - 1] = 0;
        // Kept per mode, so that a return to the other mode can use its file without uploading it
        // again.
        m_nServerValue[m_nMode] = value;
        memcpy(m_szDestName[m_nMode], name, sizeof(m_szDestName[m_nMode]));
        // A new file on the server: no device has applied it yet.
        for (BatchDeviceRow& row : m_rows)
            row.bSuccess = false;
        // The upload is closed before the first device is started, so the two kinds of transfer do
        // not overlap.
        m_transfers.StopUpload();
        m_nUploadStopped = 0;
        m_nCurrentRow = -1;
        m_view.SetStatus(LangText(60009));
        NextDevice(false);
    } else if (kind == LINKDESK_TRANSFER_PROGRESS) {
        m_view.SetStatus(LangText(60026) + Percent(code));
    }
}

// Moves to the next row that can take the file and returns as soon as its transfer has started;
// OnSetState then carries on from m_nCurrentRow. With row 0 successful, row 1 offline and row 2
// online, a start from -1 skips 0, marks 1 as offline and stops at 2.
void CBatchConfigRun::NextDevice(bool clearSetStopped)
{
    // The previous device's run is over: its handle goes before the next one opens.
    m_transfers.StopSet();
    for (;;) {
        ++m_nCurrentRow;
        if (m_nCurrentRow >= static_cast<int>(m_rows.size())) {
            EndRun(clearSetStopped);
            return;
        }
        const BatchDeviceRow& row = m_rows[static_cast<size_t>(m_nCurrentRow)];
        if (row.bSuccess)
            continue;
        // Looked up afresh for each row, since a device may have left the store or gone offline
        // since the rows were made.
        CDevBase* device = CDevStore::GetInstance().FindById(row.nDeviceId);
        const DevInfoRecord* record = device ? device->GetDeviceInfo() : nullptr;
        if (!device || !record || !device->GetOnline()) {
            SetState(m_nCurrentRow, LangText(kOfflineTextId));
            continue;
        }
        m_view.EnableControls(false);
        SetState(m_nCurrentRow, LangText(60023));
        char idno[32] = {};
        // Copies 31 bytes into a zeroed buffer of 32, so the id always ends in a zero.
        memcpy(idno, record->szIDNO, sizeof(idno) - 1);
        if (m_transfers.StartSet(idno, m_nServerValue[m_nMode], m_szDestName[m_nMode]))
            return;
        // A start that fails is noted in the row and the loop goes on, so one device does not hold
        // up the rest.
        SetState(m_nCurrentRow, GetResultCodeText(LINKDESK_FAIL_NO_ANSWER));
    }
}

void CBatchConfigRun::EndRun(bool clearSetStopped)
{
    m_view.RestoreWindows();
    m_transfers.StopSet();
    // "Configured" only when every device took the file; else how many did, failed and were offline.
    int configured = 0, offline = 0, failed = 0;
    // Offline rows are recognised by their state text, so NextDevice must set exactly this text
    // for them, or they are counted as failed.
    const CString offlineText = LangText(kOfflineTextId);
    for (const BatchDeviceRow& row : m_rows) {
        if (row.bSuccess)
            ++configured;
        else if (row.strState == offlineText)
            ++offline;
        else
            ++failed;
    }
    CString end = LangText(kConfiguredTextId);
    // The format takes the failed count before the offline one: of 10 rows with 7 successes, 2
    // offline and 1 failed, it is given 7, 1, 2.
    if (offline || failed)
        end.Format(LangText(kEndCountsTextId), configured, failed, offline);
    m_view.SetStatus(end);
    SetCaption(false);
    m_view.EnableControls(true);
    m_nLastMode = m_nMode;
    if (m_nMode == kChanged)
        m_nChangedDone = 1;
    else
        m_nAllDone = 1;
    if (clearSetStopped)
        m_nSetStopped = 0;
    // Comes last, so that a press handled while the message is up finds the flags and controls of
    // a finished run.
    m_view.Alert(end, 0);
}

void CBatchConfigRun::OnSetState(int kind, int code)
{
    if (!m_transfers.IsSetting() || m_nCurrentRow < 0 || m_nCurrentRow >= static_cast<int>(m_rows.size()))
        return;
    // Copied because NextDevice moves m_nCurrentRow on.
    const int index = m_nCurrentRow;
    BatchDeviceRow& row = m_rows[static_cast<size_t>(index)];
    if (kind == LINKDESK_TRANSFER_FAILED) {
        m_transfers.StopSet();
        SetState(index, GetResultCodeText(code));
        // EndRun is not reached, so the last mode and the done flags stay as they were and the
        // rows below keep their state.
        if (code == kHaltCode) {
            // The run halts here; the window is the operator's again, the row says why.
            SetCaption(false);
            m_view.EnableControls(true);
            m_view.Alert(GetResultCodeText(code), 0);
            return;
        }
        NextDevice(false);
    } else if (kind == LINKDESK_TRANSFER_FINISHED) {
        row.strProgress = L"100%";
        row.strState = LangText(60019);
        row.bSuccess = true;
        m_view.RowChanged(index);
        // If this was the last row of a resumed run, EndRun clears the remembered stop.
        NextDevice(m_nSetStopped != 0);
    } else if (kind == LINKDESK_TRANSFER_PROGRESS) {
        row.strProgress = Percent(code);
        m_view.RowChanged(index);
    }
}

void CBatchConfigRun::DeleteRows(std::vector<int> indices)
{
    // Erased from the highest index down, so that the lower ones stay valid, and each only once.
    // {1, 3, 1} becomes {3, 1}; a second 1 would also take the row that had moved up from 2.
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    int deleted = 0;
    for (int index : indices) {
        if (index < 0 || index >= static_cast<int>(m_rows.size()))
            continue;
        const int id = m_rows[static_cast<size_t>(index)].nDeviceId;
        m_rows.erase(m_rows.begin() + index);
        // The id leaves the caller's list as well, or OnDevicesAdded would bring the row back.
        if (m_pDevices) {
            auto it = std::find(m_pDevices->begin(), m_pDevices->end(), id);
            if (it != m_pDevices->end())
                m_pDevices->erase(it);
        }
        ++deleted;
    }
    if (!deleted)
        return;
    m_nAllDone = m_nChangedDone = m_nLastMode == m_nMode ? 1 : 0;
    // Together with the line before, the flags can stay 1 only when the changed mode is impossible
    // and the last completed run used the present mode.
    if (!m_nChangedImpossible)
        m_nAllDone = m_nChangedDone = 0;
    m_view.RowsReset();
}

void CBatchConfigRun::Clear()
{
    m_rows.clear();
    if (m_pDevices)
        m_pDevices->clear();
    m_nAllDone = m_nChangedDone = 0;
    m_view.RowsReset();
}

void CBatchConfigRun::AfterSelect(bool ok)
{
    // A cancelled choice changes nothing. After a confirmed one, a change of mode uploads again
    // instead of relying on the stored file.
    if (ok && !m_nChangedImpossible)
        m_nAllDone = m_nChangedDone = 0;
}

void CBatchConfigRun::OnDevicesAdded()
{
    if (m_rows.empty()) {
        FillRows();
        return;
    }
    if (!m_pDevices)
        return;
    // Rows already present keep their progress and success marks; only new ids are appended. The
    // search includes rows just added, so with row 5 present, a list of 5, 7, 7 adds 7 once.
    for (int id : *m_pDevices) {
        const bool held = std::any_of(m_rows.begin(), m_rows.end(),
                                      [id](const BatchDeviceRow& row) { return row.nDeviceId == id; });
        if (!held)
            m_rows.push_back(MakeRow(id));
    }
    m_view.RowsReset();
}

// Any answer but 1 returns false with the transfer still running and the temporary file in place.
// With no transfer under way there is no question.
bool CBatchConfigRun::CanClose()
{
    if (m_transfers.IsUploading()) {
        if (m_view.Alert(LangText(60017), 1) != 1)
            return false;
        m_transfers.StopUpload();
    } else if (m_transfers.IsSetting()) {
        if (m_view.Alert(LangText(60018), 1) != 1)
            return false;
        m_transfers.StopSet();
    }
    // Path B is the configuration dialog's; only our own file goes.
    DeletePathA();
    return true;
}
