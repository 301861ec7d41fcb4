/*
 * Receives alarm and device-change blocks for the main window and spreads them to the device tree,
 * video windows, event list, run registry and alarm linkage. OnAlarmMessage owns each block and
 * sends it to one of two handlers, which drop it unless a user is logged in and the device is
 * known. Linkage calls come back into this object as actions: showing channels, playing sounds and
 * tracking recordings. Sounds repeat through completion notices, and finished recordings and talk
 * requests travel as posted messages. Heap blocks carried by messages belong to the receiver, so
 * DrainQueued frees those still waiting.
 */
#include "shell/alarmintake.h"
#include <cstring>
#include <memory>
#include <new>
#include "alarms/alarmlinkstore.h"
#include "map/alarmshieldset.h"
#include "alarms/dlgalarmlink.h"
#include "alarms/dlgeventlist.h"
#include "alarms/vehialarmchannel.h"
#include "alarms/videotimeoutwatcher.h"
#include "core/clientconfig.h"
#include "core/iframepicture.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "core/waitprogressdlg.h"
#include "devices/devbase.h"
#include "devices/devfactory.h"
#include "devices/devstore.h"
#include "devices/dlgdevtree.h"
#include "devices/gpsconverter.h"
#include "devices/vehirunchannel.h"
#include "filerecord.h"
#include "linkdeskrecords.h"
#include "messageboxdlg.h"
#include "shell/boundedansi.h"
#include "shell/modalguard.h"
#include "textformat.h"
#include "video/control/controlpanel.h"
#include "video/control/talkpanel.h"
#include "video/control/voicesessions.h"
#include "video/core/filedownload.h"
#include "video/core/mcisoundplayer.h"
#include "video/live/quadviewdlg.h"
#include "video/live/realtimesessionregistry.h"
#include "video/live/singleviewdlg.h"
#include "video/pictures/snapshotsavedlg.h"

namespace {
// Device name, device number and the alarm's time.
const int kTalkRequestTextId = 25032;

// Local time from 0 to 86399: 08:30:15 gives 8 * 3600 + 30 * 60 + 15 = 30615. It starts again from
// 0 at midnight.
int SecondsOfDayNow()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
}

// Alarm linkage records through the same registry as the video windows and the tree's menu (kind 1).
int LinkageRecordingCount() { return CRealtimeSessionRegistry::GetInstance().GetCount(); }
void AddLinkageRecording(int deviceId, int channel, int streamKind)
{
    CRealtimeSessionRegistry::GetInstance().Add(deviceId, channel, streamKind, 1);
}
void RemoveLinkageRecording(int deviceId, int channel, int streamKind)
{
    CRealtimeSessionRegistry::GetInstance().Remove(deviceId, channel, streamKind);
}
HWND WindowOf(CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }
}  // namespace

CAlarmIntake::CAlarmIntake(IAlarmIntakeHost& host, CModalGuard& modalGuard)
    : m_host(host), m_modalGuard(modalGuard), m_nPlaysLeft(0), m_pSoundPlayer(new CMciSoundPlayer())
{
}

CAlarmIntake::~CAlarmIntake() = default;

// ---- alarm intake ----

void CAlarmIntake::OnAlarmMessage(WPARAM code, uint8_t* data)
{
    // Ours from here on, whatever the code.
    std::unique_ptr<uint8_t[]> block(data);
    // The handlers get a plain pointer into the block, which stays valid until they return, even
    // when one of them runs a modal dialog.
    if (!data)
        return;
    if (code == kAlarmCodeDeviceChange)
        OnDeviceChanged(data);
    else if (code == kAlarmCodeAlarm)
        OnVehicleAlarm(data);
}

