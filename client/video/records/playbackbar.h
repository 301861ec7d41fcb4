#pragma once
#include <windows.h>
#include "cdialog.h"
#include "imagebutton.h"
#include "prosliderctrl.h"
#include "richtiphost.h"
#include "skinsliderstatic.h"

class CPlaybackSession;
struct RecordFileInfo;

// The control bar of the playback pane (template 341): position slider with the received part, the
// start, end and current times, play/pause, stop, key frames only, capture, the rate, sound and
// volume. It owns the playback session. Main thread.
class CPlaybackBar : public CDialog {
public:
    enum { kStopped = 0, kPlaying = 1, kPaused = 2 };
    enum { kTimerRate = 1, kTimerPosition = 2, kTimerReceived = 3 };

    explicit CPlaybackBar(CWnd* pParent = nullptr);
    ~CPlaybackBar() override;

    void StartPlayback(const RecordFileInfo* record, int channel, int startMs, int lengthMs, HWND window);
    void StopPlayback();
    void OnPlayButton();
    void OnKeyFramesButton();
    void OnSoundButton();
    void OnCaptureButton();
    // The slider released at its position.
    void SeekToSlider();

    int GetState() const { return m_nState; }
    bool IsKeyFramesOnly() const { return m_bKeyFramesOnly; }
    bool IsSoundOn() const { return m_bSoundOn; }
    CPlaybackSession* GetSession() const { return m_pSession; }
    CProSliderCtrl& GetSlider() { return m_slider; }
    const CString& GetCurrentText() const { return m_strCurrent; }
    const CString& GetRateText() const { return m_strRate; }
    const CString& GetStartText() const { return m_strStart; }
    const CString& GetEndText() const { return m_strEnd; }
    // One pass of a timer, as its tick would run it.
    void RunTimer(UINT_PTR id);

    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnHScroll(UINT code, UINT pos, CWnd* pScrollBar) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void RefreshPlayButton();
    void RefreshSoundButton();
    void RefreshEnabled();
    void KillTimers();
    void Layout();
    void RepaintTexts();

    CProSliderCtrl m_slider;
    CSkinSliderStatic m_volume;
    CSkinButton m_btnPlay, m_btnStop, m_btnKeyFrames, m_btnCapture, m_btnSound;
    CPlaybackSession* m_pSession;
    int m_nState;
    bool m_bSoundOn;
    bool m_bKeyFramesOnly;
    bool m_bDragging;
    // The server fell silent: the rate box says so until the playback plays on or stops.
    bool m_bSilent;
    CString m_strStart, m_strEnd, m_strCurrent, m_strRate;
    RECT m_rcStart, m_rcEnd, m_rcCurrent, m_rcRate;
    CRichTipHost m_tips;
};
