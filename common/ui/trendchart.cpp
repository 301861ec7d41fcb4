/*
 * Paints a list of records as a bar chart with a grid, captions and a text for the bar under the
 * mouse. OnPaint passes a memory DC, or a raster printer's own DC, to the derived class's Draw,
 * which calls DrawFrame first because that fills the background, then DrawBars and DrawHoverText.
 * GetPlot supplies the geometry for both drawing and hit testing, so the two agree. m_nPointCount
 * sets the bar spacing and may differ from the number of pointers in m_points, so code that
 * indexes by position has to respect both. The records must outlive their stay in m_points.
 */
#include "trendchart.h"
#include <cwchar>
#include "cpaintdc.h"
#include "timeutil.h"
#include "uidraw.h"
#include "uifonts.h"
#include "uiformat.h"
#include "uiservices.h"
#include "uitext.h"

namespace {

const COLORREF kBackground = RGB(242, 242, 242);
const COLORREF kGrid = RGB(123, 123, 123);
const COLORREF kBar = RGB(0, 128, 0);

void Line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

CString DateTimeText(const GpsBlock* pRecord)
{
    CAnsiString text;
    FormatDateTimeA(text, UnpackDateTime(pRecord->nValue0));
    // The length of -1 in the conversion takes the terminating null along.
    wchar_t wide[64] = {};
    MultiByteToWideChar(CP_ACP, 0, text.GetString(), -1, wide, 64);
    return CString(wide);
}

CString Formatted(const wchar_t* format, const wchar_t* a, const wchar_t* b)
{
    wchar_t buffer[256];
    _snwprintf(buffer, 256, format, a, b);
    // _snwprintf writes no terminator when the text fills the buffer, so longer text is cut to 255
    // characters here.
    buffer[255] = 0;
    return CString(buffer);
}

}  // namespace

CTrendChartWnd::CTrendChartWnd() : m_nPointCount(0), m_nCurrentPoint(0), m_nMouseX(0), m_nMouseY(0) {}

CTrendChartWnd::Plot CTrendChartWnd::GetPlot(const RECT& c)
{
    Plot p;
    p.x0 = c.left + 20;
    p.x1 = c.right - 10;
    // The remainder goes above the plot so that its height divides by 10 and the grid steps come
    // out whole. A client 200 high gives 175 % 10 = 5, so y1 is 25, y2 is 195 and each step is 17.
    p.y1 = c.top + 20 + ((c.bottom - c.top - 25) % 10);
    p.y2 = c.bottom - 5;
    return p;
}

void CTrendChartWnd::SelectPoint(int index)
{
    // The index is stored unchecked; DrawBars limits its loop by the point count and the list size
    // as well.
    m_nCurrentPoint = index;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CTrendChartWnd::Refresh()
{
    // Back at point 0, the chart shows at most the first bar until SelectPoint moves on.
    m_nCurrentPoint = 0;
    if (m_hWnd)
        Invalidate();
}

void CTrendChartWnd::Reset()
{
    // The point count stays as it was and no repaint is requested; with the list empty, the next
    // paint draws no bars.
    m_nCurrentPoint = 0;
    m_points.clear();
}

// An empty text makes DrawHoverText draw nothing.
CString CTrendChartWnd::GetPointText(int) { return CString(); }

int CTrendChartWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    int result = CWnd::OnCreate(lpCreateStruct);
    if (result == -1)
        return -1;
    ModifyStyle(0, WS_CHILD | WS_VISIBLE | WS_TABSTOP);  // 0x50010000
    return result;
}

void CTrendChartWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT box = dc.m_ps.rcPaint;
    if (GetDeviceCaps(dc.m_hDC, TECHNOLOGY) == DT_RASPRINTER) {
        Draw(dc.m_hDC);
        return;
    }
    int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return;
    HDC memory = CreateCompatibleDC(dc.m_hDC);
    HBITMAP bitmap = CreateCompatibleBitmap(dc.m_hDC, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The bitmap covers just the update box, while Draw works in client coordinates. Moving the
    // origin puts client point (box.left, box.top) on bitmap pixel (0, 0).
    SetWindowOrgEx(memory, box.left, box.top, nullptr);
    Draw(memory);
    // BitBlt reads its source in logical coordinates, so the origin has to be back at 0 for (0, 0)
    // to mean the bitmap's corner.
    SetWindowOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc.m_hDC, box.left, box.top, width, height, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

void CTrendChartWnd::OnMouseMove(UINT flags, CPoint point)
{
    m_nMouseX = point.x;
    m_nMouseY = point.y;
    RECT client;
    GetClientRect(&client);
    // The chart is redrawn so that the old hover text disappears, except for the 5 pixel margin
    // GetPlot leaves at the bottom. No erase is needed, as DrawFrame fills the background.
    client.bottom -= 5;
    InvalidateRect(&client, FALSE);
    CWnd::OnMouseMove(flags, point);
}

int CTrendChartWnd::HitPoint(const RECT& client, int mouseX, int mouseY) const
{
    Plot p = GetPlot(client);
    int span = p.x1 - p.x0;
    // No plot to speak of (30 pixels wide or less) or nothing to point at: no division.
    if (span <= 0 || m_nPointCount <= 0)
        return -1;
    // The initial mouse position (0, 0) fails this test, so no text appears before the mouse has
    // moved. Positions below the plot still count.
    if (mouseX <= p.x0 || mouseX >= p.x1 || mouseY <= p.y1)
        return -1;
    // This inverts the bar spacing of DrawBars. With a span of 500 and 10 points, an offset of 130
    // gives 2.6 and rounds to bar 3, drawn at offset 150.
    double q = static_cast<double>(mouseX - p.x0) * m_nPointCount / span;
    int n = static_cast<int>(q + 0.5);  // the nearest bar position
    // Close to the right edge the rounding reaches the count itself: offset 480 in the same
    // example gives 10, which becomes 9.
    if (n >= m_nPointCount)
        n = m_nPointCount - 1;
    return n;
}

void CTrendChartWnd::DrawFrame(HDC hdc, const RECT& c, const CString& caption, const CString& second)
{
    Plot p = GetPlot(c);
    HBRUSH back = CreateSolidBrush(kBackground);
    FillRect(hdc, &c, back);
    DeleteObject(back);
    SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(hdc, CUiFonts::GetNormalFont());
    Line(hdc, p.x0, p.y1, p.x0, p.y2, RGB(0, 0, 0));

    TEXTMETRICW tm = {};
    GetTextMetricsW(hdc, &tm);
    RECT band = {p.x0, p.y1 - tm.tmHeight, c.right, p.y1};
    if (!caption.IsEmpty())
        DrawTextW(hdc, caption, -1, &band, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    if (!second.IsEmpty()) {
        RECT half = band;
        half.left = (c.right - c.left) / 2;
        DrawTextW(hdc, second, -1, &half, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    int step = p.Step();
    for (int k = 1; k <= 10; ++k) {
        int y = p.y1 + k * step;
        Line(hdc, p.x0, y, p.x1, y, kGrid);
        wchar_t label[16];
        _snwprintf(label, 16, L"%d", GetGridLabel(k));
        label[15] = 0;
        // Centres the label on its grid line; taking the half from the full height keeps odd
        // heights whole, such as 7 above and 8 below for 15.
        RECT r = {c.left, y - tm.tmHeight / 2, p.x0, y + tm.tmHeight - tm.tmHeight / 2};
        DrawTextW(hdc, label, -1, &r, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(hdc, oldFont);
}

template <typename HeightOf>
void CTrendChartWnd::DrawBars(HDC hdc, const RECT& c, HeightOf heightOf)
{
    Plot p = GetPlot(c);
    if (m_nPointCount <= 0 || p.x1 - p.x0 <= 0)
        return;
    // Stops at the point count, the current point or the end of the list, whichever comes first.
    for (int i = 0; i < m_nPointCount && i <= m_nCurrentPoint && i < static_cast<int>(m_points.size()); ++i) {
        // A null record keeps its place on the time axis but has no bar.
        if (!m_points[i])
            continue;
        int height = heightOf(m_points[i], p.y2 - p.y1);
        if (!height)
            continue;
        // Multiplying before dividing keeps the integer positions evenly spread; the 20 has to
        // match x0 in GetPlot.
        int x = c.left + 20 + i * (p.x1 - p.x0) / m_nPointCount;
        // LineTo leaves out the end pixel, so a bar of height h colours h pixels from y2 upwards.
        Line(hdc, x, p.y2, x, p.y2 - height, kBar);
    }
}

void CTrendChartWnd::DrawHoverText(HDC hdc, const RECT& c)
{
    int index = HitPoint(c, m_nMouseX, m_nMouseY);
    // HitPoint knows the point count only, so its index may lie past the list or on a null record,
    // and the GetPointText overrides dereference without a check. Points after the current one do
    // get a text, though they have no bar yet.
    if (index < 0 || index >= static_cast<int>(m_points.size()) || !m_points[index])
        return;
    CString text = GetPointText(index);
    if (text.IsEmpty())
        return;
    HGDIOBJ oldFont = SelectObject(hdc, CUiFonts::GetNormalFont());
    SIZE size = {};
    GetTextExtentPoint32W(hdc, text, text.GetLength(), &size);
    // The text stands above the mouse position, starting at its x.
    RECT r = {m_nMouseX, m_nMouseY - size.cy, m_nMouseX + size.cx + 2, m_nMouseY};
    DrawTextW(hdc, text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, oldFont);
}

// ---- speed ------------------------------------------------------------------------------------

void CSpeedChartWnd::Draw(HDC hdc)
{
    RECT c;
    GetClientRect(&c);
    int unit = CUiServices::Get().GetSpeedUnit();
    static const int unitTextIds[] = {39033, 39034, 39055};
    CString caption;
    // For any other unit the caption stays empty and DrawFrame leaves it out.
    if (unit >= 0 && unit <= 2)
        caption = Formatted(L"%s(%s)", UiText(20007), UiText(unitTextIds[unit]));
    DrawFrame(hdc, c, caption, UiText(63024));
    DrawBars(hdc, c, [](const GpsBlock* record, int plotHeight) {
        // Parses the same text that GetPointText shows and keeps its leading whole number. 200
        // fills the plot, matching GetGridLabel: 50 on a plot of 170 pixels gives a bar of 42.
        int v = static_cast<int>(wcstol(FormatGpsSpeed(*record), nullptr, 10));
        return v * plotHeight / 200;
    });
    DrawHoverText(hdc, c);
}

CString CSpeedChartWnd::GetPointText(int index)
{
    const GpsBlock* record = m_points[index];
    return DateTimeText(record) + L" " + FormatGpsSpeed(*record);
}

// ---- oil --------------------------------------------------------------------------------------

unsigned COilChartWnd::RawOil(const GpsBlock* pRecord)
{
    DWORD word = 0;
    // Copying the bytes avoids alignment trouble; after the shift 18 bits remain, so the value is
    // at most 262143.
    memcpy(&word, reinterpret_cast<const BYTE*>(pRecord) + 76, sizeof(word));
    return word >> 14;
}

unsigned COilChartWnd::ScaleUnit() const
{
    unsigned m = m_nScaleMax ? m_nScaleMax : 16000;
    // Rounding up keeps the largest bar at or below the top grid line, which stands for 900 * u.
    // For 16000, u is 18: that line is at 16200 and the full plot height at 18000.
    return (m + 899) / 900;
}

void COilChartWnd::Refresh()
{
    // With fewer than two records the previous scale stays in force.
    if (m_points.size() >= 2) {
        unsigned largest = 0;
        for (const GpsBlock* record : m_points)
            if (record && RawOil(record) > largest)
                largest = RawOil(record);
        m_nScaleMax = largest;
    }
    CTrendChartWnd::Refresh();
}

void COilChartWnd::Reset()
{
    CTrendChartWnd::Reset();
    // Zero makes ScaleUnit fall back to 16000.
    m_nScaleMax = 0;
}

void COilChartWnd::Draw(HDC hdc)
{
    RECT c;
    GetClientRect(&c);
    DrawFrame(hdc, c, Formatted(L"%s(%s)", UiText(39665), UiText(39664)), CString());
    unsigned u = ScaleUnit();
    DrawBars(hdc, c, [u](const GpsBlock* record, int plotHeight) {
        // The full height stands for u * 1000, and u is at least 1, so the divisor is never 0.
        // With u 18 and a plot of 170, raw 9000 gives 85 pixels.
        return static_cast<int>(static_cast<unsigned long long>(plotHeight) * RawOil(record) / (u * 1000ull));
    });
    DrawHoverText(hdc, c);
}

CString COilChartWnd::GetPointText(int index)
{
    const GpsBlock* record = m_points[index];
    unsigned raw = RawOil(record);
    wchar_t level[32];
    // The raw value counts hundredths: 1205 is written as 12.05, the padding keeping the zero.
    _snwprintf(level, 32, L"%u.%02u", raw / 100, raw % 100);
    level[31] = 0;
    return DateTimeText(record) + L" " + level + UiText(39664);
}