// The order matters: the tree must compare the old device with the new state before the device
// itself takes the notice, and the titles, event list and run registry are refreshed only after
// that.
void CAlarmIntake::OnDeviceChanged(uint8_t* notice)
{
    if (!m_host.IsLoggedIn())
        return;
    // The identifier is read from byte 36 with a fixed limit, so it does not depend on a
    // terminator in the notice.
    const CString idno = BoundedAnsi(reinterpret_cast<const char*>(notice) + 36, kDeviceIdBytes);
    CDevBase* device = CDevStore::GetInstance().FindByIdno(idno);
    if (!device)
        return;
    // The tree compares the device with the notice's record (a device of the notice's type holding
    // it): names, channel items, windows and poll groups follow; then the device takes the record.
    CDlgDevTree* tree = m_host.GetDeviceTreePanel();
    int32_t type = 0;
    // Copied byte by byte, because the block is a raw byte array and not a typed structure.
    memcpy(&type, notice + 68, sizeof(type));
    std::unique_ptr<CDevBase> changed(CDevFactory::CreateDevice(type));
    // The scratch device starts from the current record and then takes the notice, so what the
    // notice leaves alone does not show up as a difference. It is dropped on return. If no device
    // can be made for the type, the comparison is skipped and the real device still takes the
    // notice.
    if (changed && tree) {
        changed->SetDeviceInfo(*device->GetDeviceInfo());
        changed->ApplyChangeNotice(notice, kDeviceChangeBlockBytes);
        tree->UpdateDeviceItem(device, changed.get());
    }
    device->ApplyChangeNotice(notice, kDeviceChangeBlockBytes);
    if (tree)
        tree->NotifyDeviceChanged(device, 0, 0);
    // The windows' titles carry the device's name too: they are made again from the new record.
    if (CQuadViewDlg* grid = m_host.GetVideoGrid())
        for (int channel = 0; channel < device->GetChannelCount(); ++channel)
            grid->RefreshChannelTitle(device->GetId(), channel);
    if (CDlgEventList* panel = m_host.GetEventPanel())
        panel->RefreshVehicleName(device);
    CVehiRunChannel& running = ::GetVehicleRunRegistry();
    // State 256 takes the vehicle out of the run registry; with any other state its new record is
    // put in. AddDevices works on a map, hence the map with a single entry.
    if (device->GetServiceState() != 256) {
        DevRecordMap one;
        one[device->GetId()] = *device->GetDeviceInfo();
        running.AddDevices(one);
    } else {
        running.RemoveDevice(device->GetId());
    }
}

// Some types are handled in the switch and end there, before the shield list is looked at, so
// shielding has no effect on them. The remaining types pass the shield test, then linkage, then
// the event list.
void CAlarmIntake::OnVehicleAlarm(uint8_t* data)
{
    if (!m_host.IsLoggedIn())
        return;
    GPSAlarmInfo* alarm = reinterpret_cast<GPSAlarmInfo*>(data);
    CDevBase* device = CDevStore::GetInstance().FindByIdno(BoundedAnsi(alarm->szDevIDNO, sizeof alarm->szDevIDNO));
    if (!device)
        return;
    // Converted in place and before any use, so the tree, the event list and the video windows all
    // see the converted position.
    CGpsConverter::ConvertGpsBlock(alarm->gps);
    const int type = static_cast<int16_t>(alarm->wAlarmType);
    switch (type) {
    // Types 17 and 67 update the tree and the device's network address. They never reach the event
    // list or linkage from here.
    case 17:
    case 67:
        if (CDlgDevTree* tree = m_host.GetDeviceTreePanel())
            tree->OnVehicleStatus(*alarm);
        device->SetNetAddress(static_cast<uint32_t>(alarm->nParam[0]), alarm->nParam[1]);
        return;
    case 127:
        OnTalkRequestAlarm(device, *alarm);
        return;
    case 129:
        if (CQuadViewDlg* grid = m_host.GetVideoGrid())
            grid->NotifyPictureAll(device->GetId(), *alarm);
        return;
    case 109:
        return;
    default:
        break;
    }
    // A shielded type is dropped completely: no linkage, no event list entry and no picture
    // dialog.
    if (CAlarmShieldSet::GetInstance().Contains(type))
        return;
    // Types up to 100 go to linkage, split at 51: type 20 goes to OnAlarmStart, type 70 to
    // OnAlarmEnd, and type 130 to neither.
    if (type <= 100) {
        AlarmLinkRecord record;
        CAlarmLinkStore::GetInstance().Get(device->GetId(), &record);
        CAlarmLinkage linkage(*this, CVideoTimeoutWatcher::GetInstance(), GetAppSettings().GetDragMainStream());
        if (type < 51)
            linkage.OnAlarmStart(device->GetId(), type, alarm->sParam, record, SecondsOfDayNow());
        else
            linkage.OnAlarmEnd(device->GetId(), type, alarm->sParam, record);
    }
    if (CDlgEventList* panel = m_host.GetEventPanel()) {
        panel->AddAlarm(*alarm);
        panel->UpdateVehicleMapInfo(device);
    }
    // Comes last because it can run modal dialogs; by then the alarm is already in the event list.
    if (type == 130)
        OnPictureReadyAlarm(device, *alarm);
}

