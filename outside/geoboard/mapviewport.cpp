/*
 * Converts between degrees, world units and window pixels for the current view, and moves that
 * view. Degrees become world units through CWebMercator; world units become pixels by taking the
 * offset from the centre, multiplying by m_dScale and adding half the window. The methods that
 * change size, centre or zoom end in ClampCentre, so the centre is back in range after each
 * change.
 */
#include "mapviewport.h"
#include <algorithm>
#include <cmath>
#include "webmercator.h"

// The scale has to match the zoom: 256 * 2^2 = 1024.
CMapViewport::CMapViewport() : m_dCentreX(0.5), m_dCentreY(0.5), m_nZoom(2), m_dScale(1024), m_nWidth(1), m_nHeight(1)
{
}

void CMapViewport::SetSize(int width, int height)
{
    m_nWidth = std::max(1, width);
    m_nHeight = std::max(1, height);
    ClampCentre();
}

void CMapViewport::SetCentre(double longitude, double latitude)
{
    m_dCentreX = WorldX(longitude);
    m_dCentreY = WorldY(latitude);
    ClampCentre();
}

void CMapViewport::SetZoom(int zoom)
{
    m_nZoom = std::min(kMaxDetailZoom, std::max(kMinZoom, zoom));
    m_dScale = CWebMercator::WorldSize(m_nZoom);
    ClampCentre();
}

void CMapViewport::ZoomAbout(int zoom, double x, double y)
{
    double wx = m_dCentreX + (x - m_nWidth / 2.0) / m_dScale;
    double wy = m_dCentreY + (y - m_nHeight / 2.0) / m_dScale;
    // SetZoom may limit the zoom, so the new centre is worked out from the m_dScale it leaves, not
    // from the requested zoom.
    SetZoom(zoom);
    m_dCentreX = wx - (x - m_nWidth / 2.0) / m_dScale;
    m_dCentreY = wy - (y - m_nHeight / 2.0) / m_dScale;
    ClampCentre();
}

void CMapViewport::PanBy(double dx, double dy)
{
    m_dCentreX -= dx / m_dScale;
    m_dCentreY -= dy / m_dScale;
    ClampCentre();
}

void CMapViewport::GetCentre(double& longitude, double& latitude) const
{
    longitude = Longitude(m_dCentreX);
    latitude = Latitude(m_dCentreY);
}

double CMapViewport::WorldX(double longitude)
{
    double x = 0, y = 0;
    CWebMercator::ToUnit(longitude, 0, x, y);
    return x;
}

double CMapViewport::WorldY(double latitude)
{
    double x = 0, y = 0;
    CWebMercator::ToUnit(0, latitude, x, y);
    return y;
}

double CMapViewport::Longitude(double worldX)
{
    double longitude = 0, latitude = 0;
    CWebMercator::FromUnit(worldX - std::floor(worldX), 0.5, longitude, latitude);
    return longitude;
}

double CMapViewport::Latitude(double worldY)
{
    double longitude = 0, latitude = 0;
    CWebMercator::FromUnit(0.5, worldY, longitude, latitude);
    return latitude;
}

void CMapViewport::WorldToScreen(double wx, double wy, double& x, double& y) const
{
    double dx = wx - m_dCentreX;
    // Brings the offset into -0.5..0.5: centre 0.95 and point 0.05 give -0.9, which becomes 0.1,
    // just right of the centre.
    dx -= std::floor(dx + 0.5);
    x = m_nWidth / 2.0 + dx * m_dScale;
    y = m_nHeight / 2.0 + (wy - m_dCentreY) * m_dScale;
}

void CMapViewport::ToScreen(double longitude, double latitude, double& x, double& y) const
{
    WorldToScreen(WorldX(longitude), WorldY(latitude), x, y);
}

void CMapViewport::FromScreen(double x, double y, double& longitude, double& latitude) const
{
    double wx = m_dCentreX + (x - m_nWidth / 2.0) / m_dScale;
    double wy = m_dCentreY + (y - m_nHeight / 2.0) / m_dScale;
    longitude = Longitude(wx);
    // A pixel above or below the world reads as the world's edge.
    latitude = Latitude(std::min(1.0, std::max(0.0, wy)));
}

double CMapViewport::MetresPerPixel() const { return CWebMercator::MetresPerPixel(Latitude(m_dCentreY), m_nZoom); }

void CMapViewport::ClampCentre()
{
    m_dCentreX -= std::floor(m_dCentreX);
    // Vertically the world ends: keep its edges from leaving a band of nothing when it is taller
    // than the window, and keep it centred when it is not.
    double half = m_nHeight / 2.0 / m_dScale;
    // In a window 600 pixels high, zoom 1 gives 300 / 512 = 0.59 and a fixed centre; zoom 2 gives
    // 0.29, so the centre may lie between 0.29 and 0.71.
    if (half >= 0.5)
        m_dCentreY = 0.5;
    else
        m_dCentreY = std::min(1.0 - half, std::max(half, m_dCentreY));
}
