// The main window's session events: connection states, command answers, alarm intake and linkage,
// timed recordings and the operator's idle time.
#include <cstring>
#include <memory>
#include <new>
#include "alarms/alarmlinkstore.h"
#include "map/alarmshieldset.h"
#include "alarms/dlgalarmlink.h"
#include "core/clientconfig.h"
#include "devices/devbase.h"
#include "devices/devfactory.h"
#include "devices/dlgdevtree.h"
#include "devices/devstore.h"
#include "video/core/filedownload.h"
#include "filerecord.h"
#include "core/iframepicture.h"
#include "devices/gpsconverter.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "linkdeskrecords.h"
#include "video/live/liveviewpane.h"
#include "shell/maindlg.h"
#include "alarms/dlgeventlist.h"
#include "video/core/mcisoundplayer.h"
#include "messageboxdlg.h"
#include "video/live/quadviewdlg.h"
#include "core/recordhelpers.h"
#include "core/resulttext.h"
#include "video/live/singleviewdlg.h"
#include "video/pictures/snapshotsavedlg.h"
#include "alarms/vehialarmchannel.h"
#include "devices/vehirunchannel.h"
#include "alarms/videotimeoutwatcher.h"
#include "video/control/voicesessions.h"
#include "textformat.h"
#include "core/waitprogressdlg.h"
#include "video/live/realtimesessionregistry.h"

namespace {
// Device name, device number and the alarm's time.
const int kTalkRequestTextId = 25032;

// An ANSI text of an answer or a record, read no further than `maxBytes`.
CString BoundedAnsi(const char* text, size_t maxBytes)
{
    // The length is bounded because a text that fills its field may have no terminating null. A
    // null pointer and an empty text both give an empty string.
    if (!text)
        return CString();
    const int length = static_cast<int>(strnlen(text, maxBytes));
    if (length == 0)
        return CString();
    std::unique_ptr<wchar_t[]> wide(new wchar_t[length + 1]());
    // With an explicit length the conversion writes no terminator, so the next line sets it. The
    // text needs no more wide characters than it has bytes, and the buffer holds one more for the
    // end. A failed conversion returns 0 and gives an empty string.
    const int made = MultiByteToWideChar(CP_ACP, 0, text, length, wide.get(), length);
    wide[made > 0 ? made : 0] = 0;
    return CString(wide.get());
}

CString AnswerText(uintptr_t value, size_t maxBytes)
{
    // An answer can carry a text as an address in one of its number fields. The result is a copy,
    // so it stays valid after the answer has been released.
    return BoundedAnsi(reinterpret_cast<const char*>(value), maxBytes);
}

// In a device change notice the number starts at byte 36 and the type at byte 68, which leaves
// exactly these 32 bytes between them.
constexpr size_t kDeviceIdBytes = 32;
constexpr size_t kAnswerTextBytes = 1024;

CString Format(const CString& format, ...)
{
    wchar_t buffer[512] = {};
    va_list args;
    va_start(args, format);
    // At most 511 characters are written, and the last element of the zeroed buffer stays null, so
    // a text that is cut short is still terminated.
    _vsnwprintf(buffer, 511, format, args);
    va_end(args);
    return CString(buffer);
}

int SecondsOfDayNow()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    // Seconds since local midnight: 08:30:15 gives 28800 + 1800 + 15 = 30615.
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
}  // namespace

// ---- connection states and command answers ----

void CALLBACK CMainDlg::OnLoginStateCallback(int code, void* user)
{
    // A null window would make it a thread message nobody reads.
    CMainDlg* self = static_cast<CMainDlg*>(user);
    // The state is posted and not handled here, so the work is done on the window's own thread
    // whichever thread makes the call.
    HWND window = self ? self->m_hWnd : nullptr;
    if (window)
        ::PostMessageW(window, kLoginStateMessage, static_cast<WPARAM>(code), 0);
}

