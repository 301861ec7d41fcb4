#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <vector>
#include "cdialog.h"
#include "cstring.h"
#include "imagebutton.h"
#include "prosliderctrl.h"
#include "richtiphost.h"
#include "geoboard.h"
#include "map/playedtrackmap.h"
#include "map/trackjumpfilter.h"
#include "map/trackplayer.h"
#include "map/trackpointpool.h"
#include "map/trackquery.h"

class CDlgMapView;
class CUiImage;

// The left column of the track page (template 285): the vehicle, the range and the query's filters,
// the query itself, the kept points and their playback on the page's map. It tells its parent what
// happens with the messages of trackmessages.h. Main thread; only the query's callbacks run elsewhere.
class CDlgTrackPlayback : public CDialog, private ITrackPlayerSink {
public:
    enum { IDD = 285 };
    enum { kStepTimer = 0 };

    explicit CDlgTrackPlayback(CWnd* pParent = nullptr);
    ~CDlgTrackPlayback() override;

    // Before the window is made; the map handle is taken from it on first use.
    void SetMapView(CDlgMapView* view) { m_map.SetMapView(view); }
    // A fast-mode track handed whole to the detail panel when its query completes.
    void SetPassAllPoints(std::function<void(const std::vector<TrackPointRecord*>&)> pass)
    {
        m_passAll = std::move(pass);
    }
    // The points kept from each batch that arrives, handed over at once; without it each kept point is
    // posted to the parent on its own (kTrackPointKept).
    void SetPassKeptPoints(std::function<void(const std::vector<TrackPointRecord*>&)> pass)
    {
        m_passKept = std::move(pass);
    }

    void SetVehicle(int deviceId);
    int GetVehicle() const { return m_nVehicle; }
    void SetDistanceUnit(int speedUnit);
    // Null at or past the number of kept points.
    TrackPointRecord* GetPoint(size_t index) const;
    const std::vector<TrackPointRecord*>& GetKeptPoints() const { return m_filter.GetKept(); }
    // The kept points as a route of the operator's map, through the marker editor (1004).
    void SaveAsRoute();

    void OnSearch();
    void OpenTrackFile();
    void ClearTrack();
    void ReleaseAllPoints();

    CTrackPlayer& GetPlayer() { return m_player; }
    CTrackQuery& GetQuery() { return m_query; }
    CTrackPointPool& GetPool() { return m_pool; }
    CProSliderCtrl& GetPositionSlider() { return m_sliderPos; }
    bool IsLastQueryComplete() const { return m_bLastComplete; }
    const CString& GetFileName() const { return m_strFileName; }
    uint32_t GetTotalCount() const { return m_nTotal; }
    uint32_t GetReceivedCount() const { return m_nReceived; }

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR id) override;
    void OnHScroll(UINT code, UINT pos, CWnd* pScrollBar) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // Seams for tests: the message boxes, the vehicle choice and the stored-track choice.
    virtual int ShowMessage(int textId, int style);
    virtual void ShowText(LPCWSTR text);
    virtual bool ChooseVehicle(int& deviceId);
    virtual bool ChooseTrackFile(CString& fileName);

private:
    // ITrackPlayerSink
    void PostToHost(UINT message, WPARAM wParam, LPARAM lParam) override;
    void StartStepTimer(UINT intervalMs) override;
    void StopStepTimer() override;
    bool IsQueryRunning() override { return m_query.IsRunning(); }
    void UpdateControls() override;
    void SetPositionRange(int high) override;
    void SetPosition(int position) override;
    void ShowMileage(double km) override;

    void Kept(TrackPointRecord* point);
    void HandOverKept();

    void OnQueryMessage(int code, int parameter);
    void OnTrackPoint(TrackPointRecord* point);
    // The operator is told that the answer went beyond the points one query takes.
    void ShowCut();
    void OnTrackCount();
    void OnModeRadio(int mode);
    void OnDelete();
    void OnExport();
    void SelectVehicle();
    void SetPlayImages(bool pause);
    void SetupImageButton(CImageButton& button, int id, LPCWSTR name, int tipId);

    CTrackPointPool m_pool;
    CTrackQuery m_query;
    CTrackJumpFilter m_filter;
    CPlayedTrackMap m_map;
    CTrackPlayer m_player;
    std::function<void(const std::vector<TrackPointRecord*>&)> m_passAll;
    std::function<void(const std::vector<TrackPointRecord*>&)> m_passKept;
    // Kept from the batch being taken, not yet handed over.
    std::vector<TrackPointRecord*> m_newlyKept;

    int m_nVehicle;
    uint32_t m_nTotal;
    uint32_t m_nReceived;  // points counted into the progress part
    bool m_bCountReceived;
    bool m_bCancelled;
    bool m_bLastComplete;
    bool m_bEarlyStart;
    CString m_strFileName;
    CString m_strPlayTip;

    CImageButton m_btnPlay, m_btnStop, m_btnDelete, m_btnExport, m_btnRoute, m_btnPause;
    CSkinButton m_btnChoose, m_btnOpen, m_btnSearch;
    CProSliderCtrl m_sliderPos;
    CRichTipHost m_tips;
    std::unique_ptr<CUiImage> m_pBarImage;
    HBRUSH m_hBackBrush;
};
