/*
 * Collects the search conditions in a dialog and runs one record search at a time. StartSearch
 * reads the controls, clears what a former search left and starts m_pSearch, whose posts come back
 * through OnAppMessage. ListFound takes the found files in batches and ListFile sends each as a
 * row to the parent. EndSearch ends the search, be it by the button, a status, the row limit or
 * the window's destruction, and can move files still waiting to m_pending for listing afterwards.
 */
#include "video/records/recordconditionspanel.h"
#include <commctrl.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <new>
#include <vector>
#include "cdc.h"
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/dlgselectdevices.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "loadingdlg.h"
#include "messageboxdlg.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "video/records/recordsearchfactory.h"
#include "core/resulttext.h"
#include "timeutil.h"
#include "uicolorstore.h"

namespace {
// The texts of the search button and the type box are only their first ones: StartSearch,
// EndSearch and OnFileTypeRadio replace them. The search button's id here has to match the one
// EndSearch puts back.
const DlgText kTexts[] = {
    {IDC_RECCOND_VEHICLE_BOX, 39602},  {IDC_RECCOND_CHOOSE, 39602},      {IDC_RECCOND_TIME_BOX, 27030},
    {IDC_RECCOND_DATE_LABEL, 20001},   {IDC_RECCOND_START_LABEL, 35005}, {IDC_RECCOND_END_LABEL, 35006},
    {IDC_RECCOND_LOCATION_BOX, 27020}, {IDC_RECCOND_DEVICE, 27003},      {IDC_RECCOND_LOCAL, 27063},
    {IDC_RECCOND_STORAGE, 27004},      {IDC_RECCOND_DOWNLOAD, 27075},    {IDC_RECCOND_FILE_BOX, 27064},
    {IDC_RECCOND_VIDEO, 27066},        {IDC_RECCOND_PICTURE, 27065},     {IDC_RECCOND_TYPE_BOX, 27032},
    {IDC_RECCOND_NORMAL, 27001},       {IDC_RECCOND_ALARM, 27002},       {IDC_RECCOND_ALL, 27005},
    {IDC_RECCOND_SEARCH, 27009},       {IDC_RECCOND_DEVLOG, 27094},
};
const int kLocationRadios[] = {IDC_RECCOND_DEVICE, IDC_RECCOND_LOCAL, IDC_RECCOND_STORAGE, IDC_RECCOND_DOWNLOAD};

// Seconds since midnight: 23:59:59 is 82800 + 3540 + 59 = 86399.
int SecondOfDay(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

// The messages a library thread posted for a search that is no longer current.
void DropQueued(HWND hWnd, UINT message)
{
    MSG msg;
    while (PeekMessageW(&msg, hWnd, message, message, PM_REMOVE | PM_NOYIELD)) {
    }
}

// Rows listed per row message: a long day's search keeps the window answering between batches.
const size_t kRowsPerMessage = 256;
}

// The members start with the choices OnInitDialog checks: video, device and record type -1 for
// all. BM_SETCHECK sends no click, so nothing brings the two into line and a new default has to be
// changed in both places. Channel -1 stands for the whole vehicle.
CRecordConditionsPanel::CRecordConditionsPanel(CWnd* pParent)
    : CDialog(IDD_RECORD_CONDITIONS, pParent), m_nDeviceId(0), m_nChannel(-1), m_nLocation(RECORD_LOCATION_DEVICE),
      m_nFileType(RECORD_FILE_VIDEO), m_nRecordType(-1), m_nSearchFileType(RECORD_FILE_VIDEO), m_nSearchLocation(RECORD_LOCATION_DEVICE),
      m_nListed(0), m_bEndedOverLimit(false), m_bLimitTold(false), m_pSearch(nullptr), m_pLoading(nullptr),
      m_hBackBrush(nullptr)
{
}

CRecordConditionsPanel::~CRecordConditionsPanel()
{
    // OnDestroy has to run while this object is whole, because it ends the search. The brush goes
    // after the window, since OnCtlColor lends it to the controls.
    if (m_hWnd)
        DestroyWindow();
    delete m_pSearch;
    delete m_pLoading;
    if (m_hBackBrush)
        DeleteObject(m_hBackBrush);
}

int CRecordConditionsPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    int result = CDialog::OnCreate(lpCreateStruct);
    m_hBackBrush = CreateSolidBrush(CUiColorStore::GetInstance().GetRecordSearchColor());
    m_pLoading = new (std::nothrow) CLoadingDlg(this);
    // A loading box without a window is dropped, so the rest of the class needs to test only the
    // pointer.
    if (m_pLoading && !m_pLoading->Create(CLoadingDlg::IDD, this)) {
        delete m_pLoading;
        m_pLoading = nullptr;
    }
    return result;
}

