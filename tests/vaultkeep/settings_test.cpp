// The settings file and the answers that need no drive: its path, the reserve read and written, the
// cleanup folder, day names and the week window.
#include "civaultkeepapp.h"
#include "paths.h"
#include "vaultfixture.h"

namespace {

// The trailing backslashes go because the test appends parts that start with one. A failed lookup
// is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
std::wstring AppData()
{
    wchar_t folder[MAX_PATH] = {};
    EXPECT_TRUE(GetAppDataFolder(folder));
    std::wstring text = folder;
    while (!text.empty() && text.back() == L'\\')
        text.pop_back();
    return text;
}

TEST_F(VaultTableTest, SettingsPathUnderTheApplicationData)
{
    struct {
        const wchar_t* appFolder;
        const wchar_t* made;      // the first folder made, removed again
        const wchar_t* relative;  // below the application-data folder
    } const cases[] = {
        {nullptr, L"\\tarnwick", L"\\tarnwick\\vaultkeep\\vaultkeep.ini"},
        {L"", L"\\tarnwick", L"\\tarnwick\\vaultkeep\\vaultkeep.ini"},
        {L"\\VaultkeepTestClient\\", L"\\VaultkeepTestClient", L"\\VaultkeepTestClient\\vaultkeep\\vaultkeep.ini"},
    };
    for (auto& c : cases) {
        const std::wstring made = AppData() + c.made;
        // Looked up before BuildPath, which may make the folder: a tree that stood there before
        // the test must survive the removal at the end of the loop.
        const bool existed = ::GetFileAttributesW(made.c_str()) != INVALID_FILE_ATTRIBUTES;
        std::wstring path = CDiskConfig::BuildPath(c.appFolder);
        EXPECT_EQ(path, AppData() + c.relative);
        std::wstring folder = path.substr(0, path.rfind(L'\\'));
        EXPECT_NE(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        if (!existed)
            TempFolder::RemoveTree(made + L"\\");
    }
}

TEST_F(VaultTableTest, InitializeUsesAGivenSettingsFileAsItIs)
{
    m_drives.Set({Fixed(L'C', 9000), Fixed(L'D', 9000)});
    WriteSettings({L"DISK_C=1", L"DISK_D=0", L"AUTODEL=0"});
    CIVaultkeepApp::Get().Initialize(L"\\Client\\", SettingsFile().c_str(), 0);
    EXPECT_EQ(CDiskConfig::GetPath(), SettingsFile());
    EXPECT_EQ(TableText(CIDiskCtrl::Instance()), "C1D0");
    // Starts at the opposite of the expected 0, so a call that leaves it unwritten fails the
    // check.
    int autoDelete = 1;
    EXPECT_EQ(VAULTKEEP_GetDiskNoSpaceOperateType(&autoDelete), 0);
    EXPECT_EQ(autoDelete, 0);
    EXPECT_EQ(VAULTKEEP_UnInitialize(), 0);
}

// The upper bound comes from D: 200000 - 5120 = 194880 is kept, while 194881 would leave 5119 MB
// and falls back to 1024. Numbers out of range are logged; text that is no number gives the same
// 1024 without a log line.
TEST_F(VaultTableTest, ReserveSettingOutsideItsRangeIsTheMinimum)
{
    // C (300000 MB) has no setting and is left out: D (200000 MB) must keep the reserve with 5120 MB
    // spare above it.
    struct {
        const wchar_t* value;
        int reserve;
        bool logged;
    } const cases[] = {
        {L"500", 1024, true},       {L"1024", 1024, false},      {L"4096", 4096, false},
        {L"194880", 194880, false}, {L"194881", 1024, true},     {L"300000", 1024, true},
        {L"-1", 1024, true},        {L"4294967295", 1024, true}, {L"x", 1024, false},  // not a number: the default
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.value, c.value + wcslen(c.value)));
        // Each case needs a fresh table and an empty log; otherwise a LEFTSIZE line from an
        // earlier case would satisfy Logged below.
        CIDiskCtrl::Release();
        m_log.clear();
        m_drives.Set({Fixed(L'C', 9000, 300000), Fixed(L'D', 9000, 200000)});
        WriteSettings({std::wstring(L"LEFTSIZE=") + c.value});
        CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
        int reserve = 0;
        EXPECT_EQ(VAULTKEEP_GetReservedSpace(&reserve), 0);
        EXPECT_EQ(reserve, c.reserve);
        EXPECT_EQ(Logged(L"LEFTSIZE["), c.logged);
    }
}

