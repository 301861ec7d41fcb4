/*
 * Loads, draws and saves pictures through GDI+, whose process-wide token is held here. Either load
 * first drops the previous picture through Free, then builds a Gdiplus::Image from a path or from
 * a stream over a private copy of the bytes. Size, type, drawing and saving all work on that one
 * image and fall back to 0 or false without it. StartGdiPlus must come before the first load, and
 * the images must be deleted before ShutdownGdiPlus.
 */
#include "uiimage.h"
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include <cstring>
#include <new>
#include <vector>

namespace {
// Nonzero while GDI+ is running, which makes repeated start or shut-down calls harmless.
ULONG_PTR g_gdiplusToken = 0;
}  // namespace

bool StartGdiPlus()
{
    if (g_gdiplusToken)
        return true;
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, background thread, codecs
    return Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr) == Gdiplus::Ok;
}

void ShutdownGdiPlus()
{
    if (g_gdiplusToken)
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
    g_gdiplusToken = 0;
}

CUiImage* CUiImage::Create(int kind) { return kind == 1 ? new CGdiPlusImage() : nullptr; }

CGdiPlusImage::CGdiPlusImage() : m_pImage(nullptr), m_pStream(nullptr) {}

CGdiPlusImage::~CGdiPlusImage() { Free(); }

// The picture goes before the stream it may still read from. Both pointers end up null, so a
// second call does nothing.
void CGdiPlusImage::Free()
{
    delete m_pImage;
    m_pImage = nullptr;
    if (m_pStream)
        m_pStream->Release();
    m_pStream = nullptr;
}

bool CGdiPlusImage::LoadFile(LPCWSTR path)
{
    // Runs before the argument check, so a failed load also leaves the object without its old
    // picture.
    Free();
    if (!path)
        return false;
    m_pImage = new Gdiplus::Image(path, FALSE);
    return m_pImage != nullptr;
}

bool CGdiPlusImage::LoadMemory(const void* data, UINT bytes)
{
    Free();
    if (!data || !bytes)
        return false;
    // CreateStreamOnHGlobal needs a movable block. Until the stream exists, each failure path has
    // to free the block here; afterwards releasing the stream does it.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return false;
    void* p = ::GlobalLock(block);
    if (!p) {
        ::GlobalFree(block);
        return false;
    }
    memcpy(p, data, bytes);
    ::GlobalUnlock(block);
    // The stream frees the block when it is released, after the picture is gone.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &m_pStream))) {
        ::GlobalFree(block);
        m_pStream = nullptr;
        return false;
    }
    m_pImage = new Gdiplus::Image(m_pStream, FALSE);
    if (!m_pImage)
        Free();
    return m_pImage != nullptr;
}

UINT CGdiPlusImage::GetWidth() { return m_pImage ? m_pImage->GetWidth() : 0; }
UINT CGdiPlusImage::GetHeight() { return m_pImage ? m_pImage->GetHeight() : 0; }
int CGdiPlusImage::GetType() { return m_pImage ? static_cast<int>(m_pImage->GetType()) : 0; }

// An image object made from undecodable data reports a size of 0, so the size tells whether
// decoding worked.
bool CGdiPlusImage::IsValid() { return m_pImage && m_pImage->GetWidth() != 0 && m_pImage->GetHeight() != 0; }

bool CGdiPlusImage::Draw(HDC hdc, int x, int y, int width, int height)
{
    if (!m_pImage)
        return false;
    Gdiplus::Graphics graphics(hdc);
    int w = static_cast<int>(m_pImage->GetWidth());
    int h = static_cast<int>(m_pImage->GetHeight());
    if (width == -1)
        width = w;
    if (height == -1)
        height = h;
    Gdiplus::ImageAttributes attributes;
    // When scaling, samples beyond the picture's edge come from the tiled picture instead of from
    // transparent pixels, which would fade the border.
    attributes.SetWrapMode(Gdiplus::WrapModeTile, Gdiplus::Color(255, 0, 0, 0), FALSE);
    graphics.DrawImage(m_pImage, Gdiplus::Rect(x, y, width, height), 0, 0, w, h, Gdiplus::UnitPixel, &attributes);
    return true;
}

int CGdiPlusImage::DrawRect(HDC hdc, const RECT& rect)
{
    if (m_pImage)
        Draw(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}

int CGdiPlusImage::GetEncoderClsid(LPCWSTR mimeType, CLSID* pClsid)
{
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    if (bytes == 0 || !mimeType)
        return -1;
    // Sized in bytes, not in count entries, because GDI+ puts the strings the entries point to
    // behind the array. The CLSID is copied out before this buffer goes.
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(bytes);
    } catch (...) {
        return -1;
    }
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mimeType) == 0) {
            if (pClsid)
                *pClsid = codecs[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CGdiPlusImage::SaveJpeg(LPCWSTR path)
{
    if (!m_pImage || !path)
        return false;
    CLSID clsid;
    if (GetEncoderClsid(L"image/jpeg", &clsid) < 0)
        return false;
    Gdiplus::EncoderParameters params;
    // The encoder parameter keeps only a pointer to this value, so it must live until Save
    // returns.
    ULONG quality = 100;
    params.Count = 1;
    params.Parameter[0].Guid = Gdiplus::EncoderQuality;
    params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    params.Parameter[0].Value = &quality;
    return m_pImage->Save(path, &clsid, &params) == Gdiplus::Ok;
}
