/*
 * Checks the settings a client reads from ini files at its start and those the server sends at
 * login. For the first kind, temporary folders take the place of the program and data folders, and
 * the ini files are written before the object under test is told to load. For the second, raw
 * records are filled at fixed offsets and handed over with their size. CFeatureBits, CAppPaths and
 * the logo and branding objects are shared by the whole process, so what a test sets in them
 * outlasts it unless it is put back.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "core/langconfig.h"
#include "paths.h"
#include "tempfolder.h"
#include "core/useroptions.h"

namespace {
// Drops the trailing backslash of a TempFolder path. The language configuration is given its data
// folder without one and its program folder with one.
std::wstring NoSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }
}

TEST(LangConfig, TheUsersCopyIsSeededAndNamesTheFileOfTheCurrentIndex)
{
    TempFolder data, program;
    // Must exist before Init, which copies it into the data folder.
    TempFolder::WriteFile(program.File(L"Lang.ini"),
                          "[LANGUAGE]\r\nCUR_LANG=1\r\nCOUNT=2\r\n[FILE_NAME]\r\nFILE0=english\r\nFILE1=spanish\r\n");
    CLangConfig lang;
    lang.Init(NoSlash(data.Path()).c_str(), program.Path().c_str());
    EXPECT_TRUE(FileExists(data.File(L"Lang.ini").c_str()));
    // CUR_LANG=1 picks the entry FILE1, "spanish".
    EXPECT_EQ(CString((program.Path() + L"Language\\spanish").c_str()), lang.ResolveLanguageFile());
    EXPECT_EQ(CString(L"spanish"), lang.GetLanguageName());
    EXPECT_EQ(1, lang.GetLanguageIndex());
    lang.SetLanguageIndex(0);
    EXPECT_EQ(0, lang.GetLanguageIndex());
    EXPECT_EQ(CString(L"spanish"), lang.GetLanguageName()) << "a new choice applies at the next start";
    EXPECT_EQ(CString((program.Path() + L"MDVRConfig\\sub\\spanish").c_str()), lang.GetPluginLanguagePath(L"sub"));
}

TEST(LangConfig, OnlyEnglishWinsAndMissingFilesGiveAnEmptyName)
{
    TempFolder data, program;
    // CUR_LANG points to "spanish" and there is no FILE0 entry, so "english" can only come from
    // the OnlyEnglish switch.
    TempFolder::WriteFile(program.File(L"Lang.ini"),
                          "[CONFIG]\r\nOnlyEnglish=1\r\n[LANGUAGE]\r\nCUR_LANG=1\r\n"
                          "[FILE_NAME]\r\nFILE1=spanish\r\n");
    CLangConfig lang;
    lang.Init(NoSlash(data.Path()).c_str(), program.Path().c_str());
    lang.ResolveLanguageFile();
    EXPECT_EQ(CString(L"english"), lang.GetLanguageName());

    TempFolder emptyData, emptyProgram;
    CLangConfig none;
    none.Init(NoSlash(emptyData.Path()).c_str(), emptyProgram.Path().c_str());
    // With no Lang.ini in either folder the name is empty, and the path ends after the language
    // folder.
    EXPECT_EQ(CString((emptyProgram.Path() + L"Language\\").c_str()), none.ResolveLanguageFile());
    EXPECT_EQ(0, none.GetLanguageIndex());
}

TEST(UserRights, BeforeLoginNothingIsHeldAndEverySwitchIsOn)
{
    CRightList rights;
    CServerSwitches switches;
    for (int id : {611, 621, 664})
        EXPECT_FALSE(rights.HasRight(id)) << id;
    EXPECT_EQ(-1, rights.GetAllRights());
    for (int bit = 0; bit < 4; ++bit)
        EXPECT_TRUE(switches.HasSwitch(bit)) << bit;
}

TEST(UserRights, TheRightsTextKeepsPositiveNumbersOnly)
{
    // A first value of 0 grants any id, whatever the text says; with 1 or -1 the list decides. The
    // text is split at commas, and empty parts, words and negative numbers are dropped: "abc" must
    // not grant right 0, and "-611" must not grant 611.
    struct Case {
        int32_t all;
        const char* text;
        int id;
        bool held;
    } cases[] = {
        {1, "611,,abc,612", 611, true},
        {1, "611,,abc,612", 612, true},
        {1, "611,,abc,612", 0, false},
        {1, "611,,abc,612", 613, false},
        {1, "-611,622", 611, false},
        {1, "-611,622", 622, true},
        {0, "", 611, true},
        {0, "", 999, true},
        {-1, "611", 611, true},
        {-1, "611", 612, false},
    };
    for (const auto& c : cases) {
        // Four bytes for the number, then the text. The zero fill keeps the rest of the record
        // empty.
        char record[4 + 1024] = {};
        memcpy(record, &c.all, 4);
        strcpy(record + 4, c.text);
        CRightList rights;
        rights.SetFromServer(record, sizeof(record));
        EXPECT_EQ(c.held, rights.HasRight(c.id)) << c.all << " '" << c.text << "' " << c.id;
    }
}

TEST(UserRights, AnUnterminatedRightsTextIsReadWithinTheRecord)
{
    // The text fills its 8 bytes to the very end, so only the size passed in can stop the reading.
    // The last number, 6121, must still count.
    char record[4 + 8];
    int32_t all = 1;
    memcpy(record, &all, 4);
    memcpy(record + 4, "611,6121", 8);
    CRightList rights;
    rights.SetFromServer(record, sizeof(record));
    EXPECT_TRUE(rights.HasRight(611));
    EXPECT_TRUE(rights.HasRight(6121));
}

TEST(ClientOptions, FlagFiveSelectsLayoutThreeAndFeatureBitsRuleFlagThirteen)
{
    CFeatureBits& bits = CFeatureBits::GetInstance();
    uint8_t flags[28];
    memset(flags, 0, sizeof(flags));
    flags[5] = 1;
    flags[13] = 1;
    // The feature bits are shared by the process, so the test starts from a cleared mask and
    // clears it again at its end.
    bits.SetMask(0);
    CClientOptions options;
    // Before the server's flags arrive the layout is 0, flag 0 counts as set and flag 11 does not.
    EXPECT_EQ(0, options.GetLayoutMode());
    EXPECT_TRUE(options.GetFlag(0));
    EXPECT_FALSE(options.GetFlag11());
    options.SetFromServer(flags, sizeof(flags));
    EXPECT_EQ(3, options.GetLayoutMode());
    EXPECT_TRUE(options.IsFlagHWithBit5());

    bits.SetMask(1u << 0);
    // A new object is filled after each change of the mask, so no answer depends on what an
    // earlier one had stored.
    CClientOptions withBit0;
    withBit0.SetFromServer(flags, sizeof(flags));
    EXPECT_FALSE(withBit0.IsFlagHWithBit5()) << "feature bit 0 clears flag 13";

    bits.SetMask(1u << 5);
    flags[13] = 0;
    CClientOptions withBit5;
    withBit5.SetFromServer(flags, sizeof(flags));
    EXPECT_TRUE(withBit5.IsFlagHWithBit5()) << "feature bit 5 counts as flag 13";
    bits.SetMask(0);
}

TEST(FeatureBits, VersionsIniGivesTheMask)
{
    TempFolder program;
    // 40 is 32 + 8, so bits 5 and 3 of the mask are set.
    TempFolder::WriteFile(program.File(L"Versions.ini"), "[VERSIONS]\r\nClient=40\r\n");
    CFeatureBits bits;
    bits.Load(program.Path().c_str());
    EXPECT_TRUE(bits.HasPlatformTitle());
    EXPECT_TRUE(bits.IsDeviceCallEdition());
    EXPECT_FALSE(bits.IsStandardEdition());
    TempFolder none;
    // Loading from a folder without the file must clear the earlier mask, not keep it.
    bits.Load(none.Path().c_str());
    EXPECT_FALSE(bits.IsDeviceCallEdition());
}

TEST(UserInfoExtra, AStartWithoutLongitudeGivesTwoEmptyTexts)
{
    CUserInfoExtra extra;
    uint8_t record[144] = {};
    // Coordinates are whole millionths of a degree, the longitude at offset 4 and the latitude at
    // offset 8: 22500000 is shown as "22.500000". While the longitude is 0 both texts stay empty,
    // even though a latitude is there.
    int32_t latitude = 22500000;
    memcpy(record + 8, &latitude, 4);
    extra.Set(true, record, sizeof(record));
    EXPECT_TRUE(extra.IsReceived());
    EXPECT_TRUE(extra.FormatLongitude().IsEmpty());
    EXPECT_TRUE(extra.FormatLatitude().IsEmpty());
    int32_t longitude = 114100000;
    memcpy(record + 4, &longitude, 4);
    extra.Set(true, record, sizeof(record));
    EXPECT_EQ(CString(L"114.100000"), extra.FormatLongitude());
    EXPECT_EQ(CString(L"22.500000"), extra.FormatLatitude());
}

TEST(AppPaths, AFirstStartSeedsTheDataFolder)
{
    TempFolder root, program;
    TempFolder::WriteFile(program.File(L"config.ini.bak"), "[CONFIG]\r\nDirPort=7001\r\n");
    TempFolder::WriteFile(program.File(L"Lang.ini"), "[LANGUAGE]\r\nCOUNT=1\r\n");
    TempFolder::WriteFile(program.File(L"logo.ini"), "[NAME]\r\nNAME=Fleet\r\n[LOGO]\r\nLEFTRIGHT=1\r\n");
    std::wstring data = root.File(L"vexra");
    CAppPaths& paths = CAppPaths::GetInstance();
    // The folders have to be set before PrepareFolders, which creates the data folder's content
    // from the program folder; config.ini is made from config.ini.bak.
    paths.SetFolders(data.c_str(), program.Path().c_str());
    paths.PrepareFolders();
    for (const wchar_t* name : {L"\\config.ini", L"\\Lang.ini", L"\\logo.ini", L"\\logo", L"\\MarkerPicture"})
        EXPECT_TRUE(FileExists((data + name).c_str())) << name;
    // The values come from the files just seeded, so this also shows that the settings objects
    // read from the data folder.
    EXPECT_EQ(7001, GetAppSettings().GetDirPort());
    EXPECT_EQ(CString(L"Fleet"), CBrandingConfig::GetInstance().GetName());
    EXPECT_EQ(1, CBrandingConfig::GetInstance().GetLogoSide());
    EXPECT_EQ(CString((data + L"\\logo\\logo.png").c_str()), CLogoFiles::GetInstance().GetLogoPath());
    EXPECT_EQ(CString((data + L"\\logo\\logo.png.tmp").c_str()), CLogoFiles::GetInstance().GetTempPath());
}

TEST(AppPaths, LoginFolderNamesStayInsideTheDataFolder)
{
    // User and server are joined by an underscore, and characters not allowed in a file name
    // become underscores. A server of ".." turns into two more, which makes "ops___". "con" with
    // no server gives "con_", which is no longer a reserved name.
    struct Case {
        const wchar_t* user;
        const wchar_t* server;
        const wchar_t* want;
    } cases[] = {
        {L"admin", L"192.168.1.10", L"admin_192.168.1.10"},
        {L"..\\..\\x", L"a:b", L".._.._x_a_b"},
        {L"ops", L"..", L"ops___"},
        {L"con", L"", L"con_"},
        {L"a/b", L"c*d?", L"a_b_c_d_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.want), CAppPaths::GetLoginFolderName(c.user, c.server)) << c.want;
}