// Two limits apply: 300000 - 5120 = 294880 by capacity and 9000 - 5120 = 3880 by what can be
// freed. The smaller one decides, so 294880 is refused although the capacity alone would allow it.
TEST_F(VaultTableTest, SetReservedSpaceWritesOnlyValuesInRangeAndTakesEffectAtTheNextStart)
{
    m_drives.Set({Fixed(L'C', 9000, 300000)});
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    // The drive's numbers are scripted but its folders are real, so the cleanup folder gets a name
    // without recordings: nothing adds to the 9000 MB that are free.
    ASSERT_EQ(VAULTKEEP_SetDelPath(L"VaultkeepTestNoRecordings"), 0);
    // One drive of 300000 MB, 9000 MB of it free and no recordings: the reserve leaves it 5120 MB at
    // least of its capacity and of what can be freed.
    for (int refused : {1023, 294881, 300000, 300001, -1, 0, 294880, 200000, 3881}) {
        EXPECT_EQ(VAULTKEEP_SetReservedSpace(refused), 1) << refused;
        // "(none)" is the fallback text of ReadSetting: a refused value must leave the key absent.
        EXPECT_EQ(ReadSetting(L"LEFTSIZE"), L"(none)");
    }
    EXPECT_EQ(VAULTKEEP_SetReservedSpace(3880), 0);
    EXPECT_EQ(VAULTKEEP_SetReservedSpace(2048), 0);
    EXPECT_EQ(ReadSetting(L"LEFTSIZE"), L"2048");
    int reserve = 0;
    VAULTKEEP_GetReservedSpace(&reserve);
    // Still the minimum from the first start; the stored 2048 shows after UnInitialize and
    // Initialize.
    EXPECT_EQ(reserve, 1024);
    VAULTKEEP_UnInitialize();
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    VAULTKEEP_GetReservedSpace(&reserve);
    EXPECT_EQ(reserve, 2048);
}

