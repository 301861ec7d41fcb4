#include "core/iframepicture.h"
#include <memory>
#include <vector>
#include "framecodec.h"
#include "streamhub.h"
#include "textconv.h"
#include "uiimage.h"

namespace {
// Removes the temporary file at the end of the scope unless kept.
class CTempFile {
public:
    CTempFile() { m_path[0] = 0; }
    ~CTempFile()
    {
        if (m_path[0] && !m_bKeep)
            ::DeleteFileW(m_path);
    }
    // A new unique file in the temporary folder (the system takes the prefix's first three letters).
    bool Make(LPCWSTR folder, LPCWSTR prefix) { return ::GetTempFileNameW(folder, prefix, 0, m_path) != 0; }
    LPCWSTR Path() const { return m_path; }
    void Keep() { m_bKeep = true; }

private:
    wchar_t m_path[MAX_PATH];
    bool m_bKeep = false;
};

class CPlayHandle {
public:
    ~CPlayHandle()
    {
        if (m_handle)
            FRAMECODEC_ClosePlayHandle(m_handle);
    }
    bool Open()
    {
        auto* decoder = reinterpret_cast<CDecoderBase*>(STREAMHUB_GetDecHandle(0));
        return FRAMECODEC_OpenPlayHandle(decoder, &m_handle) == 0 && m_handle;
    }
    DecoderHandle* Get() const { return m_handle; }

private:
    DecoderHandle* m_handle = nullptr;
};

bool ReadWhole(FILE* file, std::vector<uint8_t>& data)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return false;
    long size = ftell(file);
    if (size <= 0 || fseek(file, 0, SEEK_SET) != 0)
        return false;
    data.assign(static_cast<size_t>(size), 0);
    size_t got = fread(data.data(), 1, data.size(), file);
    data.resize(got);
    return got > 0;
}
}  // namespace

bool SaveIFrameAsPicture(FILE* file, CString& path)
{
    if (!file)
        return false;
    unsigned char head[4] = {};
    if (fseek(file, 0, SEEK_SET) != 0 || fread(head, 1, 4, file) != 4)
        return false;
    if (head[0] != 0 || head[1] != 0 || head[2] != 0 || head[3] != 1)
        return false;

    CPlayHandle handle;
    if (!handle.Open())
        return false;
    std::vector<uint8_t> data;
    if (!ReadWhole(file, data))
        return false;

    wchar_t folder[MAX_PATH] = {};
    DWORD n = ::GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH)
        return false;
    // Both files go on every way out (but a JPEG that was saved): left-over files would use up
    // the 65,535 names of the prefix and make every later snapshot fail.
    CTempFile bmp, jpeg;
    if (!bmp.Make(folder, L"qevclientbmp1") || !jpeg.Make(folder, L"qevclientJPGE"))
        return false;
    char bmpPath[MAX_PATH * 2] = {};
    if (WideToAnsi(bmp.Path(), bmpPath, sizeof(bmpPath)) == 0)
        return false;
    if (FRAMECODEC_IFrameToBMP(handle.Get(), data.data(), static_cast<int>(data.size()), bmpPath) != 0)
        return false;

    bool saved = false;
    {
        // The picture is freed before its file is deleted.
        std::unique_ptr<CUiImage> image(CUiImage::Create(1));
        saved = image && image->LoadFile(bmp.Path()) && image->IsValid() && image->SaveJpeg(jpeg.Path());
    }
    if (!saved)
        return false;
    jpeg.Keep();
    path = jpeg.Path();
    return true;
}
