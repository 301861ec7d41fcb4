/*
 * Draws small GDI+ figures around a screen position where y grows downwards, so north is negative
 * y. A vehicle's outline is built about the origin, turned and moved to its place, then filled and
 * edged; the other figures compute their shapes straight from x and y. Nothing is kept between
 * calls, and the edge is drawn after the fill so that it stays on top.
 */
#include "mapfigures.h"
#include <cmath>
#include <vector>

using namespace Gdiplus;

namespace MapFigures {
Color Rgb(uint32_t rgb, BYTE alpha)
{
    // The casts keep the low byte of each shift: 0x2846BE gives red 0x28, green 0x46 and blue
    // 0xBE.
    return Color(alpha, static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

std::unique_ptr<Font> MakeFont(float pixels, bool bold)
{
    INT style = bold ? FontStyleBold : FontStyleRegular;
    for (const wchar_t* face : {L"Arial", L"Liberation Sans", L"DejaVu Sans", L"Tahoma"}) {
        FontFamily family(face);
        // A face that is not installed leaves the family with an error status, and the next one is
        // tried.
        if (family.GetLastStatus() != Ok)
            continue;
        std::unique_ptr<Font> font(new Font(&family, pixels, style, UnitPixel));
        if (font->GetLastStatus() == Ok)
            return font;
    }
    // GDI+'s generic family is the last resort when no named face gave a font.
    return std::unique_ptr<Font>(new Font(FontFamily::GenericSansSerif(), pixels, style, UnitPixel));
}

std::vector<PointF> VehicleOutline(int iconKind)
{
    // Kind 5 draws the car, as 1 does. A negative remainder matches no case and gives the arrow.
    switch (iconKind % 4) {
    case 1:  // car: a body with a pointed bonnet
        return {{0, -11}, {5, -6}, {5, 9}, {-5, 9}, {-5, -6}};
    case 2:  // truck: a cab in front of a wider box
        return {{-3, -11}, {3, -11}, {4, -6}, {6, -6}, {6, 11}, {-6, 11}, {-6, -6}, {-4, -6}};
    case 3:  // bus: long, with a slanted front
        return {{-3, -12}, {3, -12}, {5, -9}, {5, 12}, {-5, 12}, {-5, -9}};
    default:  // arrow with a notched tail
        return {{0, -11}, {8, 9}, {0, 4}, {-8, 9}};
    }
}

void TurnOutline(const std::vector<PointF>& outline, float x, float y, int sector, std::vector<PointF>& points)
{
    // The mask wraps sectors, so 9 turns like 1 and -1 like 7. With y downwards the rotation below
    // runs clockwise: sector 2 is 90 degrees and takes a nose at (0, -11) to (x + 11, y), which is
    // east.
    double angle = (sector & 7) * 3.14159265358979323846 / 4;
    float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    // The result vector is emptied before the outline is read, so the two must not be the same
    // vector.
    points.clear();
    for (const PointF& p : outline)
        points.push_back(PointF(x + p.X * c - p.Y * s, y + p.X * s + p.Y * c));
}

void DrawVehicle(Graphics& g, float x, float y, int iconKind, int sector, uint32_t colour)
{
    std::vector<PointF> points;
    TurnOutline(VehicleOutline(iconKind), x, y, sector, points);
    SolidBrush fill(Rgb(colour));
    Pen edge(Color(255, 255, 255, 255), 1.5f);
    g.FillPolygon(&fill, points.data(), static_cast<INT>(points.size()));
    g.DrawPolygon(&edge, points.data(), static_cast<INT>(points.size()));
}

void DrawAlarmMarker(Graphics& g, float x, float y, uint32_t colour)
{
    PointF triangle[] = {{x, y - 12}, {x + 10, y + 6}, {x - 10, y + 6}};
    SolidBrush fill(Rgb(colour));
    Pen edge(Color(255, 90, 30, 0), 1.5f);
    g.FillPolygon(&fill, triangle, 3);
    g.DrawPolygon(&edge, triangle, 3);
    SolidBrush mark(Color(255, 255, 255, 255));
    // The bar ends at y + 1 and the dot starts at y + 2, so the gap of one pixel makes them an
    // exclamation mark.
    g.FillRectangle(&mark, x - 1, y - 6, 2.0f, 7.0f);
    g.FillRectangle(&mark, x - 1, y + 2, 2.0f, 2.0f);
}

void DrawPin(Graphics& g, float x, float y, uint32_t colour, bool selected)
{
    GraphicsPath path;
    // The head is a circle of radius 8 about (x, y - 18). The arc starts at its lower left and
    // sweeps 270 degrees over the top to the lower right, near (x + 5.6, y - 12.3), where the line
    // to the tip begins. Closing the figure adds the left side.
    path.AddArc(x - 8, y - 26, 16.0f, 16.0f, 135, 270);
    path.AddLine(x + 5.6f, y - 12.3f, x, y);
    path.CloseFigure();
    SolidBrush fill(Rgb(colour));
    Pen edge(selected ? Color(255, 255, 200, 0) : Color(255, 60, 60, 60), selected ? 3.0f : 1.0f);
    g.FillPath(&fill, &path);
    g.DrawPath(&edge, &path);
    SolidBrush dot(Color(255, 255, 255, 255));
    // Centred on the head: y - 21 plus the radius of 3 is y - 18.
    g.FillEllipse(&dot, x - 3, y - 21, 6.0f, 6.0f);
}

void DrawSelectionRing(Graphics& g, float x, float y, float radius)
{
    // The pen is centred on the radius, so a ring of radius 14 covers 12.5 to 15.5 pixels from the
    // position.
    Pen ring(Color(255, 255, 200, 0), 3.0f);
    g.DrawEllipse(&ring, x - radius, y - radius, 2 * radius, 2 * radius);
}

void DrawTrackMarker(Graphics& g, float x, float y, int kind, bool emphasis, uint32_t trackColour)
{
    float r = emphasis ? 9.0f : 5.0f;
    uint32_t colour = trackColour;
    const wchar_t* letter = nullptr;
    // These kinds replace the track's colour with their own; other kinds keep it and have no
    // letter.
    switch (kind) {
    case 3:
        colour = 0xDC1E1E;
        letter = L"!";
        break;
    case 4:
        colour = 0x2846BE;
        letter = L"P";
        break;
    case 5:
        colour = 0x1EA03C;
        letter = L"S";
        break;
    case 6:
        colour = 0xB01E1E;
        letter = L"E";
        break;
    default:
        break;
    }
    SolidBrush fill(Rgb(colour));
    Pen edge(emphasis ? Color(255, 40, 40, 40) : Color(255, 255, 255, 255), emphasis ? 2.0f : 1.5f);
    // Kind 4 is a square and the rest are circles. The edge below makes the same choice and must
    // stay in step with this one.
    if (kind == 4)
        g.FillRectangle(&fill, x - r, y - r, 2 * r, 2 * r);
    else
        g.FillEllipse(&fill, x - r, y - r, 2 * r, 2 * r);
    if (kind == 4)
        g.DrawRectangle(&edge, x - r, y - r, 2 * r, 2 * r);
    else
        g.DrawEllipse(&edge, x - r, y - r, 2 * r, 2 * r);
    // Without emphasis the figure is only 10 pixels across, so it goes without its letter and is
    // told by colour and shape. With emphasis the 10-pixel letter is centred in an 18-pixel box.
    if (letter && emphasis) {
        std::unique_ptr<Font> font = MakeFont(10, true);
        StringFormat format;
        format.SetAlignment(StringAlignmentCenter);
        format.SetLineAlignment(StringAlignmentCenter);
        SolidBrush ink(Color(255, 255, 255, 255));
        g.DrawString(letter, -1, font.get(), RectF(x - r, y - r, 2 * r, 2 * r), &format, &ink);
    }
}

}  // namespace MapFigures