BOOL CRecordConditionsPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    ApplyDlgTexts(m_hWnd, kTexts);
    m_btnSearch.SubclassDlgItem(IDC_RECCOND_SEARCH, this);
    m_btnSearch.SetImages(nullptr, nullptr);
    m_btnVehicle.SubclassDlgItem(IDC_RECCOND_CHOOSE, this);
    m_btnVehicle.SetImages(nullptr, nullptr);
    SetCheck(IDC_RECCOND_VIDEO, true);
    SetCheck(IDC_RECCOND_ALL, true);
    SetCheck(IDC_RECCOND_DEVICE, true);
    SYSTEMTIME today, start, end;
    GetLocalTime(&today);
    // The default span is the whole chosen day, 00:00:00 to 23:59:59. The two time pickers carry a
    // date as well, but StartSearch takes just their hours, minutes and seconds.
    start = end = today;
    start.wHour = start.wMinute = start.wSecond = start.wMilliseconds = 0;
    end.wHour = 23;
    end.wMinute = end.wSecond = 59;
    end.wMilliseconds = 0;
    ::SendDlgItemMessageW(m_hWnd, IDC_RECCOND_DATE, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&today));
    // The quoted colons are literal text in the picker's format, and HH shows 24 hours.
    for (int id : {IDC_RECCOND_START, IDC_RECCOND_END}) {
        ::SendDlgItemMessageW(m_hWnd, id, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH':'mm':'ss"));
        ::SendDlgItemMessageW(m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID,
                            reinterpret_cast<LPARAM>(id == IDC_RECCOND_START ? &start : &end));
    }
    return TRUE;
}

void CRecordConditionsPanel::OnDestroy()
{
    // Done while the window still exists, so that a queued status can be removed. Files still
    // waiting are given up.
    EndSearch(false);
    if (m_pLoading) {
        m_pLoading->DestroyWindow();
        delete m_pLoading;
        m_pLoading = nullptr;
    }
    CDialog::OnDestroy();
}

void CRecordConditionsPanel::SetCheck(int id, bool on)
{
    ::SendDlgItemMessageW(m_hWnd, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CRecordConditionsPanel::SetVehicle(int deviceId, int channel)
{
    // While a search runs the new vehicle is ignored, not kept for later.
    if (m_pSearch)
        return;
    m_nDeviceId = deviceId;
    m_nChannel = channel;
    ShowVehicle();
}

void CRecordConditionsPanel::ShowVehicle()
{
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    // An unknown id leaves the shown text and the parent's axis as they were, although m_nDeviceId
    // already holds it; StartSearch then asks for a vehicle.
    if (!device)
        return;
    CString text = device->GetName();
    if (m_nChannel != -1)
        text.Format(L"%s(%s)", device->GetName().GetString(), device->GetChannelName(m_nChannel).GetString());
    ::SetDlgItemTextW(m_hWnd, IDC_RECCOND_VEHICLE, text);
    // The axis keeps the rows of the running search's vehicle; it takes the new one at the next start.
    CWnd* parent = GetParent();
    if (parent && !m_pSearch)
        parent->SendMessage(WM_RECORD_VEHICLE, static_cast<WPARAM>(m_nDeviceId), 0);
}

bool CRecordConditionsPanel::ChooseVehicle(int& deviceId, int& channel)
{
    CDlgSelectDevices dialog(this);
    dialog.m_nCheckMode = 0;
    dialog.m_nShowChannels = 1;
    if (dialog.DoModal() != IDOK)
        return false;
    deviceId = dialog.m_nDevId;
    channel = dialog.m_nChannel;
    return true;
}

void CRecordConditionsPanel::RunVehicleChoice()
{
    int deviceId = 0, channel = -1;
    // A cancelled dialog changes nothing. An accepted one may change m_strIdno under a running
    // search, whose rows are labelled from m_strSearchIdno instead.
    if (!ChooseVehicle(deviceId, channel))
        return;
    m_nDeviceId = deviceId;
    m_nChannel = channel;
    ShowVehicle();
    if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId)) {
        char idno[64] = {0};
        WideCharToMultiByte(CP_ACP, 0, device->GetIdno().GetString(), -1, idno, sizeof idno - 1, nullptr, nullptr);
        m_strIdno = idno;
    }
}

