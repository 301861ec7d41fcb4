/*
 * Takes a vehicle's GPS track from a search or a stored file to playback on the map. OnSearch
 * starts m_query, whose messages come back through OnAppMessage: points are taken in batches and
 * put through m_filter, and the closing message settles the held points, stores a whole track and
 * starts the player. Records come from m_pool, and the filter's kept list is shared by pointer
 * with m_map and m_player. ClearTrack, OpenTrackFile and OnDestroy therefore stop the player
 * before they release that list. The host learns of changes through posted messages and two
 * optional callbacks.
 */
#include "map/dlgtrackplayback.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "map/pickertimes.h"
#include <commctrl.h>
#include <new>
#include "cdc.h"
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "map/dlgmapview.h"
#include "devices/dlgselectdevices.h"
#include "devices/gpsconverter.h"
#include "map/gpsdatafiles.h"
#include "map/mapeventlinks.h"
#include "map/geoboardcalls.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"
#include "timeutil.h"
#include "map/trackmessages.h"
#include "map/trackpanelseams.h"
#include "map/trackplaybackrules.h"
#include "map/trackpoints.h"
#include "uicolorstore.h"
#include "uiformat.h"
#include "uiservices.h"
#include "uitheme.h"

namespace {
const DlgText kTexts[] = {
    {IDC_TRKPLAY_VEHICLE_BOX, 39602},      {IDC_TRKPLAY_CHOOSE, 39602},           {IDC_TRKPLAY_TIME_BOX, 20001},
    {IDC_TRKPLAY_START_DATE_LABEL, 35025}, {IDC_TRKPLAY_START_TIME_LABEL, 35005}, {IDC_TRKPLAY_END_DATE_LABEL, 35026},
    {IDC_TRKPLAY_END_TIME_LABEL, 35006},   {IDC_TRKPLAY_POSITION_BOX, 39670},     {IDC_TRKPLAY_DISTANCE_LABEL, 39663},
    {IDC_TRKPLAY_PARKING_LABEL, 39661},    {IDC_TRKPLAY_MINUTES, 39662},          {IDC_TRKPLAY_MILEAGE_LABEL, 39631},
    {IDC_TRKPLAY_MODE_BOX, 39511},         {IDC_TRKPLAY_NORMAL, 39646},           {IDC_TRKPLAY_FAST, 39647},
    {IDC_TRKPLAY_SPEED_LABEL, 20007},      {IDC_TRKPLAY_SLIDER_LABEL, 39670},     {IDC_TRKPLAY_OPEN, 27044},
    {IDC_TRKPLAY_SEARCH, 27009},           {IDC_TRKPLAY_HIDDEN_LABEL, 20006},
};
// Drawn transparent on the panel's brush; other statics transparent without one.
const int kOnBrush[] = {IDC_TRKPLAY_VEHICLE_BOX, IDC_TRKPLAY_TIME_BOX, IDC_TRKPLAY_POSITION_BOX,
                        IDC_TRKPLAY_NORMAL,      IDC_TRKPLAY_FAST,     IDC_TRKPLAY_MODE_BOX};
// Keep the system's colours.
const int kDefaultColours[] = {IDC_TRKPLAY_VEHICLE, IDC_TRKPLAY_MILEAGE, IDC_TRKPLAY_SPEED, IDC_TRKPLAY_SLIDER};

// The top groups of the store into the group list.
void FillGroups(HWND list)
{
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    // The map key is the group's id. It is stored as item data at the index CB_ADDSTRING returns,
    // since a sorting list may put the row elsewhere, and FillGroupDevices reads it back from
    // there.
    GroupRecordMap children;
    CDevStore::GetInstance().CollectChildGroups(0, children);
    for (const auto& entry : children) {
        const int at = static_cast<int>(::SendMessageW(
            list, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(ReadFieldText(entry.second.szName, sizeof entry.second.szName).GetString())));
        ::SendMessageW(list, CB_SETITEMDATA, at, entry.first);
    }
}

// The vehicles of the chosen group into the device list.
void FillGroupDevices(HWND groups, HWND devices)
{
    const LRESULT at = ::SendMessageW(groups, CB_GETCURSEL, 0, 0);
    ::SendMessageW(devices, CB_RESETCONTENT, 0, 0);
    // The device list is already empty here, so without a chosen group it stays blank and does not
    // show the vehicles of an earlier one.
    if (at == CB_ERR)
        return;
    const int groupId = static_cast<int>(::SendMessageW(groups, CB_GETITEMDATA, at, 0));
    DevRecordMap found;
    CDevStore& store = CDevStore::GetInstance();
    store.CollectGroupDevices(groupId, found, 17, 273, 17);
    for (const auto& entry : found) {
        CDevBase* device = store.FindById(entry.first);
        // Entries that the store no longer finds, or whose type is not 3, get no row.
        if (!device || device->GetType() != 3)
            continue;
        const int row = static_cast<int>(
            ::SendMessageW(devices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device->GetName().GetString())));
        ::SendMessageW(devices, CB_SETITEMDATA, row, entry.first);
    }
}
}  // namespace

