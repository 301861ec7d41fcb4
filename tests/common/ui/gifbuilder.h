#pragma once
#include <windows.h>
#include <vector>

// Writes small GIF89a files by hand for the picture tests: a global table of four colours
// (black, red, green, blue; background entry settable) and frames filled with one table entry.
// Every block's end offset is kept, so a test can cut the file at each block.
class GifBuilder {
public:
    enum { kBlack = 0, kRed = 1, kGreen = 2, kBlue = 3 };

    GifBuilder(int width, int height, BYTE backgroundIndex = 0);
    void AppExtension();
    void Comment(const char* text);
    // delay < 0: no graphic control extension.
    void Frame(int colorIndex, int delay, int disposal = 0, int x = 0, int y = 0, int w = -1, int h = -1);
    void Trailer();

    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    const std::vector<size_t>& BlockEnds() const { return m_blockEnds; }
    // The bytes in a movable global block, as CGifStatic::Load takes them.
    static HGLOBAL ToGlobal(const std::vector<BYTE>& bytes, size_t length);

private:
    void Put(std::initializer_list<int> bytes);
    void PutWord(int value);
    void EndBlock() { m_blockEnds.push_back(m_bytes.size()); }
    int m_width, m_height;
    std::vector<BYTE> m_bytes;
    std::vector<size_t> m_blockEnds;
};
