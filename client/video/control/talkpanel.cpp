/*
 * Runs the voice page, where one of three sessions (talkback, listen or broadcast) is started and
 * stopped according to the chosen mode. Starting comes from the page's button, after a device
 * dialog, or from outside through OpenVoice; both reach StartSession and then SetRunning when it
 * succeeds. The sessions report back by window messages, which become the status line unless they
 * belong to a session that is no longer current. A timer ends a voice that has run for the
 * configured time. The status and target labels stay hidden and serve as places, while the page
 * draws their texts itself.
 */
#include "video/control/talkpanel.h"
#include <vector>
#include "cdc.h"
#include "video/control/controlpagesres.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "devices/devtreehost.h"
#include "devices/dlgselectdevices.h"
#include "core/langtext.h"
#include "core/useroptions.h"
#include "messageboxdlg.h"
#include "timeutil.h"
#include "uiimage.h"
#include "uitheme.h"
#include "video/core/videoactions.h"
#include "video/core/videosettings.h"
#include "video/control/voicesessions.h"

namespace {
// Room after a radio's box before its caption, and after the caption.
const int kRadioTextGap = 6;
// By mode: talk, listen, broadcast.
const int kRadioIds[CTalkPanel::kModeCount] = {IDC_TALK_MODE_TALK, IDC_TALK_MODE_LISTEN, IDC_TALK_MODE_BROADCAST};
// This table and the ones beside it are indexed by mode, so their order must match kTalk, kListen
// and kBroadcast.
const int kRadioTextIds[CTalkPanel::kModeCount] = {25023, 25024, 25022};
// The display flag and the right that offer each mode.
const int kModeFlags[CTalkPanel::kModeCount] = {8, 9, 10};
const int kModeRights[CTalkPanel::kModeCount] = {626, 624, 623};
const int kStartTextId = 25030;
const int kStopTextId = 25031;
const int kAllChannelsTextId = 25051;
const int kTalkFailedTextId = 21002;
const int kListenFailedTextId = 25049;
const int kBroadcastFailedTextId = 26002;
const int kConfirmStopTextId = 25027;
const int kTalkRefusedTextId = 25029;
const int kTalkCaptionTextId = 25023;
const int kTalkRefusedEventKind = 104;
const int kFullVolume = 100;
// Places from the panel's bottom edge.
const int kButtonLift = 30;
// The status line ends 35 pixels above the bottom and the button starts at 30, which leaves 5
// between them.
const int kStatusLift = 35;
const int kLineGap = 5;
const COLORREF kRadioColour = RGB(209, 225, 240);

// A negative id, such as the -1 that marks no target, gives null without a search in the store.
CDevBase* FindDevice(int deviceId) { return deviceId >= 0 ? CDevStore::GetInstance().FindById(deviceId) : nullptr; }
}  // namespace

// Chooses talk when allowed, else broadcast, else listen, so listen is also the result when
// nothing is allowed. A radio shows only if it was shown before and its mode is allowed. With talk
// and listen allowed, one radio is hidden and two remain; with listen alone two are hidden, and
// the last one goes as well.
CTalkPanel::ModePlan CTalkPanel::PlanModes(const bool allowed[kModeCount], const bool shownBefore[kModeCount],
                                           int currentMode)
{
    ModePlan plan = {};
    plan.mode = currentMode;
    if (allowed[kTalk])
        plan.mode = kTalk;
    else
        plan.mode = allowed[kBroadcast] ? kBroadcast : kListen;
    int hidden = 0;
    for (int i = 0; i < kModeCount; ++i) {
        plan.radios[i] = shownBefore[i] && allowed[i];
        hidden += plan.radios[i] ? 0 : 1;
    }
    // One mode left offers no choice.
    if (hidden >= 2)
        for (bool& radio : plan.radios)
            radio = false;
    return plan;
}

