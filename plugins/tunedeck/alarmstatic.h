#pragma once
#include <windows.h>
#include "cfont.h"
#include "cstatic.h"

// A weekday's bar: 24 hours across the width, up to four filled spans with their times, hour ticks.
// Placed by subclassing a static frame; takes no input.
class CAlarmStatic : public CStatic {
public:
    static constexpr int kSegments = 4;
    static constexpr COLORREF kBackColour = 0xAAAAAA;
    static constexpr COLORREF kFrameColour = 0x000000;
    static constexpr COLORREF kFillColour = 0x578B2E;
    static constexpr COLORREF kTextColour = 0x2DFFFF;
    static constexpr COLORREF kTickColour = 0x000000;

    CAlarmStatic();

    // The x of a time of day in a client area width wide; never the edges 0 and width.
    static int TimeToX(const SYSTEMTIME& time, int width);
    static bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b);

    // Kind 0 and an index 0 to 3 store the span; anything else is ignored. The caller repaints.
    virtual void SetSegment(int kind, int index, const SYSTEMTIME& start, const SYSTEMTIME& end);
    // The texts' font, kept by the caller for the bar's life; null: the device context's own.
    void SetTextFont(CFont* font);
    // Draws the whole bar for a client area.
    virtual void Draw(HDC dc, const RECT& client);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // Background and font, the spans from top to bottom, the frame.
    void DrawBase(HDC dc, const RECT& client, int bottom);
    // The span's times as the bar shows them.
    static void FormatSpan(char* text, size_t size, const SYSTEMTIME& start, const SYSTEMTIME& end);

    int m_nDayLength;
    SYSTEMTIME m_start[kSegments];
    SYSTEMTIME m_end[kSegments];
    CFont* m_pFont;
};
