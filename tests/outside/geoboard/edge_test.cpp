// The edge of geoboard's exports. It hands out no handles: the map and vehicle values it is given
// are the caller's keys and are never followed, so any value is taken. Running out of memory fails a
// call with 1 instead of ending in the host.
#include <gtest/gtest.h>
#include <cstdint>
#include "allocfault.h"
#include "geoboard.h"

namespace {
void* Key(uintptr_t value) { return reinterpret_cast<void*>(value); }
}  // namespace

TEST(GeoboardEdge, MapAndVehicleValuesAreKeysThatAreNeverFollowed)
{
    ASSERT_EQ(0, MAP_Initialize());
    for (uintptr_t value : {uintptr_t(0), uintptr_t(0x10), ~uintptr_t(0)}) {
        EXPECT_EQ(0, MAP_SetVehiMenu(Key(value), Key(value), 1, L"Track", 1)) << value;
        EXPECT_EQ(0, MAP_SetVehiPopMenuName(Key(value), Key(value), 1, 2, nullptr)) << value;
    }
    EXPECT_EQ(0, MAP_UnInitialize());
}

TEST(GeoboardEdge, NoMemoryFailsACallWithOne)
{
    ASSERT_EQ(0, MAP_Initialize());
    const wchar_t* text = L"A menu entry longer than any short string kept inside the string object";
    const struct {
        const char* name;
        int (*call)(const wchar_t*);
    } calls[] = {
        {"MAP_InitLangague", [](const wchar_t* t) { return MAP_InitLangague(t); }},
        {"MAP_SetVehiMenu", [](const wchar_t* t) { return MAP_SetVehiMenu(Key(1), Key(2), 1, t, 0); }},
        {"MAP_SetVehiPopMenuName", [](const wchar_t* t) { return MAP_SetVehiPopMenuName(Key(1), Key(2), 1, 1, t); }},
    };
    for (const auto& c : calls) {
        int result = 0, failed = 0;
        {
            CAllocationFault fault;
            result = c.call(text);
            failed = fault.Failed();
        }
        EXPECT_GT(failed, 0) << c.name;
        EXPECT_EQ(1, result) << c.name;
        EXPECT_EQ(0, c.call(text)) << c.name << " works again with memory";
    }
    EXPECT_EQ(0, MAP_UnInitialize());
}