int CRecordConditionsPanel::ShowMessage(int textId, int style) { return ShowMessageById(textId, style); }

void CRecordConditionsPanel::ShowText(LPCWSTR text) { ShowMessageText(text, 0); }

CRecordSearch* CRecordConditionsPanel::MakeSearch(int location, int fileType)
{
    return CreateRecordSearch(location, fileType);
}

size_t CRecordConditionsPanel::GetRowLimit() const { return kMaxRecordRows; }

void CRecordConditionsPanel::OnSearchButton()
{
    if (m_pSearch) {
        // The search may end by itself while the question is open. StopSearch then finds none and
        // just resets the controls, and this click starts no new one.
        if (ShowMessage(27025, 1) == IDOK)
            StopSearch();
        return;
    }
    StartSearch();
}

void CRecordConditionsPanel::StartSearch()
{
    SYSTEMTIME date{}, startTime{}, endTime{};
    ::SendDlgItemMessageW(m_hWnd, IDC_RECCOND_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    ::SendDlgItemMessageW(m_hWnd, IDC_RECCOND_START, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&startTime));
    ::SendDlgItemMessageW(m_hWnd, IDC_RECCOND_END, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&endTime));
    // Both ends take their day from the date picker, so a search stays within one day.
    SYSTEMTIME start = date, end = date;
    start.wHour = startTime.wHour;
    start.wMinute = startTime.wMinute;
    start.wSecond = startTime.wSecond;
    end.wHour = endTime.wHour;
    end.wMinute = endTime.wMinute;
    end.wSecond = endTime.wSecond;
    // Weekday and milliseconds are levelled so that the comparison rests on date, hour, minute and
    // second alone.
    start.wDayOfWeek = end.wDayOfWeek = 0;
    start.wMilliseconds = end.wMilliseconds = 0;
    // Any result but -1 is refused, so an end equal to the start is not accepted either, and the
    // focus goes to the end time.
    if (CompareDateTime(start, end) != -1) {
        ShowMessage(27029, 0);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_RECCOND_END));
        return;
    }
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    // The operator is asked once. The second lookup is needed because the choice changes
    // m_nDeviceId; after a cancel it fails again and no search starts.
    if (!device) {
        RunVehicleChoice();
        device = CDevStore::GetInstance().FindById(m_nDeviceId);
        if (!device)
            return;
    }
    char idno[64] = {0};
    WideCharToMultiByte(CP_ACP, 0, device->GetIdno().GetString(), -1, idno, sizeof idno - 1, nullptr, nullptr);
    m_strIdno = idno;
    // Whatever a former search left queued belongs to it, not to this one.
    DropQueued(m_hWnd, WM_RECORD_SEARCH_STATUS);
    DropQueued(m_hWnd, WM_RECORD_FOUND);
    // Files of an ended search that were still to be listed are dropped too, and the count towards
    // the row limit starts again at 0.
    m_pending.clear();
    m_nListed = 0;
    m_bEndedOverLimit = false;
    m_bLimitTold = false;
    if (!m_pSearch) {
        // ShowVehicle holds this message back during a search, so the axis may still have the
        // former vehicle. It is sent before the search starts, so that the first rows meet the
        // right axis.
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_RECORD_VEHICLE, static_cast<WPARAM>(m_nDeviceId), 0);
        m_pSearch = MakeSearch(m_nLocation, m_nFileType);
        // Without a search object the button keeps its text and the parent hears of no start.
        if (!m_pSearch)
            return;
        // Owner and limit are set before Start, as the search may post and collect from then on.
        m_pSearch->SetOwner(m_hWnd, WM_RECORD_SEARCH_STATUS, WM_RECORD_FOUND);
        // No more files wait for the list than it takes.
        m_pSearch->SetHitLimit(GetRowLimit());
        // Kept apart from the conditions because the operator can change those during the search.
        // File type and location come from the search object itself.
        m_strSearchIdno = m_strIdno;
        m_nSearchFileType = m_pSearch->GetFileType();
        m_nSearchLocation = m_pSearch->GetLocation();
        m_pSearch->Start(m_strIdno.GetString(), m_nChannel, m_nRecordType, date.wYear, date.wMonth, date.wDay,
                         SecondOfDay(start), SecondOfDay(end));
    }
    ::SetDlgItemTextW(m_hWnd, IDC_RECCOND_SEARCH, LangText(27026));
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_RECORD_SEARCH_STARTED, static_cast<WPARAM>(m_nFileType), 0);
    if (m_pLoading && m_pSearch)
        m_pLoading->ShowCentered(this);
}

