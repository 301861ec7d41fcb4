#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "mapstyle.h"

namespace Gdiplus {
class Graphics;
}
class CGeoMap;

// The map's buttons: the toolbars the caller shows (1-8; toolbar 2 has a rectangle and a circle
// button) in a row at the top left, and the zoom buttons at the top right.
class CMapToolbar {
public:
    enum Button {
        kNone = 0,
        kFixedPosition = 1,
        kAreaRectangle = 2,
        kPolygon = 3,
        kAreaQuery = 4,
        kFullScreen = 5,
        kSidePane = 6,
        kStartView = 7,
        kMapType = 8,
        kAreaCircle = 9,
        kZoomIn = 20,
        kZoomOut = 21,
    };
    struct CPlacedButton {
        int button;
        int toolbar;  // 0 for the zoom buttons
        RECT rect;
    };
    static const int kButtonSize = 28;

    // Where each shown button lies in a window of that width; reads the map's toolbar states, so
    // the caller holds the map's lock.
    static std::vector<CPlacedButton> Layout(const CGeoMap& map, int width);
    static int HitTest(const std::vector<CPlacedButton>& buttons, int x, int y);
    // `activeTool` is drawn pressed; toolbars 5 and 6 show their state.
    static void Draw(Gdiplus::Graphics& graphics, const std::vector<CPlacedButton>& buttons, const CGeoMap& map,
                     const CMapStyle& style, int activeTool);
    // From the host's language texts where it has them.
    static std::wstring Tooltip(int button);
};