// Only a listen names a channel, as "device(channel)"; kNoChannel stands for all channels and
// takes that text instead. Talk, broadcast and a negative channel give the device name alone.
CString CTalkPanel::FormatTarget(int mode, const CString& deviceName, int channel, const CString& channelName,
                                 const CString& allChannels)
{
    if (channel < 0 || mode != kListen)
        return deviceName;
    CString text;
    text.Format(L"%s(%s)", deviceName.GetString(),
                channel == kNoChannel ? allChannels.GetString() : channelName.GetString());
    return text;
}

CString CTalkPanel::JoinBroadcastNames(const std::vector<CString>& names)
{
    CString text;
    for (const CString& name : names) {
        if (!text.IsEmpty())
            text += L",";
        text += name;
        // The length is checked after a whole name was added, so no name is cut in the middle; the
        // text can pass the limit by part of the last name and the dots.
        if (text.GetLength() > kTargetTextLimit) {
            text += L" ...";
            break;
        }
    }
    return text;
}

// Status 0 has a text of its own for each kind of message, and -15 has one for a listen. Other
// values share text 25050. The default branch serves the broadcast messages.
int CTalkPanel::StatusTextId(UINT message, int status)
{
    switch (message) {
    case kListenStatus:
        return status == 0 ? 25041 : status == -15 ? 10544 : 25050;
    case kTalkStatus:
        return status == 0 ? 21008 : 25050;
    default:
        return status == 0 ? 26005 : 25050;
    }
}

// These two codes do more than change the status line: OnAppMessage hands them to OnTalkRefused,
// which ends the talk.
bool CTalkPanel::IsTalkRefusal(UINT message, int status)
{
    return message == kTalkStatus && (status == -13 || status == -14);
}

// Zero or fewer seconds switch the automatic close off. The unsigned difference stays right when
// the tick count wraps: from 0xFFFFFF00 to 0x00000100 it is 0x200, or 512 ms.
bool CTalkPanel::IsAutoCloseDue(uint32_t startTick, uint32_t now, int seconds)
{
    if (seconds <= 0)
        return false;
    return now - startTick >= static_cast<uint32_t>(seconds) * 1000u;
}

CTalkPanel::CTalkPanel(CWnd* pParent)
    : CImageBackDlg(IDD, pParent), m_nMode(kTalk), m_nTargetDevice(-1), m_nTargetChannel(-1), m_nRunning(0),
      m_dwStartTick(0), m_hClearBrush(nullptr), m_hRadioBrush(nullptr)
{
}

CTalkPanel::~CTalkPanel() = default;

// Prepares the controls, hides those the page draws itself, and connects the talkback and
// broadcast sessions to this window. The listen session gets its window later, in OpenListen.
BOOL CTalkPanel::OnInitDialog()
{
    CImageBackDlg::OnInitDialog();
    for (int i = 0; i < kModeCount; ++i)
        SetDlgItemText(kRadioIds[i], LangText(kRadioTextIds[i]));
    if (m_btnStart.SubclassDlgItem(IDC_TALK_START, this))
        m_btnStart.SetImages(nullptr, nullptr);
    m_btnStart.SetCaption(LangText(kStartTextId));
    m_lblStatus.SubclassDlgItem(IDC_TALK_STATUS, this);
    m_lblTarget.SubclassDlgItem(IDC_TALK_TARGET, this);
    // They keep their texts and places; the page draws them and the mode frame (DrawExtra), since
    // children that draw no background of their own show nothing good through a clipping parent.
    m_lblStatus.ShowWindow(SW_HIDE);
    m_lblTarget.ShowWindow(SW_HIDE);
    if (HWND frame = ::GetDlgItem(m_hWnd, IDC_TALK_MODE_FRAME))
        ::ShowWindow(frame, SW_HIDE);
    m_pBackPicture.reset(CUiImage::Create(1));
    if (m_pBackPicture && m_pBackPicture->LoadFile(GetSkinPath() + L"pane_voip.png"))
        SetBackgroundImage(m_pBackPicture.get());
    // The null brush is a stock object and is not deleted; the radio brush is created here and
    // freed in OnDestroy.
    m_hClearBrush = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    m_hRadioBrush = ::CreateSolidBrush(kRadioColour);
    GetTalkbackSession().SetNotifyWindow(m_hWnd, kTalkStatus);
    GetBroadcastSession().SetNotifyWindow(m_hWnd, kBroadcastStatus);
    WriteMode();
    RECT client = {};
    GetClientRect(&client);
    // Called by hand because OnSize returns early while the button and labels are not yet wrapped,
    // so an earlier size message would have placed nothing.
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    return TRUE;
}

