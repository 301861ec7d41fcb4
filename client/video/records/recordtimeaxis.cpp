/*
 * Draws a day's recordings as coloured bars on a 24-hour scale and turns mouse positions back into
 * a time and a row. SetDevice fixes the number of rows, AddRecord stores the times per channel
 * without pixel positions, and painting derives those positions from CRecordAxisGeometry at the
 * current window size. OnPaint draws through PaintTo into a bitmap and copies it to the window in
 * one go. The mouse handlers keep the cursor position that painting shows, and a double-click
 * sends its second and row to the parent.
 */
#include "video/records/recordtimeaxis.h"
#include <algorithm>
#include <vector>
#include "cpaintdc.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "video/records/recordmessages.h"
#include "video/records/recordspan.h"
#include "uicolorstore.h"
#include "uifonts.h"

namespace {
const COLORREF kAxisBack = 0xF2F2F2;
// A COLORREF is 0x00BBGGRR, so this is a green and the alarm colour below is pure red.
const COLORREF kNormalBar = 0x0001760F;
const COLORREF kAlarmBar = 0x000000FF;

void Fill(HDC hdc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(hdc, &r, brush);
    ::DeleteObject(brush);
}

// LineTo leaves out the end pixel itself.
void Line(HDC hdc, int x1, int y1, int x2, int y2)
{
    ::MoveToEx(hdc, x1, y1, nullptr);
    ::LineTo(hdc, x2, y2);
}
}

CRecordTimeAxis::CRecordTimeAxis() : m_nRows(4), m_nDeviceId(-1), m_bTracking(false), m_bRepaintAsked(false), m_ptMouse{0, 0} {}

BOOL CRecordTimeAxis::Create(CWnd* pParent, UINT id, const RECT& rect)
{
    // The default class takes double-clicks.
    return CWnd::Create(GetDefaultClassName(), L"", WS_CHILD | WS_VISIBLE, rect, pParent, id);
}

int CRecordTimeAxis::OnCreate(LPCREATESTRUCTW lpCreateStruct)
{
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    return CWnd::OnCreate(lpCreateStruct);
}

