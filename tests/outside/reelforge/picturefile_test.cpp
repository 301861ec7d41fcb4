// Pictures are written at any path: a profile folder may hold letters no ANSI code page has.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "picturefile.h"
#include "tempfolder.h"

namespace {

// Four pixels of three bytes fill the 12-byte stride with no padding, and two rows need the 24
// bytes. Values wrap at 256: byte 7 is 259 - 256 = 3.
BgrPicture Stripes()
{
    BgrPicture picture;
    picture.nWidth = 4;
    picture.nHeight = 2;
    picture.nStride = 12;
    picture.bits.resize(24);
    for (size_t i = 0; i < picture.bits.size(); ++i)
        picture.bits[i] = static_cast<uint8_t>(i * 37);
    return picture;
}

TEST(PictureFile, WrittenUnderAFolderOfAnyLettersAsAtAPlainPath)
{
    TempFolder folder;
    const std::wstring where = folder.Path() + L"\u00fcn\u00ef \u7ca4\u03a9\\";
    ASSERT_TRUE(::CreateDirectoryW(where.c_str(), nullptr));
    const struct {
        const char* kind;
        bool (*save)(const BgrPicture&, const std::wstring&);
        const wchar_t* name;
        std::string head;
    } cases[] = {
        {"BMP", &SaveBgrAsBmp, L"shot \u7ca4.bmp", "BM"},
        {"JPEG", &SaveBgrAsJpeg, L"shot \u7ca4.jpg", "\xFF\xD8"},
    };
    const BgrPicture picture = Stripes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The file at the plain path is the reference: same picture, same save function, so a
        // difference in the bytes can come from the path alone.
        const std::wstring plain = folder.File(L"plain");
        ASSERT_TRUE(c.save(picture, plain));
        const std::string expected = TempFolder::ReadFile(plain);
        // Checked before the comparison, so that two equally wrong files do not pass as equal.
        ASSERT_EQ(expected.compare(0, c.head.size(), c.head), 0);
        const std::wstring path = where + c.name;
        ASSERT_TRUE(c.save(picture, path));
        EXPECT_TRUE(TempFolder::ReadFile(path) == expected);
    }
}

}  // namespace
