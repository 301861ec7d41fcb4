#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "appinfo.h"
#include "apppaths.h"
#include "clientconfig.h"
#include "gpsdatafiles.h"
#include "langconfig.h"
#include "paths.h"
#include "tempfolder.h"
#include "upgrademanifest.h"
#include "useroptions.h"
#include "webaddress.h"

namespace {
std::wstring NoSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }
}

TEST(LangConfig, TheUsersCopyIsSeededAndNamesTheFileOfTheCurrentIndex)
{
    TempFolder data, program;
    TempFolder::WriteFile(program.File(L"Lang.ini"),
                          "[LANGUAGE]\r\nCUR_LANG=1\r\nCOUNT=2\r\n[FILE_NAME]\r\nFILE0=english\r\nFILE1=spanish\r\n");
    CLangConfig lang;
    lang.Init(NoSlash(data.Path()).c_str(), program.Path().c_str());
    EXPECT_TRUE(FileExists(data.File(L"Lang.ini").c_str()));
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
    bits.SetMask(0);
    CClientOptions options;
    EXPECT_EQ(0, options.GetLayoutMode());
    EXPECT_TRUE(options.GetFlag(0));
    EXPECT_FALSE(options.GetFlag11());
    options.SetFromServer(flags, sizeof(flags));
    EXPECT_EQ(3, options.GetLayoutMode());
    EXPECT_TRUE(options.IsFlagHWithBit5());

    bits.SetMask(1u << 0);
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
    TempFolder::WriteFile(program.File(L"Versions.ini"), "[VERSIONS]\r\nClient=40\r\n");
    CFeatureBits bits;
    bits.Load(program.Path().c_str());
    EXPECT_TRUE(bits.HasFeature3());
    EXPECT_TRUE(bits.HasFeature5());
    EXPECT_FALSE(bits.HasFeature0());
    TempFolder none;
    bits.Load(none.Path().c_str());
    EXPECT_FALSE(bits.HasFeature5());
}

