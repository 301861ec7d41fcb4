#pragma once
#include <windows.h>

// Where the map looks: a centre in Web Mercator world units (0..1 across and down the world),
// a whole zoom level 1-15 (the world is 256 * 2^zoom pixels wide) and the window's size.
// Longitude wraps: a point is placed on the copy of the world nearest the centre.
class CMapViewport {
public:
    static const int kMinZoom = 1;
    static const int kMaxZoom = 18;
    // The outlines are 1:10m: beyond this zoom the map would only grow empty, so the view stops here
    // (hosts may still ask for up to kMaxZoom).
    static const int kMaxDetailZoom = 15;

    CMapViewport();

    void SetSize(int width, int height);
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetZoom() const { return m_nZoom; }
    double GetScale() const { return m_dScale; }
    double GetCentreX() const { return m_dCentreX; }
    double GetCentreY() const { return m_dCentreY; }

    void SetCentre(double longitude, double latitude);
    void SetZoom(int zoom);
    // Keeps the position under the pixel where it is while the zoom changes.
    void ZoomAbout(int zoom, double x, double y);
    void PanBy(double dx, double dy);
    void GetCentre(double& longitude, double& latitude) const;

    static double WorldX(double longitude);
    static double WorldY(double latitude);
    static double Longitude(double worldX);
    static double Latitude(double worldY);

    // Window pixels of a world position, on the copy of the world nearest the centre.
    void WorldToScreen(double wx, double wy, double& x, double& y) const;
    void ToScreen(double longitude, double latitude, double& x, double& y) const;
    void FromScreen(double x, double y, double& longitude, double& latitude) const;
    // Metres on the ground per pixel at the centre.
    double MetresPerPixel() const;

private:
    void ClampCentre();

    double m_dCentreX;
    double m_dCentreY;
    int m_nZoom;
    double m_dScale;
    int m_nWidth;
    int m_nHeight;
};