void CMainDlg::OnLoginState(int code)
{
    // States outside a session are dropped, both before the login is complete and after OnDestroy
    // has cleared the flag.
    if (!m_nLoggedIn)
        return;
    // State 0 records the same connection event as the login itself, and state 2 records the
    // opposite one. The group of six ends the session, and other states change nothing.
    switch (code) {
    case 0:
        AddConnectionEvent(1);
        break;
    case 2:
        AddConnectionEvent(0);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        // Removed before the notice, so no later state arrives while it is shown.
        LINKDESK_RegLoginMsg(this, nullptr);
        // The notice is modal and handles messages while it is open, so a state posted earlier can
        // come in here again. The flag is set before the notice, which keeps it to one notice and
        // one close.
        if (m_nSessionEnded)
            return;
        m_nSessionEnded = 1;
        ShowSessionEndedNotice(code);
        PostMessage(WM_CLOSE);
        break;
    default:
        break;
    }
}

void CMainDlg::ShowSessionEndedNotice(int code)
{
    // The cast hands over a plain string pointer, which is what %s reads; a string object does not
    // belong in a variable argument list.
    ShowMessageText(Format(L"%s (%d)", static_cast<LPCWSTR>(LangText(31051)), code), MB_OK);
}

void CALLBACK CMainDlg::OnDefaultMcAnswer(_tagMCAnswer* answer, void* user)
{
    CMainDlg* self = static_cast<CMainDlg*>(user);
    if (!answer)
        return;
    HWND window = self ? self->m_hWnd : nullptr;
    // The answer travels with the message and belongs to OnServerMessage from then on. When it
    // cannot be posted nobody else will release it, so that happens here.
    if (!window || !::PostMessageW(window, kServerMessage, reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

void CMainDlg::OnServerMessage(_tagMCAnswer* answer)
{
    if (!answer)
        return;
    // The handlers borrow the answer: it is released once, after the switch, for unknown kinds
    // too. A handler must copy what it wants to keep and must not release the answer itself.
    switch (answer->nKind) {
    case 1:
        OnSmsAnswer(*answer);
        break;
    case 3:
        OnPtzAnswer(*answer);
        break;
    case 4:
        OnControlAnswer(*answer);
        break;
    case 6:
        OnPasswordAnswer(*answer);
        break;
    case 7:
        OnIntervalAnswer(*answer);
        break;
    default:
        break;
    }
    LINKDESK_MCReleaseMsg(answer);
}

void CMainDlg::OnSmsAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    // Success is passed over in silence; a notice appears for a failed message to a known device.
    if (!device || answer.nResult == 0)
        return;
    CString number = AnswerText(answer.nValue3, kAnswerTextBytes);
    // The number is cut to 24 characters for the notice.
    if (number.GetLength() > 24)
        number = number.Left(24);
    const CString body = LangText(39782) + L":" + device->GetName() + L"\r\n" + LangText(61018) + number + L"\r\n" +
                         LangText(61017) + AnswerText(answer.nValue4, kAnswerTextBytes) + L"\r\n" + LangText(39629) +
                         L":" + GetResultCodeText(answer.nResult);
    ShowPopupNotice(body, LangText(61020));
    AddEventRecord(106, LangText(61020), 0);
}

void CMainDlg::OnPtzAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    // As with text messages, a failure is recorded and a success is not.
    if (device && answer.nResult != 0)
        AddEventRecord(104, LangText(31059) + GetResultCodeText(answer.nResult), 0);
}

void CMainDlg::OnControlAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    if (!device)
        return;
    const int code = static_cast<int>(answer.nValue2);
    CString notice;
    // The text follows from the code and the result. Code 1 gives 16084 on success and 16090 on
    // failure, code 6 gives 16089 and 16095. Any other code leaves the notice text empty, but the
    // popup and the event are still made.
    if (code >= 1 && code <= 6)
        notice = LangText(answer.nResult == 0 ? 16083 + code : 16089 + code);
    CString body = LangText(39782) + L":" + device->GetName();
    if (answer.nResult != 0)
        body += L"\r\n" + LangText(39629) + L":" + GetResultCodeText(answer.nResult);
    ShowPopupNotice(body, notice);
    AddEventRecord(104, device->GetName() + L"," + notice, answer.nResult != 0 ? 1 : 0);
}

