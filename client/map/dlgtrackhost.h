#pragma once
#include <windows.h>
#include <vector>
#include "cdialog.h"
#include "map/trackpointrecord.h"

class CDlgMapView;
class CDlgTrackPlayback;
class CLoadingDlg;

// The GPS track playback page (template 259): the playback panel on the left, the page's own map
// above the track detail panel on the right, and the loading animation. It passes the playback
// panel's notices on to the detail panel and the detail panel's point choice back. Main thread.
class CDlgTrackHost : public CDialog {
public:
    static constexpr int kPanelWidth = 245;
    static constexpr double kMapShare = 0.618;

    explicit CDlgTrackHost(CWnd* pParent = nullptr);
    ~CDlgTrackHost() override;

    // The playback panel's vehicle; an unknown device is ignored.
    void SetVehicle(int deviceId);
    // Speed unit 0, 1 or 2: the distance unit of the playback panel.
    void SetSpeedUnit(int unit);
    void PassAllPoints(const std::vector<TrackPointRecord*>& points);

    CDlgMapView* GetMapView() const { return m_pMapView; }
    CDlgTrackPlayback* GetPlaybackPanel() const { return m_pPanel; }
    CDialog* GetDetailPanel() const { return m_pDetail; }
    CLoadingDlg* GetLoading() const { return m_pLoading; }

    // The rectangles of the panel, the map (empty when hidden) and the detail panel for a client area.
    struct Layout {
        RECT panel, map, detail;
        bool mapShown;
    };
    static Layout ComputeLayout(const RECT& client, bool showMap);

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void DoLayout();

    CDlgMapView* m_pMapView;
    CLoadingDlg* m_pLoading;
    CDialog* m_pDetail;
    CDlgTrackPlayback* m_pPanel;
};