// A mode is offered when both its display flag and its right are set. PlanModes then decides the
// mode and the radios, and the row is laid out again because the number of shown radios may have
// changed.
void CTalkPanel::ApplySettings()
{
    const CVideoSettings& settings = CVideoSettings::Get();
    bool allowed[kModeCount], shown[kModeCount];
    for (int i = 0; i < kModeCount; ++i) {
        allowed[i] = settings.GetDisplayFlag(kModeFlags[i]) && settings.HasRight(kModeRights[i]);
        HWND radio = ::GetDlgItem(m_hWnd, kRadioIds[i]);
        // The radio's own style bit is read, since IsWindowVisible would also say no while the
        // page or a parent is hidden.
        shown[i] = radio && (::GetWindowLongW(radio, GWL_STYLE) & WS_VISIBLE);
    }
    const ModePlan plan = PlanModes(allowed, shown, m_nMode);
    m_nMode = plan.mode;
    for (int i = 0; i < kModeCount; ++i)
        if (HWND radio = ::GetDlgItem(m_hWnd, kRadioIds[i]))
            ::ShowWindow(radio, plan.radios[i] ? SW_SHOW : SW_HIDE);
    WriteMode();
    RECT client = {};
    GetClientRect(&client);
    FitModeRow(client.right);
}