void CMainDlg::OnPasswordAnswer(const _tagMCAnswer& answer)
{
    // Both outcomes are recorded, and no device is looked up, so the event does not depend on the
    // device being known.
    if (answer.nResult != 0)
        AddEventRecord(104, LangText(33042) + GetResultCodeText(answer.nResult), 0);
    else
        AddEventRecord(104, LangText(33036), 0);
}

void CMainDlg::OnIntervalAnswer(const _tagMCAnswer& answer)
{
    CDevBase* device = CDevStore::GetInstance().FindByIdno(AnswerText(answer.nValue1, kDeviceIdBytes));
    if (!device)
        return;
    // Result 2 has a caption of its own, while the body below makes just one distinction, between
    // 0 and the rest.
    const CString caption = LangText(answer.nResult == 2 ? 39743 : 31066);
    // For this kind of answer nValue4 is a number, whereas OnSmsAnswer reads the same field as the
    // address of a text. What a value field holds depends on the answer's kind.
    CString body = LangText(64004) + L":" + LangText(answer.nResult == 0 ? 64006 : 64005) + L"\r\n" + LangText(39782) +
                   L":" + device->GetName() + L"\r\n" + LangText(64007) + L":" +
                   Format(L"%d", static_cast<int>(answer.nValue4)) + LangText(64008);
    if (answer.nResult != 0)
        body += L"\r\n" + LangText(39629) + L":" + GetResultCodeText(answer.nResult);
    ShowPopupNotice(body, caption);
    AddEventRecord(104, device->GetName() + L"," + caption, 1);
}

// ---- alarm intake ----

void CMainDlg::OnAlarmMessage(WPARAM code, uint8_t* data)
{
    // Ours from here on, whatever the code.
    std::unique_ptr<uint8_t[]> block(data);
    // The block is freed with delete[] on each way out, so the sender has to allocate it with new
    // uint8_t[]. Codes other than the two below do nothing more than free it.
    if (!data)
        return;
    if (code == kAlarmCodeDeviceChange)
        OnDeviceChanged(data);
    else if (code == kAlarmCodeAlarm)
        OnVehicleAlarm(data);
}

void CMainDlg::OnDeviceChanged(uint8_t* notice)
{
    if (!m_nLoggedIn)
        return;
    const CString idno = BoundedAnsi(reinterpret_cast<const char*>(notice) + 36, kDeviceIdBytes);
    CDevBase* device = CDevStore::GetInstance().FindByIdno(idno);
    if (!device)
        return;
    // The tree compares the device with the notice's record (a device of the notice's type holding
    // it): names, channel items, windows and poll groups follow; then the device takes the record.
    CDlgDevTree* tree = GetDeviceTreePanel();
    int32_t type = 0;
    // Copied byte by byte, since a position inside a raw block need not be aligned for an int32_t.
    memcpy(&type, notice + 68, sizeof(type));
    std::unique_ptr<CDevBase> changed(CDevFactory::CreateDevice(type));
    // Without a tree, or when no device can be made for the type, the comparison is left out, but
    // the real device still takes the notice below.
    if (changed && tree) {
        // The temporary device starts with the present record and then takes the notice, so it
        // differs from the real one just by what the notice changes. The tree needs both states,
        // which is why the real device is updated after this block.
        changed->SetDeviceInfo(*device->GetDeviceInfo());
        changed->ApplyChangeNotice(notice, kDeviceChangeBlockBytes);
        tree->UpdateDeviceItem(device, changed.get());
    }
    device->ApplyChangeNotice(notice, kDeviceChangeBlockBytes);
    if (tree)
        tree->NotifyDeviceChanged(device, 0, 0);
    // The windows' titles carry the device's name too: they are made again from the new record.
    if (CQuadViewDlg* grid = GetVideoGrid())
        for (int channel = 0; channel < device->GetChannelCount(); ++channel)
            grid->RefreshChannelTitle(device->GetId(), channel);
    if (CDlgEventList* panel = GetEventPanel())
        panel->RefreshVehicleName(device);
    CVehiRunChannel& running = GetVehicleRunRegistry();
    // Read after the notice has been applied, so the new service state decides. State 256 takes
    // the vehicle out of the running registry; with any other state its new record is put in, as a
    // map of one entry.
    if (device->GetServiceState() != 256) {
        DevRecordMap one;
        one[device->GetId()] = *device->GetDeviceInfo();
        running.AddDevices(one);
    } else {
        running.RemoveDevice(device->GetId());
    }
}

