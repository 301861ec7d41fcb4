/*
 * Controls one playback session from a strip of buttons, a position slider and a volume slider.
 * StartPlayback, StopPlayback, the Play button and the session's state messages move m_nState
 * between stopped, playing and paused, and the Refresh methods bring the controls into line with
 * it. Three one-second timers poll the session for rate, position and received share. The session
 * is made in OnInitDialog, because it reports to this window, and is freed in OnDestroy; the
 * methods that use it check for null.
 */
#include "video/records/playbackbar.h"
#include <new>
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "core/langtext.h"
#include "video/records/playbacksession.h"
#include "video/core/recordfileinfo.h"
#include "video/records/recordmessages.h"
#include "video/records/recordpanelsres.h"
#include "uicolorstore.h"
#include "uifonts.h"
#include "uiformat.h"
#include "uitheme.h"
#include "video/live/videownd.h"

namespace {
// The stem picks the files in the skin folder: playback_stop gives playback_stop.jpg for the first
// picture and playback_stop_over.jpg for the other two.
void SetButtonImages(CSkinButton& button, LPCWSTR stem)
{
    const CString skin = GetSkinPath();
    button.SetImages(skin + stem + L".jpg", skin + stem + L"_over.jpg", skin + stem + L"_over.jpg");
}
}

CPlaybackBar::CPlaybackBar(CWnd* pParent)
    : CDialog(IDD_PLAYBACK_BAR, pParent), m_pSession(nullptr), m_nState(kStopped), m_bSoundOn(true),
      m_bKeyFramesOnly(false), m_bDragging(false), m_bSilent(false), m_rcStart{}, m_rcEnd{}, m_rcCurrent{}, m_rcRate{}
{
}

CPlaybackBar::~CPlaybackBar()
{
    // The window is destroyed here, while the object is still a CPlaybackBar, so that OnDestroy of
    // this class runs. It frees the session and sets it to null, which makes the delete below
    // harmless.
    if (m_hWnd)
        DestroyWindow();
    delete m_pSession;
}

BOOL CPlaybackBar::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pSession = new (std::nothrow) CPlaybackSession;
    if (m_pSession) {
        m_pSession->SetOwner(m_hWnd, WM_PLAYBACK_STATE);
        // The same scale as the slider's range below, so positions pass between session and slider
        // without conversion.
        m_pSession->SetScale(100);
    }
    const CUiColorStore& colours = CUiColorStore::GetInstance();
    m_slider.SubclassDlgItem(IDC_PLAYBAR_POSITION, this);
    m_slider.SetBackgroundColor(colours.GetColor(46));
    m_slider.SetThumbColor(colours.GetPlaybackThumbColor());
    m_slider.SetProgressColor(colours.GetPlaybackProgressColor());
    m_slider.SetChannelColor(colours.GetColor(47));
    // The slider gets what lies behind it through OnPrintClient, which paints the background
    // without the texts.
    m_slider.TakeBackgroundFromParentPaint();
    m_slider.SetRange(0, 100);
    m_slider.SetProgressRange(0, 100);
    m_volume.SubclassDlgItem(IDC_PLAYBAR_VOLUME, this);
    m_volume.SetChannelBitmaps(IDB_PLAYBACK_VOLUME, IDB_PLAYBACK_VOLUME_ACTIVE, TRUE, 0xFF000000);
    m_volume.SetRange(0, 100);
    m_volume.SetPos(30);
    m_volume.SetPageSize(10);
    m_btnPlay.SubclassDlgItem(IDC_PLAYBAR_PLAY, this);
    m_btnStop.SubclassDlgItem(IDC_PLAYBAR_STOP, this);
    m_btnKeyFrames.SubclassDlgItem(IDC_PLAYBAR_IFRAME, this);
    m_btnCapture.SubclassDlgItem(IDC_PLAYBAR_CAPTURE, this);
    m_btnSound.SubclassDlgItem(IDC_PLAYBAR_SOUND, this);
    // The pictures say what the buttons do; their window texts are the tips.
    for (CSkinButton* button : {&m_btnPlay, &m_btnStop, &m_btnKeyFrames, &m_btnCapture, &m_btnSound})
        button->SetCaption(L" ");
    SetButtonImages(m_btnKeyFrames, L"playback_i_fram");
    SetButtonImages(m_btnStop, L"playback_stop");
    SetButtonImages(m_btnCapture, L"playback_cap");
    ::SetWindowTextW(m_btnKeyFrames.GetSafeHwnd(), LangText(27106));
    ::SetWindowTextW(m_btnStop.GetSafeHwnd(), LangText(27103));
    ::SetWindowTextW(m_btnCapture.GetSafeHwnd(), LangText(39009));
    // These run before the tips are attached, so at this point they set pictures, window texts and
    // enabled states only.
    RefreshPlayButton();
    RefreshSoundButton();
    RefreshEnabled();
    m_tips.Attach(this);
    Layout();
    return TRUE;
}

