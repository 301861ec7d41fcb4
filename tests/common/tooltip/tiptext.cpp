/*
 * Makes GDI fonts, measures text with them and renders a tooltip in two passes. The measuring
 * functions select the font only for the call and then put the old one back, so the caller stays
 * free to delete it.
 */
#include "tiptext.h"

// At 96 DPI this is 960 / 72, cut to 13.
int BodyHeight(HDC dc) { return 10 * GetDeviceCaps(dc, LOGPIXELSY) / 72; }

HFONT MakeTipFont(int height, int weight, bool italic, bool underline, const wchar_t* face)
{
    LOGFONTW lf = {};
    // A positive height asks for the cell height, not the character height.
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

SIZE Extent(HDC dc, HFONT font, const std::wstring& text)
{
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    return size;
}

TEXTMETRICW Metrics(HDC dc, HFONT font)
{
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm = {};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    return tm;
}

void RenderTip(CHtmlDrawer& drawer, const std::wstring& html, TipRender& out, COLORREF back, int margin)
{
    TipCanvas measure(4, 4, back);
    drawer.PrepareOutput(measure.dc(), html.c_str(), &out.size);
    // Frees the canvas of an earlier render, so one TipRender can be used again.
    delete out.canvas;
    out.canvas = new TipCanvas(out.size.cx + 2 * margin + 1, out.size.cy + 2 * margin + 1, back);
    RECT rect = {margin, margin, margin + out.size.cx, margin + out.size.cy};
    drawer.DrawPreparedOutput(out.canvas->dc(), &rect);
}