// m_map and m_player receive the address of the filter's kept list, so they see points as they are
// added. That list must stay the same object for as long as they live.
CDlgTrackPlayback::CDlgTrackPlayback(CWnd* pParent)
    : CDialog(IDD_TRACK_PLAYBACK, pParent), m_query(nullptr, &m_pool), m_filter(&m_pool), m_map(&m_filter.GetKept()),
      m_player(this, &m_map, &m_filter.GetKept()), m_nVehicle(0), m_nTotal(0), m_nReceived(0), m_bCountReceived(false),
      m_bCancelled(false), m_bLastComplete(false), m_bEarlyStart(true), m_hBackBrush(nullptr)
{
}

CDlgTrackPlayback::~CDlgTrackPlayback()
{
    // Runs OnDestroy while the object is still whole. The calls below repeat part of its work for
    // a panel that never had a window.
    if (m_hWnd)
        DestroyWindow();
    m_query.Close();
    m_filter.ReleaseAll();
    if (m_hBackBrush)
        DeleteObject(m_hBackBrush);
}

int CDlgTrackPlayback::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    int result = CDialog::OnCreate(lpCreateStruct);
    m_hBackBrush = CreateSolidBrush(CUiColorStore::GetInstance().GetRecordSearchColor());
    // The query reports through window messages, so it needs the handle before a search can start.
    m_query.SetWindow(m_hWnd);
    return result;
}

void CDlgTrackPlayback::SetupImageButton(CImageButton& button, int id, LPCWSTR name, int tipId)
{
    button.SubclassDlgItem(id, this);
    const CString skin = GetSkinPath();
    // The name gives two files in the skin folder: track_control_play becomes
    // track_control_play.jpg and track_control_play_over.jpg. A tip id of 0 means no tip.
    const CString normal = skin + name + L".jpg", over = skin + name + L"_over.jpg";
    button.SetImages(over, normal, over, normal);
    if (tipId)
        m_tips.AddTool(&button, LangText(tipId));
}

BOOL CDlgTrackPlayback::OnInitDialog()
{
    CDialog::OnInitDialog();
    SYSTEMTIME today, start, end;
    // Both date pickers get the same day; the start and end values only fill the time pickers.
    GetTodayRange(today, start, end);
    for (int id : {IDC_TRKPLAY_START_DATE, IDC_TRKPLAY_END_DATE})
        ::SendDlgItemMessageW(m_hWnd, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&today));
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_START_TIME, DTM_SETSYSTEMTIME, GDT_VALID,
                          reinterpret_cast<LPARAM>(&start));
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_END_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
    ::SetDlgItemTextW(m_hWnd, IDC_TRKPLAY_PARKING, L"3");
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_PARKING, EM_SETLIMITTEXT, 4, 0);
    // The order of the entries matters: OnSearch passes the selected index, not the text, to
    // GetTrackDistanceMetres.
    for (const wchar_t* entry : kTrackDistanceEntries)
        ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_DISTANCE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    SetDistanceUnit(CUiServices::Get().GetSpeedUnit());
    ApplyDlgTexts(m_hWnd, kTexts);
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_NORMAL, BM_SETCHECK, BST_CHECKED, 0);

    // Comes before the AddTool calls below and those made in SetupImageButton and UpdateControls.
    m_tips.Attach(this);
    m_btnChoose.SubclassDlgItem(IDC_TRKPLAY_CHOOSE, this);
    m_btnChoose.SetImages(nullptr, nullptr);
    m_btnOpen.SubclassDlgItem(IDC_TRKPLAY_OPEN, this);
    m_btnOpen.SetImages(nullptr, nullptr);
    m_btnSearch.SubclassDlgItem(IDC_TRKPLAY_SEARCH, this);
    m_btnSearch.SetImages(nullptr, nullptr);
    m_tips.AddTool(&m_btnSearch, LangText(27009));
    SetupImageButton(m_btnPlay, IDC_TRKPLAY_PLAY, L"track_control_play", 39605);
    SetupImageButton(m_btnPause, IDC_TRKPLAY_PAUSE, L"track_control_pause", 0);
    SetupImageButton(m_btnStop, IDC_TRKPLAY_STOP, L"track_control_stop", 39608);
    SetupImageButton(m_btnDelete, IDC_TRKPLAY_DELETE, L"Track_control_del", 39609);
    SetupImageButton(m_btnExport, IDC_TRKPLAY_EXPORT, L"Track_control_export", 35016);
    SetupImageButton(m_btnRoute, IDC_TRKPLAY_ROUTE, L"Track_control_save", 69414);
    m_pBarImage.reset(CUiImage::Create(1));
    if (m_pBarImage)
        m_pBarImage->LoadFile(GetSkinPath() + L"track_control_bk.png");

    // Needs the buttons attached above, because it leaves out the play images and the search tip
    // for a button that has no window yet.
    UpdateControls();
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_DISTANCE, CB_SETCURSEL, 0, 0);
    for (int id : {IDC_TRKPLAY_START_TIME, IDC_TRKPLAY_END_TIME})
        ::SendDlgItemMessageW(m_hWnd, id, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(kTrackTimeFormat));

    m_sliderPos.SubclassWindow(::GetDlgItem(m_hWnd, IDC_TRKPLAY_SLIDER));
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    m_sliderPos.SetBackgroundColor(colours.GetRecordSearchColor());
    m_sliderPos.SetChannelColor(colours.GetRecordSearchColor());
    m_sliderPos.SetThumbColor(colours.GetPlaybackThumbColor());
    m_sliderPos.SetProgressColor(colours.GetPlaybackProgressColor());
    // Only starting ranges. OnTrackCount sets the progress range once the size of the track is
    // known, and SetPositionRange sets the position range.
    m_sliderPos.SetRange(0, 100);
    m_sliderPos.SetProgressRange(0, 100);
    m_sliderPos.SetPos(0);
    m_sliderPos.SetProgressPos(0);
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_SPEED, TBM_SETRANGE, FALSE, MAKELPARAM(1, 10));
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_SPEED, TBM_SETPOS, TRUE, 5);
    return TRUE;
}