void CMainDlg::OnVehicleAlarm(uint8_t* data)
{
    if (!m_nLoggedIn)
        return;
    GPSAlarmInfo* alarm = reinterpret_cast<GPSAlarmInfo*>(data);
    CDevBase* device = CDevStore::GetInstance().FindByIdno(BoundedAnsi(alarm->szDevIDNO, sizeof alarm->szDevIDNO));
    if (!device)
        return;
    // Converted in place before the alarm is handed on, so the tree, the list and the map all work
    // with the same converted position.
    CGpsConverter::ConvertGpsBlock(alarm->gps);
    const int type = static_cast<int16_t>(alarm->wAlarmType);
    // These types end here: they do not reach the shield check, the linkage or the event list. 17
    // and 67 update the vehicle's status and address, 127 asks for a talk, 129 goes to the video
    // windows and 109 is dropped.
    switch (type) {
    case 17:
    case 67:
        if (CDlgDevTree* tree = GetDeviceTreePanel())
            tree->OnVehicleStatus(*alarm);
        device->SetNetAddress(static_cast<uint32_t>(alarm->nParam[0]), alarm->nParam[1]);
        return;
    case 127:
        OnTalkRequestAlarm(device, *alarm);
        return;
    case 129:
        if (CQuadViewDlg* grid = GetVideoGrid())
            grid->NotifyPictureAll(device->GetId(), *alarm);
        return;
    case 109:
        return;
    default:
        break;
    }
    // A shielded type is dropped completely: it starts no linkage, gets no line in the list and
    // fetches no picture.
    if (CAlarmShieldSet::GetInstance().Contains(type))
        return;
    // Types up to 50 start linkage actions and 51 to 100 end them; higher ones are merely listed.
    // The time of day is passed for a start and not for an end.
    if (type <= 100) {
        AlarmLinkRecord record;
        CAlarmLinkStore::GetInstance().Get(device->GetId(), &record);
        CAlarmLinkage linkage(*this, CVideoTimeoutWatcher::GetInstance(), GetAppSettings().GetDragMainStream());
        if (type < 51)
            linkage.OnAlarmStart(device->GetId(), type, alarm->sParam, record, SecondsOfDayNow());
        else
            linkage.OnAlarmEnd(device->GetId(), type, alarm->sParam, record);
    }
    if (CDlgEventList* panel = GetEventPanel()) {
        panel->AddAlarm(*alarm);
        panel->UpdateVehicleMapInfo(device);
    }
    // Comes last because the download and the save dialog are modal; the alarm is in the list
    // before they open.
    if (type == 130)
        OnPictureReadyAlarm(device, *alarm);
}

void CMainDlg::OnTalkRequestAlarm(CDevBase* device, const GPSAlarmInfo& alarm)
{
    // A vehicle that is already being talked to does not lead to a second question.
    if (GetTalkbackSession().IsTalkingTo(device->GetIdno()))
        return;
    // The question is modal, so a minimised window is brought back first to let the operator see
    // it.
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    const uint32_t packed = alarm.nAlarmTime;
    CString time;
    // The time is packed into bits: the hour in 15 to 19, the minute in 20 to 25, the second in 26
    // to 31. A value of 1038352384 has 8, 30 and 15 there and reads 08:30:15.
    time.Format(L"%02d:%02d:%02d", (packed >> 15) & 0x1F, (packed >> 20) & 0x3F, (packed >> 26) & 0x3F);
    const CString name = device->GetName(), idno = device->GetIdno();
    const CString question = FormatLanguageText(LangText(kTalkRequestTextId),
                                                {name.GetString(), idno.GetString(), time.GetString()});
    if (AskTalkRequest(question))
        RequestTalk(static_cast<WPARAM>(device->GetId()));
}

bool CMainDlg::AskTalkRequest(const CString& question) { return ShowMessageText(question, 1) == IDOK; }

