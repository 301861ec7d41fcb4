// The branding refresh from the fake web port: logo.ini and logo.png replace the user's copies only
// when complete, and a picture GDI+ cannot read never displaces the logo.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "shell/brandingdownload.h"
#include "fakehttpserver.h"
#include "video/pictures/httppictureloader.h"
#include "tempfolder.h"
#include "testpictures.h"
#include "uiimage.h"
#include "waitfor.h"

namespace {
const char kIniPath[] = "/product/vexra/install/logo.ini";
const char kLogoPath[] = "/product/vexra/install/logo.png";

// A folder of that name counts as existing too.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives each test a running server, a loader and an old pair of branding files in a temporary
// folder. The loader's end report reaches Download through m_nEnd.
class Branding : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiPlus();
        ASSERT_TRUE(m_server.Start());
        m_loader.SetCallback(&Branding::OnReport, this);
        m_ini = m_folder.File(L"logo.ini");
        m_logo = m_folder.File(L"logo.png");
        TempFolder::WriteFile(m_ini, "[NAME]\r\nNAME=Old fleet\r\n");
        // A BMP under a .png name will do, since GDI+ picks its decoder by the content and not by
        // the extension.
        TempFolder::WriteFile(m_logo, MakeSplitBmp(40, 20, 10, RGB(255, 0, 0), RGB(0, 0, 255)));
    }
    static void OnReport(int kind, int value, void* user)
    {
        Branding* self = static_cast<Branding*>(user);
        // The end code is stored plus one, so that 0 keeps meaning "not ended yet": code 0 becomes
        // 1, and Download takes the one off again.
        if (kind == CHttpPictureLoader::kEnd)
            InterlockedExchange(&self->m_nEnd, value + 1);
    }
    // Runs one download to its end, as the top bar does: start, the end report, wait; the end code.
    int Download(const char* path, const std::wstring& file)
    {
        // Reset before the start, or the previous download's end would satisfy the wait at once.
        InterlockedExchange(&m_nEnd, 0);
        std::string root = m_server.Root();
        // Drops the root's last character, because the path brings its own leading slash.
        std::wstring url(root.begin(), root.end() - 1);
        url += std::wstring(path, path + strlen(path));
        EXPECT_EQ(1, StartBrandingDownload(m_loader, url.c_str(), file.c_str()));
        // Comparing and exchanging 0 with 0 is an atomic read that changes nothing, which suits a
        // value that another thread may write.
        EXPECT_TRUE(WaitFor([&] { return InterlockedCompareExchange(&m_nEnd, 0, 0) != 0; }));
        m_loader.Wait();
        return m_nEnd - 1;
    }
    // A missing file, section or key reads as an empty name.
    std::wstring Name()
    {
        wchar_t name[260] = {};
        GetPrivateProfileStringW(L"NAME", L"NAME", L"", name, 260, m_ini.c_str());
        return name;
    }

    CFakeHttpServer m_server;
    CHttpPictureLoader m_loader;
    TempFolder m_folder;
    std::wstring m_ini;
    std::wstring m_logo;
    volatile LONG m_nEnd = 0;
};
}

TEST_F(Branding, TheBrandingFileReplacesTheUsersCopyOnlyWhenComplete)
{
    std::string fresh = "[NAME]\r\nNAME=New fleet management platform\r\n[LOGO]\r\nLEFTRIGHT=1\r\n";
    // Twenty bytes end inside the title: "[NAME]" and its line break take 8, "NAME=" takes 5, and
    // "New fle" the other 7. That would still read as a valid file, so the end code has to give it
    // away.
    m_server.SetTruncatedFile(kIniPath, fresh, 20);
    int end = Download(kIniPath, m_ini);
    EXPECT_EQ(CHttpPictureLoader::kFailed, end);
    EXPECT_FALSE(FinishBrandingFile(m_ini.c_str(), end));
    EXPECT_EQ(L"Old fleet", Name()) << "a cut-short file keeps the title";
    EXPECT_FALSE(FileExists(m_ini + L".tmp"));

    m_server.SetStatus(kIniPath, 404);
    end = Download(kIniPath, m_ini);
    EXPECT_FALSE(FinishBrandingFile(m_ini.c_str(), end));
    EXPECT_EQ(L"Old fleet", Name());

    m_server.SetFile(kIniPath, fresh);
    end = Download(kIniPath, m_ini);
    EXPECT_EQ(CHttpPictureLoader::kComplete, end);
    EXPECT_TRUE(FinishBrandingFile(m_ini.c_str(), end));
    EXPECT_EQ(L"New fleet management platform", Name());
    EXPECT_FALSE(FileExists(m_ini + L".tmp"));
}

TEST_F(Branding, TheLogoIsReplacedOnlyByACompletePictureGdiPlusCanRead)
{
    std::unique_ptr<CUiImage> logo(CUiImage::Create(1));
    // The width tells which picture the object holds: 40 is the old logo, 64 the new one.
    ASSERT_TRUE(logo->LoadFile(m_logo.c_str()));
    ASSERT_EQ(40u, logo->GetWidth());
    std::string picture = MakeSplitBmp(64, 32, 32, RGB(0, 255, 0), RGB(0, 0, 0));

    m_server.SetTruncatedFile(kLogoPath, picture, picture.size() / 2);
    int end = Download(kLogoPath, m_logo);
    EXPECT_FALSE(FinishLogoPicture(m_logo.c_str(), end, logo.get()));
    EXPECT_EQ(40u, logo->GetWidth()) << "a cut-short picture keeps the logo";
    EXPECT_FALSE(FileExists(m_logo + L".tmp"));

    // This transfer is complete, so the end code is good and only the attempt to read the picture
    // can refuse it.
    m_server.SetFile(kLogoPath, std::string(3000, 'x'));
    end = Download(kLogoPath, m_logo);
    EXPECT_EQ(CHttpPictureLoader::kComplete, end);
    EXPECT_FALSE(FinishLogoPicture(m_logo.c_str(), end, logo.get()));
    EXPECT_EQ(40u, logo->GetWidth()) << "bytes GDI+ cannot read keep the logo";
    EXPECT_FALSE(FileExists(m_logo + L".tmp"));

    m_server.SetFile(kLogoPath, picture);
    end = Download(kLogoPath, m_logo);
    EXPECT_TRUE(FinishLogoPicture(m_logo.c_str(), end, logo.get()));
    EXPECT_EQ(64u, logo->GetWidth());
    // The user's copy holds the served bytes unchanged, not a picture encoded again.
    EXPECT_EQ(picture, TempFolder::ReadFile(m_logo));
    EXPECT_FALSE(FileExists(m_logo + L".tmp"));

    // An old temporary file left by an earlier run is replaced, never appended to.
    TempFolder::WriteFile(m_logo + L".tmp", std::string(50000, 'y'));
    // The leftover is far longer than the picture, so writing over it without cutting it off would
    // leave a tail and fail the byte comparison.
    end = Download(kLogoPath, m_logo);
    EXPECT_TRUE(FinishLogoPicture(m_logo.c_str(), end, logo.get()));
    EXPECT_EQ(picture, TempFolder::ReadFile(m_logo));
}