void CDlgTrackPlayback::OnDestroy()
{
    // The query stops first so that it brings no more points. The player comes next because it
    // works on the kept list, and the records are released last.
    m_query.Stop();
    m_query.Close();
    m_player.StopPlayback();
    m_player.DeleteMapTrack();
    ReleaseAllPoints();
    m_pBarImage.reset();
    CDialog::OnDestroy();
}

// Returning FALSE for a key skips the dialog's own key handling but still lets the message be
// dispatched, so the focused edit box or list gets it. The host page does the same, which keeps
// its handling out of the way too.
BOOL CDlgTrackPlayback::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Escape must not end the page.
    if (pMsg->message == WM_KEYDOWN)
        return FALSE;
    m_tips.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

void CDlgTrackPlayback::SetVehicle(int deviceId)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // An unknown id leaves the earlier vehicle in place. A known one does not clear the loaded
    // track; it counts for the next search.
    if (!device)
        return;
    m_nVehicle = deviceId;
    m_map.SetVehicle(deviceId);
    ::SetDlgItemTextW(m_hWnd, IDC_TRKPLAY_VEHICLE, device->GetName());
    PostToHost(kTrackVehicle, static_cast<WPARAM>(deviceId), 0);
}

void CDlgTrackPlayback::SetDistanceUnit(int speedUnit)
{
    const int textId = GetTrackDistanceUnitText(speedUnit);
    // With a text id of 0 the label keeps the unit it had.
    if (textId)
        ::SetDlgItemTextW(m_hWnd, IDC_TRKPLAY_UNIT, LangText(textId));
}

TrackPointRecord* CDlgTrackPlayback::GetPoint(size_t index) const
{
    const auto& kept = m_filter.GetKept();
    // An index past the end gives null, so the caller need not know the count. The pointer is good
    // only until the points are released to the pool.
    return index < kept.size() ? kept[index] : nullptr;
}

int CDlgTrackPlayback::ShowMessage(int textId, int style) { return ShowMessageById(textId, style); }

void CDlgTrackPlayback::ShowText(LPCWSTR text) { ShowMessageText(text, 0); }

bool CDlgTrackPlayback::ChooseVehicle(int& deviceId)
{
    // The dialog works on a private copy: the live store changes under it while it is open.
    CDevStore copy;
    CDevStore::GetInstance().CloneInto(copy);
    CDlgSelectDevices dialog(this);
    dialog.m_nCheckMode = 0;
    dialog.m_nShowChannels = 0;
    // After Cancel deviceId is left as the caller set it.
    if (dialog.DoModal() != IDOK)
        return false;
    deviceId = dialog.m_nDevId;
    return true;
}

bool CDlgTrackPlayback::ChooseTrackFile(CString& fileName) { return ChooseStoredTrack(this, fileName); }

void CDlgTrackPlayback::SelectVehicle()
{
    int deviceId = 0;
    if (ChooseVehicle(deviceId))
        SetVehicle(deviceId);
}