void CRecordConditionsPanel::StopSearch() { EndSearch(true); }

void CRecordConditionsPanel::EndSearch(bool listWaiting)
{
    if (m_pSearch) {
        if (m_pLoading)
            m_pLoading->HideAnimation();
        // Stop comes before TakeHits: files the library still delivers up to that point are then
        // among those taken.
        m_pSearch->Stop();
        // Files found before the end or the operator's Stop are listed, however few posts got through:
        // in batches from here on, each after the queue's other messages.
        if (listWaiting) {
            std::vector<std::unique_ptr<RecordFileHit>> hits;
            m_pSearch->TakeHits(hits, SIZE_MAX);
            for (auto& hit : hits)
                m_pending.push_back(std::move(hit));
            // The drop further down removes status messages alone, so this post survives it and
            // ListFound empties m_pending even though the search is gone.
            if (!m_pending.empty() && m_hWnd)
                ::PostMessageW(m_hWnd, WM_RECORD_FOUND, 0, 0);
        }
        // Saved before the delete, because CheckRowLimit still needs the answer while m_pending is
        // being listed.
        m_bEndedOverLimit = m_pSearch->IsOverLimit();
        delete m_pSearch;
        m_pSearch = nullptr;
        // Stop returned: nothing more is posted; a status still queued would end the next search.
        if (m_hWnd)
            DropQueued(m_hWnd, WM_RECORD_SEARCH_STATUS);
    }
    // Runs without a search as well, so the controls return to their idle state in either case.
    if (m_hWnd) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RECCOND_CHOOSE), TRUE);
        ::SetDlgItemTextW(m_hWnd, IDC_RECCOND_SEARCH, LangText(27009));
    }
}

void CRecordConditionsPanel::OnStatus(int kind, int code)
{
    // A status that finds no search, or one without a handle, is out of date.
    if (!m_pSearch || !m_pSearch->GetHandle())
        return;
    // Kind 1 reports a failure with its code and kind 3 ends the search silently; other kinds
    // change nothing. The search is ended before the text is shown, since messages handled while a
    // message box is open must not find it still running.
    if (kind == 1) {
        StopSearch();
        ShowText(LangText(27033) + GetResultCodeText(code));
    } else if (kind == 3) {
        StopSearch();
    }
}

void CRecordConditionsPanel::ListFound(size_t most)
{
    const size_t limit = GetRowLimit();
    // Cuts the batch to the room left: with a limit of 1000 and 900 listed, a request for 256
    // becomes 100. At or past the limit it is 0, which also keeps the unsigned subtraction from
    // wrapping.
    most = std::min(most, m_nListed < limit ? limit - m_nListed : 0);
    // With the list full these files can no longer be shown, and leaving them would make the post
    // at the end repeat without end.
    if (most == 0)
        m_pending.clear();
    std::vector<std::unique_ptr<RecordFileHit>> hits;
    // An ended search's files first: they were found before any of a running one's.
    while (hits.size() < most && !m_pending.empty()) {
        hits.push_back(std::move(m_pending.front()));
        m_pending.pop_front();
    }
    // The running search fills just the part of the batch that the older files left open.
    if (m_pSearch && hits.size() < most)
        m_pSearch->TakeHits(hits, most - hits.size());
    for (const auto& hit : hits)
        ListFile(*hit);
    // Counts each file taken, also one whose row the parent refused or for which memory was
    // lacking.
    m_nListed += hits.size();
    CheckRowLimit();
    // Tested after CheckRowLimit, which may have emptied m_pending. One post per batch lets other
    // messages in between.
    if (!m_pending.empty() && m_hWnd)
        ::PostMessageW(m_hWnd, WM_RECORD_FOUND, 0, 0);
}

