#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// The map's texts of one frame, gathered while the layers draw and written at the end with plain
// GDI: under Wine a GDI+ text costs milliseconds, a GDI one microseconds. Each text gets a light
// box behind it so that it reads on land and sea alike.
class CLabelBatch {
public:
    explicit CLabelBatch(int pixelHeight);
    ~CLabelBatch();
    CLabelBatch(const CLabelBatch&) = delete;
    CLabelBatch& operator=(const CLabelBatch&) = delete;

    enum Align { kLeft, kCentre, kRight };
    // `y` is the text's top. With `avoidOverlap` the text is left out (false) when its box would
    // overlap another such text's box.
    bool Add(const std::wstring& text, int x, int y, uint32_t colour, Align align, bool avoidOverlap);
    SIZE Measure(const std::wstring& text) const;
    // Keeps texts added later with `avoidOverlap` off a figure's box.
    void Reserve(const RECT& box) { m_taken.push_back(box); }
    void Draw(HDC dc) const;

    struct CLabel {
        std::wstring text;
        RECT box;
        uint32_t colour;
    };
    // The texts in the order they were added.
    const std::vector<CLabel>& Labels() const { return m_labels; }

private:
    HFONT m_font;
    HDC m_measure;
    HGDIOBJ m_oldFont;
    std::vector<CLabel> m_labels;
    std::vector<RECT> m_taken;
};