BOOL CDlgTrackPlayback::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The notification code matters only for the two combo boxes; the buttons act on their id
    // alone.
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDC_TRKPLAY_CHOOSE:
        SelectVehicle();
        return TRUE;
    case IDC_TRKPLAY_SEARCH:
        OnSearch();
        return TRUE;
    case IDC_TRKPLAY_NORMAL:
        OnModeRadio(kTrackModeNormal);
        return TRUE;
    case IDC_TRKPLAY_FAST:
        OnModeRadio(kTrackModeFast);
        return TRUE;
    case IDC_TRKPLAY_PLAY:
        // One button serves for play and pause; SetPlayImages swaps its pictures to match.
        m_player.TogglePlay();
        return TRUE;
    case IDC_TRKPLAY_STOP:
        m_player.Stop();
        return TRUE;
    case IDC_TRKPLAY_DELETE:
        OnDelete();
        return TRUE;
    case IDC_TRKPLAY_EXPORT:
        OnExport();
        return TRUE;
    case IDC_TRKPLAY_ROUTE:
        SaveAsRoute();
        return TRUE;
    case IDC_TRKPLAY_OPEN:
        OpenTrackFile();
        return TRUE;
    case IDC_TRKPLAY_GROUPS:
        // The groups are read again at each drop-down, so the list follows changes in the store.
        if (code == CBN_DROPDOWN)
            FillGroups(::GetDlgItem(m_hWnd, IDC_TRKPLAY_GROUPS));
        else if (code == CBN_SELCHANGE)
            FillGroupDevices(::GetDlgItem(m_hWnd, IDC_TRKPLAY_GROUPS), ::GetDlgItem(m_hWnd, IDC_TRKPLAY_DEVICES));
        return TRUE;
    case IDC_TRKPLAY_DEVICES:
        if (code == CBN_SELCHANGE) {
            HWND devices = ::GetDlgItem(m_hWnd, IDC_TRKPLAY_DEVICES);
            const LRESULT at = ::SendMessageW(devices, CB_GETCURSEL, 0, 0);
            if (at != CB_ERR)
                SetVehicle(static_cast<int>(::SendMessageW(devices, CB_GETITEMDATA, at, 0)));
        }
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CDlgTrackPlayback::OnSearch()
{
    // The same button starts and cancels a search, so a press during a running query stops it and
    // drops what has arrived.
    if (m_query.IsRunning()) {
        m_bLastComplete = false;
        // Set before Stop, so that a failure reported for the cancelled query is swallowed by
        // OnQueryMessage without a message box.
        m_bCancelled = true;
        m_query.Stop();
        PostToHost(kTrackBusy, 0, 0);
        ClearTrack();
        // ClearTrack returns early when no point was kept, so the buttons are refreshed here for
        // that case.
        UpdateControls();
        return;
    }
    CDevBase* device = CDevStore::GetInstance().FindById(m_nVehicle);
    if (!device) {
        // With no known vehicle the chooser opens, and the search goes on only if it yields a
        // device the store can find.
        SelectVehicle();
        device = CDevStore::GetInstance().FindById(m_nVehicle);
        if (!device)
            return;
    }
    SYSTEMTIME startDate, startTime, endDate, endTime;
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_START_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&startDate));
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_START_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&startTime));
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_END_DATE, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&endDate));
    ::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_END_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&endTime));
    const SYSTEMTIME start = JoinPickedDateTime(startDate, startTime), end = JoinPickedDateTime(endDate, endTime);
    // Only -1 goes on. With any other result the focus moves to the end time and the loaded track
    // is left alone.
    if (CompareDateTime(start, end) != -1) {
        ShowMessage(27029, 0);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_TRKPLAY_END_TIME));
        return;
    }
    wchar_t minutes[16] = {0};
    ::GetDlgItemTextW(m_hWnd, IDC_TRKPLAY_PARKING, minutes, 16);
    const int parking = GetTrackParkingSeconds(minutes);
    const int entry = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_TRKPLAY_DISTANCE, CB_GETCURSEL, 0, 0));
    const int distance = GetTrackDistanceMetres(entry, CUiServices::Get().GetSpeedUnit());
    const CString idno = device->GetIdno();
    // An unchanged query is replayed from the points in memory. A cut, failed or cancelled search
    // left m_bLastComplete false, and a track that was too short left no points, so those ask the
    // server again.
    if (m_query.IsSameQuery(idno, start, end, distance, parking, 1) && !m_filter.GetKept().empty() && m_bLastComplete) {
        m_player.StopPlayback();
        m_player.StartPlayback();
        return;
    }
    // Cleared before Start, or a failure of this new query would be taken for the end of a
    // cancelled one.
    m_bCancelled = false;
    ClearTrack();
    // The name is fixed now because the pickers may be changed before the track has arrived and is
    // saved.
    m_strFileName = CGpsDataFiles::MakeFileName(device->GetName(), start, end);
    PostToHost(kTrackBusy, 1, 0);
    // Until the count message comes, OnTrackPoint does not count points, move the progress or
    // start playback early.
    m_bCountReceived = false;
    m_nReceived = 0;
    m_query.SetQuery(idno, start, end, distance, parking, 1);
    const int refused = m_query.Start();
    // A refused start takes the same path as a later failure, so the busy animation goes away and
    // the reason is shown.
    if (refused != 0)
        OnQueryMessage(CTrackQuery::kFailed, refused);
    UpdateControls();
}

