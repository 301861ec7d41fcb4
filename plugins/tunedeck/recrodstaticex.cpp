/*
 * Draws the four time spans of a bar with their times in the upper half and their preset numbers
 * in the lower. The base class stores the spans and draws the bar, and the presets are kept here.
 */
#include "recrodstaticex.h"
#include <stdio.h>
#include <wchar.h>
#include <string>
#include "cwinapp.h"
#include "langtext.h"
#include "tunedeckres.h"

CRecrodStaticEx::CRecrodStaticEx()
{
    for (int& preset : m_nPreset)
        preset = 1;
}

void CRecrodStaticEx::SetSegment(int kind, int index, const SYSTEMTIME& start, const SYSTEMTIME& end)
{
    // Takes only kind 0 and drops others silently. Before the window exists the span is just
    // stored, and the first paint shows it.
    if (kind != 0 || index < 0 || index >= kSegments)
        return;
    CAlarmStatic::SetSegment(kind, index, start, end);
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

void CRecrodStaticEx::SetPreset(int index, int preset)
{
    if (index >= 0 && index < kSegments)
        m_nPreset[index] = preset;
}

void CRecrodStaticEx::Draw(HDC dc, const RECT& client)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    DrawBase(dc, client, height - 1);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kTextColour);
    // The label is drawn in Unicode whatever the code page.
    const std::wstring label = LangTextW(IDS_PRESET_LABEL);
    for (int i = 0; i < kSegments; ++i) {
        // Equal start and end mean an unused span, which gets neither times nor preset.
        if (SameTime(m_start[i], m_end[i]))
            continue;
        // Each span has a fixed quarter, whatever its length: at a width of 400, span 2 starts 200
        // pixels in and is 100 wide.
        const int left = client.left + i * (width / 4);
        char text[64];
        FormatSpan(text, sizeof(text), m_start[i], m_end[i]);
        RECT upper = {left, 0, left + width / 4, height / 2};
        ::DrawTextA(dc, text, -1, &upper, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        wchar_t preset[64];
        // In a wide format, "%ls" names a wide string on every compiler, whereas the meaning of
        // "%s" differs.
        swprintf(preset, 64, L"%ls %d", label.c_str(), m_nPreset[i]);
        RECT lower = {left, height / 2, left + width / 4, height / 2 + height / 2};
        ::DrawTextW(dc, preset, -1, &lower, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
}
