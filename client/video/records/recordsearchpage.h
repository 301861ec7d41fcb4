#pragma once
#include <windows.h>
#include "cdialog.h"

class CLiveViewPane;
class CRecordConditionsPanel;
class CRecordResultsPanel;
class CPlaybackPane;

// The record search and playback page (template 182): the conditions at the left, the playback
// pane at the upper right and the results below it. The panels only talk to the page, which passes
// their messages on. Main thread.
class CRecordSearchPage : public CDialog {
public:
    struct Layout {
        RECT conditions, playback, results;
    };
    static Layout ComputeLayout(const RECT& client);

    explicit CRecordSearchPage(CWnd* pParent = nullptr);
    ~CRecordSearchPage() override;

    // After login: hides the download-server and device-log choices the user may not use.
    void ApplyRights();
    // The vehicle chosen elsewhere (channel -1: the whole vehicle); ignored while a search runs.
    void SetVehicle(int deviceId, int channel);
    // The playback pane's pictures follow the configured picture size again.
    void ApplyRatio();
    // The playback pane's windows lay themselves out again for the window-title setting.
    void RelayoutWindows();

    CLiveViewPane* GetPlaybackPane() const;
    CRecordConditionsPanel* GetConditions() const { return m_pConditions; }
    CRecordResultsPanel* GetResults() const { return m_pResults; }
    CPlaybackPane* GetPlayback() const { return m_pPlayback; }

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // Seams for tests: the three panels the page makes.
    virtual CRecordConditionsPanel* MakeConditions();

private:
    CRecordConditionsPanel* m_pConditions;
    CRecordResultsPanel* m_pResults;
    CPlaybackPane* m_pPlayback;
};