BOOL CDlgTrackPlayback::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case CTrackQuery::kQueryMessage:
        OnQueryMessage(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case CTrackQuery::kPointMessage: {
        std::vector<TrackPointRecord*> points;
        // The records are this panel's from here on: OnTrackPoint must leave each one in the
        // filter or give it back to the pool.
        m_query.TakePoints(wParam, points);
        for (TrackPointRecord* point : points)
            OnTrackPoint(point);
        // Called once after the whole batch, so the detail panel gets one list per message.
        HandOverKept();
        if (m_bCountReceived) {
            m_sliderPos.SetProgressPos(GetTrackProgressPos(m_nReceived, m_nTotal));
            m_sliderPos.Invalidate(FALSE);
        }
        break;
    }
    case CTrackQuery::kCountMessage:
        OnTrackCount();
        break;
    case kTrackPlayStart:
        // This panel posts the notice to itself, both for an early start while points still arrive
        // and at the end of a query.
        m_player.OnStartNotice();
        break;
    case kTrackSelect:
        // wParam is an index into the kept points, sent on by the host.
        m_player.SelectPoint(static_cast<size_t>(wParam));
        break;
    default:
        return CDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

// Handles the end of a query. A complete track and one cut at the limit share a path; they differ
// in whether the track is stored, whether the same search may be replayed, and which message is
// shown. A failure is reported only if the user did not cancel.
void CDlgTrackPlayback::OnQueryMessage(int code, int parameter)
{
    if (code == CTrackQuery::kComplete || code == CTrackQuery::kOverLimit) {
        // A limit told after the query ended (or was cancelled) is of no track now.
        if (code == CTrackQuery::kOverLimit && !m_query.IsRunning())
            return;
        const bool whole = code == CTrackQuery::kComplete;
        PostToHost(kTrackBusy, 0, 0);
        // Stop comes before Finish, so that a point message still in the queue finds the query
        // ended and its records go back to the pool without joining the settled track.
        m_query.Stop();
        // The points still held are decided now that no neighbour of theirs can come.
        m_filter.Finish([this](TrackPointRecord* released) { Kept(released); });
        HandOverKept();
        const auto& kept = m_filter.GetKept();
        // Two points or fewer are treated as no track and released; three are enough to play.
        if (kept.size() < 3) {
            // The detail panel may hold these points: it lets them go before they return to the pool.
            if (!kept.empty())
                PostToHost(kTrackReleasing, 0, 0);
            ReleaseAllPoints();
            PostToHost(kTrackBusy, 0, 0);
            // True even for a cut result, but with no kept points OnSearch does not replay and
            // asks again.
            m_bLastComplete = true;
            UpdateControls();
            if (whole)
                ShowMessage(39621, 0);
            else
                ShowCut();
            return;
        }
        // Replaces the announced count, which includes points the filter turned away. If 500 were
        // announced and 480 kept, the player's total becomes 480.
        m_nTotal = static_cast<uint32_t>(kept.size());
        m_player.SetTotal(m_nTotal);
        // In fast mode accepted points are not announced as they arrive, so the detail panel gets
        // the full list here in one call.
        if (m_player.GetMode() == kTrackModeFast && m_passAll)
            m_passAll(kept);
        // If the count came, OnTrackCount has already posted a total.
        if (!m_bCountReceived)
            PostToHost(kTrackTotal, kept.size(), 0);
        // Only a whole track is stored: a cut one would stand in the list as the vehicle's day.
        if (whole) {
            CDevBase* device = CDevStore::GetInstance().FindById(m_nVehicle);
            // A vehicle removed from the store in the meantime is saved with an empty name.
            CGpsDataFiles::GetInstance().Save(m_nVehicle, device ? device->GetName() : CString(), m_strFileName,
                                              kept);
        }
        // Posted, not called, so the player's first and last valid points are found before
        // OnStartNotice runs.
        PostMessage(kTrackPlayStart, 0, 0);
        m_bLastComplete = whole;
        m_player.FindFirstValid();
        m_player.FindLastValid();
        UpdateControls();
        if (!whole)
            ShowCut();
    } else if (code == CTrackQuery::kFailed) {
        if (!m_bCancelled) {
            PostToHost(kTrackBusy, 0, 0);
            m_query.Stop();
            // Points still waiting for a neighbour are dropped; those already kept stay.
            m_filter.DropHeld();
            CString text;
            text.Format(L"%s:%s", LangText(39620).GetString(), FormatResultMessage(parameter).GetString());
            UpdateControls();
            ShowText(text);
        }
        // The cancel flag covers one failure only, so the next one is reported again.
        m_bCancelled = false;
        m_bLastComplete = false;
        m_sliderPos.EnableWindow(TRUE);
    }
}

void CDlgTrackPlayback::ShowCut()
{
    CString text;
    text.Format(LangText(39623).GetString(), static_cast<int>(CTrackQuery::kMaxPoints));
    ShowText(text);
}

// Takes over one record. A rejected point or one without a usable fix goes back to the pool. An
// accepted one joins the kept list, and a held one stays in the filter until a later point or
// Finish decides it and the callback passes it to Kept.
void CDlgTrackPlayback::OnTrackPoint(TrackPointRecord* point)
{
    if (!m_query.IsRunning()) {
        // Posted before a stop and not yet taken out: not part of any track now.
        m_pool.GiveBack(point);
        return;
    }
    bool given = false;
    if (CTrackJumpFilter::IsTrackFix(point->gps)) {
        // Converts the record in place before the filter sees it, so that the points compared with
        // each other are all converted ones.
        CGpsConverter::ConvertGpsBlock(point->gps);
        const bool fast = m_player.GetMode() == kTrackModeFast;
        const CTrackJumpFilter::Verdict verdict =
            m_filter.AcceptPoint(point, [this](TrackPointRecord* released) { Kept(released); });
        // Fast mode stays quiet here because the whole list is passed on when the query ends.
        if (verdict == CTrackJumpFilter::kAccepted && !fast)
            Kept(point);
        given = verdict == CTrackJumpFilter::kRejected;
    } else {
        given = true;
    }
    if (given)
        m_pool.GiveBack(point);
    if (m_bCountReceived) {
        // Rejected points count too, since the announced total covers them and the progress bar
        // would otherwise stop short.
        ++m_nReceived;
        if (m_player.GetMode() == kTrackModeNormal) {
            // Playback starts early once more than 100 points lie ahead of the player. With 230
            // kept and the player at 100 the lead is 130, so one start is posted and the flag
            // cleared; the flag comes back only when the lead falls to 100 or less. The
            // subtraction is unsigned, so the player's index must not exceed the number of kept
            // points.
            const size_t ahead = m_filter.GetKept().size() - m_player.GetIndex();
            if (ahead <= 100) {
                m_bEarlyStart = true;
            } else if (m_bEarlyStart) {
                PostMessage(kTrackPlayStart, 0, 0);
                m_bEarlyStart = false;
            }
        }
    }
}

// A kept point for the detail panel: gathered while a batch is taken, then handed over at once.
void CDlgTrackPlayback::Kept(TrackPointRecord* point)
{
    // With a callback set, the caller must follow up with HandOverKept, or the points wait for the
    // next batch. Without one, each point travels as its own message with the record's address in
    // wParam.
    if (m_passKept)
        m_newlyKept.push_back(point);
    else
        PostToHost(kTrackPointKept, reinterpret_cast<WPARAM>(point), 0);
}

void CDlgTrackPlayback::HandOverKept()
{
    if (m_newlyKept.empty())
        return;
    if (m_passKept)
        m_passKept(m_newlyKept);
    // Emptied even without a callback, so no pointer is left here once the records return to the
    // pool.
    m_newlyKept.clear();
}

void CDlgTrackPlayback::OnTrackCount()
{
    TrackCountRecord count;
    if (!m_query.GetCount(count))
        return;
    // From now on arriving points are counted, which drives the progress bar and the early start.
    m_bCountReceived = true;
    m_nTotal = count.nTotal;
    m_player.SetTotal(m_nTotal);
    m_sliderPos.SetProgressRange(0, GetTrackProgressHigh(m_nTotal));
    PostToHost(kTrackTotal, m_nTotal, 0);
}

void CDlgTrackPlayback::OnModeRadio(int mode)
{
    for (int id : {IDC_TRKPLAY_SPEED, IDC_TRKPLAY_SLIDER})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), mode == kTrackModeNormal);
    // The mode is set first because UpdateControls asks the player for it. The speed and position
    // sliders are usable in normal mode only.
    m_player.SetMode(mode);
    UpdateControls();
}

