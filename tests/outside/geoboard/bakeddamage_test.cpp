// A baked file that is short, foreign or damaged counts as missing: every size is checked against the
// header and the bytes that arrived, and nothing half-read is kept.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "bakeddata.h"
#include "basemap.h"
#include "gazetteer.h"

namespace {
using Damage = std::function<void(std::vector<uint8_t>&)>;

// Checks that the two readers of baked files refuse a file with a single thing wrong in it. Each
// damage is a named edit of a byte vector, done in place on a copy of a good file, which is then
// handed to the reader. The edits of the header and the section table serve both formats, and each
// format's test adds edits of its own records to them. The helpers rely on the file's layout: a
// header first, the section table right behind it, and offsets counted from the start of the file.
// The last test goes through Load with real files instead of bytes.
geodata::FileHeader HeaderOf(const std::vector<uint8_t>& bytes)
{
    geodata::FileHeader header;
    memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// Points into the vector itself, so writing through the result damages the file. The pointer dies
// with the next resize, and the index is not checked against the section count.
geodata::SectionEntry* SectionAt(std::vector<uint8_t>& bytes, size_t index)
{
    return reinterpret_cast<geodata::SectionEntry*>(bytes.data() + sizeof(geodata::FileHeader)) + index;
}

// Searches by id, so the edits do not depend on the order of the table. The callers use the result
// at once, so the id has to be present in the good file.
geodata::SectionEntry* SectionById(std::vector<uint8_t>& bytes, uint32_t id)
{
    for (uint32_t i = 0; i < HeaderOf(bytes).nSectionCount; ++i) {
        if (SectionAt(bytes, i)->nId == id)
            return SectionAt(bytes, i);
    }
    return nullptr;
}

void SetFileSize(std::vector<uint8_t>& bytes, uint64_t size)
{
    reinterpret_cast<geodata::FileHeader*>(bytes.data())->nFileSize = size;
}

// Damage that applies to either file.
std::vector<std::pair<const char*, Damage>> CommonDamage()
{
    // Several values are picked to get past a careless check. The wrapping size is 2^64 - 5: added
    // to an offset of 200 in 64 bits it gives 195, which looks well inside the file. A section as
    // large as the whole file runs past the end because its offset is not zero. Flipping a bit of
    // the magic changes it whatever the byte was. The edits of entry 1 need a file with at least
    // two sections.
    return {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"ten bytes", [](std::vector<uint8_t>& b) { b.resize(10); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(sizeof(geodata::FileHeader)); }},
        {"cut inside the section table", [](std::vector<uint8_t>& b) { b.resize(sizeof(geodata::FileHeader) + 30); }},
        {"cut at a third", [](std::vector<uint8_t>& b) { b.resize(b.size() / 3); }},
        {"cut at half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"cut, header size fitted",
         [](std::vector<uint8_t>& b) {
        // Cut first, then write the new length into the header. The stated and the real size now
        // agree, so the refusal has to come from some other check than the total length.
        b.resize(b.size() / 2);
        SetFileSize(b, b.size());
         }},
        {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"wrong magic", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }},
        {"next version", [](std::vector<uint8_t>& b) { reinterpret_cast<geodata::FileHeader*>(b.data())->nVersion++; }},
        {"section table beyond the file",
         [](std::vector<uint8_t>& b) { reinterpret_cast<geodata::FileHeader*>(b.data())->nSectionCount = 0xFFFFFFFF; }},
        {"no sections",
         [](std::vector<uint8_t>& b) { reinterpret_cast<geodata::FileHeader*>(b.data())->nSectionCount = 0; }},
        {"section offset beyond the file", [](std::vector<uint8_t>& b) { SectionAt(b, 1)->nOffset = b.size() + 8; }},
        {"section size beyond the file", [](std::vector<uint8_t>& b) { SectionAt(b, 1)->nSize = b.size(); }},
        {"section size wrapping", [](std::vector<uint8_t>& b) { SectionAt(b, 1)->nSize = ~uint64_t(0) - 4; }},
        {"section count disagreeing with its size", [](std::vector<uint8_t>& b) { SectionAt(b, 1)->nCount += 1; }},
        {"section inside the header", [](std::vector<uint8_t>& b) { SectionAt(b, 0)->nOffset = 0; }},
        {"section repeated", [](std::vector<uint8_t>& b) { *SectionAt(b, 1) = *SectionAt(b, 0); }},
        {"section missing", [](std::vector<uint8_t>& b) { SectionAt(b, 0)->nId = 999; }},
        };
}

