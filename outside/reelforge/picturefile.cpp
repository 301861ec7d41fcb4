/*
 * Saves a BGR picture to disk, as BMP with plain Win32 file calls or as JPEG through a GDI+
 * encoder. Both ways refuse an empty picture or path before they touch the disk, and both delete
 * the target when saving fails part way, so that a truncated file is not taken for a picture.
 */
#include "picturefile.h"
#include <windows.h>
#include <objidl.h>  // GDI+ needs it; the build leaves it out of windows.h
#include <gdiplus.h>
#include <string>
#include <vector>

bool SaveBgrAsBmp(const BgrPicture& picture, const std::wstring& path)
{
    if (picture.IsEmpty() || path.empty())
        return false;
    // The stride counts the row padding, which BMP rows need too: 101 pixels are 303 bytes, stored
    // as 304.
    const DWORD imageBytes = static_cast<DWORD>(picture.nStride) * picture.nHeight;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + imageBytes;
    info.biSize = sizeof(info);
    info.biWidth = picture.nWidth;
    // A positive height declares the rows bottom-up, which the write loop below has to match.
    info.biHeight = picture.nHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageBytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The count is compared as well, because a write may succeed with fewer bytes than asked for.
    bool ok = WriteFile(h, &file, sizeof(file), &written, nullptr) && written == sizeof(file) &&
              WriteFile(h, &info, sizeof(info), &written, nullptr) && written == sizeof(info);
    // BMP rows run bottom-up.
    for (int y = picture.nHeight - 1; ok && y >= 0; --y) {
        const uint8_t* row = picture.bits.data() + static_cast<size_t>(y) * picture.nStride;
        ok = WriteFile(h, row, picture.nStride, &written, nullptr) && written == static_cast<DWORD>(picture.nStride);
    }
    // Closed before the delete: the file was opened without sharing, so deleting it while open
    // would fail.
    CloseHandle(h);
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
}

namespace {
bool FindJpegEncoder(CLSID& clsid)
{
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0)
        return false;
    // Sized by the byte count, not by count entries: the strings the entries point to lie in the
    // same buffer.
    std::vector<uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/jpeg") == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}
}

bool SaveBgrAsJpeg(const BgrPicture& picture, const std::wstring& path)
{
    if (picture.IsEmpty() || path.empty())
        return false;

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    // The inner block destroys the bitmap before GdiplusShutdown, after which GDI+ objects must
    // not be used.
    bool ok = false;
    {
        CLSID jpeg;
        if (FindJpegEncoder(jpeg)) {
            // The bitmap works on the picture's own memory without copying it, so the picture has
            // to outlive it.
            Gdiplus::Bitmap bitmap(picture.nWidth, picture.nHeight, picture.nStride, PixelFormat24bppRGB,
                                   const_cast<BYTE*>(picture.bits.data()));
            ULONG quality = 100;
            Gdiplus::EncoderParameters params;
            params.Count = 1;
            params.Parameter[0].Guid = Gdiplus::EncoderQuality;
            params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
            params.Parameter[0].NumberOfValues = 1;
            // Only the address is stored; quality must stay alive until Save returns.
            params.Parameter[0].Value = &quality;
            ok = bitmap.Save(path.c_str(), &jpeg, &params) == Gdiplus::Ok;
        }
    }
    Gdiplus::GdiplusShutdown(token);
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
}
