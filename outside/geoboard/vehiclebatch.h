#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <vector>

// Draws many vehicle figures with plain GDI: under Wine a GDI+ figure costs tens of microseconds,
// too much for thousands of vehicles in a frame. Same outlines and colours, no smoothing.
class CVehicleBatch {
public:
    explicit CVehicleBatch(HDC dc);
    ~CVehicleBatch();
    CVehicleBatch(const CVehicleBatch&) = delete;
    CVehicleBatch& operator=(const CVehicleBatch&) = delete;

    void Draw(int x, int y, int iconKind, int sector, uint32_t colour);

private:
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_oldPen;
    HGDIOBJ m_oldBrush;
    std::map<uint32_t, HBRUSH> m_brushes;
    // Turned outlines per icon figure and sector, about 0, 0.
    std::vector<POINT> m_outlines[4][8];
    std::vector<POINT> m_scratch;
};
