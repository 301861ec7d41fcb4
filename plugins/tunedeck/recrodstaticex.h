#pragma once
#include "alarmstatic.h"

// The record page's bar: the spans with their times above and their preset numbers below; no ticks.
class CRecrodStaticEx : public CAlarmStatic {
public:
    CRecrodStaticEx();

    // Stores the span and repaints at once.
    void SetSegment(int kind, int index, const SYSTEMTIME& start, const SYSTEMTIME& end) override;
    // The preset shown under span index (0 to 3); no repaint (the span that follows does it).
    void SetPreset(int index, int preset);
    int GetPreset(int index) const { return index >= 0 && index < kSegments ? m_nPreset[index] : 0; }
    void Draw(HDC dc, const RECT& client) override;

private:
    int m_nPreset[kSegments];
};