void CTalkPanel::WriteMode()
{
    for (int i = 0; i < kModeCount; ++i)
        ::SendDlgItemMessageW(m_hWnd, kRadioIds[i], BM_SETCHECK, i == m_nMode ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Takes the mode from the checked radio; if none is checked, m_nMode keeps its value.
void CTalkPanel::ReadMode()
{
    for (int i = 0; i < kModeCount; ++i)
        if (::SendDlgItemMessageW(m_hWnd, kRadioIds[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            m_nMode = i;
}

// Keeps the flag, the radios, the caption and the status line in step. The radios are locked while
// a voice runs because StopSession chooses the session by m_nMode: a mode changed in between would
// stop the wrong one.
void CTalkPanel::SetRunning(bool running)
{
    m_nRunning = running ? 1 : 0;
    for (int id : kRadioIds)
        if (HWND radio = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(radio, running ? FALSE : TRUE);
    m_btnStart.SetCaption(LangText(running ? kStopTextId : kStartTextId));
    if (m_btnStart.GetSafeHwnd())
        m_btnStart.Invalidate();
    if (!running)
        SetStatusText(CString());
}

void CTalkPanel::SetStatusText(const CString& text)
{
    // An unchanged text causes no repaint, so repeated status messages do not make the line
    // flicker.
    if (text == m_strStatus)
        return;
    m_strStatus = text;
    if (m_lblStatus.GetSafeHwnd()) {
        m_lblStatus.SetWindowText(text);
        RepaintUnder(m_lblStatus);
    }
}

// The page draws its two lines itself, over its background in one buffered paint (DrawExtra): a
// transparent label repainted on its own would put the new text over the old one.
void CTalkPanel::RepaintUnder(CWnd& line)
{
    // Two points make up the rectangle, so one MapWindowPoints call turns both corners from screen
    // into client coordinates.
    RECT place = {};
    ::GetWindowRect(line.m_hWnd, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    ::InvalidateRect(m_hWnd, &place, FALSE);
}

// Draws the etched mode frame and the two text lines where the hidden controls stand, so OnSize
// and FitModeRow still decide the layout by moving those controls.
void CTalkPanel::DrawExtra(CDC* pDC)
{
    CImageBackDlg::DrawExtra(pDC);
    if (HWND frame = ::GetDlgItem(m_hWnd, IDC_TALK_MODE_FRAME)) {
        RECT box = {};
        ::GetWindowRect(frame, &box);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&box), 2);
        ::DrawEdge(pDC->GetSafeHdc(), &box, EDGE_ETCHED, BF_RECT);
    }
    HFONT font = GetFont();
    HGDIOBJ old = font ? ::SelectObject(pDC->GetSafeHdc(), font) : nullptr;
    ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
    for (CSkinLabel* line : {&m_lblTarget, &m_lblStatus}) {
        if (!line->GetSafeHwnd())
            continue;
        RECT place = {};
        ::GetWindowRect(line->m_hWnd, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
        // The text comes from the members, and the label supplies its place and colour.
        const CString& text = line == &m_lblTarget ? m_strTarget : m_strStatus;
        ::SetTextColor(pDC->GetSafeHdc(), line->m_crText);
        ::DrawTextW(pDC->GetSafeHdc(), text, text.GetLength(), &place, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (font)
        ::SelectObject(pDC->GetSafeHdc(), old);
}

// Stops the session that belongs to m_nMode, so it has to run before the mode is changed;
// OpenVoice keeps to that order.
void CTalkPanel::StopSession()
{
    switch (m_nMode) {
    case kTalk:
        GetTalkbackSession().Stop();
        break;
    case kListen:
        GetListenSession().Stop();
        break;
    default:
        GetBroadcastSession().Stop();
        break;
    }
}

// One button does both jobs. A running voice is stopped; otherwise the mode decides which device
// dialog opens and what starts after it. Closing the dialog without OK drops the target chosen
// earlier.
void CTalkPanel::OnStartStop()
{
    ReadMode();
    if (m_nRunning) {
        StopSession();
        SetRunning(false);
    } else if (m_nMode == kListen) {
        if (SelectTarget(false)) {
            if (StartSession())
                SetRunning(true);
        } else if (m_nTargetDevice != -1) {
            m_nTargetDevice = -1;
            UpdateTargetText();
        }
    } else if (m_nMode == kBroadcast) {
        if (SelectTarget(true)) {
            // OK with no device chosen starts nothing; the line is refreshed to show the empty
            // list.
            if (m_vecBroadcast.empty())
                UpdateTargetText();
            else if (StartSession())
                SetRunning(true);
        } else if (!m_vecBroadcast.empty()) {
            m_vecBroadcast.clear();
            UpdateTargetText();
        }
    } else if (CVideoSettings::Get().HasFeature(FeatureBit::kDeviceCallEdition)) {
        // Talk by the button is a call of the device's driver phone; a talk over the network starts
        // from outside only.
        if (SelectTarget(false))
            if (CDevBase* device = FindDevice(m_nTargetDevice))
                CVideoActions::Get().DeviceCall(device->GetIdno(), device->GetDriverPhone(), 1);
    }
    // Checks the radio of m_nMode again, so the radios and the mode agree on each path through the
    // method.
    WriteMode();
}

// Lets the operator pick one target, or several for a broadcast, and returns 1 only when the
// dialog ends with OK. Until then the stored target is not touched. Channels are offered for a
// listen alone.
int CTalkPanel::SelectTarget(bool multiple)
{
    ReadMode();
    // The dialog fills its tree from the process-wide store through the listener registry, which
    // keeps it current while it is open; a private copy of the store would not reach it.
    CDlgSelectDevices dialog(this);
    dialog.m_nCheckMode = multiple ? 1 : 0;
    dialog.m_nShowChannels = m_nMode == kListen ? 1 : 0;
    if (dialog.DoModal() != IDOK)
        return 0;
    if (multiple) {
        m_vecBroadcast = dialog.m_vecDevices;
    } else {
        m_nTargetDevice = dialog.m_nDevId;
        // The dialog's -1 means that no single channel was picked and is stored as kNoChannel,
        // which FormatTarget shows as all channels.
        m_nTargetChannel = dialog.m_nChannel == -1 ? kNoChannel : dialog.m_nChannel;
    }
    UpdateTargetText();
    return 1;
}

// Starts a voice for a given device without a dialog. The rights are checked before anything else,
// so a refused request leaves a running voice alone. The old session is stopped while m_nMode
// still names it, and only then do the mode and the target change.
void CTalkPanel::OpenVoice(int deviceId, int kind, int channel)
{
    const CVideoSettings& settings = CVideoSettings::Get();
    if (kind == kKindTalk && !settings.CheckRight(kModeRights[kTalk]))
        return;
    if (kind == kKindListen && !settings.CheckRight(kModeRights[kListen]))
        return;
    if (m_nRunning) {
        StopSession();
        SetRunning(false);
    }
    // A talk leaves the channel of an earlier listen in place, which does no harm to the target
    // line: FormatTarget ignores the channel outside listen mode.
    if (kind == kKindTalk) {
        m_nMode = kTalk;
    } else if (kind == kKindListen) {
        m_nMode = kListen;
        m_nTargetChannel = channel;
    }
    WriteMode();
    m_nTargetDevice = deviceId;
    UpdateTargetText();
    if (StartSession())
        SetRunning(true);
}

int CTalkPanel::StartSession()
{
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    const CVideoActions& actions = CVideoActions::Get();
    // The sound call is a toggle, so it is made only while live sound is on; otherwise it would
    // switch the sound on. A broadcast leaves live sound as it is.
    if (m_nMode != kBroadcast && actions.IsLiveSoundOn())
        actions.ToggleActiveSound();
    int started = 0;
    switch (m_nMode) {
    case kTalk:
        started = StartTalkback();
        break;
    case kListen:
        started = StartListen();
        break;
    default:
        started = StartBroadcast();
        break;
    }
    // The tick and timer are set whatever the start returned. After a failed start the timer still
    // runs, but StopAndReset stops no session while m_nRunning is 0. Setting the same timer id
    // again replaces the earlier timer.
    m_dwStartTick = GetTickNow();
    SetTimer(kTimerAutoClose, kAutoClosePeriodMs, nullptr);
    ::SetCursor(previous);
    return started;
}

// Returns 1 only when the device is in the store and Open gave 0; sound and volume follow on that
// path alone. A missing device returns 0 without a message, a failed Open shows one.
int CTalkPanel::StartTalkback()
{
    CDevBase* device = FindDevice(m_nTargetDevice);
    if (!device)
        return 0;
    CTalkbackSession& talk = GetTalkbackSession();
    if (talk.Open(device->GetIdno(), 0) != 0) {
        ShowMessageById(kTalkFailedTextId, 0);
        return 0;
    }
    talk.PlaySound();
    talk.SetVolume(kFullVolume);
    return 1;
}

int CTalkPanel::StartListen()
{
    // A negative channel, as after construction, is sent on as kNoChannel.
    const int channel = m_nTargetChannel < 0 ? kNoChannel : m_nTargetChannel;
    const int opened = OpenListen(channel);
    if (!opened || !FindDevice(m_nTargetDevice))
        return 0;
    CVideoActions::Get().StopSoundEverywhere();
    CListenSession& listen = GetListenSession();
    listen.PlaySound(1);
    listen.SetVolume(kFullVolume);
    return 1;
}

// A listen session that is already open counts as success and is not opened again.
int CTalkPanel::OpenListen(int channel)
{
    CListenSession& listen = GetListenSession();
    if (listen.IsOpen())
        return 1;
    // The window is set before Open, so that status messages sent during the opening already have
    // a receiver.
    listen.SetNotifyWindow(m_hWnd, kListenStatus);
    if (listen.Open(m_nTargetDevice, channel) != 0) {
        ShowMessageById(kListenFailedTextId, 0);
        return 0;
    }
    return 1;
}

int CTalkPanel::StartBroadcast()
{
    // An empty device list fails quietly, without the message that a failed Open shows.
    if (m_vecBroadcast.empty())
        return 0;
    if (GetBroadcastSession().Open(m_vecBroadcast) != 0) {
        ShowMessageById(kBroadcastFailedTextId, 0);
        return 0;
    }
    return 1;
}

// Ends a voice without asking, for a refused talk and for the automatic close. While none is
// running it only sets the radios again.
void CTalkPanel::StopAndReset()
{
    if (m_nRunning) {
        StopSession();
        SetRunning(false);
        if (m_lblStatus.GetSafeHwnd())
            m_lblStatus.UpdateWindow();
    }
    WriteMode();
}

// Returns 1 at once when nothing runs. Otherwise the operator decides: any answer but OK gives 0
// and the voice goes on.
int CTalkPanel::ConfirmStop()
{
    if (!m_nRunning)
        return 1;
    if (ShowMessageById(kConfirmStopTextId, 1) != IDOK)
        return 0;
    StopSession();
    SetRunning(false);
    WriteMode();
    return 1;
}

void CTalkPanel::UpdateTargetText()
{
    CString text;
    if (m_nMode == kBroadcast) {
        std::vector<CString> names;
        // Devices that have left the store are passed over, so the line names just those still
        // there.
        for (int id : m_vecBroadcast)
            if (CDevBase* device = FindDevice(id))
                names.push_back(device->GetName());
        text = JoinBroadcastNames(names);
    } else if (CDevBase* device = FindDevice(m_nTargetDevice)) {
        // The channel's name is asked for only when a single channel is chosen; kNoChannel takes
        // the all-channels text.
        const bool named = m_nTargetChannel >= 0 && m_nTargetChannel != kNoChannel;
        text = FormatTarget(m_nMode, device->GetName(), m_nTargetChannel,
                            named ? device->GetChannelName(m_nTargetChannel) : CString(), LangText(kAllChannelsTextId));
    }
    // A target no longer in the store leaves the line empty rather than naming the previous one.
    m_strTarget = text;
    if (m_lblTarget.GetSafeHwnd()) {
        m_lblTarget.SetWindowText(text);
        RepaintUnder(m_lblTarget);
    }
    if (m_nMode != kBroadcast)
        WriteMode();
}

// Reports the refusal as a popup and as a system event with the same text, then stops the talk.
// The device may have left the store meanwhile, in which case the name part is empty.
void CTalkPanel::OnTalkRefused()
{
    CDevBase* device = FindDevice(m_nTargetDevice);
    CString text;
    text.Format(L"%s:%s", device ? device->GetName().GetString() : L"", LangText(kTalkRefusedTextId).GetString());
    CVideoActions::Get().ShowPopupNotice(text, LangText(kTalkCaptionTextId));
    AddSystemEventToPanel(kTalkRefusedEventKind, text, true);
    StopAndReset();
}

// Sorts the session messages by kind and drops those whose lParam does not belong to the current
// session: a message posted just before a stop can arrive after it and would otherwise write an
// old status. Dropped messages still count as handled.
BOOL CTalkPanel::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const int status = static_cast<int>(wParam);
    *pResult = 0;
    switch (message) {
    case kListenStatus:
        if (!GetListenSession().IsCurrent(lParam))
            return TRUE;
        break;
    case kTalkStatus:
        if (!GetTalkbackSession().IsOpen() || !GetTalkbackSession().IsCurrent(lParam))
            return TRUE;
        break;
    case kBroadcastStatus:
        if (!GetBroadcastSession().IsOpen() || !GetBroadcastSession().IsCurrent(lParam))
            return TRUE;
        break;
    default:
        return CImageBackDlg::OnAppMessage(message, wParam, lParam, pResult);
    }
    // The refusal is tested before the status text is set, because StopAndReset clears that line
    // anyway.
    if (IsTalkRefusal(message, status)) {
        OnTalkRefused();
        return TRUE;
    }
    const int statusTextId = StatusTextId(message, status);
    SetStatusText(LangText(statusTextId));
    return TRUE;
}

void CTalkPanel::OnTimer(UINT_PTR id)
{
    if (id != kTimerAutoClose) {
        CImageBackDlg::OnTimer(id);
        return;
    }
    // The limit is read on each tick, so a changed setting already applies to the running voice.
    // With 30 seconds set, the voice ends on the first tick at or after 30000 ms.
    const int seconds = CVideoSettings::Get().GetVoiceClose();
    if (IsAutoCloseDue(m_dwStartTick, GetTickNow(), seconds)) {
        StopAndReset();
        // The timer outlives a stop by hand and ends here once the time is up; by then
        // StopAndReset has no session to stop, unless a new start has renewed the tick.
        KillTimer(kTimerAutoClose);
    }
}

BOOL CTalkPanel::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_TALK_START:
            OnStartStop();
            return TRUE;
        case IDC_TALK_MODE_TALK:
        case IDC_TALK_MODE_LISTEN:
        case IDC_TALK_MODE_BROADCAST:
            // Choosing a radio only records the mode; a session starts with the button.
            ReadMode();
            return TRUE;
        default:
            break;
        }
    }
    return CImageBackDlg::OnCommand(wParam, lParam);
}

void CTalkPanel::OnSize(UINT type, int cx, int cy)
{
    CImageBackDlg::OnSize(type, cx, cy);
    if (!m_btnStart.GetSafeHwnd() || !m_lblStatus.GetSafeHwnd() || !m_lblTarget.GetSafeHwnd())
        return;
    RECT button = {}, status = {}, target = {};
    m_btnStart.GetWindowRect(&button);
    m_lblStatus.GetWindowRect(&status);
    m_lblTarget.GetWindowRect(&target);
    const int buttonWidth = button.right - button.left;
    const int buttonHeight = button.bottom - button.top;
    const int statusHeight = status.bottom - status.top;
    const int targetHeight = target.bottom - target.top;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    m_btnStart.SetWindowPos(nullptr, (cx - buttonWidth) / 2, cy - kButtonLift, buttonWidth, buttonHeight, flags);
    const int statusTop = cy - kStatusLift - statusHeight;
    m_lblStatus.SetWindowPos(nullptr, 0, statusTop, cx, statusHeight, flags);
    m_lblTarget.SetWindowPos(nullptr, 0, statusTop - kLineGap - targetHeight, cx, targetHeight, flags);
    FitModeRow(cx);
    Invalidate();
}

// The mode frame spans the page and its three radios share it evenly, so "Broadcast" is not cut off on a
// pane narrower than the template.
void CTalkPanel::FitModeRow(int cx)
{
    HWND frame = ::GetDlgItem(m_hWnd, IDC_TALK_MODE_FRAME);
    HWND first = ::GetDlgItem(m_hWnd, kRadioIds[0]);
    if (!frame || !first)
        return;
    RECT box = {}, radio = {};
    ::GetWindowRect(frame, &box);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&box), 2);
    ::GetWindowRect(first, &radio);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&radio), 2);
    // The frame's left edge serves as the margin on both sides, so it stays put however often the
    // row is fitted.
    const int margin = box.left;
    const int width = cx - 2 * margin;
    // Below 8 pixels for each mode, 24 in all, the row keeps its last layout, which avoids useless
    // or negative widths.
    if (width < kModeCount * 8)
        return;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(frame, nullptr, margin, box.top, width, box.bottom - box.top, flags);
    // The shown radios share the row; hidden ones keep their places.
    std::vector<HWND> shown;
    // The style bit is read here for the same reason as in ApplySettings: the row can be fitted
    // while the page itself is hidden.
    for (int i = 0; i < kModeCount; ++i) {
        HWND r = ::GetDlgItem(m_hWnd, kRadioIds[i]);
        if (r && (::GetWindowLongW(r, GWL_STYLE) & WS_VISIBLE))
            shown.push_back(r);
    }
    if (shown.empty())
        return;
    // The first radio's distance from the frame is used as the space at both ends. As that radio
    // is put back at the same offset, repeated calls do not shift the row.
    const int inset = radio.left - box.left;
    const int row = width - 2 * inset;
    const int count = static_cast<int>(shown.size());
    // Each radio gets its box and its caption, and the rest of the row is shared evenly; a row too
    // narrow for all captions is shared evenly as it is.
    std::vector<int> widths(shown.size(), 0);
    int needed = 0;
    HDC dc = ::GetDC(m_hWnd);
    for (size_t i = 0; i < shown.size(); ++i) {
        wchar_t caption[64] = {};
        const int length = ::GetWindowTextW(shown[i], caption, 64);
        // Each caption is measured in its radio's own font, and the DC's old font is restored
        // before the next one.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(shown[i], WM_GETFONT, 0, 0)));
        SIZE text = {};
        ::GetTextExtentPoint32W(dc, caption, length, &text);
        ::SelectObject(dc, old);
        widths[i] = text.cx + ::GetSystemMetrics(SM_CXMENUCHECK) + kRadioTextGap;
        needed += widths[i];
    }
    ::ReleaseDC(m_hWnd, dc);
    const int spare = row - needed;
    int x = margin + inset;
    for (size_t i = 0; i < shown.size(); ++i) {
        // A row of 210 with needs of 60, 50 and 70 has 30 to spare, so the cells become 70, 60 and
        // 80. A row of 150 cannot hold the 180 needed and gives each 50. Two pixels of each cell
        // stay free as a gap to the next radio.
        const int cell = spare >= 0 ? widths[i] + spare / count : row / count;
        ::SetWindowPos(shown[i], nullptr, x, radio.top, cell - 2, radio.bottom - radio.top, flags);
        x += cell;
    }
}

