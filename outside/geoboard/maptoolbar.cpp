/*
 * Places, hit-tests, paints and names the buttons that lie on top of the map. Layout turns the
 * map's toolbar flags and the window width into a list of rectangles, and HitTest and Draw both
 * work from such a list, so clicks match the picture as long as both get a list made for the same
 * width and flags. Nothing is kept between calls; the pressed or switched look comes from the
 * active tool and the map's toolbar states at the time of drawing. GDI+ must be started before
 * Draw is called.
 */
#include "maptoolbar.h"
#include "geotexts.h"
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include "geomap.h"

using namespace Gdiplus;

namespace {
const int kGap = 4;
const int kMargin = 8;

// Splits 0xRRGGBB into the bytes GDI+ wants, alpha first; each cast keeps just the low eight bits.
// 0xFFD24D becomes red 255, green 210, blue 77.
Color Rgb(uint32_t rgb, BYTE alpha = 255)
{
    return Color(alpha, static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

// Strokes the symbol around the button's centre, which is worked out from the top left corner and
// kButtonSize, not from the right and bottom of r. Offsets reach 10 pixels and the pen adds one
// more, so a button under about 22 pixels would have its symbol spill over the edge.
void DrawGlyph(Graphics& g, int button, const RECT& r, const CGeoMap& map, Color ink)
{
    Pen pen(ink, 2.0f);
    SolidBrush brush(ink);
    float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
    float cx = x + CMapToolbar::kButtonSize / 2.0f, cy = y + CMapToolbar::kButtonSize / 2.0f;
    switch (button) {
    case CMapToolbar::kFixedPosition: {
        // A pin with a cross hair.
        g.DrawEllipse(&pen, cx - 6, cy - 6, 12.0f, 12.0f);
        g.DrawLine(&pen, cx, cy - 10, cx, cy + 10);
        g.DrawLine(&pen, cx - 10, cy, cx + 10, cy);
        break;
    }
    case CMapToolbar::kAreaRectangle:
        g.DrawRectangle(&pen, cx - 8, cy - 6, 16.0f, 12.0f);
        break;
    case CMapToolbar::kAreaCircle:
        g.DrawEllipse(&pen, cx - 8, cy - 8, 16.0f, 16.0f);
        break;
    case CMapToolbar::kPolygon: {
        PointF points[] = {{cx - 9, cy + 6}, {cx - 4, cy - 8}, {cx + 8, cy - 4}, {cx + 6, cy + 8}};
        g.DrawPolygon(&pen, points, 4);
        break;
    }
    case CMapToolbar::kAreaQuery: {
        Pen dashed(ink, 1.5f);
        dashed.SetDashStyle(DashStyleDash);
        g.DrawRectangle(&dashed, cx - 9, cy - 7, 13.0f, 11.0f);
        g.DrawEllipse(&pen, cx - 1, cy - 1, 7.0f, 7.0f);
        g.DrawLine(&pen, cx + 5, cy + 5, cx + 9, cy + 9);
        break;
    }
    // Two opposite corners are drawn, each with its tip at distance d from the centre and its arms
    // ending at e. With state 5 off, d is 8 and e is 3, so the tips sit outside; with it on, the
    // values swap and the tips sit near the centre.
    case CMapToolbar::kFullScreen: {
        // Corners pointing out for "full screen", in for "back".
        float d = map.GetToolbarState(5) ? 3.0f : 8.0f, e = map.GetToolbarState(5) ? 8.0f : 3.0f;
        g.DrawLine(&pen, cx - d, cy - e, cx - d, cy - d);
        g.DrawLine(&pen, cx - e, cy - d, cx - d, cy - d);
        g.DrawLine(&pen, cx + d, cy + e, cx + d, cy + d);
        g.DrawLine(&pen, cx + e, cy + d, cx + d, cy + d);
        g.DrawRectangle(&pen, cx - 9, cy - 9, 18.0f, 18.0f);
        break;
    }
    case CMapToolbar::kSidePane: {
        g.DrawRectangle(&pen, cx - 9, cy - 8, 18.0f, 16.0f);
        // The pane is the strip from cx + 2 to the frame's right edge at cx + 9: filled while
        // state 6 is on, just a dividing line while it is off.
        if (map.GetToolbarState(6))
            g.FillRectangle(&brush, cx + 2, cy - 8, 7.0f, 16.0f);
        else
            g.DrawLine(&pen, cx + 2, cy - 8, cx + 2, cy + 8);
        break;
    }
    case CMapToolbar::kStartView: {
        // A house: "home view".
        PointF roof[] = {{cx - 9, cy}, {cx, cy - 9}, {cx + 9, cy}};
        g.DrawLines(&pen, roof, 3);
        g.DrawRectangle(&pen, cx - 6, cy, 12.0f, 8.0f);
        break;
    }
    case CMapToolbar::kMapType: {
        PointF top[] = {{cx - 9, cy - 2}, {cx, cy - 7}, {cx + 9, cy - 2}, {cx, cy + 3}};
        g.DrawPolygon(&pen, top, 4);
        g.DrawLine(&pen, cx - 9, cy + 3, cx, cy + 8);
        g.DrawLine(&pen, cx, cy + 8, cx + 9, cy + 3);
        break;
    }
    case CMapToolbar::kZoomIn:
        g.DrawLine(&pen, cx - 7, cy, cx + 7, cy);
        g.DrawLine(&pen, cx, cy - 7, cx, cy + 7);
        break;
    case CMapToolbar::kZoomOut:
        g.DrawLine(&pen, cx - 7, cy, cx + 7, cy);
        break;
    default:
        break;
    }
}
}  // namespace

std::vector<CMapToolbar::CPlacedButton> CMapToolbar::Layout(const CGeoMap& map, int width)
{
    // Left to right order of the row, each button with the toolbar number that shows or hides it.
    // Rectangle and circle share number 2, so they come and go together.
    static const struct {
        int button;
        int toolbar;
    } kRow[] = {{kFixedPosition, 1}, {kAreaRectangle, 2}, {kAreaCircle, 2}, {kPolygon, 3},   {kAreaQuery, 4},
                {kStartView, 7},     {kMapType, 8},       {kSidePane, 6},   {kFullScreen, 5}};
    std::vector<CPlacedButton> buttons;
    int x = kMargin;
    for (const auto& entry : kRow) {
        // A hidden button does not advance x, so the later ones close up. With just toolbars 1 and
        // 3 shown, the polygon button starts at 12 + kButtonSize, right after the first one.
        if (!map.IsToolbarShown(entry.toolbar))
            continue;
        buttons.push_back({entry.button, entry.toolbar, {x, kMargin, x + kButtonSize, kMargin + kButtonSize}});
        x += kButtonSize + kGap;
    }
    // The zoom buttons are stacked at the right edge and are added whatever the toolbar flags say;
    // their toolbar number 0 is never looked up here. For a width of 800 their right side is at
    // 792, so the list must be laid out again when the window is resized.
    int right = width - kMargin;
    buttons.push_back({kZoomIn, 0, {right - kButtonSize, kMargin, right, kMargin + kButtonSize}});
    buttons.push_back(
        {kZoomOut, 0, {right - kButtonSize, kMargin + kButtonSize + kGap, right, kMargin + 2 * kButtonSize + kGap}});
    return buttons;
}

int CMapToolbar::HitTest(const std::vector<CPlacedButton>& buttons, int x, int y)
{
    POINT point = {x, y};
    for (const CPlacedButton& b : buttons) {
        // PtInRect leaves out the right and bottom edges, so a point in the gap between two
        // buttons hits neither and the result is kNone.
        if (PtInRect(&b.rect, point))
            return b.button;
    }
    return kNone;
}

void CMapToolbar::Draw(Graphics& graphics, const std::vector<CPlacedButton>& buttons, const CGeoMap& map,
                       const CMapStyle& style, int activeTool)
{
    for (const CPlacedButton& b : buttons) {
        bool active = b.button == activeTool;
        // Alpha 235 of 255 lets a little of the map show through the face; the edge and the symbol
        // are opaque.
        SolidBrush face(Rgb(active ? style.buttonActive : style.buttonFace, 235));
        Pen edge(Rgb(style.buttonEdge), 1.0f);
        graphics.FillRectangle(&face, static_cast<INT>(b.rect.left), b.rect.top, kButtonSize, kButtonSize);
        // GDI+ draws the outline on the pixel at x plus width, so one is taken off to keep the
        // edge inside the rectangle that HitTest uses.
        graphics.DrawRectangle(&edge, static_cast<INT>(b.rect.left), b.rect.top, kButtonSize - 1, kButtonSize - 1);
        DrawGlyph(graphics, b.button, b.rect, map, Rgb(style.buttonGlyph));
    }
}

// Looks the text up on every call and keeps no copy. A button without a case, such as the kNone
// that HitTest gives for a miss, yields an empty string.
std::wstring CMapToolbar::Tooltip(int button)
{
    // The host's text ids, each with the words used when the host gave no language file.
    switch (button) {
    case kFixedPosition:
        return GeoTexts::Text(10038, L"Fixed position");
    case kAreaRectangle:
        return GeoTexts::Text(69410, L"Add rectangle");
    case kAreaCircle:
        return GeoTexts::Text(69434, L"Add circle");
    case kPolygon:
        return GeoTexts::Text(69411, L"Add polygon");
    case kAreaQuery:
        return GeoTexts::Text(69112, L"Vehicles in an area");
    case kFullScreen:
        return GeoTexts::Text(69302, L"Full screen");
    case kSidePane:
        return GeoTexts::Text(69435, L"Side pane");
    case kStartView:
        return GeoTexts::Text(69436, L"Save this view as my start view");
    case kMapType:
        return GeoTexts::Text(39016, L"Map type");
    case kZoomIn:
        return GeoTexts::Text(37001, L"Zoom in");
    case kZoomOut:
        return GeoTexts::Text(37002, L"Zoom out");
    default:
        return L"";
    }
}
