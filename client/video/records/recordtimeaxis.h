#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cwnd.h"
#include "video/records/recordaxisgeometry.h"

// The recordings of one day as bars on a 24-hour scale, one row per channel of the searched vehicle
// (bars for channels 0-11 only). A left click starts a cursor that follows the mouse until a right
// click; a double-click tells the parent the second and the row under the mouse (WM_RECORD_AXIS_DBLCLK).
class CRecordTimeAxis : public CWnd {
public:
    // A recording's bar in its row; where it lies follows from its times and the axis's size
    // (CRecordAxisGeometry::BarRect), so a million of them cost no more than their times.
    struct Bar {
        uint32_t dwRecordType;
        uint32_t dwStart;
        uint32_t dwEnd;
    };
    static const int kBarChannels = 12;

    CRecordTimeAxis();
    BOOL Create(CWnd* pParent, UINT id, const RECT& rect);

    void SetDevice(int deviceId);
    void AddRecord(int channel, uint32_t start, uint32_t end, uint32_t recordType);
    void ClearRecords();

    int GetRows() const { return m_nRows; }
    int GetDeviceId() const { return m_nDeviceId; }
    bool IsTracking() const { return m_bTracking; }
    const std::vector<Bar>& GetBars(int channel) const { return m_bars[channel]; }
    CRecordAxisGeometry Geometry() const;
    // The whole face into a DC over the client rectangle.
    void PaintTo(HDC hdc);

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    CString RowName(int row) const;
    // Every row's bars into a DC `columns` pixels wide.
    void PaintBars(HDC hdc, const CRecordAxisGeometry& g, int columns) const;

    int m_nRows;
    int m_nDeviceId;
    bool m_bTracking;
    // A repaint was asked for and has not run yet: a search adding thousands of bars asks once.
    bool m_bRepaintAsked;
    POINT m_ptMouse;
    std::vector<Bar> m_bars[kBarChannels];
};
