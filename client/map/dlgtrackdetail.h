#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "cdialog.h"
#include "cstring.h"
#include "imagebutton.h"
#include "statuslistctrl.h"
#include "map/trackdetailtexts.h"
#include "map/trackmileagetable.h"
#include "trendchart.h"

// The lower panel of the track page (template 343, a child dialog): the kept points of the track as a
// virtual list, and their speed and fuel charts, behind three tabs. The playback panel drives it with
// the messages below, relayed by the page; the rows are read through the point source. A point
// announced by 5633 or 5634 stays valid until 5649. Main thread.
class CDlgTrackDetail : public CDialog {
public:
    enum { IDD = 343 };
    enum {
        kTotalMessage = WM_USER + 4608,      // 5632: wParam the number of points the track will have
        kPointMessage = WM_USER + 4609,      // 5633: wParam a kept TrackPointRecord*
        kPositionMessage = WM_USER + 4610,   // 5634: wParam the index played
        kSelectMessage = WM_USER + 4611,     // 5635, to the parent: wParam the index of the clicked row
        kStartMessage = WM_USER + 4612,      // 5636: wParam start mileage in metres, lParam mileage mode
        kVehicleMessage = WM_USER + 4613,    // 5637: wParam device id
        kExportMessage = WM_USER + 4614,     // 5638
        kPlayStateMessage = WM_USER + 4616,  // 5640: wParam the play state
        kRowCountMessage = WM_USER + 4617,   // 5641: wParam the rows to show
        kIdleMessage = WM_USER + 4624,       // 5648
        kReleaseMessage = WM_USER + 4625,    // 5649: the kept points are about to go
    };
    enum { kTabList = 0, kTabSpeed = 1, kTabOil = 2 };
    static constexpr int kTabWidth = 72;
    static constexpr int kTabHeight = 24;
    // Row counts closer together than this are given to the list as one.
    static constexpr ULONGLONG kRowCountGapMs = 250;
    enum { kRowCountTimer = 1 };

    // The playback panel's kept point at an index, or null past the last one.
    using PointSource = std::function<const TrackPointRecord*(int)>;

    explicit CDlgTrackDetail(CWnd* pParent = nullptr);
    ~CDlgTrackDetail() override;

    // Create(IDD, parent) makes the panel; the parent receives 5635.
    void SetPointSource(PointSource source) { m_source = std::move(source); }
    // Both charts take the whole track at once (fast mode).
    // Points newly kept while the query runs, in the order kept.
    void AddChartPoints(const std::vector<TrackPointRecord*>& points);
    void SetChartPoints(const std::vector<TrackPointRecord*>& points);

    int GetActiveTab() const { return m_nActiveTab; }
    void ShowTab(int tab);
    int GetMileageMode() const { return m_nMileageMode; }
    double GetStartMileage() const { return m_dStartKm; }
    // The texts of row i as the list shows them.
    void GetRowTexts(int index, TrackDetailTexts& out);
    CStatusListCtrl& GetList() { return m_list; }
    CSpeedChartWnd& GetSpeedChart() { return m_speedChart; }
    COilChartWnd& GetOilChart() { return m_oilChart; }

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR id) override;

protected:
    // The list as an .xls sheet; a test writes its own file.
    virtual void ExportList(CListCtrl* list, const CString& sheetName);

    void Layout();
    void EmptyList();
    void OnVehicle(int deviceId);
    void OnRowClicked(int row);
    void SelectPlayedRow(int index);
    void OnRowCount(int rows);
    // The row count waiting, if any, given to the list now.
    void ApplyRowCount();
    const TrackPointRecord* PointAt(int index) const;
    CString MileageText(int index, const TrackPointRecord& point);
    // Row texts are built once per row asked for and kept until another row is asked for.
    const CString& CellText(int row, int column);
    void FillDisplayInfo(LVITEMW& item);
    void FillDisplayInfoA(LVITEMA& item);
    void RedrawCharts();

    PointSource m_source;
    CTrackMileageTable m_mileage;
    CStatusListCtrl m_list;
    CSkinButton m_tabs[3];
    CSpeedChartWnd m_speedChart;
    COilChartWnd m_oilChart;
    int m_nActiveTab;
    int m_nMileageMode;
    double m_dStartKm;
    // The texts handed to the list last, alive until it asks again.
    TrackDetailTexts m_shown;
    int m_nShownRow;
    // The row the played position selected last.
    int m_nSelectedRow;
    // The latest row count not yet given to the list (-1 none), whether its timer runs, and when the
    // list last took one (0: the next one goes at once).
    int m_nWantedRows;
    bool m_bRowCountDue;
    ULONGLONG m_nRowCountAt;
};
