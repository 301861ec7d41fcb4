/*
 * Paints one day as a bar: four start and end times are mapped to pixel spans, filled, framed,
 * marked with ticks and labelled. Window painting and WM_PRINTCLIENT go through the same Draw,
 * each between SaveDC and RestoreDC, because the drawing leaves the font, text colour and
 * background mode changed. SetSegment stores without repainting, while SetTextFont invalidates an
 * existing window.
 */
#include "alarmstatic.h"
#include <stdio.h>

namespace {
const int kSecondsPerDay = 86400;

int SecondsOf(const SYSTEMTIME& time) { return time.wHour * 3600 + time.wMinute * 60 + time.wSecond; }
}  // namespace

CAlarmStatic::CAlarmStatic() : m_nDayLength(kSecondsPerDay), m_pFont(nullptr)
{
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    // Equal start and end mark a segment as empty: it fills nothing and gets no label.
    for (int i = 0; i < kSegments; ++i)
        m_start[i] = m_end[i] = now;
}

int CAlarmStatic::TimeToX(const SYSTEMTIME& time, int width)
{
    // Multiplied as a double before the division, then cut off: at width 480, 06:00:00 is 21600
    // seconds and gives 120.
    int x = static_cast<int>(static_cast<double>(width) * SecondsOf(time) / kSecondsPerDay);
    // Midnight moves to 1 and a 24:00:00 time to width - 1, which keeps the spans inside the
    // frame's left and right lines.
    if (x == 0)
        return 1;
    if (x == width)
        return width - 1;
    return x;
}

// Compares the time of day alone; the dates play no part.
bool CAlarmStatic::SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return SecondsOf(a) == SecondsOf(b); }

void CAlarmStatic::SetSegment(int kind, int index, const SYSTEMTIME& start, const SYSTEMTIME& end)
{
    if (kind != 0 || index < 0 || index >= kSegments)
        return;
    m_start[index] = start;
    m_end[index] = end;
}

void CAlarmStatic::SetTextFont(CFont* font)
{
    m_pFont = font;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAlarmStatic::FormatSpan(char* text, size_t size, const SYSTEMTIME& start, const SYSTEMTIME& end)
{
    // Two-digit fields give 17 characters and the terminator, as in 08:30:00-17:45:00, and
    // snprintf cuts off at size.
    snprintf(text, size, "%02d:%02d:%02d-%02d:%02d:%02d", start.wHour, start.wMinute, start.wSecond, end.wHour,
             end.wMinute, end.wSecond);
}

void CAlarmStatic::DrawBase(HDC dc, const RECT& client, int bottom)
{
    HBRUSH back = ::CreateSolidBrush(kBackColour);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    // The font stays selected on return, so the caller must save the context before and restore it
    // after.
    if (m_pFont && m_pFont->GetSafeHandle())
        ::SelectObject(dc, static_cast<HFONT>(*m_pFont));
    const int width = client.right - client.left;
    HBRUSH fill = ::CreateSolidBrush(kFillColour);
    for (int i = 0; i < kSegments; ++i) {
        // A span ending before it starts fills nothing.
        RECT span = {client.left + TimeToX(m_start[i], width), 1, client.left + TimeToX(m_end[i], width), bottom};
        if (span.right > span.left && span.bottom > span.top)
            ::FillRect(dc, &span, fill);
    }
    ::DeleteObject(fill);
    // Drawn after the spans so that the frame lies on top of them.
    HBRUSH frame = ::CreateSolidBrush(kFrameColour);
    ::FrameRect(dc, &client, frame);
    ::DeleteObject(frame);
}

void CAlarmStatic::Draw(HDC dc, const RECT& client)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    DrawBase(dc, client, height);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kTickColour);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // Half the remainder goes to the left: width 500 gives step 41, remainder 8 and offset 4, so
    // tick 6 falls on 4 + 246 = 250, the middle.
    const int step = width / 12;
    const int offset = (width % 12) / 2;
    // Eleven ticks part the day into two-hour steps; 06:00, 12:00 and 18:00 get the longer ones.
    for (int k = 1; k <= 11; ++k) {
        const int x = client.left + offset + k * step;
        ::MoveToEx(dc, x, 0, nullptr);
        ::LineTo(dc, x, k % 3 == 0 ? 6 : 3);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kTextColour);
    for (int i = 0; i < kSegments; ++i) {
        if (SameTime(m_start[i], m_end[i]))
            continue;
        char text[32];
        FormatSpan(text, sizeof(text), m_start[i], m_end[i]);
        // A label sits in the quarter of the bar that belongs to its index, not over its span, so
        // short or neighbouring spans cannot push labels together.
        RECT column = {client.left + i * (width / 4), 0, client.left + i * (width / 4) + width / 4, height};
        ::DrawTextA(dc, text, -1, &column, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CAlarmStatic::OnPaint()
{
    PAINTSTRUCT paint = {};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const int saved = ::SaveDC(dc);
    Draw(dc, client);
    ::RestoreDC(dc, saved);
    ::EndPaint(m_hWnd, &paint);
}

// A copy of the bar asked for (a capture, a print) is drawn as the screen shows it.
LRESULT CAlarmStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The context arrives in wParam and belongs to the sender, so its state is put back after
    // drawing.
    if (message == WM_PRINTCLIENT && wParam) {
        RECT client = {};
        ::GetClientRect(m_hWnd, &client);
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int saved = ::SaveDC(dc);
        Draw(dc, client);
        ::RestoreDC(dc, saved);
        return 0;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

// The paint covers the whole bar.
BOOL CAlarmStatic::OnEraseBkgnd(CDC*) { return TRUE; }