void CPlaybackBar::OnDestroy()
{
    // The timers stop before the session goes, so no tick is left to ask for it.
    KillTimers();
    if (m_pSession)
        m_pSession->Close();
    delete m_pSession;
    m_pSession = nullptr;
    CDialog::OnDestroy();
}

// Killing a timer that is not running does no harm, so callers need not know which ones are left.
void CPlaybackBar::KillTimers()
{
    for (UINT_PTR id : {kTimerPosition, kTimerRate, kTimerReceived})
        ::KillTimer(m_hWnd, id);
}

// The button shows what a click will do, not the present state: while playing it shows the pause
// picture and text.
void CPlaybackBar::RefreshPlayButton()
{
    const bool playing = m_nState == kPlaying;
    SetButtonImages(m_btnPlay, playing ? L"playback_pause" : L"playback_play");
    const CString tip = LangText(playing ? 27102 : 27101);
    ::SetWindowTextW(m_btnPlay.GetSafeHwnd(), tip);
    if (m_tips.GetTipWnd().GetSafeHwnd())
        m_tips.AddTool(&m_btnPlay, tip);
}

void CPlaybackBar::RefreshSoundButton()
{
    SetButtonImages(m_btnSound, m_bSoundOn ? L"playback_sound_open" : L"playback_sound_close");
    const CString tip = LangText(m_bSoundOn ? 16012 : 16011);
    ::SetWindowTextW(m_btnSound.GetSafeHwnd(), tip);
    if (m_tips.GetTipWnd().GetSafeHwnd())
        m_tips.AddTool(&m_btnSound, tip);
}

// Play and key frames are not in the list: Play can run the session's record again after a stop,
// and the key frame choice also counts for the next start. When stopped, both slider positions
// return to 0.
void CPlaybackBar::RefreshEnabled()
{
    const BOOL on = m_nState != kStopped;
    for (HWND hWnd : {m_btnStop.GetSafeHwnd(), m_btnCapture.GetSafeHwnd(), m_btnSound.GetSafeHwnd(), m_slider.GetSafeHwnd()})
        ::EnableWindow(hWnd, on);
    if (!on) {
        m_slider.SetPos(0);
        m_slider.SetProgressPos(0);
    }
}

void CPlaybackBar::StartPlayback(const RecordFileInfo* record, int channel, int startMs, int lengthMs, HWND window)
{
    if (!m_pSession)
        return;
    // A result other than 0 is a failure. The key frame choice made before or during an earlier
    // playback is handed over here.
    if (m_pSession->Start(record, channel, startMs, lengthMs, m_bKeyFramesOnly ? 1 : 0, window) != 0) {
        // The former playback's timers and handle go first; the state says stopped after that.
        StopPlayback();
        // StopPlayback returns early when the state was already stopped, so the handle is closed
        // and the state set here as well.
        m_pSession->Close();
        m_nState = kStopped;
        RefreshPlayButton();
        RefreshEnabled();
        return;
    }
    m_slider.SetPos(0);
    m_slider.SetProgressPos(0);
    // The sound choice outlives a playback, so it is applied to each new one.
    if (m_bSoundOn)
        m_pSession->PlaySound(1);
    // The Play button passes null to run the session's own record again; the start and end texts
    // from before still fit it then.
    if (record) {
        m_strStart = FormatDuration(static_cast<int>(record->dwStart));
        m_strEnd = FormatDuration(static_cast<int>(record->dwEnd));
    }
    m_nState = kPlaying;
    RefreshPlayButton();
    RefreshEnabled();
    // Setting a timer that already runs replaces it, so starting over a running playback does not
    // double the ticks.
    for (UINT_PTR id : {kTimerRate, kTimerPosition, kTimerReceived})
        ::SetTimer(m_hWnd, id, 1000, nullptr);
    RepaintTexts();
}

