/*
 * Edits one device's calibration table, rows of scale and volume plus two settings, and sends the
 * tables of all known devices in one request. A download started when the panel opens delivers
 * records on linkdesk's thread; they wait in a locked inbox until a posted message lets the main
 * thread move them into m_records, keyed by device number. Edits go into the same map and are
 * marked, so that a late download cannot replace them. When the selection moves, CanLeaveDevice
 * must run for the old device before SelectDevice refills the controls. OK stores the shown table,
 * sends the map and closes the page once success is posted back.
 */
#include "admin/dlgoilstat.h"
#include <commctrl.h>
#include <cstring>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgselectdevices.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "uidraw.h"

namespace {
// These are enabled and disabled together, Cancel included, so none of them can be clicked while a
// send is running.
const int kButtons[] = {1451, 1004, 1014, IDOK, IDCANCEL};

// The number is the key under which m_records holds a device's table. At most 32 bytes are read,
// so a field filled to that length without a terminating zero still ends there.
std::string NumberOfDevice(const CDevBase* device)
{
    const char* number = device->GetDeviceInfo()->szIDNO;
    return std::string(number, strnlen(number, 32));
}

CString Decimal(int value)
{
    // Only 15 of the 16 zeroed characters may be written, so the text stays terminated; the
    // longest int, -2147483648, needs 11.
    wchar_t text[16] = {};
    _snwprintf(text, 15, L"%d", value);
    return text;
}
}  // namespace

CDlgOilStat::CDlgOilStat()
    : CDialog(IDD, nullptr), m_pPage(nullptr), m_nDeviceId(-1), m_hDown(nullptr), m_hSet(nullptr), m_bDownEnded(false),
      m_hTarget(nullptr)
{
}

CDlgOilStat::~CDlgOilStat()
{
    // Both calls skip a handle that is already null, so running them again after OnDestroy does no
    // harm.
    StopDownload();
    ReleaseSet();
}

BOOL CDlgOilStat::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The download callback posts to this handle from another thread, so it is set before
    // StartDownload at the end of this method.
    m_hTarget = m_hWnd;
    const DlgText texts[] = {{1256, 27090}, {1472, 27091}, {1469, 27092}, {1471, 39664}};
    ApplyDlgTexts(m_hWnd, texts);
    m_list.SubclassDlgItem(1257, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.AddColumn(0, LangText(27087), LVCFMT_CENTER, 180);
    m_list.AddColumn(1, LangText(27088), LVCFMT_CENTER, 180);
    m_editStatTime.SubclassDlgItem(1196, this);
    m_editStatTime.AllowDecimalPoint(FALSE);
    m_editChangeLimit.SubclassDlgItem(1001, this);
    m_editChangeLimit.AllowDecimalPoint(FALSE);
    const struct {
        CSkinButton* button;
        int id, textId;
    } buttons[] = {{&m_btnCopy, 1014, 30023},
                   {&m_btnAdd, 1451, 10034},
                   {&m_btnDelete, 1004, 10036},
                   {&m_btnOk, IDOK, 30022},
                   {&m_btnCancel, IDCANCEL, 10003}};
    for (const auto& b : buttons) {
        b.button->SubclassDlgItem(b.id, this);
        b.button->SetImages(nullptr, nullptr);
        b.button->SetCaption(LangText(b.textId));
    }
    RECT client;
    GetClientRect(&client);
    Layout(client.right, client.bottom);
    // Nothing is selected yet; SelectDevice turns the buttons on once a known device is shown.
    EnableButtons(false);
    SetDlgItemText(1252, LangText(39803));
    StartDownload();
    return TRUE;
}

void CDlgOilStat::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Sizes that arrive before the list is subclassed are skipped; OnInitDialog lays the panel out
    // itself afterwards.
    if (m_list.GetSafeHwnd())
        Layout(cx, cy);
}

