#pragma once
#include <windows.h>
#include "leftpanehost.h"

class CDlgDevList;

// The control panel under the left tab bar (IDD 200; colour, PTZ, voice and status tabs). For now
// the status page alone fills it; the other pages and the tab row come with their own work, which
// fills OpenVoiceTab, StopVoice and SetPtzSwitchState.
class CControlPanel : public CLeftControlPanel {
public:
    enum { IDD = 200 };
    explicit CControlPanel(CWnd* pParent = nullptr);
    ~CControlPanel() override;

    void SetPtzSwitchState(int light, int wiper, int extra) override;
    void SetStatusDevice(int deviceId) override;
    void ApplySettings() override;
    // Talk (mode 2, channel 98) or listen (mode 3) on the voice page; the running voice stopped.
    virtual void OpenVoiceTab(int deviceId, int mode, int channel);
    virtual void StopVoice(int deviceId);

    void Layout();

    CDlgDevList* GetStatusPage() const { return m_pStatus; }

    // Places `count` buttons in one row centred in the client width of the first button's parent:
    // each gets `buttonWidth` and the first button's height, `gap` pixels apart, at `y`. The moves go
    // into `batch` when it is a deferred-position batch (which is updated), else happen at once.
    static void CenterButtonRow(CWnd* const* buttons, int count, int buttonWidth, int gap, int y, HDWP* batch);

    BOOL OnInitDialog() override;

protected:
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    CDlgDevList* m_pStatus;
};
