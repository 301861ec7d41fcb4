#include "mapviewport.h"
#include <algorithm>
#include <cmath>

namespace {
const double kPi = 3.14159265358979323846;
const double kEarthCircumference = 40075016.686;
}  // namespace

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
    m_nZoom = std::min(kMaxZoom, std::max(kMinZoom, zoom));
    m_dScale = 256.0 * std::ldexp(1.0, m_nZoom);
    ClampCentre();
}

void CMapViewport::ZoomAbout(int zoom, double x, double y)
{
    double wx = m_dCentreX + (x - m_nWidth / 2.0) / m_dScale;
    double wy = m_dCentreY + (y - m_nHeight / 2.0) / m_dScale;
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

double CMapViewport::WorldX(double longitude) { return (longitude + 180.0) / 360.0; }

double CMapViewport::WorldY(double latitude)
{
    double clipped = std::min(kMaxLatitude, std::max(-kMaxLatitude, latitude));
    double phi = clipped * kPi / 180.0;
    return 0.5 - std::log(std::tan(kPi / 4 + phi / 2)) / (2 * kPi);
}

double CMapViewport::Longitude(double worldX)
{
    double x = worldX - std::floor(worldX);
    return x * 360.0 - 180.0;
}

double CMapViewport::Latitude(double worldY)
{
    double n = kPi * (1 - 2 * worldY);
    return std::atan(std::sinh(n)) * 180.0 / kPi;
}

void CMapViewport::WorldToScreen(double wx, double wy, double& x, double& y) const
{
    double dx = wx - m_dCentreX;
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
    latitude = Latitude(std::min(1.0, std::max(0.0, wy)));
}

double CMapViewport::MetresPerPixel() const
{
    double latitude = Latitude(m_dCentreY) * kPi / 180.0;
    return kEarthCircumference * std::cos(latitude) / m_dScale;
}

void CMapViewport::ClampCentre()
{
    m_dCentreX -= std::floor(m_dCentreX);
    // Vertically the world ends: keep its edges from leaving a band of nothing when it is taller
    // than the window, and keep it centred when it is not.
    double half = m_nHeight / 2.0 / m_dScale;
    if (half >= 0.5)
        m_dCentreY = 0.5;
    else
        m_dCentreY = std::min(1.0 - half, std::max(half, m_dCentreY));
}