void CAlarmIntake::OnTalkRequestAlarm(CDevBase* device, const GPSAlarmInfo& alarm)
{
    // A vehicle that is already in the talk session needs no question.
    if (GetTalkbackSession().IsTalkingTo(device->GetIdno()))
        return;
    CWnd* frame = m_host.GetFrameWnd();
    // A minimised main window is restored first, so that the question does not appear over a
    // hidden program.
    if (frame && frame->IsIconic())
        frame->ShowWindow(SW_RESTORE);
    const uint32_t packed = alarm.nAlarmTime;
    CString time;
    // The time sits in the upper bits: hour in bits 15 to 19, minute in 20 to 25, second in 26 to
    // 31. For 14:05:09 these bits hold 14, 5 and 9, and the text is "14:05:09".
    time.Format(L"%02d:%02d:%02d", (packed >> 15) & 0x1F, (packed >> 20) & 0x3F, (packed >> 26) & 0x3F);
    const CString name = device->GetName(), idno = device->GetIdno();
    const CString question = FormatLanguageText(LangText(kTalkRequestTextId),
                                                {name.GetString(), idno.GetString(), time.GetString()});
    // A yes only posts a message. The talk tab is opened later, when OnOpenTalk runs with the same
    // device id, and not inside this alarm handler.
    if (m_host.AskTalkRequest(question))
        RequestTalk(static_cast<WPARAM>(device->GetId()));
}

// Downloads the picture an alarm announces, turns it into a picture file where possible and offers
// it in the save dialog. The user can cancel at the wait dialog.
void CAlarmIntake::OnPictureReadyAlarm(CDevBase* device, const GPSAlarmInfo& alarm)
{
    // The modal guard keeps a second picture alarm, which may arrive while the dialogs below pump
    // messages, from stacking another pair on top. That alarm gets no dialog later, but it is
    // already in the event list.
    if (static_cast<uint16_t>(alarm.nValue420) == 2 || alarm.nParam[2] == 0 || m_modalGuard.IsSet())
        return;
    FileRecord record;
    // Fields that are not set below stay zero.
    memset(&record, 0, sizeof record);
    strncpy(record.szFileName, alarm.szText, 255);
    strncpy(record.szDevId, alarm.szDevIDNO, 31);
    const uint32_t when = alarm.nDateTime;
    // The date fills the low 15 bits: year since 2000 in bits 0 to 5, month in 6 to 9, day in 10
    // to 14. A low part of 9432 is 24 + 3 * 64 + 9 * 1024, which is 9 March 2024.
    record.dwYear = (when & 0x3F) + 2000;
    record.dwMonth = (when >> 6) & 0xF;
    record.dwDay = (when >> 10) & 0x1F;
    // The same packed time as in a talk request, here as seconds of the day: 08:30:15 becomes
    // 30615.
    record.dwBegin = ((when >> 15) & 0x1F) * 3600 + ((when >> 20) & 0x3F) * 60 + ((when >> 26) & 0x3F);
    record.dwValue308 = static_cast<uint32_t>(alarm.nParam[0]);
    record.dwValue312 = static_cast<uint32_t>(alarm.nParam[1]);
    record.dwValue316 = static_cast<uint32_t>(alarm.nParam[2]);
    record.dwValue320 = static_cast<uint32_t>(alarm.nParam[3]);
    record.dwValue324 = static_cast<uint32_t>(static_cast<int32_t>(alarm.sParam));
    const CString folder = MakeDeviceDateFolder(GetAppSettings().GetDownloadPath(), record);
    // Without a folder there is no place for the file, so nothing is downloaded and no dialog
    // appears.
    if (folder.IsEmpty())
        return;
    // The server's name becomes one plain file name inside the dated folder, whatever it holds.
    const CString local = folder + MakeSafePathComponent(GetSafeFileName(CString(record.szFileName)));
    // Enter and Leave must stay paired: a return added between them would leave the guard set and
    // block later picture alarms. The inner braces end the download and the wait dialog before
    // Leave.
    m_modalGuard.Enter();
    {
        CFileDownload download(1);
        CWaitProgressDlg wait(m_host.GetFrameWnd());
        wait.SetDownloadTask(&download, record, local);
        const INT_PTR result = wait.DoModal();
        // Called whatever the dialog's result, so a cancelled download does not go on in the
        // background.
        download.Stop();
        if (result == IDOK) {
            if (FILE* file = _wfopen(local, L"rb")) {
                CString picture;
                const bool made = SaveIFrameAsPicture(file, picture);
                fclose(file);
                // The picture is made as a separate file, which then replaces the download and is
                // deleted. If none could be made, the save dialog gets the file as it was
                // downloaded.
                if (made) {
                    ::CopyFileW(picture, local, FALSE);
                    ::DeleteFileW(picture);
                }
            }
            CSnapshotSaveDlg dialog(m_host.GetFrameWnd());
            dialog.SetDeviceChannel(device->GetId(), alarm.nParam[0]);
            dialog.SetPictureFile(local);
            dialog.DoModal();
        }
    }
    m_modalGuard.Leave();
}

