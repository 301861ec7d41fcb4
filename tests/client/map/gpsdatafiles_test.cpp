/*
 * Exercises CGpsDataFiles on real files in a temporary folder: saving tracks, loading them back,
 * listing, deleting, and refusing names that lead elsewhere. Tests build points from a pool, save
 * them, then either inspect the raw bytes or load the file again through the same pool. The
 * expected layout is a 60 byte header followed by records of 752 bytes. Points built or loaded
 * through the fixture's helpers are noted in one list, which is returned to the pool after the
 * test.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "map/gpsdatafiles.h"
#include "tempfolder.h"
#include "map/trackpoints.h"

namespace {
class GpsDataFiles : public ::testing::Test {
protected:
    // The tests append names straight to the folder string, so it has to end in a separator.
    void SetUp() override
    {
        files.PrepareFolder(temp.Path().c_str(), L"127.0.0.1", L"op");
        folder = files.GetFolder().GetString();
    }
    // Runs before the members are destroyed, so the pool still exists when its points come back.
    void TearDown() override
    {
        for (TrackPointRecord* p : taken)
            pool.GiveBack(p);
    }
    // The record is zeroed first because whole records are compared byte for byte, padding
    // included. The passed bytes then get a nonzero pattern, so losing them on the way through a
    // file would show. The point stays owned by the fixture; callers must not give it back.
    TrackPointRecord* Point(int32_t lon, int32_t lat, int32_t mileage, uint32_t status = 1)
    {
        TrackPointRecord* p = pool.Take();
        taken.push_back(p);
        memset(p, 0, sizeof *p);
        p->gps.nLongitude = lon;
        p->gps.nLatitude = lat;
        p->gps.nMileage = mileage;
        p->gps.nStatus = status;
        memset(p->cPassed, 0x5A, sizeof p->cPassed);
        return p;
    }
    std::string Bytes(const std::wstring& name) { return TempFolder::ReadFile(folder + name); }
    bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // Loaded points join the taken list even when the load fails, so whatever was handed out is
    // returned once and callers need no cleanup.
    std::vector<TrackPointRecord*> LoadAll(const std::wstring& name, bool& ok, int& id, CString& device,
                                           bool& recomputed)
    {
        std::vector<TrackPointRecord*> points;
        ok = files.Load(name.c_str(), id, device, points, pool, recomputed);
        taken.insert(taken.end(), points.begin(), points.end());
        return points;
    }

    TempFolder temp;
    CGpsDataFiles files;
    std::wstring folder;
    CTrackPointPool pool;
    std::vector<TrackPointRecord*> taken;
};

TEST_F(GpsDataFiles, TheHeaderThenEveryPointByteForByte)
{
    // Both mileages are nonzero, so loading leaves them alone. With zeros the loader would fill in
    // distances and the comparison of the loaded record would fail.
    std::vector<TrackPointRecord*> points = {Point(103800000, 1300000, 5), Point(103801000, 1300000, 9)};
    CString saved;
    ASSERT_TRUE(files.Save(4711, L"Bus 12", L"bus.gps", points, &saved));
    EXPECT_EQ(std::wstring(saved.GetString()), L"bus.gps");
    const std::string bytes = Bytes(L"bus.gps");
    ASSERT_EQ(bytes.size(), 60u + 2 * 752u);
    // The header adds up as 13 signature bytes with their terminator, 3 zero bytes, 40 for the
    // name and 4 for the id, which makes 60.
    EXPECT_EQ(bytes.substr(0, 13), std::string("VXGPSTRACK01") + '\0');
    EXPECT_EQ(bytes.substr(13, 3), std::string(3, '\0'));
    EXPECT_EQ(bytes.substr(16, 40), std::string("Bus 12") + std::string(34, '\0'));
    int32_t id;
    memcpy(&id, bytes.data() + 56, 4);
    EXPECT_EQ(id, 4711);
    EXPECT_EQ(memcmp(bytes.data() + 60, points[0], 752), 0);
    EXPECT_EQ(memcmp(bytes.data() + 60 + 752, points[1], 752), 0);

    bool ok, recomputed;
    CString device;
    std::vector<TrackPointRecord*> loaded = LoadAll(L"bus.gps", ok, id, device, recomputed);
    ASSERT_TRUE(ok);
    EXPECT_EQ(id, 4711);
    EXPECT_EQ(std::wstring(device.GetString()), L"Bus 12");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(memcmp(loaded[1], points[1], 752), 0);
    EXPECT_FALSE(recomputed);
}

// The points are written a block at a time: lengths on either side of a block's end come back whole.
TEST_F(GpsDataFiles, ALongTrackIsSavedWholeAcrossItsWriteBlocks)
{
    // Three lengths sit around 1024; 2500 is twice 1024 plus 452, so it also covers several full
    // stretches and a remainder. Coordinates and mileage vary with the index, so a repeated or
    // swapped stretch would be noticed.
    for (int count : {1023, 1024, 1025, 2500}) {
        SCOPED_TRACE(count);
        std::vector<TrackPointRecord*> points;
        for (int i = 0; i < count; ++i)
            points.push_back(Point(103800000 + i, 1300000 - i, i));
        const std::wstring name = L"long" + std::to_wstring(count) + L".gps";
        ASSERT_TRUE(files.Save(9, L"V", name.c_str(), points));
        const std::string bytes = Bytes(name);
        ASSERT_EQ(bytes.size(), 60u + count * 752u);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(memcmp(bytes.data() + 60 + i * 752, points[i], 752), 0) << "point " << i;
    }
}

TEST_F(GpsDataFiles, ALongNameFillsItsFortyBytesAndIsReadWithinThem)
{
    // 45 characters are cut to 40, which leaves no room for a terminator. The id -2 has no zero
    // byte, so a reader running past the name would pick up extra characters.
    const std::wstring name(45, L'N');
    ASSERT_TRUE(files.Save(-2, name.c_str(), L"long.gps", {Point(1, 1, 1)}));
    const std::string bytes = Bytes(L"long.gps");
    EXPECT_EQ(bytes.substr(16, 40), std::string(40, 'N'));
    bool ok, recomputed;
    int id;
    CString device;
    LoadAll(L"long.gps", ok, id, device, recomputed);
    ASSERT_TRUE(ok);
    EXPECT_EQ(id, -2);  // the id's bytes right behind the name are not part of it
    EXPECT_EQ(std::wstring(device.GetString()), std::wstring(40, L'N'));
}

TEST_F(GpsDataFiles, HeaderOnlyForeignSignatureAndTrailingPartialRecord)
{
    // The damaged files are all cut from this one good file: 59 bytes is one short of a header,
    // and 751 extra bytes are one short of a record.
    ASSERT_TRUE(files.Save(7, L"V", L"two.gps", {Point(1, 1, 1), Point(2, 2, 2)}));
    const std::string good = Bytes(L"two.gps");
    TempFolder::WriteFile(folder + L"header.gps", good.substr(0, 60));
    TempFolder::WriteFile(folder + L"partial.gps", good + std::string(751, 'x'));
    std::string foreign = good;
    foreign[3] = 'x';
    TempFolder::WriteFile(folder + L"foreign.gps", foreign);
    TempFolder::WriteFile(folder + L"short.gps", good.substr(0, 59));

    struct Case {
        const wchar_t* name;
        bool ok;
        size_t points;
    };
    const Case cases[] = {
        {L"header.gps", true, 0}, {L"partial.gps", true, 2},  {L"foreign.gps", false, 0},
        {L"short.gps", false, 0}, {L"missing.gps", false, 0},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, because points loaded by earlier cases stay out until the test
        // ends. Two loaded points must lower the count by exactly two.
        const int freeBefore = pool.GetFreeCount();
        bool ok, recomputed;
        int id;
        CString device;
        std::vector<TrackPointRecord*> loaded = LoadAll(c.name, ok, id, device, recomputed);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(loaded.size(), c.points) << c.name;
        EXPECT_EQ(pool.GetFreeCount(), freeBefore - static_cast<int>(c.points))
            << c.name << ": the short read's buffer back";
    }
    // Listing applies the same test as loading: a full header with the right signature is enough,
    // even with no points behind it. The names are sorted since the order of the search is not
    // part of the check.
    std::vector<std::wstring> listed;
    for (const CGpsDataFiles::Entry& e : files.FindFiles())
        listed.push_back(e.strName.GetString());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"header.gps", L"partial.gps", L"two.gps"}));
}

TEST_F(GpsDataFiles, ATakenNameIsNeverOverwrittenButNumbered)
{
    CString saved;
    ASSERT_TRUE(files.Save(1, L"A", L"day.gps", {Point(1, 1, 1)}, &saved));
    ASSERT_TRUE(files.Save(2, L"B", L"day.gps", {Point(2, 2, 2), Point(3, 3, 3)}, &saved));
    EXPECT_EQ(std::wstring(saved.GetString()), L"day (2).gps");
    ASSERT_TRUE(files.Save(3, L"C", L"day.gps", {Point(4, 4, 4)}, &saved));
    EXPECT_EQ(std::wstring(saved.GetString()), L"day (3).gps");
    // The sizes show that the first file was neither replaced nor appended to: one record here,
    // two in the numbered one.
    EXPECT_EQ(Bytes(L"day.gps").size(), 60u + 752u);
    EXPECT_EQ(Bytes(L"day (2).gps").size(), 60u + 2 * 752u);
    int id = 0;
    ASSERT_TRUE(files.ReadDeviceId(L"day.gps", id));
    EXPECT_EQ(id, 1);
    // A track without points is refused before a file appears.
    EXPECT_FALSE(files.Save(4, L"D", L"empty.gps", {}));
    EXPECT_FALSE(Exists(folder + L"empty.gps"));
}

TEST_F(GpsDataFiles, UnsafeNamesAreRefusedAndNothingOutsideTheFolderIsTouched)
{
    // A file beside the GPS folder that a crafted name would reach.
    TempFolder::WriteFile(temp.Path() + L"victim.gps", "keep");
    // Covers climbing out, drives, rooted and share paths, reserved device names in either case, a
    // control character, a stream, wrong or missing endings and empty path parts. The literal with
    // the control character is split because the b after it is a hex digit and would join the
    // escape.
    const wchar_t* const unsafe[] = {
        L"..\\..\\..\\victim.gps",
        L"a\\..\\..\\x.gps",
        L"C:x.gps",
        L"C:\\x.gps",
        L"\\x.gps",
        L"/x.gps",
        L"\\\\host\\share\\x.gps",
        L"CON.gps",
        L"nul.gps",
        L"com1.gps",
        L"a\x01"
        L"b.gps",
        L"x.gps:stream",
        L"x.txt",
        L"",
        L"sub\\.gps",
        L"x.gps.",
        L"sub\\\\x.gps",
    };
    // Each name goes through the check itself and through saving, deleting and loading, so no
    // operation can skip the check unnoticed.
    for (const wchar_t* name : unsafe) {
        EXPECT_FALSE(CGpsDataFiles::IsSafeName(name)) << testing::PrintToString(std::wstring(name));
        EXPECT_FALSE(files.Save(1, L"V", name, {Point(1, 1, 1)})) << testing::PrintToString(std::wstring(name));
        EXPECT_FALSE(files.Delete(name));
        bool ok, recomputed;
        int id;
        CString device;
        LoadAll(name, ok, id, device, recomputed);
        EXPECT_FALSE(ok);
    }
    EXPECT_TRUE(Exists(temp.Path() + L"victim.gps"));
    // One level of subfolder is allowed, so the check cannot simply forbid backslashes.
    for (const wchar_t* name : {L"x.gps", L"sub\\x.gps", L"Bus 1 2026-12-14 00-00-00~2026-12-14 23-59-59.gps"})
        EXPECT_TRUE(CGpsDataFiles::IsSafeName(name)) << testing::PrintToString(std::wstring(name));
}

TEST_F(GpsDataFiles, AFileNameFromADeviceNameStaysInTheFolder)
{
    SYSTEMTIME s{}, e{};
    s.wYear = e.wYear = 2026;
    s.wMonth = e.wMonth = 12;
    s.wDay = e.wDay = 14;
    e.wHour = 23;
    e.wMinute = e.wSecond = 59;
    EXPECT_EQ(std::wstring(CGpsDataFiles::MakeFileName(L"Bus 7", s, e).GetString()),
              L"Bus 7 2026-12-14 00-00-00~2026-12-14 23-59-59.gps");
    // All these devices share one period, so two cleaned names may coincide and Save may number
    // the second. That is why the file is looked up under the saved name.
    for (const wchar_t* device : {L"..\\..\\evil", L"C:\\x", L"a/b:c*d", L"CON", L"\x01\x02", L".."}) {
        const CString name = CGpsDataFiles::MakeFileName(device, s, e);
        EXPECT_TRUE(CGpsDataFiles::IsSafeName(name.GetString()))
            << testing::PrintToString(std::wstring(name.GetString()));
        // Needed besides the name check, which would accept a subfolder.
        EXPECT_EQ(wcspbrk(name.GetString(), L"\\/:"), nullptr);
        CString saved;
        ASSERT_TRUE(files.Save(1, device, name.GetString(), {Point(1, 1, 1)}, &saved));
        EXPECT_TRUE(Exists(folder + saved.GetString()));
    }
}

TEST_F(GpsDataFiles, SubFoldersAreListedByRelativePathAndDeletedExactly)
{
    ASSERT_TRUE(files.Save(1, L"V", L"a.gps", {Point(1, 1, 1)}));
    CreateDirectoryW((folder + L"old").c_str(), nullptr);
    // A folder starting with a dot can be saved into, but its files must stay out of the listing.
    CreateDirectoryW((folder + L".cache").c_str(), nullptr);
    ASSERT_TRUE(files.Save(2, L"V", L"old\\a.gps", {Point(1, 1, 1)}));
    ASSERT_TRUE(files.Save(3, L"V", L".cache\\b.gps", {Point(1, 1, 1)}));
    std::vector<std::pair<std::wstring, int>> listed;
    for (const CGpsDataFiles::Entry& e : files.FindFiles()) {
        listed.emplace_back(e.strName.GetString(), e.nDeviceId);
        EXPECT_EQ(e.strTime.GetLength(), 19) << testing::PrintToString(std::wstring(e.strTime.GetString()));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::wstring, int>>{{L"a.gps", 1}, {L"old\\a.gps", 2}}));
    // The same file name exists in both places, so this shows that the relative path decides which
    // one goes.
    ASSERT_TRUE(files.Delete(L"old\\a.gps"));
    EXPECT_TRUE(Exists(folder + L"a.gps"));
    EXPECT_FALSE(Exists(folder + L"old\\a.gps"));
}

TEST_F(GpsDataFiles, AddDistanceFillsInTheWholeDistanceOfAFileWithoutMileage)
{
    // 1 km due north: 1000 / 6378137 radians of latitude.
    const int32_t north = static_cast<int32_t>(1000.0 / 6378137 / 0.017453293005625408 * 1e6 + 0.5);
    struct Case {
        const char* what;
        std::vector<int32_t> mileage;  // one per point
        std::vector<uint32_t> status;
        std::vector<int32_t> expected;
        bool recomputed;
    };
    // One step north is 8983 millionths of a degree. Distances are filled in when the mileages are
    // all 0, and a point without a fix still gets its share; a single leading 0 before real
    // mileage changes nothing.
    const Case cases[] = {
        {"no mileage: the whole kilometre", {0, 0}, {1, 1}, {0, 1000}, true},
        {"no mileage, three points", {0, 0, 0}, {1, 1, 1}, {0, 1000, 2000}, true},
        {"the point between has no fix", {0, 0, 0}, {1, 0, 1}, {0, 1000, 2000}, true},
        {"first two carry mileage", {10, 20, 30}, {1, 1, 1}, {10, 20, 30}, false},
        {"only the first is 0", {0, 20, 30}, {1, 1, 1}, {0, 20, 30}, false},
    };
    for (const Case& c : cases) {
        std::vector<TrackPointRecord*> points;
        for (size_t i = 0; i < c.mileage.size(); ++i)
            points.push_back(Point(103800000, 1300000 + static_cast<int32_t>(i) * north, c.mileage[i], c.status[i]));
        ASSERT_TRUE(files.Save(1, L"V", L"d.gps", points));
        bool ok, recomputed;
        int id;
        CString device;
        std::vector<TrackPointRecord*> loaded = LoadAll(L"d.gps", ok, id, device, recomputed);
        ASSERT_TRUE(ok) << c.what;
        ASSERT_EQ(loaded.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded[i]->gps.nMileage, c.expected[i]) << c.what << ", point " << i;
        EXPECT_EQ(recomputed, c.recomputed) << c.what;
        // Without this the next case would be saved as a numbered copy, and loading d.gps would
        // read the previous case's points.
        ASSERT_TRUE(files.Delete(L"d.gps"));
    }
}
}  // namespace
