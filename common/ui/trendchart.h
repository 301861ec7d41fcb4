#pragma once
#include <windows.h>
#include <vector>
#include "cwnd.h"
#include "linkdeskrecords.h"

// Bar charts of a record list over time, under the list that holds the same records: bars up to
// the current point, ten grid lines, and the time and value of the bar under the mouse. The records
// are the owner's; a chart only borrows them.
class CTrendChartWnd : public CWnd {
public:
    // The plot box of a client rectangle.
    struct Plot {
        int x0, x1, y1, y2;
        int Step() const { return (y2 - y1) / 10; }
    };
    static Plot GetPlot(const RECT& client);

    CTrendChartWnd();

    void SetPointCount(int count) { m_nPointCount = count; }
    int GetPointCount() const { return m_nPointCount; }
    void SelectPoint(int index);
    void AddPoint(const GpsBlock* pRecord) { m_points.push_back(pRecord); }
    void SetPoints(const std::vector<const GpsBlock*>& points) { m_points = points; }
    void ClearPoints() { m_points.clear(); }

    virtual void Refresh();
    virtual void Reset();
    virtual void Draw(HDC hdc) = 0;
    virtual CString GetPointText(int index);
    // The value written beside grid line k (1 at the top to 10 at the bottom).
    virtual int GetGridLabel(int k) = 0;

    // The point under the mouse for the client rectangle, or -1: the nearest bar position.
    int HitPoint(const RECT& client, int mouseX, int mouseY) const;

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;

protected:
    // Background, axis, grid and labels shared by both charts, then the caption texts.
    void DrawFrame(HDC hdc, const RECT& client, const CString& caption, const CString& second);
    // Green bars of the given heights for the positions up to the current point.
    template <typename HeightOf>
    void DrawBars(HDC hdc, const RECT& client, HeightOf heightOf);
    void DrawHoverText(HDC hdc, const RECT& client);

    int m_nPointCount;
    int m_nCurrentPoint;
    std::vector<const GpsBlock*> m_points;
    int m_nMouseX;
    int m_nMouseY;
};

class CSpeedChartWnd : public CTrendChartWnd {
public:
    void Draw(HDC hdc) override;
    CString GetPointText(int index) override;
    int GetGridLabel(int k) override { return 200 - 20 * k; }
};

class COilChartWnd : public CTrendChartWnd {
public:
    COilChartWnd() : m_nScaleMax(16000) {}
    void Refresh() override;
    void Reset() override;
    void Draw(HDC hdc) override;
    CString GetPointText(int index) override;
    int GetGridLabel(int k) override { return (10 - k) * ScaleUnit(); }
    // u: the scale maximum (16000 when it is 0) / 900, rounded up.
    unsigned ScaleUnit() const;
    unsigned GetScaleMax() const { return m_nScaleMax; }
    // The raw oil value of a record: bits 14 and up of the word at byte 76.
    static unsigned RawOil(const GpsBlock* pRecord);

private:
    unsigned m_nScaleMax;
};