void CMainDlg::OnPictureReadyAlarm(CDevBase* device, const GPSAlarmInfo& alarm)
{
    // The dialogs below handle messages while they are open, so another picture alarm can arrive
    // during them. The guard turns it away, and it is not kept for later.
    if (static_cast<uint16_t>(alarm.nValue420) == 2 || alarm.nParam[2] == 0 || m_nModalGuard)
        return;
    FileRecord record;
    // Zeroed first because the two copies stop at 255 and 31 characters and add no null when the
    // source is longer.
    memset(&record, 0, sizeof record);
    strncpy(record.szFileName, alarm.szText, 255);
    strncpy(record.szDevId, alarm.szDevIDNO, 31);
    const uint32_t when = alarm.nDateTime;
    // The date sits below the time: the year in bits 0 to 5, the month in 6 to 9, the day in 10 to
    // 14. A year field of 24 means 2024, and the range ends at 2063.
    record.dwYear = (when & 0x3F) + 2000;
    record.dwMonth = (when >> 6) & 0xF;
    record.dwDay = (when >> 10) & 0x1F;
    // The begin is given in seconds since midnight, so 08:30:15 becomes 30615.
    record.dwBegin = ((when >> 15) & 0x1F) * 3600 + ((when >> 20) & 0x3F) * 60 + ((when >> 26) & 0x3F);
    record.dwValue308 = static_cast<uint32_t>(alarm.nParam[0]);
    record.dwValue312 = static_cast<uint32_t>(alarm.nParam[1]);
    record.dwValue316 = static_cast<uint32_t>(alarm.nParam[2]);
    record.dwValue320 = static_cast<uint32_t>(alarm.nParam[3]);
    record.dwValue324 = static_cast<uint32_t>(static_cast<int32_t>(alarm.sParam));
    const CString folder = MakeDeviceDateFolder(GetAppSettings().GetDownloadPath(), record);
    if (folder.IsEmpty())
        return;
    // The server's name becomes one plain file name inside the dated folder, whatever it holds.
    const CString local = folder + MakeSafePathComponent(GetSafeFileName(CString(record.szFileName)));
    // Held over both dialogs and cleared after the inner block has destroyed them and the
    // download. A return added in between would leave it set and shut out later pictures.
    m_nModalGuard = 1;
    {
        CFileDownload download(1);
        CWaitProgressDlg wait(this);
        wait.SetDownloadTask(&download, record, local);
        const INT_PTR result = wait.DoModal();
        // Stopped whatever the dialog returned, and before the local file is opened.
        download.Stop();
        if (result == IDOK) {
            if (FILE* file = _wfopen(local, L"rb")) {
                CString picture;
                // A download that holds a video key frame is turned into a picture, which then
                // replaces the local file under the same name. The file is closed before that copy
                // because it is the copy's target. If nothing could be made, the download stays as
                // it is and is shown all the same.
                const bool made = SaveIFrameAsPicture(file, picture);
                fclose(file);
                if (made) {
                    ::CopyFileW(picture, local, FALSE);
                    ::DeleteFileW(picture);
                }
            }
            CSnapshotSaveDlg dialog(this);
            dialog.SetDeviceChannel(device->GetId(), alarm.nParam[0]);
            dialog.SetPictureFile(local);
            dialog.DoModal();
        }
    }
    m_nModalGuard = 0;
}

void CMainDlg::RunAlarmAction(CDevBase* device, int online)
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

void CMainDlg::ShowChannel(int deviceId, int channel, const AlarmLinkEntry& entry)
{
    if (m_pSingleView)
        m_pSingleView->ShowChannel(deviceId, channel, &entry);
}

void CMainDlg::CloseChannel(int deviceId, int channel)
{
    if (m_pSingleView)
        m_pSingleView->CloseChannel(deviceId, channel);
}

void CMainDlg::PlayAlarmSound(const CString& file, int count)
{
    const CString path = m_strAlarmSoundFolder + file;
    // The cast selects the overload that takes a full path; with the string object itself this
    // method would call itself without end.
    PlayAlarmSound(static_cast<LPCWSTR>(path), count);
}