// Loads the good bytes, then every damaged copy, into one and the same reader. Reader cannot be
// deduced from the arguments, so callers have to name it. A failed ASSERT leaves only this
// function, which is why the tests call it last.
template <typename Reader>
void ExpectEveryDamageRefused(const char* name, const std::vector<std::pair<const char*, Damage>>& damages)
{
    std::vector<uint8_t> good = BakedDataBytes(name);
    // The edits write into sections without looking at the size, so an absent or tiny file has to
    // stop the test before the first of them runs.
    ASSERT_GT(good.size(), 1000u) << VX_BAKED_DATA_MISSING(name);
    Reader reader;
    // Without this a reader that refuses everything would pass.
    ASSERT_TRUE(reader.LoadBytes(good)) << name;
    for (const auto& damage : damages) {
        // A new copy each time, so that damages do not add up and a refusal belongs to the one
        // named in the message.
        std::vector<uint8_t> bytes = good;
        damage.second(bytes);
        EXPECT_FALSE(reader.LoadBytes(bytes)) << name << ": " << damage.first;
        // Asked separately from the result: a reader could return false and still hold part of the
        // file.
        EXPECT_FALSE(reader.IsLoaded()) << name << ": " << damage.first;
    }
}
}  // namespace

TEST(BakedDamage, BaseMapRefusesEveryDamage)
{
    auto damages = CommonDamage();
    // This magic is a valid one, only of the other format, so a reader may not settle for a known
    // magic.
    damages.push_back(
        {"the gazetteer's magic", [](std::vector<uint8_t>& b) { memcpy(b.data(), geodata::kGazetteerMagic, 8); }});
    damages.push_back({"a level claiming more points", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* levels = SectionById(b, geodata::kSectionLevels);
                           // The entry stays where it was and only its count grows by one, so the
                           // header and the section table give nothing away.
                           reinterpret_cast<geodata::LevelEntry*>(b.data() + levels->nOffset)[1].nPointCount++;
                       }});
    damages.push_back({"a ring claiming more points", [](std::vector<uint8_t>& b) {
                           // The ring sections have consecutive ids from kSectionRings on, and so
                           // do the coordinates from kSectionCoords; the number added picks one of
                           // them.
                           geodata::SectionEntry* rings = SectionById(b, geodata::kSectionRings + 0);
                           reinterpret_cast<geodata::RingEntry*>(b.data() + rings->nOffset)[0].nPointCount++;
                       }});
    damages.push_back({"a country ring of no country", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* rings = SectionById(b, geodata::kSectionRings + 2);
                           auto* ring = reinterpret_cast<geodata::RingEntry*>(b.data() + rings->nOffset);
                           // Rings of several kinds share the section, so look for the first
                           // country ring and change that one alone. If there were none, the bytes
                           // would stay good and the test would fail, not pass unnoticed.
                           for (uint32_t i = 0; i < rings->nCount; ++i) {
                               if (ring[i].wKind == geodata::kRingCountry) {
                                   ring[i].wCountry = 0xFFF0;
                                   break;
                               }
                           }
                       }});
    damages.push_back({"a coordinate cut short", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* coords = SectionById(b, geodata::kSectionCoords + 0);
                           // The top bit of a varint byte says that another byte follows. Set on
                           // the section's last byte, it makes the last number run on past the
                           // end: 0x05, a finished value, becomes 0x85, an unfinished one.
                           b[coords->nOffset + coords->nSize - 1] |= 0x80;
                       }});
    damages.push_back({"a point off the globe", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* coords = SectionById(b, geodata::kSectionCoords + 1);
                           // The first longitude of the first ring, as a long varint: far beyond 180 degrees.
                           uint8_t* p = b.data() + coords->nOffset;
                           // Three bytes with the top bit set and a fourth without it make one
                           // varint of 28 bits. The fourth byte supplies the highest seven, all
                           // ones, so the raw value is at least 127 * 2^21 = 266338304.
                           p[0] |= 0x80, p[1] |= 0x80, p[2] |= 0x80, p[3] = 0x7F;
                       }});
    damages.push_back({"a country name beyond the text",
                       [](std::vector<uint8_t>& b) {
        geodata::SectionEntry* countries = SectionById(b, geodata::kSectionCountries);
        // The name's offset stays good; the length alone, 2147483647, reaches beyond the text.
        reinterpret_cast<geodata::CountryEntry*>(b.data() + countries->nOffset)[0].nNameLength = 0x7FFFFFFF;
                       }});
    ExpectEveryDamageRefused<CBaseMap>(geodata::kBaseMapFileName, damages);
}