// Gives the two labels a null brush, and the radios their solid brush when the UI style is 2;
// other cases go to the base class. The page keeps ownership of the brushes it returns.
HBRUSH CTalkPanel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor)
{
    const int id = pWnd ? ::GetDlgCtrlID(pWnd->m_hWnd) : 0;
    if (id == IDC_TALK_STATUS || id == IDC_TALK_TARGET) {
        pDC->SetBkMode(TRANSPARENT);
        return m_hClearBrush;
    }
    const bool radio = id == IDC_TALK_MODE_TALK || id == IDC_TALK_MODE_LISTEN || id == IDC_TALK_MODE_BROADCAST;
    if (radio && m_hRadioBrush && CVideoSettings::Get().GetUiStyle() == 2) {
        pDC->SetBkMode(TRANSPARENT);
        return m_hRadioBrush;
    }
    return CImageBackDlg::OnCtlColor(pDC, pWnd, ctlColor);
}

// Talkback and broadcast end with the page, and the talkback session is destroyed. The steps run
// before the base class's own OnDestroy, while m_hWnd can still be compared with the sessions'
// notify windows.
void CTalkPanel::OnDestroy()
{
    KillTimer(kTimerAutoClose);
    GetTalkbackSession().Stop();
    GetBroadcastSession().Stop();
    DestroyTalkbackSession();
    // The listen may go on without the panel, but must not post to a window that is gone.
    CListenSession& listen = GetListenSession();
    // The notify window is cleared only if it is still this one, so a window that has taken over
    // the session keeps its messages.
    if (listen.GetNotifyWindow() == m_hWnd)
        listen.SetNotifyWindow(nullptr, 0);
    CBroadcastSession& broadcast = GetBroadcastSession();
    if (broadcast.GetNotifyWindow() == m_hWnd)
        broadcast.SetNotifyWindow(nullptr, 0);
    if (m_hRadioBrush)
        ::DeleteObject(m_hRadioBrush);
    m_hRadioBrush = nullptr;
    m_hClearBrush = nullptr;
    // The background pointer is withdrawn before the picture behind it is freed.
    SetBackgroundImage(nullptr);
    m_pBackPicture.reset();
    CImageBackDlg::OnDestroy();
}