void CDlgTrackPlayback::OnDelete()
{
    // The question comes up only when there is something to delete, and only OK clears the track.
    if (!m_filter.GetKept().empty() && ShowMessage(39622, 1) == IDOK)
        ClearTrack();
}

// The export itself is not done here: the host relays the notice to the detail panel.
void CDlgTrackPlayback::OnExport()
{
    if (m_filter.GetKept().empty())
        ShowMessage(39669, 0);
    else
        PostToHost(kTrackExport, 0, 0);
}

void CDlgTrackPlayback::OpenTrackFile()
{
    CString name;
    if (ChooseTrackFile(name) && !name.IsEmpty()) {
        // The old track goes before the new file is read. If the load fails, the panel is left
        // without points.
        m_player.StopPlayback();
        PostToHost(kTrackReleasing, 0, 0);
        ReleaseAllPoints();
        int deviceId = 0;
        CString deviceName;
        std::vector<TrackPointRecord*> points;
        bool recomputed = false;
        if (CGpsDataFiles::GetInstance().Load(name, deviceId, deviceName, points, m_pool, recomputed)) {
            m_nVehicle = deviceId;
            m_map.SetVehicle(deviceId);
            // Must follow ReleaseAllPoints, which sets both flags back to false.
            m_map.SetRecomputed(recomputed);
            m_player.SetRecomputed(recomputed);
            ::SetDlgItemTextW(m_hWnd, IDC_TRKPLAY_VEHICLE, deviceName);
            for (TrackPointRecord* point : points) {
                // Stored points skip the conversion and the jump filter, because Save was given
                // the kept list, which had already been through both.
                m_filter.Append(point);
                Kept(point);
            }
            HandOverKept();
            PostToHost(kTrackTotal, points.size(), 0);
            m_nTotal = static_cast<uint32_t>(points.size());
            // The total is set before playback starts, as it is on the search path.
            m_player.SetTotal(m_nTotal);
            m_player.StartPlayback();
            m_player.FindLastValid();
        }
    }
    UpdateControls();
}