TEST(UserInfoExtra, AStartWithoutLongitudeGivesTwoEmptyTexts)
{
    CUserInfoExtra extra;
    uint8_t record[144] = {};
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

TEST(WebAddress, TheWebRootFallsBackToTheLoginServerAndTheNotesCarryTheLanguage)
{
    AppInfoRecord info = {};
    info.dwWebPort = 8080;
    wchar_t buffer[260];
    BuildServerWebRoot(info, L"10.0.0.5", buffer, 260);
    EXPECT_STREQ(L"http://10.0.0.5:8080/", buffer);
    strcpy(info.szWebServer, "web.example");
    strcpy(info.szWebSubPath, "portal/");
    strcpy(info.szReleaseNotes, "notes.html");
    BuildServerWebRoot(info, L"10.0.0.5", buffer, 260);
    EXPECT_STREQ(L"http://web.example:8080/portal/", buffer);
    BuildReleaseNotesUrl(info, L"10.0.0.5", L"english", buffer, 260);
    EXPECT_STREQ(L"http://web.example:8080/portal/notes.html?lang=english", buffer);
}

TEST(WebAddress, UnterminatedFieldsStayWithinTheirFieldsAndTheBuffer)
{
    AppInfoRecord info = {};
    memset(info.szWebServer, 'a', sizeof(info.szWebServer));
    memset(info.szWebSubPath, 'b', sizeof(info.szWebSubPath));
    memset(info.szReleaseNotes, 'c', sizeof(info.szReleaseNotes));
    wchar_t buffer[260];
    BuildServerWebRoot(info, L"", buffer, 260);
    std::wstring root(buffer);
    EXPECT_EQ(L"http://" + std::wstring(128, L'a') + L":0/" + std::wstring(32, L'b'), root);
    wchar_t small[40];
    BuildReleaseNotesUrl(info, L"", L"english", small, 40);
    EXPECT_EQ(39u, wcslen(small));
}

TEST(UpgradeManifest, TheVersionIsItsLeadingDigits)
{
    struct Case {
        const char* value;
        int want;
    } cases[] = {{"1203", 1203}, {"1203a", 1203}, {"a1203", 0}, {"", 0}, {"-3", 0}};
    for (const auto& c : cases) {
        TempFolder program;
        TempFolder::WriteFile(program.File(L"upgrade.ini"), std::string("[PRODUCT]\r\nVERSION=") + c.value + "\r\n");
        CUpgradeManifest manifest;
        manifest.Load(program.Path().c_str());
        EXPECT_EQ(c.want, manifest.GetVersion()) << c.value;
        EXPECT_TRUE(manifest.GetModules().empty());
    }
    TempFolder none;
    CUpgradeManifest missing;
    missing.Load(none.Path().c_str());
    EXPECT_EQ(0, missing.GetVersion());
}

TEST(UpgradeManifest, EveryModuleIsReadEvenPastTheFirstBuffer)
{
    TempFolder program;
    std::string ini = "[PRODUCT]\r\nVERSION=7\r\nKEY_MODULE=vexra\r\n";
    // 220 sections of 20-character names: more than 4096 characters of names.
    for (int i = 0; i < 220; ++i) {
        char section[160];
        snprintf(section, sizeof section, "[module%013d]\r\nVERSION=1.%d\r\nPATH=m%d.dll\r\nFILE_LENGTH=%d\r\n", i, i,
                 i, i * 10);
        ini += section;
    }
    TempFolder::WriteFile(program.File(L"upgrade.ini"), ini);
    CUpgradeManifest manifest;
    manifest.Load(program.Path().c_str());
    EXPECT_EQ(7, manifest.GetVersion());
    EXPECT_EQ("vexra", manifest.GetKeyModule());
    ASSERT_EQ(220u, manifest.GetModules().size());
    const auto& last = manifest.GetModules().at("module0000000000219");
    EXPECT_EQ("1.219", last.strVersion);
    EXPECT_EQ("m219.dll", last.strPath);
    EXPECT_EQ(2190, last.nFileLength);
}

TEST(AppPaths, AFirstStartSeedsTheDataFolder)
{
    TempFolder root, program;
    TempFolder::WriteFile(program.File(L"config.ini.bak"), "[CONFIG]\r\nDirPort=7001\r\n");
    TempFolder::WriteFile(program.File(L"Lang.ini"), "[LANGUAGE]\r\nCOUNT=1\r\n");
    TempFolder::WriteFile(program.File(L"logo.ini"), "[NAME]\r\nNAME=Fleet\r\n[LOGO]\r\nLEFTRIGHT=1\r\n");
    std::wstring data = root.File(L"vexra");
    CAppPaths& paths = CAppPaths::GetInstance();
    paths.SetFolders(data.c_str(), program.Path().c_str());
    paths.PrepareFolders();
    for (const wchar_t* name : {L"\\config.ini", L"\\Lang.ini", L"\\logo.ini", L"\\logo", L"\\MarkerPicture"})
        EXPECT_TRUE(FileExists((data + name).c_str())) << name;
    EXPECT_EQ(7001, GetAppSettings().GetDirPort());
    EXPECT_EQ(CString(L"Fleet"), CBrandingConfig::GetInstance().GetName());
    EXPECT_EQ(1, CBrandingConfig::GetInstance().GetLogoSide());
    EXPECT_EQ(CString((data + L"\\logo\\logo.png").c_str()), CLogoFiles::GetInstance().GetLogoPath());
    EXPECT_EQ(CString((data + L"\\logo\\logo.png.tmp").c_str()), CLogoFiles::GetInstance().GetTempPath());
}

TEST(AppPaths, LoginFolderNamesStayInsideTheDataFolder)
{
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

TEST(GpsDataFiles, TheLoginsGpsFolderIsMadeAndStaysInsideTheDataFolder)
{
    TempFolder data;
    CGpsDataFiles files;
    files.PrepareFolder(NoSlash(data.Path()).c_str(), L"10.0.0.5", L"ops");
    EXPECT_EQ(CString(data.File(L"GPSData\\10.0.0.5-ops\\").c_str()), files.GetFolder());
    EXPECT_TRUE(FileExists(data.File(L"GPSData\\10.0.0.5-ops").c_str()));
    files.PrepareFolder(NoSlash(data.Path()).c_str(), L"a:b", L"..\\..\\x");
    EXPECT_EQ(CString(data.File(L"GPSData\\a_b-.._.._x\\").c_str()), files.GetFolder());
    EXPECT_TRUE(FileExists(data.File(L"GPSData\\a_b-.._.._x").c_str()));
}
