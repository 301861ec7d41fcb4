#pragma once
#include <windows.h>
#include "cdialog.h"

class CLiveViewPane;
class CPlaybackBar;
struct RecordFileInfo;

// The upper right of the record search page (template 340): a one-window live-view pane of the
// playback kind as the picture area and the control bar below it. Main thread.
class CPlaybackPane : public CDialog {
public:
    explicit CPlaybackPane(CWnd* pParent = nullptr);
    ~CPlaybackPane() override;

    void Play(const RecordFileInfo* record, int channel, int startMs);
    void StopPlayback();
    // Shows the downloaded picture in window 0 under the title of the record it came from.
    void ShowPicture(LPCWSTR path, const RecordFileInfo& record);
    void ApplyRatio();
    void RelayoutWindows();

    CLiveViewPane* GetViewPane() const { return m_pView; }
    CPlaybackBar* GetBar() const { return m_pBar; }

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

private:
    CLiveViewPane* m_pView;
    CPlaybackBar* m_pBar;
};