void CAlarmIntake::RunAlarmAction(CDevBase* device, int online)
{
    if (!device)
        return;
    AlarmLinkRecord record;
    CAlarmLinkStore::GetInstance().Get(device->GetId(), &record);
    if (!IsLinkageArmed(record, SecondsOfDayNow()))
        return;
    // Online (17) and offline (67) have no linkage entry, so an armed vehicle's change runs nothing.
    (void)online;
}

// ---- linkage actions ----

void CAlarmIntake::ShowChannel(int deviceId, int channel, const AlarmLinkEntry& entry)
{
    // Without a single view window the action is dropped; CloseChannel does the same.
    if (CSingleViewDlg* single = m_host.GetSingleView())
        single->ShowChannel(deviceId, channel, &entry);
}

void CAlarmIntake::CloseChannel(int deviceId, int channel)
{
    if (CSingleViewDlg* single = m_host.GetSingleView())
        single->CloseChannel(deviceId, channel);
}

void CAlarmIntake::PlayAlarmSound(const CString& file, int count)
{
    // The two parts are joined as they are, so the sound folder has to end with a separator.
    const CString path = m_strSoundFolder + file;
    // The cast selects the other overload, which takes a full path. Without it this method would
    // call itself without end.
    PlayAlarmSound(static_cast<LPCWSTR>(path), count);
}

// A new sound replaces the one being played along with its remaining rounds. A count of 0 or less
// only stops the current sound.
void CAlarmIntake::PlayAlarmSound(LPCWSTR file, int count)
{
    m_strSoundFile = file ? file : L"";
    m_nPlaysLeft = count;
    if (!m_pSoundPlayer)
        return;
    PlayNextRound();
}

// Starts one round and leaves the rest to the completion notices. With a count of 3 the first call
// leaves 2, the next two notices leave 1 and 0, and the third notice only stops the player.
// Callers check beforehand that a player exists.
void CAlarmIntake::PlayNextRound()
{
    m_pSoundPlayer->Stop();
    if (m_nPlaysLeft > 0) {
        --m_nPlaysLeft;
        // Without a sound device the open fails and nothing repeats: no notice ever comes.
        if (m_pSoundPlayer->Play(WindowOf(m_host.GetFrameWnd()), m_strSoundFile) != 0)
            m_nPlaysLeft = 0;
    }
}

