#pragma once
#include <cstdint>
#include <vector>

#include "bgrconverter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// A picture in memory as a top-down 24-bit BGR image with rows padded to 4 bytes, as DIBs want.
struct BgrPicture {
    int nWidth = 0;
    int nHeight = 0;
    int nStride = 0;
    std::vector<uint8_t> bits;
    bool IsEmpty() const { return nWidth <= 0 || nHeight <= 0; }
};

// One libavcodec H.264 decoder. Used by one thread at a time.
class CH264Decoder {
public:
    CH264Decoder();
    ~CH264Decoder();
    CH264Decoder(const CH264Decoder&) = delete;
    CH264Decoder& operator=(const CH264Decoder&) = delete;

    // Zero bytes a caller of DecodePadded leaves after the unit (the decoder reads a little past it).
    static constexpr int kInputPadding = 64;

    bool Open();
    // Decodes one access unit. 0 when the data was taken (gotPicture tells whether a picture came
    // out), negative when the decoder refused it.
    int Decode(const uint8_t* data, int length, bool& gotPicture);
    // The same for a unit followed by kInputPadding zero bytes: read where it lies, not copied.
    int DecodePadded(const uint8_t* data, int length, bool& gotPicture);
    // Drains a held picture at the end of the data.
    int Drain(bool& gotPicture);
    // Forgets the reference pictures: the next decodable unit is a key frame.
    void Reset();

    int GetWidth() const;
    int GetHeight() const;
    // The last decoded picture, its chroma turned by the hue (once per picture); null when none.
    // Valid until the next Decode, Drain or Reset; take a CPictureRef to keep it longer.
    const AVFrame* LastPicture(int hue);
    // The last decoded picture as BGR, with the colour adjustment applied.
    bool ToBgr(BgrPicture& out, const ColorParams& color);
    // The last decoded picture as three planes (Y, U, V) packed without padding.
    bool ToPackedYuv(std::vector<uint8_t>& out);

private:
    int Receive(bool& gotPicture);
    // Turns the chroma of the last picture by the angle.
    void RotateHue(int degrees);

    AVCodecContext* m_pContext;
    AVFrame* m_pFrame;
    AVFrame* m_pSpare;
    AVPacket* m_pPacket;
    CBgrConverter m_converter;
    bool m_bHavePicture;
    bool m_bHueTurned;
    std::vector<uint8_t> m_padded;
};
