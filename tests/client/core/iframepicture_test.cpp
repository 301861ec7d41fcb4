// A recorded key frame becomes a JPEG through framecodec and the player plug-in, and no temporary
// file is left behind on any path but the picture itself.
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "bars.h"
#include "clip.h"
#include "core/iframepicture.h"
#include "memorydc.h"
#include "player.h"
#include "tempfolder.h"
#include "testpictures.h"
#include "uiimage.h"

namespace {

// Full paths of the files matching qev*.tmp in the temp folder of the user, or an empty vector
// when there are none. The tests compare the count before and after a conversion, so files lying
// there already do no harm.
std::vector<std::wstring> TempPictures()
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((std::wstring(folder) + L"qev*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do
        files.push_back(std::wstring(folder) + data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

class IFramePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiPlus();
        ASSERT_NE(nullptr, SharedDecoder());
        // Taken last in SetUp, as the base for the later counts.
        m_before = TempPictures();
    }
    // Runs the conversion over a file holding these bytes.
    bool Convert(const std::string& bytes, CString& path)
    {
        // The input goes into the test's own folder under a name that does not match qev*.tmp, so
        // it is not counted. The file is opened and closed here; the conversion only gets the open
        // stream.
        std::wstring name = m_temp.File(L"frame.264");
        TempFolder::WriteFile(name, bytes);
        FILE* file = _wfopen(name.c_str(), L"rb");
        // ASSERT_NE would return without a value, which a bool function does not allow, so the
        // test goes on and the close below checks for null.
        EXPECT_NE(nullptr, file);
        bool ok = SaveIFrameAsPicture(file, path);
        if (file)
            fclose(file);
        return ok;
    }
    TempFolder m_temp;
    std::vector<std::wstring> m_before;
};

TEST_F(IFramePicture, FirstKeyFrameBecomesAJpegOfTheBars)
{
    std::vector<ClipFrame> clip = LoadClip(L"bars-cif.h264");
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(clip[0].key);
    // The length is given because the literal starts with a zero byte and would otherwise end
    // there, as an empty string.
    ASSERT_EQ(std::string("\0\0\0\1", 4), clip[0].bytes.substr(0, 4));
    CString path;
    ASSERT_TRUE(Convert(clip[0].bytes, path));

    std::vector<std::wstring> after = TempPictures();
    ASSERT_EQ(m_before.size() + 1, after.size()) << "only the picture stays";
    std::unique_ptr<CUiImage> picture(CUiImage::Create(1));
    ASSERT_TRUE(picture->LoadFile(path));
    ASSERT_TRUE(picture->IsValid());
    EXPECT_EQ(static_cast<UINT>(kBarsWidth), picture->GetWidth());
    EXPECT_EQ(static_cast<UINT>(kBarsHeight), picture->GetHeight());
    {
        MemoryDC m(kBarsWidth, kBarsHeight, RGB(1, 2, 3));
        picture->Draw(m.dc(), 0, 0);
        for (const BarSample& s : kBarSamples) {
            COLORREF seen = m.Pixel(s.x, s.y);
            // JPEG is lossy, so the colours may differ by 10 more than the usual tolerance.
            EXPECT_TRUE(ColourNear(seen, RGB(s.rgb[0], s.rgb[1], s.rgb[2]), kColourTolerance + 10))
                << s.x << "," << s.y << ": " << int(GetRValue(seen)) << " " << int(GetGValue(seen)) << " "
                << int(GetBValue(seen));
        }
    }
    // It is a JPEG file.
    std::string bytes = TempFolder::ReadFile(path.GetString());
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::string("\xFF\xD8\xFF"), bytes.substr(0, 3));
    // The picture object is released before the file is deleted, so it cannot keep the file open.
    picture.reset();
    EXPECT_TRUE(DeleteFileW(path));
}

TEST_F(IFramePicture, RefusedFramesLeaveNoFiles)
{
    // A preset text shows whether a refused conversion writes to the caller's path.
    CString path = L"untouched";
    EXPECT_FALSE(SaveIFrameAsPicture(nullptr, path));
    // 3 + 1 + 15 = 19 bytes. The fourth byte is 0x67, where the four-byte start code 0 0 0 1 needs
    // a 1.
    EXPECT_FALSE(Convert(std::string("\0\0\1\x67rest of a frame", 19), path)) << "a three-byte start code";
    EXPECT_FALSE(Convert(std::string("\x47\x40\0\x10", 4) + std::string(400, 'x'), path)) << "no start code";
    EXPECT_FALSE(Convert(std::string("\0\0\0", 3), path)) << "shorter than a start code";
    // A start code followed by junk: the decoder refuses it after both temporary files exist.
    EXPECT_FALSE(Convert(std::string("\0\0\0\1", 4) + std::string(4000, '\x55'), path));
    EXPECT_STREQ(L"untouched", path);
    EXPECT_EQ(m_before.size(), TempPictures().size());
}

}  // namespace
