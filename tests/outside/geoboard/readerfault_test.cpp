// Out of memory the readers answer as if the file were missing, and work again once memory returns:
// they run on geoboard's workers inside the host, where an escaping exception would end it.
#include <gtest/gtest.h>
#include "allocfault.h"
#include "bakeddata.h"
#include "basemap.h"
#include "gazetteer.h"

TEST(BakedReaderFault, LoadingWithoutMemoryCountsAsMissing)
{
    CBaseMap map;
    CGazetteer places;
    const std::wstring mapPath = BakedDataPath(geodata::kBaseMapFileName);
    const std::wstring placesPath = BakedDataPath(geodata::kGazetteerFileName);
    {
        CAllocationFault fault;
        EXPECT_FALSE(map.Load(mapPath));
        EXPECT_FALSE(places.Load(placesPath));
        EXPECT_GT(fault.Failed(), 0);
    }
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_FALSE(places.IsLoaded());
    EXPECT_TRUE(map.Load(mapPath)) << VX_BAKED_DATA_MISSING(geodata::kBaseMapFileName);
    EXPECT_TRUE(places.Load(placesPath)) << VX_BAKED_DATA_MISSING(geodata::kGazetteerFileName);
}

TEST(BakedReaderFault, LookupsWithoutMemoryFindNothing)
{
    CBaseMap map;
    CGazetteer places;
    ASSERT_TRUE(map.Load(BakedDataPath(geodata::kBaseMapFileName))) << VX_BAKED_DATA_MISSING(geodata::kBaseMapFileName);
    ASSERT_TRUE(places.Load(BakedDataPath(geodata::kGazetteerFileName)))
        << VX_BAKED_DATA_MISSING(geodata::kGazetteerFileName);
    std::wstring text = L"left over";
    GazetteerHit hit;
    std::vector<uint32_t> list(3);
    // A name too long to live inside the string object itself.
    uint32_t longName = 0;
    while (places.Place(longName).strName.size() < 16)
        ++longName;
    GazetteerPlace place;
    int country = 0;
    bool found = true, described = true;
    {
        CAllocationFault fault;
        country = map.CountryAt(2.35, 48.85);
        found = places.Nearest(2.3488, 48.85341, 100, hit);
        described = places.Describe(L"2.3488", L"48.85341", text);
        places.PlacesIn(2.0, 48.6, 2.7, 49.1, 20, list);
        place = places.Place(longName);
    }
    EXPECT_EQ(-1, country);
    EXPECT_FALSE(found);
    EXPECT_FALSE(described);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(place.strName.empty());
    EXPECT_TRUE(places.Describe(L"2.3488", L"48.85341", text));
    EXPECT_EQ(L"Paris, \u00cele-de-France, France", text);
}