void CRecordConditionsPanel::CheckRowLimit()
{
    const size_t limit = GetRowLimit();
    // Only a file beyond the limit cuts the list: a search that fills it exactly runs on, refusing
    // more, until its end (nothing to tell) or a file it refused (the row message says so).
    const bool over = m_pSearch ? m_pSearch->IsOverLimit() : m_bEndedOverLimit;
    // All three must hold: not told since the last start, the list full, and a file refused beyond
    // it.
    if (m_bLimitTold || m_nListed < limit || !over)
        return;
    // Set before the text is shown: row messages handled while the box is open would otherwise
    // come back here and show it again.
    m_bLimitTold = true;
    m_pending.clear();
    EndSearch(false);
    CString text;
    // The language text serves as the format and has to take one int, hence the cut to INT_MAX.
    text.Format(LangText(27112).GetString(), static_cast<int>(std::min<size_t>(limit, INT_MAX)));
    ShowText(text);
}

void CRecordConditionsPanel::ListFile(const RecordFileHit& hit)
{
    // Without memory the file is left out and the listing goes on.
    auto* row = new (std::nothrow) RecordRow{};
    if (!row)
        return;
    memcpy(&row->info, &hit.info, sizeof(row->info));
    memcpy(row->szWidePath, hit.szWidePath, sizeof(row->szWidePath));
    // Ends the path even when the source filled the array.
    row->szWidePath[259] = 0;
    // The conditions may change while a search runs: a row is labelled by the search that found it.
    row->dwFileType = static_cast<uint32_t>(m_nSearchFileType);
    row->dwLocation = static_cast<uint32_t>(m_nSearchLocation);
    // The id found with the file is replaced by that of the searched vehicle. At most 31
    // characters go into the zeroed field, which leaves a closing zero in one of 32 bytes or more.
    memset(row->info.szDevIdno, 0, sizeof(row->info.szDevIdno));
    memcpy(row->info.szDevIdno, m_strSearchIdno.GetString(), strnlen(m_strSearchIdno.GetString(), 31));
    CWnd* parent = GetParent();
    // A nonzero answer means the parent has taken the row over; otherwise it is still ours and is
    // deleted.
    if (!parent || !parent->SendMessage(WM_RECORD_FOUND, reinterpret_cast<WPARAM>(row), 0))
        delete row;
}

// Keeps the location possible for the file type: video allows all four, pictures exclude local,
// and the device log allows the device alone. A location that is ruled out falls back to the
// device.
void CRecordConditionsPanel::OnFileTypeRadio(int id)
{
    if (id == IDC_RECCOND_VIDEO || id == IDC_RECCOND_PICTURE) {
        // Everything is enabled first, because the device log may have disabled three of the four
        // before.
        for (int radio : kLocationRadios)
            ::EnableWindow(::GetDlgItem(m_hWnd, radio), TRUE);
        ::SetDlgItemTextW(m_hWnd, IDC_RECCOND_TYPE_BOX, LangText(id == IDC_RECCOND_VIDEO ? 27032 : 27067));
        m_nFileType = id == IDC_RECCOND_VIDEO ? RECORD_FILE_VIDEO : RECORD_FILE_PICTURE;
        if (id == IDC_RECCOND_PICTURE) {
            if (m_nLocation == RECORD_LOCATION_LOCAL) {
                // BM_SETCHECK neither clears the other radio buttons nor sends a click, so the old
                // check and m_nLocation are changed by hand.
                SetCheck(IDC_RECCOND_DEVICE, true);
                SetCheck(IDC_RECCOND_LOCAL, false);
                m_nLocation = RECORD_LOCATION_DEVICE;
            }
            ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RECCOND_LOCAL), FALSE);
        }
        return;
    }
    ::SetDlgItemTextW(m_hWnd, IDC_RECCOND_TYPE_BOX, LangText(64107));
    m_nFileType = RECORD_FILE_DEVLOG;
    // With the device already chosen the checks are right, and just the disabling below is left to
    // do.
    if (m_nLocation != RECORD_LOCATION_DEVICE) {
        SetCheck(IDC_RECCOND_DEVICE, true);
        for (int radio : {IDC_RECCOND_LOCAL, IDC_RECCOND_STORAGE, IDC_RECCOND_DOWNLOAD})
            SetCheck(radio, false);
        m_nLocation = RECORD_LOCATION_DEVICE;
    }
    for (int radio : {IDC_RECCOND_STORAGE, IDC_RECCOND_LOCAL, IDC_RECCOND_DOWNLOAD})
        ::EnableWindow(::GetDlgItem(m_hWnd, radio), FALSE);
}