void CPlaybackBar::StopPlayback()
{
    if (m_nState == kStopped || !m_pSession)
        return;
    // Timers first, then stop, then close; the state changes before the refreshes, which read it.
    KillTimers();
    m_pSession->Stop();
    m_pSession->Close();
    m_nState = kStopped;
    m_bSilent = false;
    RefreshPlayButton();
    RefreshEnabled();
}

void CPlaybackBar::OnPlayButton()
{
    if (!m_pSession)
        return;
    // A click ends the silent condition, so the rate timer may write its text again.
    m_bSilent = false;
    if (m_nState == kPlaying) {
        m_pSession->Pause(1);
        m_nState = kPaused;
    } else if (m_nState == kPaused) {
        m_pSession->Pause(0);
        m_nState = kPlaying;
    } else {
        const RecordFileInfo& r = m_pSession->GetRecord();
        // The length is 64 bits wide but StartPlayback takes an int, so it is capped: 3600000 ms
        // passes unchanged, while 3000000000 ms becomes 2147483647, about 24.8 days.
        const int64_t length = CPlaybackSession::LengthMsOf(r);
        StartPlayback(nullptr, m_pSession->GetChannel(), 0, static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length),
                      nullptr);
    }
    RefreshPlayButton();
}

void CPlaybackBar::OnKeyFramesButton()
{
    // The flag changes even when nothing plays; StartPlayback reads it for the next record.
    m_bKeyFramesOnly = !m_bKeyFramesOnly;
    if (m_pSession)
        m_pSession->SetKeyFramesOnly(m_bKeyFramesOnly ? 1 : 0);
    m_btnKeyFrames.SetToggled(m_bKeyFramesOnly ? TRUE : FALSE);
    ::InvalidateRect(m_btnKeyFrames.GetSafeHwnd(), nullptr, FALSE);
    if (m_tips.GetTipWnd().GetSafeHwnd())
        m_tips.AddTool(&m_btnKeyFrames, LangText(m_bKeyFramesOnly ? 27110 : 27106));
}

void CPlaybackBar::OnSoundButton()
{
    // While stopped the choice cannot be changed, and the last one stays in force for the next
    // start.
    if (m_nState == kStopped || !m_pSession)
        return;
    m_bSoundOn = !m_bSoundOn;
    m_pSession->PlaySound(m_bSoundOn ? 1 : 0);
    RefreshSoundButton();
}

void CPlaybackBar::OnCaptureButton()
{
    if (m_nState == kStopped || !m_pSession)
        return;
    wchar_t folder[MAX_PATH + 1] = {0}, path[MAX_PATH + 1] = {0};
    // With 0 as the number, Windows picks a unique name and creates the file at once, so an empty
    // file exists before the capture writes to it.
    if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"Ostrelbmp", 0, path))
        return;
    if (m_pSession->Capture(path) != 0) {
        // A capture that failed leaves nothing behind.
        ::DeleteFileW(path);
        return;
    }
    // A device that is no longer in the store gives id 0; the snapshot dialog opens all the same.
    // The time passed on is the computer's clock at the capture, not the time in the recording.
    CDevBase* device = CDevStore::GetInstance().FindByIdno(m_pSession->GetDeviceIdno().GetString());
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    RunSnapshotDialog(path, now, device ? device->GetId() : 0, m_pSession->GetChannel());
}

// The slider's 0 to 100 is the session's scale, so the value goes over as it is. Clearing the flag
// lets the position timer move the thumb again.
void CPlaybackBar::SeekToSlider()
{
    if (m_pSession)
        m_pSession->Seek(m_slider.GetPos());
    m_bDragging = false;
}

