/*
 * Checks the helpers behind the server's web addresses, the upgrade manifest and the login's GPS
 * folder. The address tests fill a record by hand and compare the finished text, while the others
 * work on real files in temporary folders that vanish with the test. The stress is on awkward
 * input: missing values, unterminated fields, long lists and names that are not valid in a path.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "shell/appinfo.h"
#include "map/gpsdatafiles.h"
#include "paths.h"
#include "tempfolder.h"
#include "shell/upgrademanifest.h"
#include "shell/webaddress.h"

namespace {
// Drops the last character without looking at it, so it is only for paths that end in a separator.
std::wstring NoSlash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }
}

// With no web server in the record the login server's address is used; once one is filled in, it
// takes over and the port stays.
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

// Every byte of the fields is filled, so no terminator stops the reading: the result must end at
// 128 and 32 characters.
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
    // 40 places hold 39 characters and the terminator; the address is cut, not written past the
    // end.
    EXPECT_EQ(39u, wcslen(small));
}

// Reading stops at the first character that is not a digit, so "1203a" gives 1203, while "a1203"
// and "-3" give 0. A missing file also counts as version 0.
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
        // Each name has 19 characters and takes 20 with its terminator, so 220 of them need 4400.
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
    // The PRODUCT section is not counted as a module.
    ASSERT_EQ(220u, manifest.GetModules().size());
    const auto& last = manifest.GetModules().at("module0000000000219");
    EXPECT_EQ("1.219", last.strVersion);
    EXPECT_EQ("m219.dll", last.strPath);
    EXPECT_EQ(2190, last.nFileLength);
}

// The folder is named after server and user. Colons and backslashes become underscores, so
// "..\..\x" turns into the single name ".._.._x" and cannot climb out of the data folder.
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
