/*
 * Starts a private copy of the program as a separate process, presses a button of its login dialog
 * from outside and judges the run by its exit code and the log files it leaves. The fixture copies
 * the files, finds the login window by process id and ends a process left running. The shared
 * check then waits for the program's end before it reads the logs, since only then are they
 * complete. The program folder is new for each test, but the data folder under the user's
 * application data is shared by all runs, so the first-start test clears its seeded entries
 * beforehand.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "paths.h"
#include "tempfolder.h"
#include "windowtext.h"
#include "userwindows.h"

// vexra.exe itself, copied into a folder whose name has spaces, started, its login cancelled.
namespace {
// Paths relative to the program folder, used for both source and target. CopyFileW creates no
// folders, so an entry in a new subfolder also needs that folder added in CopyProgramTo.
const wchar_t* const kProgramFiles[] = {
    L"vexra.exe",     L"linkdesk.dll",   L"streamhub.dll",    L"framecodec.dll", L"plugin\\MDVR\\reelforge.dll",
    L"taskcrew.dll",  L"sockyard.dll",   L"feedwatch.dll",    L"tapedeck.dll",   L"geoboard.dll",
    L"pixelcast.dll", L"config.ini.bak", L"Lang.ini",         L"Versions.ini",   L"logo.ini",
    L"upgrade.ini",   L"UIStyle.ini",    L"Language\\english"};

// The process id is set by the caller; the callback fills in the window, which stays null until
// the login is up.
struct LoginWindow {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindLogin(HWND hwnd, LPARAM param)
{
    auto* search = reinterpret_cast<LoginWindow*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // The login is known by its process and by having both controls 1003 and 1004, not by its
    // caption, which is left for the test to check. Matching the process keeps a second running
    // copy from being taken for this one.
    if (pid == search->process && UserCanActOn(hwnd) && GetDlgItem(hwnd, 1003) && GetDlgItem(hwnd, 1004)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::wstring DataFolder()
{
    wchar_t appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    return std::wstring(appData) + L"\\vexra";
}

// Every log file of a module in the folder, joined; the program's own log is UTF-16.
std::wstring ReadLogs(const std::wstring& logFolder, const std::wstring& module, bool wide)
{
    std::wstring all;
    WIN32_FIND_DATAW data;
    // The folder must end in a backslash, since the pattern is appended directly. With no matching
    // file the result is empty, and every later search in it finds nothing.
    HANDLE find = FindFirstFileW((logFolder + L"*----" + module + L"----*.log").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return all;
    do {
        std::string bytes = TempFolder::ReadFile(logFolder + data.cFileName);
        // UTF-16 takes two bytes a character, so 10 bytes give 5 characters. The other modules'
        // logs are widened byte by byte, which is enough for the plain ASCII phrases looked for.
        if (wide)
            all += std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        else
            all += std::wstring(bytes.begin(), bytes.end());
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return all;
}

class VexraRun : public ::testing::Test {
protected:
    TempFolder root;
    std::wstring folder;
    PROCESS_INFORMATION pi{};

    void SetUp() override
    {
        folder = root.File(L"vexra client\\");
        CopyProgramTo(folder);
    }

    // A copy of the installed program: other test programs map the build's vexra.exe for its
    // resources while this one runs, and a program is started from a file nobody else holds.
    static void CopyProgramTo(const std::wstring& to)
    {
        CreateDirectoryW(to.c_str(), nullptr);
        // CreateDirectoryW makes one level at a time, so "plugin" has to come before
        // "plugin\\MDVR".
        for (const wchar_t* sub : {L"Language", L"plugin", L"plugin\\MDVR"})
            CreateDirectoryW((to + sub).c_str(), nullptr);
        std::wstring bin = GetProgramFolder();
        for (const wchar_t* name : kProgramFiles)
            ASSERT_TRUE(CopyFileW((bin + name).c_str(), (to + name).c_str(), FALSE)) << name;
    }

    void TearDown() override
    {
        // A null handle means that no process was started, or that a test has taken the handles
        // over.
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi.hProcess, 9);
            // TerminateProcess returns before the process is really gone, so its end is awaited
            // here for up to 5 seconds.
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }

    HWND StartAndFindLogin(const std::wstring& from)
    {
        std::wstring program = from + L"vexra.exe";
        // The quotes keep a path with spaces together as one argument. The string is a local,
        // writable one because CreateProcessW may change the command line it is given.
        std::wstring line = L"\"" + program + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        // Fills the fixture's pi, overwriting what was there: a caller that starts a second
        // process must first move the first one's handles elsewhere.
        if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, from.c_str(), &si, &pi))
            return nullptr;
        LoginWindow search{pi.dwProcessId, nullptr};
        // A minute: a loaded machine was seen to take most of 20 s to start the program or to end it.
        for (int i = 0; i < 1200 && !search.found; ++i) {
            Sleep(50);
            EnumWindows(FindLogin, reinterpret_cast<LPARAM>(&search));
        }
        return search.found;
    }

    // Runs the whole course for one of the two ways out of the login: 1003 for the exit button,
    // 1004 for the close button. Both must end with code 0 and the same shutdown order.
    void CancelWithAndCheckTheShutdown(int buttonId)
    {
        HWND login = StartAndFindLogin(folder);
        ASSERT_NE(nullptr, login) << "the login dialog shows";
        const std::wstring title = ::WindowText(login);
        EXPECT_STREQ(L"vexra - Log in", title.c_str()) << "texts come from Language\\english";
        // Posted because the dialog belongs to another process: a sent message would hold the test
        // until the handler there returned.
        PostMessageW(login, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(login, buttonId)));
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000)) << "the program ends";
        // Starts as 1 so that a failed query cannot pass for a clean exit.
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(0u, code);

        std::wstring logs = folder + L"Log\\";
        std::wstring own = ReadLogs(logs, L"vexra", true);
        // Wine reports NT 6.1, so the desktop drawing object is opened and freed.
        const wchar_t* order[] = {L"start-up",
                                  L"desktop drawing object opened",
                                  L"libraries started",
                                  L"shutdown: TAPEDECK_UnInitialize",
                                  L"shutdown: MAP_UnInitialize",
                                  L"shutdown: LINKDESK_MCStopWork",
                                  L"shutdown: LINKDESK_UnInitialize",
                                  L"shutdown: language table",
                                  L"shutdown: PIXELCAST_DWCloseDraw",
                                  L"exit"};
        // Each search starts where the previous step was found, so a step logged too early counts
        // as missing. A missing step leaves the position alone, and the remaining ones are still
        // checked.
        size_t at = 0;
        for (const wchar_t* step : order) {
            size_t found = own.find(step, at);
            EXPECT_NE(std::wstring::npos, found) << "in order: " << std::string(step, step + wcslen(step));
            if (found != std::wstring::npos)
                at = found;
        }
        // The shutdown calls this library even though the cancelled login never initialised it,
        // and the library's own log records that.
        EXPECT_NE(std::wstring::npos,
                  ReadLogs(logs, L"tapedeck", false).find(L"TAPEDECK_UnInitialize (not initialised)"));
        std::wstring draw = ReadLogs(logs, L"pixelcast", false);
        EXPECT_NE(std::wstring::npos, draw.find(L"CDirectDraw::InitDraw dwWidth16 dwHeight16"));
        EXPECT_LT(draw.find(L"CDirectDraw::InitDraw"), draw.find(L"CDirectDraw::FreeDraw"));
        std::wstring map = ReadLogs(logs, L"geoboard", false);
        size_t init = map.find(L"MAP_Initialize (1)");
        size_t language = map.find(L"MAP_InitLangague english");
        size_t uninit = map.find(L"MAP_UnInitialize");
        EXPECT_NE(std::wstring::npos, init);
        EXPECT_LT(init, language);
        EXPECT_LT(language, uninit);
        EXPECT_EQ(std::wstring::npos, map.find(L"MAP_LoadSkin")) << "no login, no skin";
    }
};
}

TEST_F(VexraRun, AFirstStartSeedsTheDataFolderAndTheExitButtonShutsDownInOrder)
{
    // Only what a first start seeds goes: the prefix's disk manager settings beside it serve every
    // recording test running meanwhile.
    const wchar_t* const seeded[] = {L"\\config.ini", L"\\Lang.ini", L"\\logo.ini", L"\\logo", L"\\MarkerPicture"};
    // Clearing comes before the start: entries left by an earlier run would otherwise satisfy the
    // existence checks at the end.
    std::wstring data = DataFolder();
    for (const wchar_t* name : seeded) {
        const std::wstring path = data + name;
        if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            TempFolder::RemoveTree(path + L"\\");
        // The list mixes files and folders, so both removals are tried and the one that does not
        // fit simply fails.
        DeleteFileW(path.c_str());
        RemoveDirectoryW(path.c_str());
    }
    CancelWithAndCheckTheShutdown(1003);
    for (const wchar_t* name : seeded)
        EXPECT_TRUE(FileExists((data + name).c_str())) << std::string(name, name + wcslen(name));
}

TEST_F(VexraRun, TheCloseButtonCancelsTooAndASecondCopyStillStarts)
{
    // A first copy holds the instance mutex while a second one starts and is cancelled.
    const std::wstring firstFolder = root.File(L"first copy\\");
    CopyProgramTo(firstFolder);
    PROCESS_INFORMATION first{};
    HWND firstLogin = StartAndFindLogin(firstFolder);
    ASSERT_NE(nullptr, firstLogin);
    // The first copy's handles move to a local and pi is emptied, because the next start writes
    // into pi. From here TearDown looks after the second copy only, and this test closes the first
    // one's handles itself.
    first = pi;
    pi = PROCESS_INFORMATION{};
    // The second copy runs from the fixture's own folder, so its logs do not mix with those of the
    // first, which is still at its login.
    CancelWithAndCheckTheShutdown(1004);
    PostMessageW(firstLogin, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.hProcess, 60000));
    CloseHandle(first.hProcess);
    CloseHandle(first.hThread);
}
