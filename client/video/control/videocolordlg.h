#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include "imagebackdlg.h"
#include "imagebutton.h"
#include "video/control/videocolorrecord.h"

class CUiImage;

// The control panel's colour page (IDD 202): five sliders set the exposure, brightness, contrast,
// hue and saturation of the active window's camera, all five sent together
// (CVideoActions::ColorOnActiveView). A drag sends at most one record per 200 ms from a timer,
// never waiting on the main thread, and the last values always go out. Main thread only.
class CVideoColorDlg : public CImageBackDlg {
public:
    enum { IDD = 202, kRowCount = 5, kTimerSend = 1 };
    static constexpr UINT kApplyMessage = WM_USER + 1;
    static constexpr uint32_t kSendIntervalMs = 200;
    static constexpr UINT kTimerPeriodMs = 50;

    // A row of the page: slider, value edit, record index, the value of slider position 0, the
    // slider's last position, its default position and its label picture with the picture's y.
    struct Row {
        int sliderId;
        int editId;
        int index;
        int offset;
        int maxPosition;
        int defaultPosition;
        const wchar_t* picture;
        int pictureY;
    };
    // In page order: brightness, contrast, hue, saturation, exposure.
    static const Row* GetRows();
    static const Row* FindRow(int sliderId);
    static VideoColorRecord Defaults();
    static int32_t& Value(VideoColorRecord& record, int index);

    explicit CVideoColorDlg(CWnd* pParent = nullptr);
    ~CVideoColorDlg() override;

    // Shows the values and sends the record (at once, or from the timer when one went out less than
    // 200 ms ago).
    void ApplyColor();
    void ResetDefaults();
    void ShowValues();
    const VideoColorRecord& GetRecord() const { return m_record; }
    bool IsSendPending() const { return m_bPending; }

    BOOL OnInitDialog() override;
    void DrawExtra(CDC* pDC) override;

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* pScrollBar) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

private:
    void SendNow();

    CSkinButton m_btnDefaults;
    VideoColorRecord m_record;
    std::unique_ptr<CUiImage> m_pLabels[kRowCount];
    uint32_t m_dwLastSend;
    bool m_bEverSent;
    bool m_bPending;
};