void CMainDlg::PlayAlarmSound(LPCWSTR file, int count)
{
    m_strSoundFile = file ? file : L"";
    // The count includes the play started here. With 3, this call plays once and leaves 2, and
    // OnSoundNotify starts the other two one after the other.
    m_nPlaysLeft = count;
    if (!m_pSoundPlayer)
        return;
    // The earlier sound ends first, so one alarm sound plays at a time and the latest request
    // wins. A count of 0 therefore just stops the sound.
    m_pSoundPlayer->Stop();
    if (m_nPlaysLeft > 0) {
        --m_nPlaysLeft;
        // Without a sound device the open fails and nothing repeats: no notice ever comes.
        if (m_pSoundPlayer->Play(m_hWnd, m_strSoundFile) != 0)
            m_nPlaysLeft = 0;
    }
}

void CMainDlg::RunAlarmLinkDlg()
{
    // The dialog's test sounds come with a full path and go to the overload that adds no folder.
    CDlgAlarmLink dialog(this, m_strAlarmSoundFolder, [this](LPCWSTR path, int count) { PlayAlarmSound(path, count); });
    dialog.DoModal();
}

void CMainDlg::StopAlarmSound()
{
    // Cleared before the stop, so a notice that is already queued finds no play left to start.
    m_nPlaysLeft = 0;
    if (m_pSoundPlayer)
        m_pSoundPlayer->Stop();
}

void CMainDlg::OnSoundNotify(WPARAM code)
{
    // Just a sound that played to its end leads to a repeat; one that was stopped or replaced
    // reports another code.
    if (code != MCI_NOTIFY_SUCCESSFUL || !m_pSoundPlayer)
        return;
    // The finished sound is closed before the next play, and also after the last one, when no play
    // follows.
    m_pSoundPlayer->Stop();
    if (m_nPlaysLeft > 0) {
        --m_nPlaysLeft;
        if (m_pSoundPlayer->Play(m_hWnd, m_strSoundFile) != 0)
            m_nPlaysLeft = 0;
    }
}

// The window takes ownership of the player and deletes the one it had before.
void CMainDlg::SetSoundPlayer(CMciSoundPlayer* player) { m_pSoundPlayer.reset(player); }

void CMainDlg::MonitorVehicle(int deviceId)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    CDlgEventList* panel = GetEventPanel();
    if (!device || !panel)
        return;
    panel->AddMonitoredVehicle(device, 0);
    panel->ShowVehicleOnMap(deviceId);
}

int CMainDlg::GetRecordingCount() { return LinkageRecordingCount(); }

void CMainDlg::SetRecordingState(int deviceId, int channel, bool start)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // The event is recorded even if the device is no longer known, with an empty name. Channels
    // count from 0 inside the program and from 1 in the text.
    const CString name = device ? device->GetName() : CString();
    AddEventRecord(104, FormatLanguageText(LangText(start ? 39705 : 39706), {name.GetString(), channel + 1}), 0);
    const int streamKind = GetAppSettings().GetDragMainStream();
    if (start)
        AddLinkageRecording(deviceId, channel, streamKind);
    else
        RemoveLinkageRecording(deviceId, channel, streamKind);
}

void CMainDlg::ShowRecordingNotice(int deviceId, int channel, int seconds, bool start)
{
    CDevBase* device = CDevStore::GetInstance().FindById(deviceId);
    // Unlike the event record, the notice needs the device for its name and its channel's name, so
    // an unknown device gets none.
    if (!device)
        return;
    const CString caption = LangText(start ? 39707 : 39709);
    const CString detail = FormatLanguageText(LangText(start ? 39708 : 39710), {seconds});
    ShowPopupNotice(
        LangText(39782) + L":" + device->GetName() + L"\r\n" + device->GetChannelName(channel) + L":" + detail,
        caption);
}

void CMainDlg::ShowRecordingLimit()
{
    ShowMessageText(FormatLanguageText(LangText(39704), {static_cast<int>(kMaxLinkageRecordings)}), MB_OK);
}