// Does nothing when no point is kept, so calling it twice is harmless. The player is stopped and
// the track taken off the map while the records still exist; only then are they released and the
// sliders set back.
void CDlgTrackPlayback::ClearTrack()
{
    if (m_filter.GetKept().empty())
        return;
    m_player.StopPlayback();
    PostToHost(kTrackReleasing, 0, 0);
    m_player.DeleteMapTrack();
    ReleaseAllPoints();
    UpdateControls();
    m_sliderPos.SetProgressPos(0);
    m_player.SetPosition(0);
}

// Returns the records and resets the totals and the recomputed flags, nothing more. Telling the
// host and taking the track off the map are left to the caller.
void CDlgTrackPlayback::ReleaseAllPoints()
{
    m_filter.ReleaseAll();
    m_nTotal = 0;
    m_nReceived = 0;
    m_player.SetTotal(0);
    m_map.SetRecomputed(false);
    m_player.SetRecomputed(false);
}

void CDlgTrackPlayback::OnTimer(UINT_PTR id)
{
    if (id == kStepTimer)
        m_player.OnTick();
    else
        CDialog::OnTimer(id);
}

void CDlgTrackPlayback::OnHScroll(UINT code, UINT pos, CWnd* pScrollBar)
{
    // The two sliders are told apart by window handle. Their positions are read from the controls,
    // because the pos argument is valid only for thumb movements.
    HWND bar = pScrollBar ? pScrollBar->GetSafeHwnd() : nullptr;
    if (bar == ::GetDlgItem(m_hWnd, IDC_TRKPLAY_SPEED))
        m_player.SetSpeed(static_cast<int>(::SendMessageW(bar, TBM_GETPOS, 0, 0)));
    else if (bar == ::GetDlgItem(m_hWnd, IDC_TRKPLAY_SLIDER))
        m_player.SetPosition(m_sliderPos.GetPos());
    else
        CDialog::OnHScroll(code, pos, pScrollBar);
}

// With pause true the button offers pausing, so that is for a track that is playing; the tip
// changes along with the pictures.
void CDlgTrackPlayback::SetPlayImages(bool pause)
{
    const CString skin = GetSkinPath();
    const CString name = pause ? L"track_control_pause" : L"track_control_play";
    const CString normal = skin + name + L".jpg", over = skin + name + L"_over.jpg";
    m_btnPlay.SetImages(over, normal, over, normal);
    m_tips.AddTool(&m_btnPlay, LangText(pause ? 39606 : 39605));
    m_btnPlay.Invalidate(FALSE);
}

