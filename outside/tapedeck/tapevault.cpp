/*
 * Loads a library at run time and puts its functions behind static calls that share one lock and
 * one table of counts. Open binds the functions and starts the manager; until then, and after
 * Close, the other calls do nothing or return an empty result. A recording asks ChooseDrive for a
 * letter and then reports it to CountUse, with +1 at its start and -1 at its end. ManageDisks
 * alone calls into the library with g_mutex released.
 */
#include "tapevault.h"
#include <mutex>
#include "vaultkeep.h"

namespace {
// The calling convention and arguments must match the library's exports exactly: GetProcAddress
// returns an untyped address, so the compiler cannot check them.
typedef int(__stdcall* InitializeFn)(const wchar_t*, const wchar_t*, int);
typedef int(__stdcall* VoidFn)(void);
typedef int(__stdcall* TextFn)(const wchar_t*);
typedef int(__stdcall* DiskManageFn)(int, HWND*);
typedef int(__stdcall* GetValidDiskFn)(int, wchar_t, wchar_t*);
typedef int(__stdcall* SetDiskUseCountFn)(int*, int, unsigned short);
typedef int(__stdcall* GetAllDiskInfoFn)(DISKINFO*, int*);

struct Link {
    HMODULE module = nullptr;
    InitializeFn initialize = nullptr;
    VoidFn uninitialize = nullptr;
    TextFn setLanguage = nullptr;
    TextFn setAppTitle = nullptr;
    TextFn setDelPath = nullptr;
    DiskManageFn diskManage = nullptr;
    GetValidDiskFn getValidDisk = nullptr;
    SetDiskUseCountFn setDiskUseCount = nullptr;
    GetAllDiskInfoFn getAllDiskInfo = nullptr;
};

const wchar_t kFirstLetter = L'C';
const int kLetters = VAULTKEEP_MAX_DISKS;

std::mutex g_mutex;
Link g_link;  // bound once, never unbound
bool g_bOpen = false;
wchar_t g_lastDrive = 0;
// Indexed from C: entry 0 is C, entry 2 is E.
int g_counts[kLetters] = {};

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring folder(path, length);
    // Keeps the last backslash, so a file name can be added directly: C:\App\run.exe gives
    // C:\App\.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring ProgramTitle()
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length < MAX_PATH ? length : 0);
    // For C:\App\run.exe this leaves run.exe and then run. When no backslash is found, npos + 1 is
    // 0 and the whole text is kept.
    name = name.substr(name.find_last_of(L'\\') + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

template <typename T>
bool Bind(HMODULE module, const char* name, T* fn, std::string* missing)
{
    *fn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!*fn && missing->empty())
        *missing = name;
    return *fn != nullptr;
}

// Under g_mutex.
bool BindLibrary(std::string* failure)
{
    // A set module vouches for all the pointers, as g_link is assigned only after every function
    // was found.
    if (g_link.module)
        return true;
    // The full path: the manager belongs beside the program, never one found elsewhere on the search path.
    const std::wstring path = ProgramFolder() + L"vaultkeep.dll";
    // The flag makes Windows look for the library's own dependencies first in the folder of the
    // given path.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        *failure = "vaultkeep.dll could not be loaded from the program's folder (error " +
                   std::to_string(GetLastError()) + ")";
        return false;
    }
    // Filled apart from g_link: if a name is missing, the library is freed and g_link stays empty,
    // so a later Open can try again.
    Link link;
    link.module = module;
    std::string missing;
    Bind(module, "VAULTKEEP_Initialize", &link.initialize, &missing);
    Bind(module, "VAULTKEEP_UnInitialize", &link.uninitialize, &missing);
    Bind(module, "VAULTKEEP_SetLanguage", &link.setLanguage, &missing);
    Bind(module, "VAULTKEEP_SetAppTitle", &link.setAppTitle, &missing);
    Bind(module, "VAULTKEEP_SetDelPath", &link.setDelPath, &missing);
    Bind(module, "VAULTKEEP_DiskManage", &link.diskManage, &missing);
    Bind(module, "VAULTKEEP_GetValidDisk", &link.getValidDisk, &missing);
    Bind(module, "VAULTKEEP_SetDiskUseCount", &link.setDiskUseCount, &missing);
    Bind(module, "VAULTKEEP_GetAllDiskInfo", &link.getAllDiskInfo, &missing);
    if (!missing.empty()) {
        FreeLibrary(module);
        *failure = "vaultkeep.dll lacks " + missing;
        return false;
    }
    g_link = link;
    return true;
}
}  // namespace

bool CTapeVault::Open(const std::wstring& language, std::string* failure)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (g_bOpen)
        return true;
    std::string reason;
    if (!BindLibrary(&reason)) {
        if (failure)
            *failure = reason;
        return false;
    }
    g_link.initialize(L"\\vexra\\", nullptr, 1);
    g_link.setAppTitle(ProgramTitle().c_str());
    if (!language.empty())
        g_link.setLanguage(language.c_str());
    // Every login's recordings lie below this folder of each drive, and nothing else.
    g_link.setDelPath(L"vexra");
    for (int& count : g_counts)
        count = 0;
    g_lastDrive = 0;
    g_bOpen = true;
    return true;
}

void CTapeVault::Close()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_bOpen)
        return;
    g_bOpen = false;
    g_link.uninitialize();
}

void CTapeVault::SetLanguage(const std::wstring& language)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (g_bOpen && !language.empty())
        g_link.setLanguage(language.c_str());
}

wchar_t CTapeVault::ChooseDrive()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_bOpen)
        return 0;
    wchar_t letter = 0;
    // A letter outside the table is refused, as CountUse could not count it; g_lastDrive then
    // keeps its old value.
    if (g_link.getValidDisk(0, g_lastDrive, &letter) != VAULTKEEP_OK || letter < kFirstLetter ||
        letter >= kFirstLetter + kLetters)
        return 0;
    g_lastDrive = letter;
    return letter;
}

void CTapeVault::CountUse(wchar_t letter, int delta)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_bOpen || letter < kFirstLetter || letter >= kFirstLetter + kLetters)
        return;
    int& count = g_counts[letter - kFirstLetter];
    // Held at 0: a recording that was counted before a Close and ends after the next Open takes 1
    // from a table that was cleared.
    count = count + delta < 0 ? 0 : count + delta;
    g_link.setDiskUseCount(g_counts, kLetters, kFirstLetter);
}

std::vector<wchar_t> CTapeVault::Drives()
{
    std::vector<wchar_t> letters;
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_bOpen)
        return letters;
    DISKINFO disks[kLetters] = {};
    int count = kLetters;
    g_link.getAllDiskInfo(disks, &count);
    // Bounded by the array too, whatever count the library returns.
    for (int i = 0; i < count && i < kLetters; ++i)
        letters.push_back(disks[i].cDisk);
    return letters;
}

bool CTapeVault::ManageDisks()
{
    DiskManageFn diskManage = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        if (!g_bOpen)
            return false;
        // Copied under the lock and usable after it, as a bound library is never freed.
        diskManage = g_link.diskManage;
    }
    // Outside the lock: recordings choose their drives while the dialog runs.
    HWND dialog = nullptr;
    return diskManage(0, &dialog) == VAULTKEEP_OK;
}