void CMainDlg::RemoveRecording(int deviceId, int channel)
{
    RemoveLinkageRecording(deviceId, channel, GetAppSettings().GetDragMainStream());
}

// ---- the watcher's reports ----

int CMainDlg::OnRecordingTimeout(void* context, const wchar_t* key, const uint32_t* span)
{
    CMainDlg* self = static_cast<CMainDlg*>(context);
    int deviceId = 0, channel = 0, streamKind = 0;
    // A key that does not give a device, a channel and a stream kind is ignored.
    if (!self || !ParseRecordingKey(key, &deviceId, &channel, &streamKind))
        return 0;
    // The whole device id travels: a 16-bit cut would stop another device's recording.
    RecordingFinishedNotice* notice = new (std::nothrow)
        RecordingFinishedNotice{deviceId, channel, streamKind, span ? *span : 0};
    HWND window = self->m_hWnd;
    // The notice belongs to OnRecordingFinished once it has been posted; if there is no window or
    // the post fails it is deleted here. When the memory for it cannot be had, the report is
    // dropped.
    if (notice && (!window || !::PostMessageW(window, kRecordingFinishedMessage, reinterpret_cast<WPARAM>(notice), 0)))
        delete notice;
    return 0;
}

void CMainDlg::OnRecordingFinished(RecordingFinishedNotice* notice)
{
    std::unique_ptr<RecordingFinishedNotice> owned(notice);
    if (!notice)
        return;
    CDevBase* device = CDevStore::GetInstance().FindById(notice->nDeviceId);
    const CString name = device ? device->GetName() : CString();
    AddEventRecord(104, FormatLanguageText(LangText(39706), {name.GetString(), notice->nChannel + 1}), 0);
    // The stream kind comes from the key the recording was watched under and not from the present
    // setting, which may have changed since.
    RemoveLinkageRecording(notice->nDeviceId, notice->nChannel, notice->nStreamKind);
    if (CDlgDevTree* tree = device ? GetDeviceTreePanel() : nullptr)
        tree->NotifyDeviceChanged(device, 0, 0);
    // Whole seconds are shown and the remainder is cut off: 30500 milliseconds read as 30.
    ShowRecordingNotice(notice->nDeviceId, notice->nChannel, static_cast<int>(notice->nMilliseconds / 1000), false);
}

int CMainDlg::OnIdleTimeout(void* context)
{
    CMainDlg* self = static_cast<CMainDlg*>(context);
    // At most one idle message waits in the queue. The exchange sets the flag and tells whether it
    // was set already, so repeated reports do not pile up while the window is busy.
    if (!self || InterlockedExchange(&self->m_nIdlePending, 1) != 0)
        return 0;
    HWND window = self->m_hWnd;
    if (!window || !::PostMessageW(window, kIdleMessage, 0, 0))
        InterlockedExchange(&self->m_nIdlePending, 0);
    return 0;
}

void CMainDlg::OnIdle()
{
    // Cleared before the video is closed, so a new idle period can be reported from here on.
    InterlockedExchange(&m_nIdlePending, 0);
    // No input for the configured time: the grid's windows close their video.
    ForEachGridPane(&CLiveViewPane::CloseAllVideo);
}

void CMainDlg::DrainQueuedBlocks()
{
    MSG msg;
    // The equal lower and upper bounds pick out one message kind at a time. Each kind is freed the
    // way its block was made: answers by the library, notices by delete, alarm blocks by delete[].
    // It has to run after the senders have stopped, since a block posted later would stay behind.
    while (PeekMessageW(&msg, m_hWnd, kServerMessage, kServerMessage, PM_REMOVE))
        LINKDESK_MCReleaseMsg(reinterpret_cast<_tagMCAnswer*>(msg.wParam));
    while (PeekMessageW(&msg, m_hWnd, kRecordingFinishedMessage, kRecordingFinishedMessage, PM_REMOVE))
        delete reinterpret_cast<RecordingFinishedNotice*>(msg.wParam);
    while (PeekMessageW(&msg, m_hWnd, kAlarmMessage, kAlarmMessage, PM_REMOVE))
        delete[] reinterpret_cast<uint8_t*>(msg.lParam);
}
