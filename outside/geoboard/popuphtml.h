#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The few marks the host writes into popups, and nothing else: "<span class ='b'>" bold,
// "<br/>" a new line, "<font color=#RRGGBB>" a colour, "<img src=...>" a picture from an existing
// local file, and the entities &lt; &gt; &amp; &quot; &#39;. Any other mark is shown as the text it
// is; nothing is ever fetched or run.
struct CPopupRun {
    std::wstring text;
    bool bold = false;
    uint32_t colour = 0x202020;
    std::wstring image;  // a picture instead of text when not empty
    int imageWidth = 0;  // 0: the picture's own
    int imageHeight = 0;
};

struct CPopupLine {
    std::vector<CPopupRun> runs;
};

class CPopupHtml {
public:
    static std::vector<CPopupLine> Parse(const std::wstring& html);
    // The lines a popup shows: with `titleFirst` (a vehicle's, whose HTML never names it) the title in
    // bold above the HTML's lines; else the title alone only when the HTML has nothing to show.
    static std::vector<CPopupLine> Lines(const std::wstring& html, const std::wstring& title, bool titleFirst);
    // True for a path to a file on this machine that exists (no URL, no network share).
    static bool IsLocalFile(const std::wstring& path);
};
