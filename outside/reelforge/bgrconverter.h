#pragma once
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// Colour adjustment applied when a picture is turned into RGB: brightness, contrast and saturation
// 0..255 with 128 neutral; hue in degrees, 0 neutral.
struct ColorParams {
    int nBrightness = 128;
    int nContrast = 128;
    int nSaturation = 128;
    int nHue = 0;
};

// Bytes per row of a 24-bit DIB: rows padded to 4 bytes.
inline int BgrStride(int width) { return (width * 3 + 3) & ~3; }

// Bytes per row of a 32-bit DIB.
inline int BgraStride(int width) { return width * 4; }

// Decoded YUV 4:2:0 pictures to top-down 24-bit BGR or 32-bit BGRX, converted and scaled with
// libswscale and its SIMD kernels: in one pass, or, shrinking, scaled in YUV first and then turned
// into BGRX at the small size (the one-pass path to 32-bit RGB ends in a plain C kernel over a wide
// filter, the most costly step of a grid of small cells); a cell at most half the picture's size is
// scaled from the picture halved by a box (HalvePlane). The scaler and its colour tables are made when the first
// picture comes and again only when a side of the picture or of the output, the pixel format, the
// range or the colour change, so a stream shown at one size pays for them once. The hue is not the
// scaler's: the decoder turns the chroma itself (CH264Decoder::LastPicture). Used by one thread at a
// time.
class CBgrConverter {
public:
    CBgrConverter() = default;
    ~CBgrConverter();
    CBgrConverter(const CBgrConverter&) = delete;
    CBgrConverter& operator=(const CBgrConverter&) = delete;

    // The whole picture as 24-bit BGR, its rows `stride` bytes apart from dst (stride x height bytes).
    bool Convert(const AVFrame* frame, const ColorParams& color, uint8_t* dst, int stride);
    // The picture scaled to width x height as 32-bit BGRX (the fourth byte 255), rows `stride` bytes
    // apart.
    bool ConvertScaled(const AVFrame* frame, const ColorParams& color, uint8_t* dst, int stride, int width,
                       int height);

private:
    bool Run(const AVFrame* frame, const ColorParams& color, uint8_t* dst, int stride, int width, int height,
             int format, int flags);
    // The picture shrunk to width x height in YUV 4:2:0 into m_pSmall (its range kept); false when
    // the scaler or the picture could not be made.
    bool Shrink(const AVFrame* frame, int width, int height);

    SwsContext* m_pScaler = nullptr;
    int m_nFlags = 0;
    SwsContext* m_pShrinker = nullptr;
    AVFrame* m_pSmall = nullptr;
    // Rows of the halved picture between the box and the scaler (even, for the chroma's sake).
    static constexpr int kStripRows = 32;
    std::vector<uint8_t> m_vecStrip;
    int m_nShrinkSourceWidth = 0;
    int m_nShrinkSourceHeight = 0;
    int m_nShrinkWidth = 0;
    int m_nShrinkHeight = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFormat = -1;
    int m_nOutWidth = 0;
    int m_nOutHeight = 0;
    int m_nOutFormat = -1;
    int m_nFullRange = -1;
    ColorParams m_color;
};

// Another reference to a decoded picture: it shares the decoder's buffers and copies no pixels.
class CPictureRef {
public:
    CPictureRef();
    ~CPictureRef();
    CPictureRef(const CPictureRef&) = delete;
    CPictureRef& operator=(const CPictureRef&) = delete;

    // Refers to frame from now on (null or a failed reference leaves it empty).
    void Assign(const AVFrame* frame);
    bool IsEmpty() const;
    const AVFrame* Get() const { return m_pFrame; }
    int GetWidth() const;
    int GetHeight() const;

private:
    AVFrame* m_pFrame;
    bool m_bHave;
};
