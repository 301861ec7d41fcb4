#pragma once
// Layout of the two files the build bakes beside geoboard.dll: the base map and the gazetteer. Shared by
// the bake tool (built for the build machine) and the readers. Little-endian, packed, no Windows headers.
// Each file: a FileHeader, then nSectionCount SectionEntry records, then the sections. A reader checks
// the magic, the version, the file size and every section's offset, size and count before using it.
#include <cstddef>
#include <cstdint>

namespace geodata {

constexpr uint32_t kFormatVersion = 2;
constexpr char kBaseMapMagic[8] = {'V', 'X', 'G', 'E', 'O', 'B', 'M', '1'};
constexpr char kGazetteerMagic[8] = {'V', 'X', 'G', 'E', 'O', 'G', 'Z', '1'};
constexpr char kBaseMapFileName[] = "geoboard-basemap.dat";
constexpr char kGazetteerFileName[] = "geoboard-places.dat";

// Coordinates everywhere are whole 1e-7 degrees: int32 holds +-214 degrees exactly.
constexpr int32_t kUnitsPerDegree = 10000000;
constexpr int kLevelCount = 3;  // 0: 1:110m, 1: 1:50m, 2: 1:10m

#pragma pack(push, 1)
struct FileHeader {
    char magic[8];
    uint32_t nVersion;
    uint32_t nSectionCount;
    uint64_t nFileSize;  // the whole file; a shorter or longer file is refused
};
static_assert(sizeof(FileHeader) == 24, "file header is 24 bytes");

struct SectionEntry {
    uint32_t nId;
    uint32_t nCount;   // elements (records, points or bytes, per section)
    uint64_t nOffset;  // from the start of the file
    uint64_t nSize;    // bytes
};
static_assert(sizeof(SectionEntry) == 24, "section entry is 24 bytes");

// Base map sections. Levels are kSectionRings + level and kSectionCoords + level.
enum BaseMapSection : uint32_t {
    kSectionLevels = 1,     // LevelEntry x kLevelCount
    kSectionCountries = 2,  // CountryEntry x countries
    kSectionText = 3,       // UTF-8 bytes the name offsets point into
    kSectionRings = 16,     // RingEntry x rings of the level
    kSectionCoords = 32,    // count = points of the level; zigzag varint deltas in steps, per ring
};

struct LevelEntry {
    uint32_t nStepUnits;   // quantisation step of the level in 1e-7 degrees
    uint32_t nRingCount;   // equals the level's rings section count
    uint32_t nPointCount;  // equals the level's coords section count
    uint32_t nReserved;
};
static_assert(sizeof(LevelEntry) == 16, "level entry is 16 bytes");

enum RingKind : uint16_t {
    kRingLand = 0,     // closed; land is inside under the even-odd rule over all land rings
    kRingCountry = 1,  // closed; even-odd over the rings of one country
    kRingBorder = 2,   // open line between two countries
};

struct RingEntry {
    uint32_t nPointCount;
    uint16_t wKind;     // RingKind
    uint16_t wCountry;  // index into the countries section; kNoCountry for land and borders
};
static_assert(sizeof(RingEntry) == 8, "ring entry is 8 bytes");
constexpr uint16_t kNoCountry = 0xFFFF;

struct CountryEntry {
    char szIsoCode[4];  // ISO 3166-1 numeric, e.g. "250"; empty where the source has none
    uint32_t nNameOffset;
    uint32_t nNameLength;
};
static_assert(sizeof(CountryEntry) == 12, "country entry is 12 bytes");

// Gazetteer sections. Places are sorted by grid cell; cell c holds places [start[c], start[c + 1]).
enum GazetteerSection : uint32_t {
    kSectionCellStarts = 1,     // uint32 x (kGridCells + 1)
    kSectionPlaces = 2,         // PlaceEntry x places
    kSectionRegions = 3,        // NameEntry x regions
    kSectionNations = 4,        // NameEntry x countries (nCode is the ISO 3166-1 alpha-2 code)
    kSectionPlaceText = 5,      // UTF-8 bytes the name offsets point into
    kSectionCountryLabels = 6,  // CountryLabelEntry x labelled countries, largest first
};

// Half-degree cells, row by row from latitude -90 and longitude -180.
constexpr int kCellsPerDegree = 2;
constexpr int kGridColumns = 360 * kCellsPerDegree;
constexpr int kGridRows = 180 * kCellsPerDegree;
constexpr int kGridCells = kGridColumns * kGridRows;

struct PlaceEntry {
    int32_t nLon;
    int32_t nLat;
    uint32_t nNameOffset;
    uint16_t wNameLength;
    uint16_t wRegion;  // index into the regions section or kNoName
    uint16_t wNation;  // index into the nations section or kNoName
    uint8_t cRank;     // PlaceRank: the place's seat, breaks ties of population
    uint8_t cReserved;
    uint32_t nPopulation;  // 0 where the source gives none
};
static_assert(sizeof(PlaceEntry) == 24, "place entry is 24 bytes");

enum PlaceRank : uint8_t {
    kRankPlain = 0,
    kRankSecondSeat = 1,  // seat of a second-level division
    kRankFirstSeat = 2,   // seat of a first-level division
    kRankCapital = 3,     // a country's capital
};
constexpr uint16_t kNoName = 0xFFFF;

struct NameEntry {
    char szCode[4];  // nations: alpha-2 code; regions: empty
    uint32_t nNameOffset;
    uint32_t nNameLength;
};
static_assert(sizeof(NameEntry) == 12, "name entry is 12 bytes");

// Where a country's name goes: a point well inside its largest piece of land, and that piece's size, so
// that a view names only the countries its name fits in.
struct CountryLabelEntry {
    int32_t nLon;
    int32_t nLat;
    uint32_t nNameOffset;  // into the place text
    uint32_t nNameLength;
    uint32_t nAreaKm2;     // of the largest piece
    uint32_t nWidthUnits;  // the largest piece's bounding box in 1e-7 degrees
    uint32_t nHeightUnits;
    uint32_t nReserved;
};
static_assert(sizeof(CountryLabelEntry) == 32, "country label entry is 32 bytes");
#pragma pack(pop)

}  // namespace geodata