void CAlarmIntake::RunAlarmLinkDlg()
{
    // The dialog's sounds go through this object's player, so they replace a running alarm sound.
    // The dialog is modal, so this object must outlive it only for the length of the call.
    CDlgAlarmLink dialog(m_host.GetFrameWnd(), m_strSoundFolder,
                         [this](LPCWSTR path, int count) { PlayAlarmSound(path, count); });
    dialog.DoModal();
}

void CAlarmIntake::StopAlarmSound()
{
    // Cleared before stopping, so that a completion notice already in the queue finds no rounds
    // left and does not start the sound again.
    m_nPlaysLeft = 0;
    if (m_pSoundPlayer)
        m_pSoundPlayer->Stop();
}

void CAlarmIntake::OnSoundNotify(WPARAM code)
{
    // Only a sound that played to its end starts the next round. Notices for playback that was
    // aborted, replaced or failed carry other codes and are ignored.
    if (code != MCI_NOTIFY_SUCCESSFUL || !m_pSoundPlayer)
        return;
    PlayNextRound();
}

// Takes ownership and deletes the previous player. Null is allowed and makes the sound methods do
// nothing.
void CAlarmIntake::SetSoundPlayer(CMciSoundPlayer* player) { m_pSoundPlayer.reset(player); }

void CAlarmIntake::MonitorVehicle(int deviceId)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    CDlgEventList* panel = m_host.GetEventPanel();
    if (!device || !panel)
        return;
    // The vehicle joins the monitored list before the map is asked to show it.
    panel->AddMonitoredVehicle(device, 0);
    panel->ShowVehicleOnMap(deviceId);
}

int CAlarmIntake::GetRecordingCount() { return LinkageRecordingCount(); }

void CAlarmIntake::SetRecordingState(int deviceId, int channel, bool start)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // A device that has left the store gives an empty name; the event is still written and the
    // registry still updated.
    const CString name = device ? device->GetName() : CString();
    // Channels count from 0 inside the program and from 1 in the text, so channel 0 is shown as 1.
    m_host.AddEventRecord(104, FormatLanguageText(LangText(start ? 39705 : 39706), {name.GetString(), channel + 1}), 0);
    const int streamKind = GetAppSettings().GetDragMainStream();
    if (start)
        AddLinkageRecording(deviceId, channel, streamKind);
    else
        RemoveLinkageRecording(deviceId, channel, streamKind);
}

void CAlarmIntake::ShowRecordingNotice(int deviceId, int channel, int seconds, bool start)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // Unlike the event record, the popup needs the device for its name and channel name, so it is
    // left out when the device is gone.
    if (!device)
        return;
    const CString caption = LangText(start ? 39707 : 39709);
    const CString detail = FormatLanguageText(LangText(start ? 39708 : 39710), {seconds});
    m_host.ShowPopupNotice(
        LangText(39782) + L":" + device->GetName() + L"\r\n" + device->GetChannelName(channel) + L":" + detail,
        caption);
}

void CAlarmIntake::ShowRecordingLimit()
{
    ShowMessageText(FormatLanguageText(LangText(39704), {static_cast<int>(kMaxLinkageRecordings)}), MB_OK);
}

void CAlarmIntake::RemoveRecording(int deviceId, int channel)
{
    // Touches the registry only: no event record and no popup, in contrast to SetRecordingState.
    RemoveLinkageRecording(deviceId, channel, GetAppSettings().GetDragMainStream());
}

// A static callback that finds its object through the context pointer. It changes no state itself:
// it parses the key and posts a notice, and OnRecordingFinished does the work when the frame
// handles the message. A key that cannot be parsed is ignored, and the result is 0 on every path.
int CAlarmIntake::OnRecordingTimeout(void* context, const wchar_t* key, const uint32_t* span)
{
    CAlarmIntake* self = static_cast<CAlarmIntake*>(context);
    int deviceId = 0, channel = 0, streamKind = 0;
    if (!self || !ParseRecordingKey(key, &deviceId, &channel, &streamKind))
        return 0;
    // The whole device id travels: a 16-bit cut would stop another device's recording.
    auto* notice = new (std::nothrow)
        CMainMessages::RecordingFinishedNotice{deviceId, channel, streamKind, span ? *span : 0};
    // Once posted, the notice belongs to the message. If posting fails nobody else will free it,
    // so it is deleted here.
    if (notice &&
        !self->m_host.PostToFrame(CMainMessages::kRecordingFinishedMessage, reinterpret_cast<WPARAM>(notice), 0))
        delete notice;
    return 0;
}

