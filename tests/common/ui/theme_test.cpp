// The theme's choice of skin folder and colours from UIStyle.ini and color_config.ini.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <string>
#include "paths.h"
#include "tempfolder.h"
#include "cstringa.h"
#include "uitheme.h"

namespace {

// The colours expected when no file gives any, for each style but 2.
const COLORREF kGrey = RGB(180, 180, 180), kWhite = RGB(255, 255, 255), kBorderGrey = RGB(127, 127, 127);
// Built-in defaults of style 2; its second title colour is white like the common one.
const COLORREF kBlueTitle = RGB(133, 181, 227), kBlueBase = RGB(15, 76, 139);

// One set of ini files and what the theme must make of it. colorIni is written only when
// colorFolder is given, so both are null together.
struct ThemeCase {
    const char* name;
    const char* styleIni;        // null: no UIStyle.ini
    const wchar_t* colorFolder;  // where color_config.ini goes (null: nowhere)
    const char* colorIni;
    int style;
    const wchar_t* folder;
    COLORREF title0, title1, base;
};

// Built-in colours follow the style number, not the folder: style 2 without FOLDER uses the folder
// Default but keeps the blue title. Each colour piece is read as a whole number and cut to its low
// 8 bits, so 300 becomes 44, 12.9 becomes 12, -1 becomes 255, and both 256 and -256 become 0. A
// piece that is no number, such as abc, reads as 0.
const ThemeCase kCases[] = {
    {"no files at all", nullptr, nullptr, nullptr, 0, L"Default", kGrey, kWhite, kBorderGrey},
    {"style 2 takes its own defaults", "[CONFIG]\r\nUI_STYLE=2\r\n[STYLE2]\r\nFOLDER=Blue\r\n", nullptr, nullptr, 2,
     L"Blue", kBlueTitle, kWhite, kBlueBase},
    {"style 3 takes the common defaults", "[CONFIG]\r\nUI_STYLE=3\r\n[STYLE3]\r\nFOLDER=Night\r\n", nullptr, nullptr, 3,
     L"Night", kGrey, kWhite, kBorderGrey},
    {"no UI_STYLE key reads the section of style 0",
     "[CONFIG]\r\nUI_COUNT=2\r\n[STYLE0]\r\nFOLDER=Zero\r\n[STYLE1]\r\nFOLDER=One\r\n", nullptr, nullptr, 0, L"Zero",
     kGrey, kWhite, kBorderGrey},
    {"a style without FOLDER uses Default", "[CONFIG]\r\nUI_STYLE=2\r\n", L"Default",
     "[COLOR]\r\nm_dwRGBDlgPopupBase=1,2,3\r\n", 2, L"Default", kBlueTitle, kWhite, RGB(1, 2, 3)},
    {"values are cut to 8 bits, missing pieces are 0, extra pieces ignored",
     "[CONFIG]\r\nUI_STYLE=1\r\n[STYLE1]\r\nFOLDER=Mine\r\n", L"Mine",
     "[COLOR]\r\nm_dwRGBWndPopoTitle[0]=300,20\r\nm_dwRGBWndPopoTitle[1]=1,2,3,4\r\nm_dwRGBDlgPopupBase=abc,12.9,-"
     "1\r\n",
     1, L"Mine", RGB(44, 20, 0), RGB(1, 2, 3), RGB(0, 12, 255)},
    {"an empty value reads as black, a missing key as its default",
     "[CONFIG]\r\nUI_STYLE=2\r\n[STYLE2]\r\nFOLDER=Blue\r\n", L"Blue", "[COLOR]\r\nm_dwRGBDlgPopupBase=\r\n", 2,
     L"Blue", kBlueTitle, kWhite, RGB(0, 0, 0)},
    {"garbled UIStyle.ini", "\x01\xff\xfe garbage [[[ = \n\x7f=\x80\x81 UI_STYLE", nullptr, nullptr, 0, L"Default",
     kGrey, kWhite, kBorderGrey},
    {"garbled color_config.ini", "[CONFIG]\r\nUI_STYLE=2\r\n[STYLE2]\r\nFOLDER=Blue\r\n", L"Blue",
     "\x03\x04[COLOR\r\nm_dwRGBDlgPopupBase 9,9,9\r\n\xff\xfe==", 2, L"Blue", kBlueTitle, kWhite, kBlueBase},
    {"spaces and decimals", "[CONFIG]\r\nUI_STYLE=1\r\n[STYLE1]\r\nFOLDER=Default\r\n", L"Default",
     "[COLOR]\r\nm_dwRGBWndPopoTitle[0]= 10 , 20.99 ,  30\r\nm_dwRGBWndPopoTitle[1]=256,-256,511\r\n", 1, L"Default",
     RGB(10, 20, 30), RGB(0, 0, 255), kBorderGrey},
};

TEST(UiTheme, FolderAndColoursFromTheStyleFiles)
{
    for (const ThemeCase& c : kCases) {
        // Each case gets its own root, so no ini file of an earlier case can influence it.
        TempFolder root;
        if (c.styleIni)
            TempFolder::WriteFile(root.File(L"UIStyle.ini"), c.styleIni);
        if (c.colorFolder) {
            std::wstring folder = root.Path() + L"Theme\\" + c.colorFolder + L"\\";
            // The new root has no Theme folder yet, so the whole chain is created before the file
            // is written into it.
            CreateFolderChain(folder.c_str());
            TempFolder::WriteFile(folder + L"color_config.ini", c.colorIni);
        }
        // Constructed after the files are in place and on the case's own root, apart from the
        // shared instance that the next test uses.
        CUiTheme theme(root.Path().c_str());
        EXPECT_EQ(c.style, theme.GetStyle()) << c.name;
        EXPECT_EQ(root.Path() + L"Theme\\" + c.folder + L"\\", std::wstring(theme.GetSkinFolder().GetString()))
            << c.name;
        // The logo folder is the same for every style, even when a style names its own skin
        // folder.
        EXPECT_EQ(root.Path() + L"Theme\\Logo\\", std::wstring(theme.GetLogoFolder().GetString())) << c.name;
        EXPECT_EQ(c.title0, theme.GetTitleColor(0)) << c.name;
        EXPECT_EQ(c.title1, theme.GetTitleColor(1)) << c.name;
        EXPECT_EQ(c.base, theme.GetBaseColor()) << c.name;
    }
}

TEST(UiTheme, ShippedDefaultThemeLiesBesideTheProgram)
{
    // From here on the files under test are the ones beside the test program, so this test depends
    // on the Theme folder having been put there.
    CString skin = GetSkinPath();
    EXPECT_EQ(CString(GetProgramFolder()) + L"Theme\\Default\\", skin);
    EXPECT_EQ(1, CUiTheme::GetInstance().GetStyle());
    EXPECT_EQ(kGrey, CUiTheme::GetInstance().GetTitleColor(0));
    EXPECT_EQ(kBorderGrey, CUiTheme::GetInstance().GetBaseColor());
    const wchar_t* images[] = {L"btn_bk.jpg",      L"btn_bk_over.jpg",      L"btn_bk_unenable.jpg",
                               L"btn_long_bk.jpg", L"btn_long_bk_over.jpg", L"btn_long_bk_unenable.jpg",
                               L"color_config.ini"};
    for (const wchar_t* name : images)
        EXPECT_TRUE(FileExists(skin + name)) << CStringA(name).GetString();

    // The second style of the shipped UIStyle.ini has its own folder and colours.
    EXPECT_TRUE(FileExists(CString(GetProgramFolder()) + L"Theme\\Blue\\btn_bk.jpg"));
    // Black is passed as the default, so a missing file or key would give black and not the
    // expected blue by accident.
    EXPECT_EQ(kBlueTitle, CUiTheme::ReadColor(CString(GetProgramFolder()) + L"Theme\\Blue\\color_config.ini",
                                              L"m_dwRGBWndPopoTitle[0]", RGB(0, 0, 0)));
}

TEST(UiTheme, ShippedButtonImagesDecode)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ has to be running before the first bitmap is loaded. The token is kept for the shutdown
    // at the end.
    ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token, &input, nullptr));
    struct Image {
        const wchar_t* name;
        UINT width;
    };
    // The short buttons are 72 pixels wide and the long ones 120; all are 24 high, in both styles.
    const Image images[] = {
        {L"btn_bk.jpg", 72},       {L"btn_bk_over.jpg", 72},       {L"btn_bk_unenable.jpg", 72},
        {L"btn_long_bk.jpg", 120}, {L"btn_long_bk_over.jpg", 120}, {L"btn_long_bk_unenable.jpg", 120}};
    for (const wchar_t* style : {L"Default", L"Blue"}) {
        for (const Image& image : images) {
            CString path = CString(GetProgramFolder()) + L"Theme\\" + style + L"\\" + image.name;
            Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromFile(path);
            ASSERT_NE(nullptr, bitmap);
            // FromFile can return an object even when the file could not be opened or decoded, so
            // the pointer alone proves nothing and the status is checked as well.
            EXPECT_EQ(Gdiplus::Ok, bitmap->GetLastStatus()) << CStringA(path.GetString()).GetString();
            EXPECT_EQ(image.width, bitmap->GetWidth());
            EXPECT_EQ(24u, bitmap->GetHeight());
            // Each bitmap is deleted inside the loop because GDI+ objects must be gone before
            // GdiplusShutdown is called.
            delete bitmap;
        }
    }
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
