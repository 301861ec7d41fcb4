/*
 * Runs CClientConfig against two temporary folders, one for user data and one for the program, and
 * compares its getters with the text in config.ini. Init sets the folders and copies the program
 * folder's spare file if no config.ini exists. The Load calls then fill the cached values and
 * bring them into range, while setters change the value and write the file. Raw reads the file
 * without going through the object, which shows whether a correction was stored or made in memory
 * only. The last cases follow the rule that finds and creates the download and capture folders.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "core/clientconfig.h"
#include "paths.h"
#include "tempfolder.h"

namespace {
// Globals, because the hook is a plain function with no context argument. A test that uses the
// count resets it first.
int g_ddrawCalls = 0;
int g_ddrawValue = -1;
void CountDDraw(int v)
{
    ++g_ddrawCalls;
    g_ddrawValue = v;
}

struct ConfigFixture : ::testing::Test {
    TempFolder data;     // the user data folder
    TempFolder program;  // the program folder
    CClientConfig config;

    // The data folder is passed without its closing backslash, the program folder with it.
    std::wstring DataFolder() const { return data.Path().substr(0, data.Path().size() - 1); }
    // Has to come before Init, which is where the spare copy is used.
    void Seed(const std::string& ini) { TempFolder::WriteFile(program.File(L"config.ini.bak"), ini); }
    void Init() { config.Init(DataFolder().c_str(), program.Path().c_str()); }
    // Fills the caches. A getter called earlier gives its starting value, which can differ: the
    // preview cover reads 1 before loading and 0 after.
    void LoadAll()
    {
        config.Map().LoadMapKeys();
        config.LoadViewKeys();
        config.LoadStreamKeys();
        config.LoadDisplayKeys();
        config.LoadPreviewCoverKeys();
    }
    std::wstring Raw(LPCWSTR section, LPCWSTR key)
    {
        wchar_t text[300] = {};
        GetPrivateProfileStringW(section, key, L"<none>", text, 300, data.File(L"config.ini").c_str());
        return text;
    }
    // The hook belongs to the process and not to the config object, so it would stay set for later
    // tests.
    void TearDown() override { SetDDrawParamFunction(nullptr); }
};
}

TEST_F(ConfigFixture, WithoutAnyFileEveryGetterGivesItsDefaultAndTheFirstSetterMakesTheFile)
{
    Init();
    EXPECT_EQ(30, config.GetPolling()) << "before the cache";
    EXPECT_EQ(1, config.GetPreviewCover()) << "before the cache";
    LoadAll();
    EXPECT_EQ(6605, config.GetDirPort());
    EXPECT_EQ(30, config.GetPolling());
    EXPECT_EQ(4, config.GetDelayMinSec());
    EXPECT_EQ(8, config.GetDelayMaxSec());
    EXPECT_EQ(1, config.Map().GetGpsFix());
    EXPECT_EQ(0, config.Map().GetMapType());
    EXPECT_EQ(1, config.GetPreviewCoverTip());
    EXPECT_EQ(0, config.GetPreviewCover());
    EXPECT_TRUE(config.GetShowViewTitle());
    EXPECT_EQ(CString(L"12030"), config.Ptt().GetPttPort());
    EXPECT_EQ(CString(L"115200"), config.Ptt().GetPttBaudRate());
    EXPECT_EQ(8000, config.Switches().GetAddrServicePort());
    EXPECT_TRUE(config.Ptt().GetPttMsPassword().IsEmpty());
    EXPECT_EQ(1, config.GetUiStyle());
    // Reading defaults, even through all the Load calls, must not create the file.
    EXPECT_FALSE(FileExists(data.File(L"config.ini").c_str()));
    config.SetDirPort(7000);
    EXPECT_EQ(7000, config.GetDirPort());
    EXPECT_EQ(L"7000", Raw(L"CONFIG", L"DirPort"));
}

TEST_F(ConfigFixture, TheSpareCopySeedsTheFileAndRangesCorrectOnlyTheCache)
{
    // Values outside their ranges stand beside valid ones. The two delays are each acceptable but
    // in the wrong order, so they come back exchanged, 2 and 20, while 400, VIEWSIZE 3 and CNTMODE
    // 2 fall back to defaults.
    Seed(
        "[CONFIG]\r\nPOLLING=400\r\nDELAYMINSEC=20\r\nDELAYMAXSEC=2\r\nVIEWSIZE=3\r\nVIEWMODE=1\r\nCNTMODE=2\r\n"
        "DDRAWRGB16=1\r\n[MAP]\r\nMAPTYPE=3\r\nGPSFIX=0\r\n");
    Init();
    ASSERT_TRUE(FileExists(data.File(L"config.ini").c_str()));
    LoadAll();
    struct Case {
        const char* key;
        int got;
        int want;
    } cases[] = {
        {"POLLING 400", config.GetPolling(), 30},       {"DELAYMINSEC 20", config.GetDelayMinSec(), 2},
        {"DELAYMAXSEC 2", config.GetDelayMaxSec(), 20}, {"VIEWSIZE 3", config.GetViewSize(), 0},
        {"VIEWMODE 1", config.GetViewMode(), 1},        {"CNTMODE 2", config.GetCntMode(), 0},
        {"MAPTYPE 3", config.Map().GetMapType(), 3},    {"GPSFIX 0", config.Map().GetGpsFix(), 0},
        {"DDRAWRGB16 1", config.GetDDrawRgb16(), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, c.got) << c.key;
    EXPECT_EQ(L"400", Raw(L"CONFIG", L"POLLING")) << "the file keeps what it holds";
}

TEST_F(ConfigFixture, PollingTenIsOutOfRangeAndAnExistingFileIsNotReplacedBySeeding)
{
    TempFolder::WriteFile(data.File(L"config.ini"), "[CONFIG]\r\nPOLLING=10\r\n");
    Seed("[CONFIG]\r\nPOLLING=100\r\n");
    Init();
    config.LoadDisplayKeys();
    // 30 is the default given for the 10 in the user's file. Had the spare copy replaced that
    // file, it would hold 100.
    EXPECT_EQ(30, config.GetPolling());
}

TEST_F(ConfigFixture, SetDDrawRgb16CallsTheDecoderOnlyOnAChange)
{
    g_ddrawCalls = 0;
    SetDDrawParamFunction(CountDDraw);
    Init();
    config.LoadDisplayKeys();
    // 0 is already the loaded value, so neither the hook nor the file is touched.
    config.SetDDrawRgb16(0);
    EXPECT_EQ(0, g_ddrawCalls);
    EXPECT_EQ(L"<none>", Raw(L"CONFIG", L"DDRAWRGB16")) << "the current value writes nothing";
    config.SetDDrawRgb16(1);
    EXPECT_EQ(1, g_ddrawCalls);
    EXPECT_EQ(1, g_ddrawValue);
    EXPECT_EQ(L"1", Raw(L"CONFIG", L"DDRAWRGB16"));
    // Repeating the value just set is no change either.
    config.SetDDrawRgb16(1);
    EXPECT_EQ(1, g_ddrawCalls);
}

TEST_F(ConfigFixture, SettersWriteThroughAndTheDragStreamCarriesTheDoubleClickValue)
{
    Seed("[CONFIG]\r\nDBCLKMAINSTREAM=1\r\n");
    Init();
    LoadAll();
    config.SetDragMainStream(1);
    EXPECT_EQ(1, config.GetDragMainStream());
    EXPECT_EQ(L"1", Raw(L"CONFIG", L"DRAGMAINSTREAM"));
    // The double-click key seeded with 1 still holds 1 after the drag setter has written.
    EXPECT_EQ(L"1", Raw(L"CONFIG", L"DBCLKMAINSTREAM"));
    // The first argument goes to the tip's key and the second to the cover's own.
    config.SetPreviewCover(0, 1);
    EXPECT_EQ(L"0", Raw(L"CONFIG", L"PREVIDEOCOVERTIP"));
    EXPECT_EQ(L"1", Raw(L"CONFIG", L"PREVIDEOCOVER"));
    // A flag is stored as 0 or 1, so 5 is written as 1.
    config.SetShowViewTitle(5);
    EXPECT_EQ(L"1", Raw(L"CONFIG", L"IS_SHOW_VIWE_TITLE"));
    config.SetTtsText(3, L"hello");
    EXPECT_EQ(L"hello", Raw(L"TTS", L"tts3"));
    EXPECT_EQ(CString(L"hello"), config.GetTtsText(3));
    // A line break never reaches the file: the text stays whole and no stray line fills another slot.
    config.SetTtsText(3, L"two\r\nlines\ntts4=stray");
    // Both "\r\n" and a lone "\n" turn into one space. Written as it was, the text would have put
    // a tts4 line of its own into the section.
    EXPECT_EQ(CString(L"two lines tts4=stray"), config.GetTtsText(3));
    EXPECT_EQ(CString(), config.GetTtsText(4));
}

TEST_F(ConfigFixture, TextsAreCutAt259Characters)
{
    Init();
    config.Ptt().SetPttMsName(std::wstring(400, L'n').c_str());
    EXPECT_EQ(259, config.Ptt().GetPttMsName().GetLength());
}

TEST_F(ConfigFixture, TheIntercomPasswordIsStoredProtectedAndAPlainValueIsWrittenBackProtected)
{
    Init();
    config.Ptt().SetPttMsPassword(L"s3cret");
    std::wstring stored = Raw(L"BKTALKBACK", L"MSPsw");
    EXPECT_EQ(std::wstring::npos, stored.find(L"s3cret"));
    // The protected form is much longer than the six characters set.
    EXPECT_GT(stored.size(), 20u);
    EXPECT_EQ(CString(L"s3cret"), config.Ptt().GetPttMsPassword());

    // Written behind the object's back. The getter still finds it, so this value is read from the
    // file on each call and not from a cache.
    WritePrivateProfileStringW(L"BKTALKBACK", L"MSPsw", L"plain42", data.File(L"config.ini").c_str());
    EXPECT_EQ(CString(L"plain42"), config.Ptt().GetPttMsPassword());
    // The read itself has a side effect: it replaces the plain value in the file.
    EXPECT_NE(L"plain42", Raw(L"BKTALKBACK", L"MSPsw")) << "written back protected";
    // This second read has to decode the protected form just written.
    EXPECT_EQ(CString(L"plain42"), config.Ptt().GetPttMsPassword());
}

TEST_F(ConfigFixture, UiStyleKeepsOneAndTwoAndStoresAnythingElseAsOne)
{
    Init();
    // 2 comes first so that 5 has a different value to replace; starting from 1, a setter that
    // ignored 5 would pass as well.
    for (int style : {2, 5, 1, 0}) {
        config.SetUiStyle(style);
        EXPECT_EQ(style == 2 ? 2 : 1, config.GetUiStyle()) << style;
    }
}

TEST_F(ConfigFixture, TheFolderRuleUsesTheStoredFolderThenTheProgramDrive)
{
    Init();
    // Neither level exists yet. The getter has to create both before it returns the path.
    std::wstring stored = data.File(L"down\\deep\\");
    config.SetDownloadPath(stored.c_str());
    CString path = config.GetDownloadPath();
    EXPECT_EQ(CString(stored.c_str()), path);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));

    // An empty stored path counts as none, and the folder is then made on the program folder's
    // drive.
    config.SetCapturePath(L"");
    path = config.GetCapturePath();
    wchar_t expected[MAX_PATH];
    // The drive is the first letter of the program folder's path.
    _snwprintf(expected, MAX_PATH, L"%c:\\GPS_DOWNLOAD\\CAPTURE_IMAGE\\", program.Path()[0]);
    EXPECT_EQ(CString(expected), path);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));
    EXPECT_EQ(L"", Raw(L"CONFIG", L"IMGPATH")) << "the replacement is not written back";
    // What the rule made at the drive's root goes again (a folder other programs fill stays).
    RemoveDirectoryW(path);
    // Only the length of the literal is used, 15 characters, so this cuts out the parent folder on
    // any drive. RemoveDirectory fails on a folder that still has something in it.
    RemoveDirectoryW(CString(expected).Left(static_cast<int>(wcslen(L"C:\\GPS_DOWNLOAD"))));
}

// A drive letter no drive uses, below those the disk tests link for a while (from P on).
static std::wstring MissingDrive()
{
    // Bit 0 stands for A, bit 2 for C and so on; a clear bit is a letter without a drive.
    const DWORD used = ::GetLogicalDrives();
    for (wchar_t letter = L'B'; letter < L'P'; ++letter)
        if (!(used & (1u << (letter - L'A'))))
            return std::wstring(1, letter) + L":";
    // Every letter from B to O is taken; the caller has to test for this.
    return L"";
}

TEST_F(ConfigFixture, WhenTheDriveRootRefusesTheFolderTheUserDataFolderHoldsIt)
{
    const std::wstring drive = MissingDrive();
    ASSERT_FALSE(drive.empty());
    // A program folder on a drive that does not exist: nothing can be made at its root.
    config.Init(DataFolder().c_str(), (drive + L"\\nowhere\\").c_str());
    CString path = config.GetDownloadPath();
    // With no usable drive root, the same subfolders are made under the user data folder.
    EXPECT_EQ(CString((DataFolder() + L"\\GPS_DOWNLOAD\\DOWNLOAD_FILE\\").c_str()), path);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path));

    // Nowhere at all: no folder is named rather than one that does not exist.
    CClientConfig homeless;
    // Here the user data folder is on the missing drive too, so the second choice fails like the
    // first.
    homeless.Init((drive + L"\\no-data").c_str(), (drive + L"\\nowhere\\").c_str());
    EXPECT_TRUE(homeless.GetDownloadPath().IsEmpty());
}
