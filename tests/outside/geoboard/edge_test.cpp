// The edge of geoboard's exports: maps, markers and tracks are small ids of the component's own, so
// null, freed, made-up and other kinds' handles are refused; texts that are not degrees in range
// are refused and change nothing; running out of memory fails a call with 1 instead of ending in
// the host.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "allocfault.h"
#include "edgetable.h"
#include "geoboard.h"
#include "maptesthost.h"

namespace {
// Calls the exports with handles and values they have to refuse and expects 1, with 0 for the good
// calls in between. Each GeoboardEdge test gets its own host window and map, also kept in globals,
// because the lambdas in the tables capture nothing. One table tells how each kind of handle is
// opened, used and closed; the test of live handles and the one without memory both run over it.
// Two tests do without the fixture: one needs the component not initialised, the other ends its
// process. Vehicles are named by keys of the caller's choosing, which Key makes from small
// numbers.
void* Key(uintptr_t value) { return reinterpret_cast<void*>(value); }
// A handle no call here has given out. It is also put into out parameters beforehand, so that
// finding null there afterwards proves the call wrote it.
void* const kWild = Key(0x7FFF1234);

// Set by SetUp and null outside a fixture test. The lambdas read them when they are called, not
// when the tables are built.
GB_HMAP g_map = nullptr;
CMapTestHost* g_host = nullptr;

// Each row gives the ways to open, use and close one kind of handle. A marker needs its map for
// all three, while a track needs the map only to be opened.
const EdgeFamily<void*> kFamilies[] = {
    {"map", [](void** h) { return MAP_InitMap(0, g_host->Hwnd(), 5, L"10", L"20", 0, L"default", h); },
     [](void* h) { return MAP_MoveWnd(h); }, [](void* h) { return MAP_FreeMap(h); }, 1},
    {"marker", [](void** h) { return MAP_InsertMarker(g_map, h); }, [](void* h) { return MAP_SelectMarker(g_map, h); },
     [](void* h) { return MAP_DeleteMarker(g_map, h); }, 1},
    {"track", [](void** h) { return MAP_TKInsertTrack(g_map, h); }, [](void* h) { return MAP_TKDrawPoint(h); },
     [](void* h) { return MAP_TKDeleteTrack(h); }, 1},
};

class GeoboardEdge : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = new CMapTestHost(320, 240);
        g_host = m_host;
        g_map = m_host->MakeMap(L"103.85", L"1.29", 10);
        // If this fails, the test body is skipped but TearDown still runs and deletes the host.
        ASSERT_NE(nullptr, g_map);
    }
    void TearDown() override
    {
        delete m_host;
        g_host = nullptr;
        g_map = nullptr;
    }
    CMapTestHost* m_host = nullptr;
};
}  // namespace

TEST(GeoboardEdgeBeforeStart, EveryCallBeforeInitialiseIsRefused)
{
    // A test run earlier in the same process may have left the component initialised, so the state
    // is forced here and the result ignored.
    MAP_UnInitialize();
    GB_HMAP map = kWild;
    EXPECT_EQ(1, MAP_InitMap(0, GetDesktopWindow(), 5, L"", L"", 0, L"default", &map));
    EXPECT_EQ(nullptr, map);
    EXPECT_EQ(1, MAP_IsLoadComplete(Key(1)));
    EXPECT_EQ(1, MAP_InsertVehicle(Key(1), Key(2)));
    EXPECT_EQ(1, MAP_InsertVehicle(nullptr, Key(2))) << "a vehicle call with handle 0";
    GB_HMARKER marker = kWild;
    EXPECT_EQ(1, MAP_InsertMarker(Key(1), &marker));
    EXPECT_EQ(nullptr, marker);
    EXPECT_EQ(1, MAP_ParseAddress(Key(1), L"1", L"2", Key(3)));
    EXPECT_EQ(0, MAP_UnInitialize()) << "harmless when not initialised";
}

TEST_F(GeoboardEdge, OnlyLiveHandlesOfTheirOwnKindAreTaken) { ExpectOnlyLiveHandlesAccepted(kFamilies, kWild); }