// With no AUTODEL key in the fresh file the value starts at 1. Turning it off changes the file and
// the running value together; turning it on changes the file alone, so the last read is still 0
// while AUTODEL is 1.
TEST_F(VaultTableTest, AutoDeleteOffTakesEffectAtOnceOnTakesTheNextStart)
{
    m_drives.Set({Fixed(L'C', 9000)});
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    int value = 0;
    VAULTKEEP_GetDiskNoSpaceOperateType(&value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(VAULTKEEP_SetDiskNoSpaceOperateType(0), 0);
    EXPECT_EQ(ReadSetting(L"AUTODEL"), L"0");
    VAULTKEEP_GetDiskNoSpaceOperateType(&value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(VAULTKEEP_SetDiskNoSpaceOperateType(1), 0);
    EXPECT_EQ(ReadSetting(L"AUTODEL"), L"1");
    VAULTKEEP_GetDiskNoSpaceOperateType(&value);
    EXPECT_EQ(value, 0);
    VAULTKEEP_GetDiskNoSpaceOperateType(nullptr);
    VAULTKEEP_GetReservedSpace(nullptr);
}

TEST_F(VaultTableTest, CleanupFolderTakesOnlyPlainRelativeSteps)
{
    struct {
        const wchar_t* folder;
        int result;
    } const cases[] = {
        {L".", 1},
        {L"\\", 1},
        {L"..\\x", 1},
        {L"C:\\x", 1},
        {L"Windows", 1},
        {L"windows\\rec", 1},
        {L"a\\\\b", 1},
        {L"", 1},
        {L"rec\\", 1},
        {L"/rec", 1},
        {L"rec\\..\\..", 1},
        {L"Program Files", 1},
        {L"ProgramData", 1},
        {L"Users", 1},
        {L"System Volume Information", 1},
        {L"$Recycle.Bin", 1},
        {L"a:b", 1},
        // One folder in other spellings: the system drops trailing dots and blanks, '~' makes short names.
        {L"Users.", 1},
        {L"users\\probe\\Pictures", 1},
        {L"Windows.", 1},
        {L"WINDOWS \\Temp", 1},
        {L"Program Files.", 1},
        {L"ProgramData.", 1},
        {L"PROGRA~1", 1},
        {L"rec~1", 1},
        {L"Documents and Settings", 1},
        {L"rec\\.\\x", 1},
        {L"rec.\\x", 1},
        {L"rec\\x ", 1},
        {L"vexra", 0},
        {L"rec\\2024", 0},
        {L"Vantrel", 0},
    };
    CIDiskCtrl* ctrl = CIDiskCtrl::Instance();
    EXPECT_EQ(ctrl->GetDelPath(), L"Vantrel");
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder, c.folder + wcslen(c.folder)));
        // Put back before each case so the outcome shows: a refused folder (1) must leave "keep"
        // in place, an accepted one (0) must replace it.
        ASSERT_EQ(VAULTKEEP_SetDelPath(L"keep"), 0);
        EXPECT_EQ(VAULTKEEP_SetDelPath(c.folder), c.result);
        EXPECT_EQ(ctrl->GetDelPath(), c.result ? L"keep" : c.folder);
    }
    EXPECT_EQ(VAULTKEEP_SetDelPath(nullptr), 1);
}

// Shape alone counts: ten characters, digits with dashes in the fifth and eighth place. 2024-13-45
// is no date yet passes; 20240501xx has the length but not the dashes.
TEST(VaultDayNames, OnlyYearMonthDayWithDashes)
{
    struct {
        const wchar_t* name;
        bool day;
    } const cases[] = {
        {L"2024-05-01", true}, {L"2024-13-45", true},  {L"0000-00-00", true},
        {L"2024-5-01", false}, {L"2024_05_01", false}, {L"2024-05-011", false},
        {L"2024-05-0", false}, {L"2024-05-0a", false}, {L"20240501xx", false},
        {L"", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(CRecordingDays::IsDayFolderName(c.name), c.day) << std::string(c.name, c.name + wcslen(c.name));
    EXPECT_FALSE(CRecordingDays::IsDayFolderName(nullptr));
}

TEST(VaultDayNames, WeekWindowFromTheOldest)
{
    // FILETIME counts steps of 100 ns, so a millisecond is 10000 of them; the 64-bit count is
    // split into its low and high halves.
    auto at = [](int64_t ms) {
        uint64_t ticks = 133000000000000000ull + static_cast<uint64_t>(ms * 10000);
        return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    };
    // 7 * 24 * 60 * 60 * 1000 ms. The far end belongs to the window: exactly a week is inside, one
    // millisecond more is outside.
    const int64_t week = 604800000;
    EXPECT_TRUE(CRecordingDays::IsWithinWeek(at(0), at(0)));
    EXPECT_TRUE(CRecordingDays::IsWithinWeek(at(week), at(0)));
    EXPECT_FALSE(CRecordingDays::IsWithinWeek(at(week + 1), at(0)));
    // The bound works in one direction: a time three weeks before the second argument still counts
    // as within the week.
    EXPECT_TRUE(CRecordingDays::IsWithinWeek(at(0), at(week * 3)));
}

}  // namespace
