/*
 * Builds a GIF byte by byte in memory. The constructor writes the header and colour table, after
 * which the caller appends extensions and frames in file order and ends with the trailer. Each
 * finished block records the current size as its end offset, and ToGlobal copies any leading part
 * of the bytes into a global block.
 */
#include "gifbuilder.h"
#include <cstring>

GifBuilder::GifBuilder(int width, int height, BYTE backgroundIndex) : m_width(width), m_height(height)
{
    const char* signature = "GIF89a";
    m_bytes.assign(signature, signature + 6);
    PutWord(width);
    PutWord(height);
    // The top bit of 0x81 announces the global table, and its low three bits, here 1, give the
    // size.
    Put({0x81, backgroundIndex, 0});  // global table of 2^(1+1) = 4 entries
    Put({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    EndBlock();
}

void GifBuilder::Put(std::initializer_list<int> bytes)
{
    for (int b : bytes)
        m_bytes.push_back(static_cast<BYTE>(b));
}

// Low byte first: 300 is written as 44, 1.
void GifBuilder::PutWord(int value) { Put({value & 0xFF, (value >> 8) & 0xFF}); }

void GifBuilder::AppExtension()
{
    Put({0x21, 0xFF, 11});
    const char* id = "NETSCAPE2.0";
    m_bytes.insert(m_bytes.end(), id, id + 11);
    // A sub-block of three bytes: the 1, then a loop count of 0, which means repeat without end.
    // The last 0 closes the extension.
    Put({3, 1, 0, 0, 0});
    EndBlock();
}

void GifBuilder::Comment(const char* text)
{
    // The text goes into a single sub-block with a one-byte length, so it may have at most 255
    // characters.
    Put({0x21, 0xFE, static_cast<int>(strlen(text))});
    m_bytes.insert(m_bytes.end(), text, text + strlen(text));
    Put({0});
    EndBlock();
}

void GifBuilder::Frame(int colorIndex, int delay, int disposal, int x, int y, int w, int h)
{
    if (w < 0)
        w = m_width;
    if (h < 0)
        h = m_height;
    if (delay >= 0) {
        // The disposal method sits in bits 2 to 4: 3 is written as 12. The lowest bit stays 0, so
        // no colour is transparent.
        Put({0x21, 0xF9, 4, (disposal & 7) << 2});
        PutWord(delay);
        Put({0, 0});
        // The control extension counts as a block of its own, so a frame with a delay adds two end
        // offsets and one without adds a single one.
        EndBlock();
    }
    Put({0x2C});
    PutWord(x);
    PutWord(y);
    PutWord(w);
    PutWord(h);
    Put({0});
    // LZW with 2-bit minimum code size (3-bit codes): a clear code before every pixel keeps the
    // code table from growing, then the end code.
    std::vector<int> codes;
    for (int i = 0; i < w * h; ++i) {
        codes.push_back(4);
        codes.push_back(colorIndex);
    }
    codes.push_back(5);
    std::vector<BYTE> packed;
    unsigned bits = 0, count = 0;
    // Codes are packed from the lowest bit up. One red pixel gives 4, 1, 5, that is 4 + 1 x 8 + 5
    // x 64 = 332, stored as 0x4C, 0x01; the second byte is the remainder flushed after the loop.
    for (int c : codes) {
        bits |= static_cast<unsigned>(c) << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(static_cast<BYTE>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count)
        packed.push_back(static_cast<BYTE>(bits & 0xFF));
    Put({2});
    // A sub-block's length is one byte, so the data is cut into pieces of at most 255; the zero
    // length written afterwards ends the image.
    for (size_t at = 0; at < packed.size(); at += 255) {
        size_t n = packed.size() - at < 255 ? packed.size() - at : 255;
        m_bytes.push_back(static_cast<BYTE>(n));
        m_bytes.insert(m_bytes.end(), packed.begin() + at, packed.begin() + at + n);
    }
    Put({0});
    EndBlock();
}

void GifBuilder::Trailer()
{
    Put({0x3B});
    EndBlock();
}

HGLOBAL GifBuilder::ToGlobal(const std::vector<BYTE>& bytes, size_t length)
{
    // A movable block of size 0 has no memory to lock, so an empty cut still gets one byte. length
    // may be shorter than bytes but not longer, and the caller frees the block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length ? length : 1);
    void* p = GlobalLock(block);
    if (length)
        memcpy(p, bytes.data(), length);
    GlobalUnlock(block);
    return block;
}