TEST(BakedDamage, GazetteerRefusesEveryDamage)
{
    auto damages = CommonDamage();
    damages.push_back(
        {"the base map's magic", [](std::vector<uint8_t>& b) { memcpy(b.data(), geodata::kBaseMapMagic, 8); }});
    damages.push_back({"a place moved out of its cell",
                       [](std::vector<uint8_t>& b) {
        geodata::SectionEntry* places = SectionById(b, geodata::kSectionPlaces);
        // The place keeps its position in the list, so the cell starts still count it to the old
        // cell while its longitude now lies ten degrees further east.
        reinterpret_cast<geodata::PlaceEntry*>(b.data() + places->nOffset)[5].nLon += 10 * geodata::kUnitsPerDegree;
                       }});
    damages.push_back({"cell starts running backwards", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* cells = SectionById(b, geodata::kSectionCellStarts);
                           auto* start = reinterpret_cast<uint32_t*>(b.data() + cells->nOffset);
                           // The starts have to rise from cell to cell. This one in the middle is
                           // 4294967280, so the start after it is smaller.
                           start[geodata::kGridCells / 2] = 0xFFFFFFF0;
                       }});
    damages.push_back({"cell starts ending before the places", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* cells = SectionById(b, geodata::kSectionCellStarts);
                           // The table has one value more than there are cells: the entry at
                           // kGridCells closes the last cell. One less there leaves the last place
                           // in no cell at all.
                           reinterpret_cast<uint32_t*>(b.data() + cells->nOffset)[geodata::kGridCells] -= 1;
                       }});
    damages.push_back({"a place name beyond the text",
                       [](std::vector<uint8_t>& b) {
        geodata::SectionEntry* places = SectionById(b, geodata::kSectionPlaces);
        // The offset is just below 2^32. Added in 32 bits to a length of 256 it would wrap to 0
        // and seem to lie inside the text.
        reinterpret_cast<geodata::PlaceEntry*>(b.data() + places->nOffset)[0].nNameOffset = 0xFFFFFF00;
                       }});
    damages.push_back({"a place of no region", [](std::vector<uint8_t>& b) {
                           geodata::SectionEntry* places = SectionById(b, geodata::kSectionPlaces);
                           reinterpret_cast<geodata::PlaceEntry*>(b.data() + places->nOffset)[0].wRegion = 0xFFF0;
                       }});
    damages.push_back({"a region name beyond the text",
                       [](std::vector<uint8_t>& b) {
        geodata::SectionEntry* regions = SectionById(b, geodata::kSectionRegions);
        reinterpret_cast<geodata::NameEntry*>(b.data() + regions->nOffset)[0].nNameLength = 0x7FFFFFFF;
                       }});
    ExpectEveryDamageRefused<CGazetteer>(geodata::kGazetteerFileName, damages);
}

TEST(BakedDamage, DamagedFilesOnDiskCountAsMissing)
{
    TempFolder folder;
    std::vector<uint8_t> map = BakedDataBytes(geodata::kBaseMapFileName);
    std::vector<uint8_t> places = BakedDataBytes(geodata::kGazetteerFileName);
    // Also needed for the slicing below, since end() - 1 of an empty vector is undefined.
    ASSERT_FALSE(map.empty()) << VX_BAKED_DATA_MISSING(geodata::kBaseMapFileName);
    ASSERT_FALSE(places.empty()) << VX_BAKED_DATA_MISSING(geodata::kGazetteerFileName);
    TempFolder::WriteFile(folder.File(L"map.dat"), std::string(map.begin(), map.begin() + map.size() / 2));
    TempFolder::WriteFile(folder.File(L"places.dat"), std::string(places.begin(), places.end() - 1));
    // A complete, undamaged gazetteer. Given to the base map, it can only be refused for being the
    // wrong kind.
    TempFolder::WriteFile(folder.File(L"swapped.dat"), std::string(places.begin(), places.end()));
    CBaseMap baseMap;
    CGazetteer gazetteer;
    EXPECT_FALSE(baseMap.Load(folder.File(L"map.dat")));
    EXPECT_FALSE(baseMap.Load(folder.File(L"swapped.dat")));
    EXPECT_FALSE(gazetteer.Load(folder.File(L"places.dat")));
    // Never written, so a file that is not there gives the same answer as a damaged one.
    EXPECT_FALSE(gazetteer.Load(folder.File(L"absent.dat")));
    // A reader that held good data holds none after a refused file.
    ASSERT_TRUE(gazetteer.Load(BakedDataPath(geodata::kGazetteerFileName)));
    EXPECT_FALSE(gazetteer.Load(folder.File(L"places.dat")));
    GazetteerHit hit;
    // A point in Paris, longitude first, so that finding nothing cannot be put down to an empty
    // stretch of sea.
    EXPECT_FALSE(gazetteer.Nearest(2.35, 48.85, 100, hit));
}