// Takes ownership of the notice and frees it on every path. The event record and the registry
// removal happen even when the device is gone; only the tree update and the popup depend on it.
void CAlarmIntake::OnRecordingFinished(CMainMessages::RecordingFinishedNotice* notice)
{
    std::unique_ptr<CMainMessages::RecordingFinishedNotice> owned(notice);
    if (!notice)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(notice->nDeviceId);
    const CString name = device ? device->GetName() : CString();
    m_host.AddEventRecord(104, FormatLanguageText(LangText(39706), {name.GetString(), notice->nChannel + 1}), 0);
    // Uses the stream kind carried in the notice, not the current setting, so the entry named by
    // the recording's own key is removed. This comes before the tree is notified.
    RemoveLinkageRecording(notice->nDeviceId, notice->nChannel, notice->nStreamKind);
    if (CDlgDevTree* tree = device ? m_host.GetDeviceTreePanel() : nullptr)
        tree->NotifyDeviceChanged(device, 0, 0);
    // Whole seconds, with the rest cut off: 12500 milliseconds are shown as 12.
    ShowRecordingNotice(notice->nDeviceId, notice->nChannel, static_cast<int>(notice->nMilliseconds / 1000), false);
}

// Windows discards queued messages with their window but does not free the memory they point to.
// Call this on the window's own thread while the window still exists.
void CAlarmIntake::DrainQueued(HWND window)
{
    MSG msg;
    while (PeekMessageW(&msg, window, CMainMessages::kRecordingFinishedMessage,
                        CMainMessages::kRecordingFinishedMessage, PM_REMOVE))
        delete reinterpret_cast<CMainMessages::RecordingFinishedNotice*>(msg.wParam);
    // Alarm blocks are byte arrays carried in lParam and need the array form of delete; recording
    // notices are single objects carried in wParam.
    while (PeekMessageW(&msg, window, CMainMessages::kAlarmMessage, CMainMessages::kAlarmMessage, PM_REMOVE))
        delete[] reinterpret_cast<uint8_t*>(msg.lParam);
}

// ---- the operator's answers to alarms ----

void CAlarmIntake::ConfirmAlarm(CDevBase* device, int channel)
{
    if (!device)
        return;
    CString names = device->GetName();
    // Channel -1 means the vehicle as a whole, so only its name is recorded; otherwise the
    // channel's name follows after a comma.
    if (channel != -1)
        names += L"," + device->GetChannelName(channel);
    m_host.AddEventRecord(105, LangText(31058) + names, 0);
}

void CAlarmIntake::RequestTalk(WPARAM target) { m_host.PostToFrame(CMainMessages::kOpenTalkMessage, target, 0); }

void CAlarmIntake::OnOpenTalk(WPARAM target)
{
    // The target is the device id that RequestTalk widened to WPARAM, cut back to int here.
    // Without a control panel the request is dropped.
    if (CControlPanel* panel = m_host.GetControlPanel())
        panel->OpenVoiceTab(static_cast<int>(target), CTalkPanel::kKindTalk, CTalkPanel::kNoChannel);
}

void CAlarmIntake::PostToEventDispatcher(const void* devices, int count)
{
    CVehiAlarmChannel::GetInstance().SetDevices(static_cast<const char*>(devices), count);
}

void CAlarmIntake::CloseSound()
{
    if (m_pSoundPlayer) {
        // Playback is stopped before the device is closed. The player object itself is kept.
        m_pSoundPlayer->Stop();
        m_pSoundPlayer->CloseDevice();
    }
}