// Key 9 is inserted in the second map only, so the first has to refuse it. Freeing the second map
// also ends its track, which nobody deleted, while the first map goes on working.
TEST_F(GeoboardEdge, TwoMapsLiveAtOnceAndFreeingOneLeavesTheOther)
{
    GB_HMAP second = m_host->MakeMap(L"", L"", 1, 3);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(g_map, second);
    GB_HTRACK track = nullptr;
    ASSERT_EQ(0, MAP_TKInsertTrack(second, &track));
    EXPECT_EQ(0, MAP_InsertVehicle(second, Key(9)));
    EXPECT_EQ(1, MAP_SelectVehicle(g_map, Key(9))) << "vehicles belong to their map";
    EXPECT_EQ(0, MAP_FreeMap(second));
    EXPECT_EQ(1, MAP_TKDrawPoint(track)) << "a freed map's track";
    EXPECT_EQ(1, MAP_SelectVehicle(second, Key(9)));
    EXPECT_EQ(0, MAP_MoveWnd(g_map));
}

TEST_F(GeoboardEdge, BadTextsAndValuesAreRefusedAndChangeNothing)
{
    // Vehicle, marker, track and track marker 7 are all valid, so the refusals below come from the
    // bad value and not from an unknown object.
    ASSERT_EQ(0, MAP_InsertVehicle(g_map, Key(5)));
    ASSERT_EQ(0, MAP_UpdateVehicle(g_map, Key(5), L"103.8", L"1.3", 2, 0, L"", L"", L""));
    GB_HMARKER marker = nullptr;
    ASSERT_EQ(0, MAP_InsertMarker(g_map, &marker));
    GB_HTRACK track = nullptr;
    ASSERT_EQ(0, MAP_TKInsertTrack(g_map, &track));
    ASSERT_EQ(0, MAP_TKInsertMarker(track, 7, 1));

    // Some of these pass a plain number parser: 1e999 overflows a double to infinity, 12abc begins
    // with a good 12, and 0x10 reads as 16 in C's wcstod. The text has to be a decimal number from
    // end to end.
    const wchar_t* badLongitudes[] = {L"abc",  L"nan", L"NaN", L"inf",   L"1e999", L"180.5",
                                      L"-181", L"",    L"1,2", L"12abc", L"0x10",  nullptr};
    const wchar_t* badLatitudes[] = {L"abc", L"nan", L"95", L"-90.01", L"", L"1e400", nullptr};
    for (const wchar_t* lon : badLongitudes) {
        // Prints the length of the text, or 99 for null, from which no string may be built.
        SCOPED_TRACE(lon ? std::wstring(lon).size() : 99);
        // All other arguments are good in each call, so only the longitude can be the reason for
        // the 1.
        EXPECT_EQ(1, MAP_UpdateVehicle(g_map, Key(5), lon, L"1", 0, 0, L"", L"", L""));
        EXPECT_EQ(1, MAP_SetCenter(g_map, lon, L"1", 12, 0));
        EXPECT_EQ(1, MAP_TKPushPoint(track, lon, L"1"));
        EXPECT_EQ(1, MAP_TKUpdateMarker(track, 7, L"", lon, L"1", 0, 0, L"", L"", 0, L"", L""));
        EXPECT_EQ(1, MAP_ParseAddress(g_map, lon, L"1", Key(1)));
    }
    for (const wchar_t* lat : badLatitudes) {
        EXPECT_EQ(1, MAP_UpdateVehicle(g_map, Key(5), L"1", lat, 0, 0, L"", L"", L""));
        EXPECT_EQ(1, MAP_SetCenter(g_map, L"1", lat, 12, 0));
        EXPECT_EQ(1, MAP_TKPushPoint(track, L"1", lat));
        EXPECT_EQ(1, MAP_UpdateMarker(g_map, marker, 1, L"", L"1", lat, 1, L"FF0000", L""));
    }
    // The calls run while this table is being built, from top to bottom; the loop after it only
    // compares the stored results. A new row therefore acts on the objects as the rows above have
    // left them.
    const struct {
        const char* name;
        int result;
    } calls[] =
        {
            {"area list with a bad corner", MAP_UpdateMarker(g_map, marker, 2, L"", L"1,2,abc", L"1,2,3", 1, L"", L"")},
            {"shape kind 4", MAP_UpdateMarker(g_map, marker, 4, L"", L"1", L"1", 1, L"", L"")},
            {"colour not RRGGBB", MAP_UpdateMarker(g_map, marker, 1, L"", L"1", L"1", 1, L"red", L"")},
            {"colour too long", MAP_TKSetTrackColor(track, L"FF00001")},
            {"sector 8", MAP_UpdateVehicle(g_map, Key(5), L"1", L"1", 8, 0, L"", L"", L"")},
            {"sector -1", MAP_UpdateVehicle(g_map, Key(5), L"1", L"1", -1, 0, L"", L"", L"")},
            {"state 5", MAP_UpdateVehicle(g_map, Key(5), L"1", L"1", 0, 5, L"", L"", L"")},
            {"unknown vehicle", MAP_UpdateVehicle(g_map, Key(6), L"1", L"1", 0, 0, L"", L"", L"")},
            {"null vehicle key", MAP_InsertVehicle(g_map, nullptr)},
            {"zoom -1", MAP_SetCenter(g_map, L"1", L"1", -1, 0)},
            {"centring kind 2", MAP_SetCenter(g_map, L"1", L"1", 12, 2)},
            {"zoom 19", MAP_SetCenter(g_map, L"1", L"1", 19, 0)},
            {"toolbar 0", MAP_ShowToolbar(g_map, 0, 1)},
            {"toolbar 9", MAP_ShowToolbar(g_map, 9, 1)},
            {"look of toolbar 4", MAP_ChangeToolbar(g_map, 4, 1)},
            {"map type 2", MAP_InitMap(2, g_host->Hwnd(), 5, L"", L"", 0, L"", nullptr)},
            {"no out handle", MAP_InitMap(0, g_host->Hwnd(), 5, L"", L"", 0, L"", nullptr)},
            {"menu item of an entry without items", MAP_SetVehiPopMenuName(g_map, Key(5), 3, 0, L"x")},
            {"menu -1", MAP_SetVehiMenu(g_map, Key(5), -1, L"x", 1)},
            {"track marker not inserted", MAP_TKUpdateMarker(track, 8, L"", L"1", L"1", 0, 0, L"", L"", 0, L"", L"")},
            {"track marker kind 7", MAP_TKUpdateMarker(track, 7, L"", L"1", L"1", 0, 7, L"", L"", 0, L"", L"")},
            {"select a track marker not there", MAP_TKSelectMarker(track, 3)},
            {"conversion to system 3",
             [] {
        // A lambda called on the spot, because the call needs variables to write to and a table
        // row has no room for them.
        double x = 0, y = 0;
        return MAP_ConvertGps(0, 1, 1, 3, &x, &y);
             }()},
            {"conversion of latitude 95",
             [] {
        double x = 0, y = 0;
        return MAP_ConvertGps(0, 1, 95, 1, &x, &y);
             }()},
      {"conversion without out values", MAP_ConvertGps(0, 1, 1, 1, nullptr, nullptr)},
      };
    for (const auto& c : calls)
        EXPECT_EQ(1, c.result) << c.name;
    GB_HMAP made = kWild;
    // A bad longitude also has to clear the out handle, or the host would go on with a stale one.
    EXPECT_EQ(1, MAP_InitMap(0, g_host->Hwnd(), 5, L"abc", L"1", 0, L"", &made));
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ(1, MAP_InitMap(0, nullptr, 5, L"1", L"1", 0, L"", &made)) << "no parent";

    // The good calls still work after all that.
    EXPECT_EQ(0, MAP_UpdateVehicle(g_map, Key(5), L"-180", L"-85.5", 7, 8, L"", L"", L""));
    // The limits themselves, 180 and 90, are in range, and 6 is the highest kind taken.
    EXPECT_EQ(0, MAP_TKUpdateMarker(track, 7, L"", L"180", L"90", 0, 6, L"", L"", 1, L"", L""));
    // A list may have spaces around its numbers and a comma at its end, and a colour may start
    // with # and use small letters.
    EXPECT_EQ(0, MAP_UpdateMarker(g_map, marker, 2, L"", L" 1, 2 ,3,", L"4,5,6", 1, L"#00ff00", L""));
    // Five longitudes and four latitudes make four corners; the fifth longitude is dropped.
    EXPECT_EQ(0, MAP_UpdateMarker(g_map, marker, 3, L"", L"1,2,3,4,5", L"4,5,6,7", 1, L"", L""))
        << "corners pair up to the shorter list";
    double x = 0, y = 0;
    // System 2 hands the position back unchanged. Both numbers are exact in binary, so they can be
    // compared without a tolerance.
    EXPECT_EQ(0, MAP_ConvertGps(0, 103.5, 1.25, 2, &x, &y));
    EXPECT_EQ(103.5, x);
    EXPECT_EQ(1.25, y);
}