// Works out the controls anew from four facts: whether a query runs, the mode, the play state and
// whether points are kept. Call it after a change to one of them, not before.
void CDlgTrackPlayback::UpdateControls()
{
    if (!m_hWnd)
        return;
    const TrackControlStates states = GetTrackControlStates(m_query.IsRunning(), m_player.GetMode(),
                                                            m_player.GetPlayState(), !m_filter.GetKept().empty());
    for (int id : states.enabled)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    for (int id : states.disabled)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    // The pictures are left as they are when the state asks for no change.
    if (states.playButton != TrackControlStates::kUnchanged && m_btnPlay.GetSafeHwnd())
        SetPlayImages(states.playButton == TrackControlStates::kPauseImages);
    // The caption follows what the next press does, as OnSearch cancels while a query is running.
    const CString search = LangText(m_query.IsRunning() ? 25031 : 27009);
    ::SetDlgItemTextW(m_hWnd, IDC_TRKPLAY_SEARCH, search);
    if (m_btnSearch.GetSafeHwnd())
        m_tips.AddTool(&m_btnSearch, search);
}

void CDlgTrackPlayback::PostToHost(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posted, so the host acts after the current handler has returned. Without a parent the notice
    // is dropped.
    if (CWnd* parent = GetParent())
        parent->PostMessage(message, wParam, lParam);
}

// SetTimer with an id already in use replaces that timer, so a new interval needs no stop first.
void CDlgTrackPlayback::StartStepTimer(UINT intervalMs) { SetTimer(kStepTimer, intervalMs, nullptr); }

void CDlgTrackPlayback::StopStepTimer() { KillTimer(kStepTimer); }

void CDlgTrackPlayback::SetPositionRange(int high) { m_sliderPos.SetRange(0, high, FALSE); }

void CDlgTrackPlayback::SetPosition(int position) { m_sliderPos.SetPos(position); }

void CDlgTrackPlayback::ShowMileage(double km)
{
    ::SetDlgItemTextW(m_hWnd, IDC_TRKPLAY_MILEAGE, FormatDistance(km, true));
}

HBRUSH CDlgTrackPlayback::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    const int id = pWnd ? ::GetDlgCtrlID(pWnd->GetSafeHwnd()) : 0;
    // Tested first, because some of these controls would otherwise match the static case below and
    // lose the system's colours.
    for (int keep : kDefaultColours)
        if (id == keep)
            return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
    if (ctlColor == CTLCOLOR_DLG)
        return m_hBackBrush;
    for (int onBrush : kOnBrush) {
        if (id == onBrush) {
            pDC->SetBkMode(TRANSPARENT);
            return m_hBackBrush;
        }
    }
    if (ctlColor == CTLCOLOR_STATIC) {
        pDC->SetBkMode(TRANSPARENT);
        // The hollow brush lets the background painted by OnPaint show through. It is a stock
        // object and is not deleted.
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
}

// OnPaint copies a full picture of the client area, so erasing first would only cause flicker.
BOOL CDlgTrackPlayback::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgTrackPlayback::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC target = dc.GetSafeHdc();
    HDC memory = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    // Kept so it can be selected back before the bitmap is deleted; GDI does not delete a bitmap
    // that is still selected into a device context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::FillRect(memory, &client, m_hBackBrush);
    if (m_pBarImage && m_pBarImage->IsValid()) {
        RECT slider;
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TRKPLAY_SLIDER), &slider);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&slider), 2);
        // The bar starts 5 pixels below the slider and ends at its right edge. For a slider whose
        // right is 238 and bottom 300, it is drawn at (7, 305) with a width of 231.
        m_pBarImage->Draw(memory, 7, slider.bottom + 5, slider.right - 7, static_cast<int>(m_pBarImage->GetHeight()));
    }
    ::BitBlt(target, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

void CDlgTrackPlayback::SaveAsRoute()
{
    const std::vector<TrackPointRecord*>& kept = m_filter.GetKept();
    // A route needs two points; one or none gives the same message as an export with nothing
    // loaded.
    if (kept.size() < 2) {
        ShowMessage(39669, 0);
        return;
    }
    CString longitudes, latitudes;
    for (size_t i = 0; i < kept.size(); ++i) {
        // The comma goes before each value except the first, so both strings hold the same number
        // of entries and equal places belong to one point.
        if (i) {
            longitudes += L",";
            latitudes += L",";
        }
        longitudes += FormatGpsLongitude(kept[i]->gps);
        latitudes += FormatGpsLatitude(kept[i]->gps);
    }
    const CMapServices& services = CMapServices::Get();
    // 215 KiB: on the heap.
    auto route = std::make_unique<MapRouteRecord>();
    // If the editor returns false, nothing is drawn or added.
    if (!services.RunRouteEditor(longitudes, latitudes, *route))
        return;
    CDlgMapView* main = services.GetMapView(0);
    // A missing map window skips only the drawing; the route is still added below.
    if (main && main->GetSafeHwnd())
        main->GetUserLayer().DrawRoute(*route, TRUE);
    services.AddRouteToMyMap(*route);
}
