#include "mappainter.h"
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include "geomap.h"

CMapPainter::CMapPainter(CGeoMap& map) : m_map(map) {}

void CMapPainter::Paint(HDC dc, int width, int height)
{
    CAutoLock lock(&m_map.GetLock());
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush sea(Gdiplus::Color(255, 170, 211, 223));
    graphics.FillRectangle(&sea, 0, 0, width, height);
}