void CDlgOilStat::Layout(int cx, int cy)
{
    // The lowest 150 pixels are kept free for the fields and buttons: a height of 400 gives the
    // list 250, and a height of 150 or less gives it 0 instead of a negative one.
    m_list.MoveWindow(0, 0, cx, cy > 150 ? cy - 150 : 0);
    CenterControlsInRow(m_hWnd, 5, m_btnAdd, m_btnDelete, m_btnCopy, m_btnOk, m_btnCancel);
}

int CDlgOilStat::Alert(int textId) { return ShowMessageById(textId, 0); }

void CDlgOilStat::EnableButtons(bool enable)
{
    for (int id : kButtons)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

void CALLBACK CDlgOilStat::OnDownload(int kind, intptr_t value, void* user)
{
    // linkdesk's thread: the panel outlives the download (closing stops it), so the inbox is there.
    auto* self = static_cast<CDlgOilStat*>(user);
    if (kind == LINKDESK_DOWN_DATA && value) {
        bool first;
        {
            CAutoLock guard(&self->m_inboxLock);
            // Only the record that finds the inbox empty posts a message. If 200 records arrive
            // before the main thread looks, one message covers them all, because
            // TakeWaitingRecords takes the whole inbox.
            first = self->m_inbox.empty();
            self->m_inbox.push_back(*reinterpret_cast<const FuelSensorRecord*>(value));
        }
        if (first && !::PostMessageW(self->m_hTarget, kRecordsWaiting, 0, 0)) {
            CAutoLock guard(&self->m_inboxLock);
            // Left filled after a failed post, the inbox would never look empty to the next
            // record, and no further message would be posted.
            self->m_inbox.clear();
        }
    } else if (kind == LINKDESK_DOWN_END_FAILED || kind == LINKDESK_DOWN_END_OK) {
        ::PostMessageW(self->m_hTarget, kind == LINKDESK_DOWN_END_OK ? kDownDone : kDownFailed, 0, 0);
    }
}

void CALLBACK CDlgOilStat::OnSetAnswer(int kind, intptr_t, void* user)
{
    // Only the end matters; the window, not the object, so a closed panel's post just fails.
    if (kind == LINKDESK_DOWN_END_FAILED || kind == LINKDESK_DOWN_END_OK)
        ::PostMessageW(reinterpret_cast<HWND>(user), kSetResult, static_cast<WPARAM>(kind), 0);
}

void CDlgOilStat::StartDownload()
{
    // A running download is ended first, so that its handle is not overwritten by the new one.
    StopDownload();
    m_bDownEnded = false;
    // Open, callback, start: the callback has to be in place before records can flow. The first
    // step that fails skips the rest, and StopDownload closes whatever was opened.
    if (LINKDESK_USROpenDevOliResistance(&m_hDown) != 0 || !m_hDown ||
        LINKDESK_USRSetDevOliResistanceCB(m_hDown, this, &OnDownload) != 0 ||
        LINKDESK_USRStartDevOliResistance(m_hDown) != 0) {
        StopDownload();
        SetDlgItemText(1252, LangText(60002));
    }
}

void CDlgOilStat::StopDownload()
{
    if (m_hDown) {
        LINKDESK_USRStopDevOliResistance(m_hDown);
        LINKDESK_USRCloseDevOliResistance(m_hDown);
        m_hDown = nullptr;
    }
    // The inbox is cleared after the download is stopped, so that records which came in up to then
    // are dropped too.
    CAutoLock guard(&m_inboxLock);
    m_inbox.clear();
}

void CDlgOilStat::ReleaseSet()
{
    if (m_hSet)
        LINKDESK_CMDReleaseHandle(m_hSet);
    // A null handle also means that no send is running: OnOK accepts a new one, and a kSetResult
    // still in the queue is ignored.
    m_hSet = nullptr;
}

void CDlgOilStat::TakeWaitingRecords()
{
    std::vector<FuelSensorRecord> waiting;
    {
        CAutoLock guard(&m_inboxLock);
        // The swap keeps the lock short, so linkdesk's thread does not wait while records are
        // stored, and it leaves the inbox empty so that the next record posts again.
        waiting.swap(m_inbox);
    }
    for (const FuelSensorRecord& record : waiting) {
        // The platform's table arriving after the operator's edit is older than the edit.
        if (!m_operatorsNumbers.count(CFuelRecordMap::NumberOf(record)))
            m_records.Store(record);
    }
}

// Once a number is marked here, TakeWaitingRecords passes over downloaded records for it, however
// late they come.
void CDlgOilStat::StoreOperatorsRecord(const FuelSensorRecord& record)
{
    m_records.Store(record);
    m_operatorsNumbers.insert(CFuelRecordMap::NumberOf(record));
}

std::vector<FuelPoint> CDlgOilStat::GetRows() const
{
    std::vector<FuelPoint> rows;
    const int count = m_list.GetItemCount();
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(FuelPoint{m_list.GetItemText(i, 0), m_list.GetItemText(i, 1)});
    return rows;
}

bool CDlgOilStat::AddPoint(const CString& scale, const CString& volume)
{
    // A negative place means the point is refused and the list stays as it is; otherwise it is the
    // row index at which the point goes in.
    const int place = CFuelTable::PlacePointInRecord(GetRows(), scale, volume);
    if (place < 0)
        return false;
    const int row = m_list.InsertItem(place, scale);
    if (row < 0)
        return false;
    m_list.SetItemText(row, 1, volume);
    return true;
}

// The order is fixed: stat time, change limit, scales, volumes. OnCopy reads the entries by index,
// and comparing two such tables tells whether anything shown has changed.
std::vector<CString> CDlgOilStat::ShownTable() const
{
    CString statTime, changeLimit;
    GetDlgItemText(1196, statTime);
    GetDlgItemText(1001, changeLimit);
    const std::vector<FuelPoint> rows = GetRows();
    return {statTime, changeLimit, CFuelTable::JoinScales(rows), CFuelTable::JoinVolumes(rows)};
}

// Shows a record that arrived after its device was selected, but only while the controls still
// equal the snapshot. Say a device opened with the defaults 30 and 2 and its record brings 60 and
// 5: an untouched panel changes to 60 and 5, while one where 45 was typed keeps the 45.
void CDlgOilStat::RefreshUntouched()
{
    if (m_nDeviceId < 0 || m_shownAtSelect.empty() || ShownTable() != m_shownAtSelect)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    if (device && m_records.Find(NumberOfDevice(device)))
        SelectDevice(m_nDeviceId);
}

void CDlgOilStat::SelectDevice(int deviceId)
{
    // Records that arrived but were not read yet are the device's table: they come first.
    TakeWaitingRecords();
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    m_nDeviceId = deviceId;
    // An empty snapshot means that no device's table is shown. It cannot be mistaken for an empty
    // table, since ShownTable returns four entries even without rows.
    m_shownAtSelect.clear();
    if (!device) {
        EnableButtons(false);
        return;
    }
    m_list.DeleteAllItems();
    if (const FuelSensorRecord* record = m_records.Find(NumberOfDevice(device))) {
        const std::vector<CString> scales = CFuelTable::SplitField(record->szResistance, sizeof(record->szResistance));
        const std::vector<CString> volumes = CFuelTable::SplitField(record->szVolume, sizeof(record->szVolume));
        // Points are built up to the shorter of the two fields: five scales with four volumes give
        // at most four rows.
        for (size_t i = 0; i < scales.size() && i < volumes.size(); ++i)
            AddPoint(scales[i], volumes[i]);
        SetDlgItemText(1196, Decimal(record->nStatTime));
        SetDlgItemText(1001, Decimal(record->nChangeLimit));
    } else {
        // Defaults for a device without a record. They are part of the snapshot, so leaving them
        // unchanged does not store them.
        SetDlgItemText(1196, L"30");
        SetDlgItemText(1001, L"2");
    }
    // The snapshot is read back from the controls, not taken from the record, so a point that
    // AddPoint refused or placed elsewhere does not look like an edit.
    m_shownAtSelect = ShownTable();
    // While a send is running the table can be looked at, but the buttons stay off until its
    // result arrives.
    EnableButtons(!m_hSet);
}

// The answer is yes in both cases; what matters is the side effect of storing a changed table
// before the controls are refilled for another device.
bool CDlgOilStat::CanLeaveDevice(int deviceId)
{
    // A table shown and left as it was is not the operator's: storing it would put the defaults shown
    // before the device's record arrived over that record, and OK would send them.
    if (deviceId == m_nDeviceId && !m_shownAtSelect.empty() && ShownTable() == m_shownAtSelect)
        return true;
    StoreShown(deviceId);
    return true;
}

// Reads the controls into a record under the given device's number and marks it as the operator's.
// An empty field is stored as 0, which is what _wtoi gives for it, and a device no longer in the
// store gets no record.
void CDlgOilStat::StoreShown(int deviceId)
{
    GetDlgItemText(1196, m_strStatTime);
    GetDlgItemText(1001, m_strChangeLimit);
    const std::vector<FuelPoint> rows = GetRows();
    if (CDevBase* device = CDevStore::GetInstance().FindById(deviceId))
        StoreOperatorsRecord(CFuelRecordMap::MakeRecord(NumberOfDevice(device), _wtoi(m_strStatTime),
                                                        _wtoi(m_strChangeLimit), CFuelTable::JoinScales(rows),
                                                        CFuelTable::JoinVolumes(rows)));
}

void CDlgOilStat::OnAdd()
{
    // The value window is modeless and made once, then shown again on later clicks. If creating it
    // fails, the pointer is reset so that the next click tries anew.
    if (!m_pValueDlg) {
        m_pValueDlg.reset(new CDlgOilValue(this, this));
        if (!m_pValueDlg->Create(CDlgOilValue::IDD, this)) {
            m_pValueDlg.reset();
            return;
        }
    }
    if (m_pValueDlg->IsWindowVisible())
        return;
    m_pValueDlg->CenterWindow();
    m_pValueDlg->ShowWindow(SW_SHOW);
    ::SetWindowPos(m_pValueDlg->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CDlgOilStat::OnDelete()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    m_list.DeleteItem(row);
    const int count = m_list.GetItemCount();
    if (count == 0)
        return;
    // The selection stays at the same place, so Delete can be pressed repeatedly. Deleting row 2
    // of 5 selects the new row 2; deleting row 4, the last, leaves four rows and selects row 3.
    const int next = row < count ? row : count - 1;
    m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// On cancel it returns false and leaves ids as it was.
bool CDlgOilStat::ChooseDevices(std::vector<int>& ids)
{
    CDlgSelectDevices dialog(this);
    dialog.m_nCheckMode = 1;
    dialog.m_nShowChannels = 0;
    if (dialog.DoModal() != IDOK)
        return false;
    ids = dialog.m_vecDevices;
    return true;
}

void CDlgOilStat::OnCopy()
{
    CDevBase* shown = CDevStore::GetInstance().FindById(m_nDeviceId);
    std::vector<int> ids;
    if (!shown || !ChooseDevices(ids) || ids.empty())
        return;
    // Only now is the shown table the operator's choice, and the shown vehicle's own only when it was
    // changed: its record may still be on the way (or arrived and shown while the chooser was open).
    const std::vector<CString> table = ShownTable();
    // An empty snapshot counts as changed, because there is nothing to compare the table with.
    const bool changed = m_shownAtSelect.empty() || table != m_shownAtSelect;
    if (changed)
        StoreShown(m_nDeviceId);
    const std::string shownNumber = NumberOfDevice(shown);
    const FuelSensorRecord* record = m_records.Find(shownNumber);
    // This is a copy by value, since the loop below stores into the map that record points into.
    // Without a record, the unchanged shown values are packed instead, so they can go to other
    // devices without being stored for the shown one.
    const FuelSensorRecord source =
        record ? *record
               : CFuelRecordMap::MakeRecord(shownNumber, _wtoi(table[0]), _wtoi(table[1]), table[2], table[3]);
    for (int id : ids) {
        CDevBase* device = CDevStore::GetInstance().FindById(id);
        // The shown device may be among those chosen. Storing it unchanged would mark it as edited
        // and shut out its own record if that is still on the way.
        if (!device || (id == m_nDeviceId && !changed))
            continue;
        FuelSensorRecord copy = source;
        // The whole field is zeroed before the new number goes in, so a short number is not
        // followed by the rest of the source device's longer one.
        memset(copy.szDevIDNO, 0, sizeof(copy.szDevIDNO));
        const std::string number = NumberOfDevice(device);
        memcpy(copy.szDevIDNO, number.data(), number.size() < 31 ? number.size() : 31);
        StoreOperatorsRecord(copy);
    }
    // Copying sends at once, through the same path as the OK button.
    OnOK();
}

void CDlgOilStat::OnOK()
{
    // A send is still running, and its handle must not be overwritten by a second one.
    if (m_hSet)
        return;
    // Called for its effect of storing the shown table if it was edited; the result is not needed.
    CanLeaveDevice(m_nDeviceId);
    SendAll();
}

// Sends every record in the map, downloaded and edited alike, not just the shown device's. With an
// empty map nothing is sent and the page stays open.
void CDlgOilStat::SendAll()
{
    // Records still waiting in the inbox belong to the map as well.
    TakeWaitingRecords();
    if (m_records.IsEmpty())
        return;
    const std::vector<FuelSensorRecord> records = m_records.OrderedRecords();
    EnableButtons(false);
    // The answer comes as a posted message, so even one that arrives before this call returns is
    // handled later, when m_hSet is already set.
    if (LINKDESK_MCSetDevOliResistance(records.data(), static_cast<int>(records.size()),
                                       reinterpret_cast<void*>(m_hWnd), &OnSetAnswer, &m_hSet) != 0 ||
        !m_hSet) {
        // Nothing went out, so no answer will come.
        m_hSet = nullptr;
        HandleSetResult(LINKDESK_DOWN_END_FAILED);
    }
}

void CDlgOilStat::HandleSetResult(int state)
{
    // The handle goes first, so that after a failure OnOK accepts another try. The records and
    // their marks stay in the map, and that try sends them again.
    ReleaseSet();
    if (state == LINKDESK_DOWN_END_OK) {
        SetDlgItemText(1252, LangText(39012));
        ClosePage(IDOK);
        return;
    }
    SetDlgItemText(1252, LangText(69515));
    EnableButtons(CDevStore::GetInstance().FindById(m_nDeviceId) != nullptr);
}

void CDlgOilStat::ClosePage(int result)
{
    // Without a page set, closing does nothing.
    if (m_pPage)
        m_pPage->ClosePage(result);
}

void CDlgOilStat::OnCancel() { ClosePage(IDCANCEL); }

BOOL CDlgOilStat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case 1451:
            OnAdd();
            return TRUE;
        case 1004:
            OnDelete();
            return TRUE;
        case 1014:
            OnCopy();
            return TRUE;
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgOilStat::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case kRecordsWaiting:
        TakeWaitingRecords();
        RefreshUntouched();
        break;
    case kDownFailed:
    case kDownDone:
        // The end message empties the inbox itself, so records that arrived shortly before the end
        // are in the map and on screen when the status text changes.
        TakeWaitingRecords();
        RefreshUntouched();
        m_bDownEnded = true;
        SetDlgItemText(1252, message == kDownDone ? LangText(60003) : LangText(60002));
        break;
    case kSetResult:
        // A result still queued after the handle was released belongs to no running send and is
        // dropped.
        if (m_hSet)
            HandleSetResult(static_cast<int>(wParam));
        break;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

void CDlgOilStat::OnDestroy()
{
    // The download is stopped while the window still exists, since its callback uses this object
    // and posts to that window.
    StopDownload();
    ReleaseSet();
    // The value window was given pointers to this panel, so it is destroyed before the panel is.
    if (m_pValueDlg && m_pValueDlg->GetSafeHwnd())
        m_pValueDlg->DestroyWindow();
    m_pValueDlg.reset();
    CDialog::OnDestroy();
}