TEST_F(GeoboardEdge, NoMemoryFailsACallWithOne)
{
    ASSERT_EQ(0, MAP_InsertVehicle(g_map, Key(2)));
    // Entry 1 has to exist before the pop-up call below can give it an item.
    ASSERT_EQ(0, MAP_SetVehiMenu(g_map, Key(2), 1, L"menu", 1));
    // A short text could be copied without allocating, and then no allocation would be there to
    // fail.
    const wchar_t* text = L"A menu entry longer than any short string kept inside the string object";
    const struct {
        const char* name;
        int (*call)(const wchar_t*);
    } calls[] =
        {
            {"MAP_InitLangague", [](const wchar_t* t) { return MAP_InitLangague(t); }},
            {"MAP_SetVehiMenu", [](const wchar_t* t) { return MAP_SetVehiMenu(g_map, Key(2), 1, t, 1); }},
            {"MAP_SetVehiPopMenuName", [](const wchar_t* t) { return MAP_SetVehiPopMenuName(g_map, Key(2), 1, 1, t); }},
            {"MAP_SetVehicleName", [](const wchar_t* t) { return MAP_SetVehicleName(g_map, Key(2), t); }},
            {"MAP_UpdateVehicle",
             [](const wchar_t* t) { return MAP_UpdateVehicle(g_map, Key(2), L"1", L"2", 0, 0, t, t, t); }},
            {"MAP_InsertVehicle", [](const wchar_t*) { return MAP_InsertVehicle(g_map, Key(3)); }},
            {"MAP_ParseAddress",
             [](const wchar_t*) {
        // The address call gets a callback that does nothing, since only its return value matters
        // here.
        MAP_SetParseAddressCB(g_map, nullptr, [](void*, int, const wchar_t*, void*) {});
        return MAP_ParseAddress(g_map, L"1", L"2", Key(4));
             }},
    };
    for (const auto& c : calls) {
        int result = 0, failed = 0;
        {
            // The fault lasts only for this inner block. The checks come after it because the test
            // framework allocates memory itself, and the count is read while the fault still
            // exists.
            CAllocationFault fault;
            result = c.call(text);
            failed = fault.Failed();
        }
        // Proves that an allocation really was refused; otherwise the 1 could have some other
        // cause.
        EXPECT_GT(failed, 0) << c.name;
        EXPECT_EQ(1, result) << c.name;
        // The same call on the same objects has to succeed now, so the failed one may not have
        // left them unusable.
        EXPECT_EQ(0, c.call(text)) << c.name << " works again with memory";
    }
    ExpectOpensFailWithoutMemory(kFamilies, kWild);
}

// The block runs in a child process, so its exit does not end the test program. An address request
// has been made, and messages are pumped until the limit of 200, as the condition is never true.
// Exit code 7 is the host's own, which tells an orderly end from a crash.
TEST(GeoboardEdgeAtExit, AHostThatEndsWithoutUninitialisingEndsCleanly)
{
    // The component's workers outlive a host that never calls MAP_UnInitialize; ending the
    // process must not end it as a crash.
    EXPECT_EXIT(
        {
            CMapTestHost* host = new CMapTestHost(200, 100);
            GB_HMAP map = host->MakeMap(L"1", L"2", 5);
            MAP_SetParseAddressCB(map, nullptr, [](void*, int, const wchar_t*, void*) {});
            MAP_ParseAddress(map, L"1", L"2", Key(1));
            PumpUntil([] { return false; }, 200);
            exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
