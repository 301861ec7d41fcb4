/*
 * Draws vehicle figures as filled GDI polygons on a borrowed device context. The constructor turns
 * each of the 4 outlines into 8 sectors once, so Draw only shifts a ready outline and fills it
 * with a brush cached per colour. The context must outlive the object, whose destructor selects
 * the old pen and brush back before deleting its own.
 */
#include "vehiclebatch.h"
#include <cmath>
#include "mapfigures.h"

CVehicleBatch::CVehicleBatch(HDC dc) : m_dc(dc)
{
    m_pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    m_oldPen = SelectObject(m_dc, m_pen);
    m_oldBrush = SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
    std::vector<Gdiplus::PointF> turned;
    for (int kind = 0; kind < 4; ++kind) {
        for (int sector = 0; sector < 8; ++sector) {
            MapFigures::TurnOutline(MapFigures::VehicleOutline(kind), 0, 0, sector, turned);
            for (const Gdiplus::PointF& p : turned)
                m_outlines[kind][sector].push_back(
                    POINT{static_cast<LONG>(std::lround(p.X)), static_cast<LONG>(std::lround(p.Y))});
        }
    }
}

CVehicleBatch::~CVehicleBatch()
{
    SelectObject(m_dc, m_oldPen);
    SelectObject(m_dc, m_oldBrush);
    DeleteObject(m_pen);
    for (auto& brush : m_brushes)
        DeleteObject(brush.second);
}

void CVehicleBatch::Draw(int x, int y, int iconKind, int sector, uint32_t colour)
{
    HBRUSH& brush = m_brushes[colour];
    if (!brush)
        brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    SelectObject(m_dc, brush);
    // Both indexes are forced into range: kind -1 becomes 3 and sector 9 becomes 1.
    const std::vector<POINT>& outline = m_outlines[((iconKind % 4) + 4) % 4][sector & 7];
    m_scratch.resize(outline.size());
    for (size_t i = 0; i < outline.size(); ++i)
        m_scratch[i] = POINT{outline[i].x + x, outline[i].y + y};
    Polygon(m_dc, m_scratch.data(), static_cast<int>(m_scratch.size()));
}
