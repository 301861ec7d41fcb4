#pragma once
#include <windows.h>

struct IStream;
namespace Gdiplus {
class Image;
}

// The one seam between the skinned windows and the picture decoder: load a picture from a file or
// from memory, draw it scaled into a DC, save it as JPEG at quality 100. An object without a
// picture draws nothing.
class CUiImage {
public:
    virtual ~CUiImage() {}

    // True when an image object was made, even for a missing or undecodable file: IsValid tells
    // whether a picture was decoded.
    virtual bool LoadFile(LPCWSTR path) = 0;
    // The bytes are copied; the caller keeps its buffer.
    virtual bool LoadMemory(const void* data, UINT bytes) = 0;
    virtual UINT GetWidth() = 0;
    virtual UINT GetHeight() = 0;
    // 0 unknown, 1 bitmap, 2 metafile; 0 without an image.
    virtual int GetType() = 0;
    // The whole picture into the rectangle; always 0.
    virtual int DrawRect(HDC hdc, const RECT& rect) = 0;
    // A width or height of -1 means the picture's own; false without an image.
    virtual bool Draw(HDC hdc, int x, int y, int width = -1, int height = -1) = 0;
    virtual bool IsValid() = 0;
    virtual bool SaveJpeg(LPCWSTR path) = 0;
    // Index of the first encoder whose MIME type is exactly the text, CLSID copied out; -1 otherwise.
    virtual int GetEncoderClsid(LPCWSTR mimeType, CLSID* pClsid) = 0;

    // Kind 1 makes a GDI+ image; any other kind gives null. The caller deletes the object.
    static CUiImage* Create(int kind);
};

// CUiImage over GDI+. GDI+ must be started (StartGdiPlus) before the first load.
class CGdiPlusImage : public CUiImage {
public:
    CGdiPlusImage();
    ~CGdiPlusImage() override;
    CGdiPlusImage(const CGdiPlusImage&) = delete;
    CGdiPlusImage& operator=(const CGdiPlusImage&) = delete;

    bool LoadFile(LPCWSTR path) override;
    bool LoadMemory(const void* data, UINT bytes) override;
    UINT GetWidth() override;
    UINT GetHeight() override;
    int GetType() override;
    int DrawRect(HDC hdc, const RECT& rect) override;
    bool Draw(HDC hdc, int x, int y, int width = -1, int height = -1) override;
    bool IsValid() override;
    bool SaveJpeg(LPCWSTR path) override;
    int GetEncoderClsid(LPCWSTR mimeType, CLSID* pClsid) override;

private:
    void Free();

    Gdiplus::Image* m_pImage;
    // GDI+ decodes a stream picture lazily, so the stream (which owns the copied bytes) lives as
    // long as the picture made from it.
    IStream* m_pStream;
};

// GDI+ start-up and shut-down, once per process (application start and exit).
bool StartGdiPlus();
void ShutdownGdiPlus();