// Before the window exists the geometry is built on an empty rectangle.
CRecordAxisGeometry CRecordTimeAxis::Geometry() const
{
    RECT client = {0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    return CRecordAxisGeometry(client, m_nRows);
}

// An unknown device keeps the previous row count. The bars are not touched, so those of an earlier
// search stay until ClearRecords.
void CRecordTimeAxis::SetDevice(int deviceId)
{
    m_nDeviceId = deviceId;
    if (CDevBase* device = CDevStore::GetInstance().FindById(deviceId))
        m_nRows = std::max(0, std::min(255, device->GetChannelCount()));
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Channel 98 stands for every row: the bar is copied into each of them, as many as there are at
// this moment, so SetDevice has to come first. A single channel is stored even when it lies beyond
// the current rows; painting then leaves it out.
void CRecordTimeAxis::AddRecord(int channel, uint32_t start, uint32_t end, uint32_t recordType)
{
    // Drops recordings without length and channels that would index outside m_bars.
    if (RecordSpanSeconds(start, end) == 0 || (channel >= kBarChannels && channel != 98) || channel < 0)
        return;
    auto add = [&](int row) { m_bars[row].push_back(Bar{recordType, start, end}); };
    if (channel == 98) {
        for (int row = 0; row < std::min(m_nRows, static_cast<int>(kBarChannels)); ++row)
            add(row);
    } else {
        add(channel);
    }
    if (m_hWnd && !m_bRepaintAsked) {
        // OnPaint clears this again, so further bars added before the next paint cost no extra
        // call.
        m_bRepaintAsked = true;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CRecordTimeAxis::ClearRecords()
{
    for (auto& list : m_bars)
        list.clear();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

CString CRecordTimeAxis::RowName(int row) const
{
    CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId);
    return device ? device->GetChannelName(row) : CString();
}

void CRecordTimeAxis::PaintBars(HDC hdc, const CRecordAxisGeometry& g, int columns) const
{
    // The bars of a row share its height, so a row is its columns: each shows the bar added last of
    // those that cover it, as if every bar were filled in turn. Taken from the last bar back, a
    // column is set once and a covered stretch is stepped over, so a million bars cost a pass over
    // them and a fill per run of one colour.
    if (columns <= 0)
        return;
    // Indexed by the colour code of a column: 1 normal, 2 alarm. Code 0 means uncovered, has no
    // brush and leaves the axis background visible.
    HBRUSH brushes[3] = {nullptr, ::CreateSolidBrush(kNormalBar), ::CreateSolidBrush(kAlarmBar)};
    std::vector<uint8_t> colour(static_cast<size_t>(columns));
    // The extra entry at index columns is never marked as covered, so each search for a free
    // column ends there at the latest.
    std::vector<int> free(static_cast<size_t>(columns) + 1);  // the first uncovered column from x on
    // Follows the links to the first free column, then points the entries it passed straight at
    // it, so that later searches over the same stretch are short.
    auto firstFree = [&](int x) {
        int root = x;
        while (free[static_cast<size_t>(root)] != root)
            root = free[static_cast<size_t>(root)];
        while (free[static_cast<size_t>(x)] != root) {
            const int up = free[static_cast<size_t>(x)];
            free[static_cast<size_t>(x)] = root;
            x = up;
        }
        return root;
    };
    for (int row = 0; row < std::min(m_nRows, static_cast<int>(kBarChannels)); ++row) {
        std::fill(colour.begin(), colour.end(), 0);
        // Every column starts out free, which is an entry pointing at itself.
        for (int x = 0; x <= columns; ++x)
            free[static_cast<size_t>(x)] = x;
        const std::vector<Bar>& bars = m_bars[row];
        // Example: the last bar covers columns 2 to 4 and links them on to 5. An earlier bar over
        // 0 to 7 then sets 0 and 1, jumps from 2 to 5 and sets 5 to 7, so the later bar stays on
        // top.
        for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
            const RECT r = g.BarRect(row, bar->dwStart, bar->dwEnd);
            // Both edges are clamped to the DC, because they index the column arrays; a bar wholly
            // outside gives an empty loop.
            const int right = std::max(0, std::min(static_cast<int>(r.right), columns));
            for (int x = firstFree(std::max(0, std::min(static_cast<int>(r.left), columns))); x < right;
                 x = firstFree(x + 1)) {
                colour[static_cast<size_t>(x)] = bar->dwRecordType == 1 ? 2 : 1;
                free[static_cast<size_t>(x)] = x + 1;
            }
        }
        // Only the top and bottom of this rectangle are used; the times do not matter.
        const RECT band = g.BarRect(row, 0, 0);
        for (int x = 0; x < columns;) {
            const uint8_t c = colour[static_cast<size_t>(x)];
            int end = x + 1;
            // Neighbouring columns of one colour are joined, so touching or overlapping bars need
            // a single fill.
            while (end < columns && colour[static_cast<size_t>(end)] == c)
                ++end;
            if (c) {
                const RECT run = {x, band.top, end, band.bottom};
                ::FillRect(hdc, &run, brushes[c]);
            }
            x = end;
        }
    }
    ::DeleteObject(brushes[1]);
    ::DeleteObject(brushes[2]);
}

// Layers are painted from back to front: background, axis, bars, grid and marks, texts, and the
// cursor last. The bars come before the grid so that its lines stay visible across them.
void CRecordTimeAxis::PaintTo(HDC hdc)
{
    if (m_nRows == 0)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const CRecordAxisGeometry g(client, m_nRows);
    HGDIOBJ oldFont = ::SelectObject(hdc, CUiFonts::GetNormalFont());
    ::SetBkMode(hdc, TRANSPARENT);
    CUiColorStore::GetInstance().PaintRecordSearchBack(hdc, m_hWnd);
    const RECT axis = {g.nLeft, g.nTop, g.nRight, g.nBottom};
    Fill(hdc, axis, kAxisBack);
    // Column x of the bars is client x, hence the client's right edge and not the axis width.
    PaintBars(hdc, g, static_cast<int>(client.right));

    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    // Rectangle also fills its inside with the current brush; the null brush keeps the bars from
    // being painted over.
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(hdc, g.nLeft, g.nTop, g.nRight, g.nBottom);
    for (int k = 1; k <= m_nRows; ++k)
        Line(hdc, g.nLeft, g.nTop + k * g.nRowHeight, g.nRight, g.nTop + k * g.nRowHeight);
    const int width = g.Width();
    // Half-hour marks, 5 pixels high. With an axis 960 pixels wide they stand 20 pixels apart, and
    // the taller, two-pixel hour marks below stand 40 apart.
    for (int k = 1; k <= 47; ++k) {
        const int x = g.nLeft + k * (width / 48);
        Line(hdc, x, g.nBottom, x, g.nBottom - 5);
    }
    for (int k = 1; k <= 23; ++k) {
        const int x = g.nLeft + k * (width / 24);
        Line(hdc, x, g.nBottom, x, g.nBottom - 16);
        Line(hdc, x + 1, g.nBottom, x + 1, g.nBottom - 16);
    }
    ::SetTextColor(hdc, RGB(0, 0, 0));
    for (int hour = 0; hour <= 24; hour += 2) {
        // The 40-pixel label boxes are centred on their hour marks, except that 00:00 and 24:00
        // are moved inside the axis edges.
        const int left = hour == 0 ? g.nLeft : hour == 24 ? g.nRight - 40 : g.nLeft + hour * (width / 24) - 20;
        RECT box = {left, g.nBottom, left + 40, g.nBottom + 28};
        wchar_t text[8];
        _snwprintf(text, 8, L"%02d:00", hour);
        ::DrawTextW(hdc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (CDevStore::GetInstance().FindById(m_nDeviceId)) {
        for (int i = 0; i < m_nRows; ++i) {
            // The lower edge of a 28-pixel box centred on the row: with top 0 and row height 40,
            // row 0 gives 34 and a box from 6 to 34.
            const int m = g.nTop + i * g.nRowHeight + g.nRowHeight / 2 + 14;
            RECT box = {0, m - 28, g.nRight - 100, m};
            CString name = RowName(i);
            ::DrawTextW(hdc, name.GetString(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
    }
    int second = 0;
    // The cursor shows only while tracking and while the mouse is over the axis horizontally.
    if (m_bTracking && m_ptMouse.x >= g.nLeft && m_ptMouse.x <= g.nRight && g.SecondAt(m_ptMouse.x, second)) {
        Line(hdc, m_ptMouse.x, g.nTop, m_ptMouse.x, g.nBottom);
        wchar_t time[16];
        _snwprintf(time, 16, L"%02d:%02d:%02d", second / 3600, second % 3600 / 60, second % 60);
        CString label = time;
        int row = -1;
        // The channel name is added only when the mouse is on a row; elsewhere the label is the
        // time alone.
        if (g.RowAt(m_ptMouse.y, row) && row >= 0 && row < m_nRows && m_ptMouse.y >= 2)
            label = RowName(row) + L" " + time;
        SIZE size = {0, 0};
        ::GetTextExtentPoint32W(hdc, label.GetString(), label.GetLength(), &size);
        // The label sits above and to the right of the mouse position.
        RECT box = {m_ptMouse.x + 2, m_ptMouse.y - size.cy, m_ptMouse.x + 2 + size.cx, m_ptMouse.y};
        ::DrawTextW(hdc, label.GetString(), -1, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
    ::SelectObject(hdc, oldFont);
}

void CRecordTimeAxis::OnPaint()
{
    // Cleared before drawing, so a bar added from now on asks for a repaint again.
    m_bRepaintAsked = false;
    // Constructed even when there are no rows: it validates the update region, without which
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_nRows == 0)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // OnEraseBkgnd erases nothing, so the whole face is composed off screen and copied at once,
    // which avoids flicker.
    HDC memory = ::CreateCompatibleDC(dc.GetSafeHdc());
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc.GetSafeHdc(), client.right, client.bottom);
    // The former bitmap is kept to be selected back, since a bitmap cannot be deleted while a DC
    // holds it.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    PaintTo(memory);
    ::BitBlt(dc.GetSafeHdc(), 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

void CRecordTimeAxis::OnLButtonDown(UINT flags, CPoint point)
{
    // Only the click that starts tracking sets the position here; after that OnMouseMove does.
    if (!m_bTracking) {
        m_bTracking = true;
        m_ptMouse = {point.x, point.y};
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    CWnd::OnLButtonDown(flags, point);
}

void CRecordTimeAxis::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bTracking) {
        m_ptMouse = {point.x, point.y};
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CRecordTimeAxis::OnRButtonDown(UINT flags, CPoint point)
{
    m_bTracking = false;
    CWnd::OnRButtonDown(flags, point);
}

// SendMessage waits, so the parent has handled the request before the base class sees the click.
void CRecordTimeAxis::OnLButtonDblClk(UINT flags, CPoint point)
{
    // An axis without width, rows or row height has no second or row: no request.
    const CRecordAxisGeometry g = Geometry();
    int second = 0, row = 0;
    if (g.SecondAt(point.x, second) && g.RowAt(point.y, row)) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_RECORD_AXIS_DBLCLK, static_cast<WPARAM>(second), static_cast<LPARAM>(row));
    }
    CWnd::OnLButtonDblClk(flags, point);
}