void CPlaybackBar::RunTimer(UINT_PTR id)
{
    if (!m_pSession)
        return;
    // In the silent condition the rate box holds a message, which a new rate would overwrite.
    if (id == kTimerRate && m_nState != kStopped && !m_bSilent) {
        int rate = 0;
        m_pSession->GetFlowRate(rate);
        m_strRate.Format(L"%d KB/S", rate);
        ::InvalidateRect(m_hWnd, &m_rcRate, FALSE);
    } else if (id == kTimerPosition && m_nState == kPlaying && !m_bDragging) {
        // Reached only while playing with no drag under way; otherwise the tick would pull the
        // thumb from under the mouse. If the session has no position, thumb and text stay.
        int position = 0;
        CString text;
        if (m_pSession->GetPlayPosition(position, text)) {
            m_slider.SetPos(position);
            m_strCurrent = text;
            ::InvalidateRect(m_hWnd, &m_rcCurrent, FALSE);
        }
    } else if (id == kTimerReceived && m_nState != kStopped) {
        // This also runs while paused, so the received share can go on growing.
        int position = 0;
        if (m_pSession->GetReceivedPosition(position))
            m_slider.SetProgressPos(position);
    }
}

void CPlaybackBar::OnTimer(UINT_PTR id) { RunTimer(id); }

void CPlaybackBar::OnHScroll(UINT code, UINT pos, CWnd* pScrollBar)
{
    if (pScrollBar && pScrollBar->GetSafeHwnd() == m_slider.GetSafeHwnd()) {
        // Codes 0 to 7 are the slider's moves, from TB_LINEUP to TB_BOTTOM, and only mark a drag.
        // TB_ENDTRACK closes the series, so a long drag leads to one seek instead of one for each
        // step.
        if (code <= 7)
            m_bDragging = true;
        else if (code == TB_ENDTRACK)
            SeekToSlider();
        return;
    }
    CDialog::OnHScroll(code, pos, pScrollBar);
}

BOOL CPlaybackBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PLAYBAR_PLAY:
            OnPlayButton();
            return TRUE;
        case IDC_PLAYBAR_STOP:
            StopPlayback();
            return TRUE;
        case IDC_PLAYBAR_IFRAME:
            OnKeyFramesButton();
            return TRUE;
        case IDC_PLAYBAR_CAPTURE:
            OnCaptureButton();
            return TRUE;
        case IDC_PLAYBAR_SOUND:
            OnSoundButton();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CPlaybackBar::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_PLAYBACK_STATE && m_pSession) {
        *pResult = 0;
        // The session is stopped but not closed here, unlike in StopPlayback.
        if (wParam == PLAYBACK_ENDED || wParam == PLAYBACK_FAILED) {
            m_bSilent = false;
            KillTimers();
            m_pSession->Stop();
            m_nState = kStopped;
            // RefreshEnabled sets the sliders back in both cases; the difference is that the
            // current time stays readable after a failure.
            if (wParam == PLAYBACK_ENDED) {
                m_slider.SetPos(0);
                m_slider.SetProgressPos(0);
                m_strCurrent.Empty();
            }
            RefreshPlayButton();
            RefreshEnabled();
            RepaintTexts();
        } else if (wParam == PLAYBACK_SILENT && m_nState == kPlaying) {
            // The picture and the position stay; Play asks the server again.
            m_pSession->Pause(1);
            // Being in the paused state makes the next Play click resume the session. The flag
            // keeps the rate timer off the message put into the rate box.
            m_nState = kPaused;
            m_bSilent = true;
            m_strRate = LangText(27113);
            RefreshPlayButton();
            RepaintTexts();
        } else if (wParam == PLAYBACK_RECEIVED) {
            ::KillTimer(m_hWnd, kTimerRate);
            ::KillTimer(m_hWnd, kTimerReceived);
            // Everything has arrived, so the rate is cleared and the received bar is filled. The
            // position timer is left running because the playback itself goes on.
            m_strRate.Empty();
            m_slider.SetProgressPos(100);
            RepaintTexts();
        }
        return TRUE;
    }
    // The volume slider reports by its own messages, not through OnHScroll. While stopped the
    // message is still taken as handled, but nothing is sent to the session.
    if ((message == WM_SKINSLIDER_MOVING || message == WM_SKINSLIDER_MOVED) && wParam == IDC_PLAYBAR_VOLUME) {
        if (m_nState != kStopped && m_pSession)
            m_pSession->SetVolume(m_volume.GetPos());
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnAppMessage(message, wParam, lParam, pResult);
}