BOOL CRecordConditionsPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only clicks are handled here. The location and record type buttons merely store the choice,
    // which counts from the next StartSearch; a running search keeps its own.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_RECCOND_SEARCH:
        OnSearchButton();
        return TRUE;
    case IDC_RECCOND_CHOOSE:
        RunVehicleChoice();
        return TRUE;
    case IDC_RECCOND_VIDEO:
    case IDC_RECCOND_PICTURE:
    case IDC_RECCOND_DEVLOG:
        OnFileTypeRadio(LOWORD(wParam));
        return TRUE;
    case IDC_RECCOND_DEVICE:
        m_nLocation = RECORD_LOCATION_DEVICE;
        return TRUE;
    case IDC_RECCOND_STORAGE:
        m_nLocation = RECORD_LOCATION_STORAGE;
        return TRUE;
    case IDC_RECCOND_LOCAL:
        m_nLocation = RECORD_LOCATION_LOCAL;
        return TRUE;
    case IDC_RECCOND_DOWNLOAD:
        m_nLocation = RECORD_LOCATION_DOWNLOAD;
        return TRUE;
    case IDC_RECCOND_NORMAL:
        m_nRecordType = 0;
        return TRUE;
    case IDC_RECCOND_ALARM:
        m_nRecordType = 1;
        return TRUE;
    case IDC_RECCOND_ALL:
        m_nRecordType = -1;
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CRecordConditionsPanel::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_RECORD_SEARCH_STATUS) {
        OnStatus(static_cast<int>(wParam), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_RECORD_FOUND) {
        // The message's parameters are not read: it just says that files wait, and the files
        // themselves stay with the search or in m_pending until fetched.
        ListFound(kRowsPerMessage);
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

HBRUSH CRecordConditionsPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC || ctlColor == CTLCOLOR_BTN) {
        const int id = pWnd ? ::GetDlgCtrlID(pWnd->GetSafeHwnd()) : 0;
        // The vehicle name keeps the default colours. The brush stays the panel's own, and the
        // control that gets it does not delete it.
        if (id != IDC_RECCOND_VEHICLE && m_hBackBrush) {
            // The panel's colour behind the text: a transparent one shows what the controls never erase.
            ::SetBkColor(pDC->GetSafeHdc(), CUiColorStore::GetInstance().GetRecordSearchColor());
            return m_hBackBrush;
        }
    }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

// Themed radio buttons and group boxes ask their parent for the background under them.
BOOL CRecordConditionsPanel::OnEraseBkgnd(CDC* pDC)
{
    if (pDC)
        CUiColorStore::GetInstance().PaintRecordSearchBack(pDC->GetSafeHdc(), m_hWnd);
    return TRUE;
}

void CRecordConditionsPanel::OnPrintClient(CDC* pDC, UINT)
{
    if (pDC)
        CUiColorStore::GetInstance().PaintRecordSearchBack(pDC->GetSafeHdc(), m_hWnd);
}

void CRecordConditionsPanel::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC memory = CreateCompatibleDC(dc.GetSafeHdc());
    // Made from the window's DC, because a new memory DC holds a monochrome bitmap and would give
    // one without colours. Painting there and copying once avoids flicker.
    HBITMAP bitmap = CreateCompatibleBitmap(dc.GetSafeHdc(), client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    CUiColorStore::GetInstance().PaintRecordSearchBack(memory, m_hWnd);
    BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // The former bitmap goes back first, as one still selected into a DC cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}
