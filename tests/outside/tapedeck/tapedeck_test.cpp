/*
 * Checks the recording and map DLLs from outside: the names they export, how their calls answer
 * without a login or with bad input, and what the record manager window lists. TAPEDECK_Initialize
 * hands back no handle, so the login belongs to the whole process; tests that log in end with
 * TAPEDECK_UnInitialize and then remove their folders. A recording goes through OpenRecHandle,
 * InputRecData, GetFileName and CloseRecHandle before ManageRec shows the window. The window is
 * found by its class name and its list box is read with window messages.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>
#include "exportnames.h"
#include "geoboard.h"
#include "tapedeck.h"
#include "tempfolder.h"
#include "pump.h"
#include "waitfor.h"

namespace {
// Where a login's relative folder lands: the system drive.
std::wstring RecordFolder(const std::wstring& relative)
{
    // Only the first two characters of the Windows directory are kept: "C:\Windows" and
    // "\vexra\x\" give "C:\vexra\x\". The relative part must therefore start with a backslash.
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, 2) + relative;
}

// The process id and tick count keep one run away from folders left by another. The name ends with
// a backslash, so file names can be appended directly.
std::wstring UniqueLogin()
{
    wchar_t name[64];
    _snwprintf(name, 64, L"\\vexra\\deck%lu_%lu_127.0.0.1\\", GetCurrentProcessId(), GetTickCount());
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is set
    // by hand.
    name[63] = 0;
    return name;
}

// An empty result means either that no record manager window exists or that its list has no
// entries.
std::vector<std::wstring> ListedNames()
{
    std::vector<std::wstring> names;
    HWND manager = FindWindowW(L"TapedeckRecordManager", nullptr);
    if (!manager)
        return names;
    HWND list = GetDlgItem(manager, 100);
    int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        names.push_back(text);
    }
    return names;
}
}

TEST(Tapedeck, EveryExportTheClientCallsBindsByName)
{
    HMODULE module = GetModuleHandleW(L"tapedeck.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> want = {"TAPEDECK_Initialize",       "TAPEDECK_UnInitialize",   "TAPEDECK_SetLanguage",
                                  "TAPEDECK_ManageRec",        "TAPEDECK_OpenRecHandle",  "TAPEDECK_SetRecMsgCB",
                                  "TAPEDECK_InputRecData",     "TAPEDECK_GetFileName",    "TAPEDECK_CloseRecHandle",
                                  "TAPEDECK_OpenSearchHandle", "TAPEDECK_SetSearchMsgCB", "TAPEDECK_SetSearchDataCB",
                                  "TAPEDECK_StartSearch",      "TAPEDECK_StopSearch",     "TAPEDECK_CloseSearchHandle"};
    // The sets are compared whole, so an extra export fails the test just as a missing one does.
    EXPECT_EQ(want, ReadExportNames(module));
    // Binding is by these exact strings, so a spelling such as "MAP_InitLangague" has to stay as
    // it is.
    std::set<std::string> map = {
        "MAP_Initialize",      "MAP_InitLangague",      "MAP_LoadSkin",           "MAP_UnInitialize",
        "MAP_InitMap",         "MAP_IsLoadComplete",    "MAP_IsInstallMapInfo",   "MAP_FreeMap",
        "MAP_MoveWnd",         "MAP_ShowToolbar",       "MAP_ChangeToolbar",      "MAP_SetCenter",
        "MAP_SetClickMenuCB",  "MAP_SetParseAddressCB", "MAP_SetMapMarkerCB",     "MAP_InsertVehicle",
        "MAP_SetVehicleName",  "MAP_SetVehiIcon",       "MAP_UpdateVehicle",      "MAP_SelectVehicle",
        "MAP_DeleteVehicle",   "MAP_SetVehiMenu",       "MAP_SetVehiPopMenuName", "MAP_InsertMarker",
        "MAP_UpdateMarker",    "MAP_SelectMarker",      "MAP_DeleteMarker",       "MAP_TKInsertTrack",
        "MAP_TKSetTrackColor", "MAP_TKPushPoint",       "MAP_TKDrawPoint",        "MAP_TKInsertMarker",
        "MAP_TKUpdateMarker",  "MAP_TKSelectMarker",    "MAP_TKDeleteTrack",      "MAP_ParseAddress",
        "MAP_ConvertGps"};
    EXPECT_EQ(map, ReadExportNames(GetModuleHandleW(L"geoboard.dll")));
}

TEST(Geoboard, InitialisingTwiceAndUninitialisingAloneAreHarmless)
{
    EXPECT_EQ(0, MAP_UnInitialize());
    EXPECT_EQ(0, MAP_Initialize());
    EXPECT_EQ(0, MAP_Initialize());
    EXPECT_EQ(0, MAP_InitLangague(L"english"));
    EXPECT_EQ(0, MAP_InitLangague(nullptr));
    EXPECT_EQ(0, MAP_LoadSkin(0));
    EXPECT_EQ(0, MAP_UnInitialize());
}

TEST(Tapedeck, UnInitializeAloneAndInitializeTwiceAreHarmless)
{
    EXPECT_EQ(0, TAPEDECK_UnInitialize());
    int zero = 0;
    EXPECT_EQ(1, TAPEDECK_ManageRec(nullptr, &zero)) << "no login, no record manager";
    std::wstring first = UniqueLogin();
    EXPECT_EQ(0, TAPEDECK_Initialize(7, first.c_str(), 0, 0, 0));
    std::wstring second = first.substr(0, first.size() - 1) + L"b\\";
    EXPECT_EQ(0, TAPEDECK_Initialize(7, second.c_str(), 0, 0, 0));
    // Nothing was recorded, so the folder's existence shows that the second login took effect and
    // created it.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(RecordFolder(second).c_str()));
    EXPECT_EQ(0, TAPEDECK_SetLanguage(L"english"));
    EXPECT_EQ(0, TAPEDECK_UnInitialize());
    EXPECT_EQ(0, TAPEDECK_UnInitialize());
    // RemoveDirectoryW deletes empty folders only, which is enough here because no file was
    // written.
    RemoveDirectoryW(RecordFolder(first).c_str());
    RemoveDirectoryW(RecordFolder(second).c_str());
}

TEST(Tapedeck, AFolderOutsideTheRecordingDriveIsRefused)
{
    // In order: steps up with "..", a colon inside a name, no leading backslash, a drive letter,
    // an empty string, and an empty name between two backslashes.
    for (const wchar_t* bad :
         {L"\\vexra\\..\\..\\x\\", L"\\vexra\\a:b\\", L"vexra\\x\\", L"C:\\x\\", L"", L"\\a\\\\b\\"})
        EXPECT_EQ(1, TAPEDECK_Initialize(0, bad, 0, 0, 0)) << bad;
    EXPECT_EQ(1, TAPEDECK_Initialize(0, nullptr, 0, 0, 0));
}

TEST(Tapedeck, RecordingWithoutALoginAndSearchFailCleanly)
{
    // The handle starts non-null, so finding nullptr afterwards proves that the failing call wrote
    // to it.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_NE(0, TAPEDECK_OpenRecHandle(L"1001", 1, 0, 0, &handle));
    EXPECT_EQ(nullptr, handle);
    // The buffer starts as "x" for the same reason: a failing call has to empty it, not leave old
    // text behind.
    wchar_t name[260] = L"x";
    EXPECT_NE(0, TAPEDECK_GetFileName(nullptr, name));
    EXPECT_EQ(L'\0', name[0]);
    EXPECT_NE(0, TAPEDECK_InputRecData(nullptr, "x", 1, 0, 0, 0));
    EXPECT_NE(0, TAPEDECK_CloseRecHandle(nullptr));
    handle = reinterpret_cast<void*>(1);
    EXPECT_NE(0, TAPEDECK_OpenSearchHandle(&handle));
    EXPECT_EQ(nullptr, handle);
    EXPECT_NE(0, TAPEDECK_StartSearch(nullptr, L"1001", 0, 0, 2026, 1, 1, 0, 86399));
    EXPECT_NE(0, TAPEDECK_StopSearch(nullptr));
    EXPECT_NE(0, TAPEDECK_CloseSearchHandle(nullptr));
}

TEST(Tapedeck, TheRecordManagerListsTheFilesOfTheLoginsFolder)
{
    std::wstring login = UniqueLogin();
    ASSERT_EQ(0, TAPEDECK_Initialize(0, login.c_str(), 0, 0, 0));
    std::wstring folder = RecordFolder(login);
    // Written in the order b, a, while the list is expected as a, b.
    TempFolder::WriteFile(folder + L"b_ch1.rec", "x");
    TempFolder::WriteFile(folder + L"a_ch0.rec", "xy");
    // An empty subfolder adds no entry to the list.
    CreateDirectoryW((folder + L"sub").c_str(), nullptr);
    int zero = 0;
    ASSERT_EQ(0, TAPEDECK_ManageRec(nullptr, &zero));
    Pump();
    EXPECT_EQ((std::vector<std::wstring>{L"a_ch0.rec", L"b_ch1.rec"}), ListedNames());

    TempFolder::WriteFile(folder + L"c_ch2.rec", "z");
    ASSERT_EQ(0, TAPEDECK_ManageRec(nullptr, &zero));
    // Two files plus the new one make 3. A stale list would give 2, and one filled again without
    // being emptied first would give 5.
    EXPECT_EQ(3u, ListedNames().size()) << "shown again, filled again";

    EXPECT_EQ(0, TAPEDECK_UnInitialize());
    Pump();
    EXPECT_EQ(nullptr, FindWindowW(L"TapedeckRecordManager", nullptr)) << "closed with the component";
    TempFolder::RemoveTree(folder);
}

// Recordings go into a folder per device below the login's folder; the record manager lists them
// there, as "device\file".
TEST(Tapedeck, TheRecordManagerListsTheRecordingsOfEachDeviceFolder)
{
    std::wstring login = UniqueLogin();
    ASSERT_EQ(0, TAPEDECK_Initialize(0, login.c_str(), 0, 0, 0));
    void* handle = nullptr;
    ASSERT_EQ(0, TAPEDECK_OpenRecHandle(L"1001", 7, 0, 0, &handle));
    ASSERT_EQ(0, TAPEDECK_InputRecData(handle, "K", 1, 0x63643000, 0, 0));
    wchar_t path[MAX_PATH] = {};
    // The path may not be known right after the first data, so it is polled until the call
    // succeeds with a non-empty name. It has to be read before the handle is closed.
    ASSERT_TRUE(WaitFor([&] { return TAPEDECK_GetFileName(handle, path) == 0 && path[0]; }));
    ASSERT_EQ(0, TAPEDECK_CloseRecHandle(handle));
    const std::wstring folder = RecordFolder(login);
    // The folder ends with a backslash, so cutting off its length leaves a name that starts with
    // "1001\", the form the list shows.
    const std::wstring file = std::wstring(path).substr(folder.size());
    EXPECT_EQ(0u, file.find(L"1001\\")) << file.c_str();
    TempFolder::WriteFile(folder + L"a_ch0.rec", "x");
    int zero = 0;
    ASSERT_EQ(0, TAPEDECK_ManageRec(nullptr, &zero));
    Pump();
    EXPECT_EQ((std::vector<std::wstring>{file, L"a_ch0.rec"}), ListedNames());
    EXPECT_EQ(0, TAPEDECK_UnInitialize());
    Pump();
    TempFolder::RemoveTree(folder);
}