BOOL CPlaybackBar::PreTranslateMessage(MSG* pMsg)
{
    // Escape and Enter are kept from the base dialog, whose default handling would treat them as
    // Cancel and OK.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return FALSE;
    m_tips.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

void CPlaybackBar::Layout()
{
    // A size message can come before OnInitDialog has attached the controls; OnInitDialog calls
    // this again once they are ready.
    if (!m_slider.GetSafeHwnd())
        return;
    RECT c;
    ::GetClientRect(m_hWnd, &c);
    const int top = c.top + 4;
    // First row: start time, slider, end time. In a client area 600 wide the slider runs from 55
    // to 550, a width of 495. The lower limit of 0 keeps a very narrow window from giving a
    // negative width.
    m_rcStart = {c.left + 5, top, c.left + 55, top + 25};
    m_rcEnd = {c.right - 50, top, c.right, top + 25};
    ::SetWindowPos(m_slider.GetSafeHwnd(), nullptr, c.left + 55, top, std::max(0L, c.right - 50 - (c.left + 55)), 25,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    int x = c.left + 55;
    const int second = c.top + 30;
    RECT playRect;
    ::GetWindowRect(m_btnPlay.GetSafeHwnd(), &playRect);
    // The play button's height sets the height of the text boxes and the volume slider in the
    // second row.
    const int height = playRect.bottom - playRect.top;
    for (CSkinButton* button : {&m_btnPlay, &m_btnStop, &m_btnKeyFrames, &m_btnCapture}) {
        RECT r;
        ::GetWindowRect(button->GetSafeHwnd(), &r);
        ::SetWindowPos(button->GetSafeHwnd(), nullptr, x, second, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += (r.right - r.left) + 7;
    }
    // Takes back the gap added after the last button, which leaves the right edge of the capture
    // button.
    const int captureRight = x - 7;
    m_rcCurrent = {captureRight + 30, second, captureRight + 110, second + height};
    m_rcRate = {captureRight + 100, second, captureRight + 300, second + height};
    RECT sound;
    ::GetWindowRect(m_btnSound.GetSafeHwnd(), &sound);
    ::SetWindowPos(m_btnSound.GetSafeHwnd(), nullptr, c.right - 100, second, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The volume slider fills what is left beside the sound button, up to 5 from the edge. With a
    // client width of 600 and a sound button 24 wide it starts at 529 and is 66 wide.
    const int volumeLeft = c.right - 100 + (sound.right - sound.left) + 5;
    ::SetWindowPos(m_volume.GetSafeHwnd(), nullptr, volumeLeft, second, std::max(0L, c.right - 5 - volumeLeft), height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPlaybackBar::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Layout();
}

void CPlaybackBar::RepaintTexts()
{
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The background alone: the position slider takes what is behind it from here.
void CPlaybackBar::OnPrintClient(CDC* pDC, UINT)
{
    if (pDC)
        CUiColorStore::GetInstance().PaintPlaybackBack(pDC->GetSafeHdc(), m_hWnd);
}

void CPlaybackBar::OnPaint()
{
    CPaintDC dc(this);
    HDC hdc = dc.GetSafeHdc();
    CUiColorStore::GetInstance().PaintPlaybackBack(hdc, m_hWnd);
    // The former font is selected back at the end, before the paint DC is released.
    HGDIOBJ old = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, RGB(0, 0, 0));
    // The start time is aligned right and the end time left, so both sit close to the slider
    // between them.
    const struct {
        const CString* text;
        RECT* rect;
        UINT align;
    } boxes[] = {{&m_strStart, &m_rcStart, DT_RIGHT},
                 {&m_strEnd, &m_rcEnd, DT_LEFT},
                 {&m_strCurrent, &m_rcCurrent, DT_LEFT},
                 {&m_strRate, &m_rcRate, DT_LEFT}};
    for (const auto& b : boxes)
        ::DrawTextW(hdc, b.text->GetString(), -1, b.rect, DT_SINGLELINE | DT_VCENTER | b.align);
    ::SelectObject(hdc, old);
}
