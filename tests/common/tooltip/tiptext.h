#pragma once
#include <windows.h>
#include <string>
#include "htmldrawer.h"
#include "tipcanvas.h"

// Fonts and measures made the way the drawer makes them, to check its output against the DC's own
// metrics; and a helper that runs both passes of a text onto a canvas.

// The body font's height: 10 points at the DC's resolution.
int BodyHeight(HDC dc);
HFONT MakeTipFont(int height, int weight = 400, bool italic = false, bool underline = false,
                  const wchar_t* face = L"Verdana");
SIZE Extent(HDC dc, HFONT font, const std::wstring& text);
TEXTMETRICW Metrics(HDC dc, HFONT font);

// Measures the text, then draws it at (x, y) on a canvas of the measured size plus a margin.
struct TipRender {
    SIZE size = {0, 0};
    TipCanvas* canvas = nullptr;
    ~TipRender() { delete canvas; }
};
void RenderTip(CHtmlDrawer& drawer, const std::wstring& html, TipRender& out, COLORREF back = RGB(255, 255, 255),
               int margin = 0);
