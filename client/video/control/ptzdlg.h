#pragma once
#include <windows.h>
#include <memory>
#include "imagebackdlg.h"
#include "imagebutton.h"
#include "imagesliderwnd.h"

class CUiImage;

// The control panel's PTZ page (IDD 201): a direction pad, focus, iris and zoom pairs, light, wiper
// and cruise, presets 1..128 and a speed slider. Every command goes, with the slider's speed, to
// the active video window through the program (CVideoActions::PtzOnActiveView). Main thread only.
class CPtzDlg : public CImageBackDlg {
public:
    enum { IDD = 201, kSpeedSliderId = 200, kPressCount = 14, kPresetCount = 3 };
    static constexpr int kStopCommand = 19;
    static constexpr int kMaxPreset = 128;

    // A button of the page: its command on press (press buttons) or click, its place and tip.
    struct Control {
        int id;
        bool press;
        int command;
        int x, y;
        int tipTextId;
        const wchar_t* normal;
        const wchar_t* over;
    };
    // The fourteen press buttons, then cruise, light, wiper and the three preset buttons.
    static const Control* GetControls(int* count);
    // The command a press button sends for WM_LBUTTONDOWN or WM_LBUTTONUP; -1 for any other control.
    static int PressCommand(int id, UINT mouseMessage);
    // The preset text accepted as a whole number 1..128, else 0.
    static int ParsePreset(LPCWSTR text);

    explicit CPtzDlg(CWnd* pParent = nullptr);
    ~CPtzDlg() override;

    // 1 when the command went out.
    int SendPtz(int command, int parameter);
    // The light and wiper looks of the selected channel; nothing is sent.
    void SetPtzSwitchState(int light, int wiper);
    int GetLightState() const { return m_nLight; }
    int GetWiperState() const { return m_nWiper; }
    int GetPresetAction() const { return m_nPresetAction; }
    int GetPresetNumber() const { return m_nPresetNumber; }
    CImageSliderWnd& GetSpeedSlider() { return m_slider; }
    CImageButton* GetButton(int id);

    BOOL OnInitDialog() override;

protected:
    // The range message of a preset outside 1..128 (a message box); tests take it over.
    virtual void ShowRangeMessage();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

private:
    void OnLight();
    void OnWiper();
    void OnCruise();
    void OnPreset(int action);
    void OnPresetUpdate();
    void ShowSwitch(CImageButton& button, bool on, LPCWSTR normal, LPCWSTR over, int onTipTextId, int offTipTextId);
    void ShowPresetAction();
    void FitPresetButtons();
    CString PresetText() const;

    CSkinPressButton m_btnPress[kPressCount];
    CImageButton m_btnCruise;
    CImageButton m_btnLight;
    CImageButton m_btnWiper;
    CImageButton m_btnPreset[kPresetCount];
    CImageSliderWnd m_slider;
    std::unique_ptr<CUiImage> m_pBackPicture;
    int m_nPresetNumber;
    int m_nPresetAction;
    int m_nLight;
    int m_nWiper;
    CString m_strLastPreset;
};
