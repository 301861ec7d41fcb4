#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "cstring.h"
#include "imagebackdlg.h"
#include "imagebutton.h"
#include "skinlabel.h"

class CUiImage;

// The control panel's voice page (IDD 163): one voice session at a time, talk with one device,
// listening to one channel of one device, or a broadcast to several, over the process-wide voice
// channels (voicesessions.h). Started by its button after a target choice or from outside through
// OpenVoice; statuses arrive as posted messages carrying the identity of the channel they belong to.
// Main thread only.
class CTalkPanel : public CImageBackDlg {
public:
    enum { IDD = 163, kTimerAutoClose = 0 };
    enum Mode { kTalk = 0, kListen = 1, kBroadcast = 2, kModeCount = 3 };
    // Kinds of OpenVoice.
    enum { kKindTalk = 2, kKindListen = 3 };
    static constexpr int kNoChannel = 98;
    static constexpr UINT kListenStatus = WM_USER + 4096;
    static constexpr UINT kTalkStatus = WM_USER + 4097;
    static constexpr UINT kBroadcastStatus = WM_USER + 4098;
    static constexpr UINT kAutoClosePeriodMs = 1000;
    static constexpr int kTargetTextLimit = 15;

    // The modes the user is offered (talk, listen, broadcast) and the radios shown before: the radios
    // left shown and the mode chosen.
    struct ModePlan {
        bool radios[kModeCount];
        int mode;
    };
    static ModePlan PlanModes(const bool allowed[kModeCount], const bool shownBefore[kModeCount], int currentMode);
    // The target line of a talk or listen: the name, with the channel's name (or the all-channels
    // text for channel 98) in brackets when listening to a channel.
    static CString FormatTarget(int mode, const CString& deviceName, int channel, const CString& channelName,
                                const CString& allChannels);
    // The broadcast's line: names joined by "," until the text passes the limit, then " ...".
    static CString JoinBroadcastNames(const std::vector<CString>& names);
    // The status line's text for a status of the kind (its message).
    static int StatusTextId(UINT message, int status);
    // The device or the server refused the talk: told to the operator, and the page goes idle.
    static bool IsTalkRefusal(UINT message, int status);
    // Whether a session started at `startTick` is due to end by itself at `now`.
    static bool IsAutoCloseDue(uint32_t startTick, uint32_t now, int seconds);

    explicit CTalkPanel(CWnd* pParent = nullptr);
    ~CTalkPanel() override;

    // Starts a session for a target from outside: kind 2 talk, 3 listen on the channel (98 none).
    // Without the right of the kind the operator is told so and nothing opens.
    void OpenVoice(int deviceId, int kind, int channel);
    // The start/stop button.
    void OnStartStop();
    // Before live sound goes on: 1 when it may (no session, or the operator stopped it).
    int ConfirmStop();
    void ApplySettings();
    void StopAndReset();

    bool IsRunning() const { return m_nRunning != 0; }
    int GetMode() const { return m_nMode; }
    int GetTargetDevice() const { return m_nTargetDevice; }
    int GetTargetChannel() const { return m_nTargetChannel; }
    const std::vector<int>& GetBroadcastList() const { return m_vecBroadcast; }
    const CString& GetStatusText() const { return m_strStatus; }
    const CString& GetTargetText() const { return m_strTarget; }
    uint32_t GetStartTick() const { return m_dwStartTick; }

    BOOL OnInitDialog() override;

protected:
    // The device choice in the selection dialog: one device (with its channel in listen mode) or
    // several for a broadcast; 1 when the operator confirmed.
    virtual int SelectTarget(bool multiple);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    void OnDestroy() override;

private:
    int StartSession();
    int StartTalkback();
    int StartListen();
    int OpenListen(int channel);
    int StartBroadcast();
    void StopSession();
    void SetRunning(bool running);
    void UpdateTargetText();
    void SetStatusText(const CString& text);
    void RepaintUnder(CWnd& line);
    void DrawExtra(CDC* pDC) override;
    void FitModeRow(int cx);
    // The dialog data: the mode into the radios.
    void WriteMode();
    void ReadMode();
    void OnTalkRefused();

    CImageButton m_btnStart;
    CSkinLabel m_lblStatus;
    CSkinLabel m_lblTarget;
    int m_nMode;
    CString m_strStatus;
    CString m_strTarget;
    int m_nTargetDevice;
    int m_nTargetChannel;
    std::vector<int> m_vecBroadcast;
    int m_nRunning;
    uint32_t m_dwStartTick;
    std::unique_ptr<CUiImage> m_pBackPicture;
    HBRUSH m_hClearBrush;
    HBRUSH m_hRadioBrush;
};
