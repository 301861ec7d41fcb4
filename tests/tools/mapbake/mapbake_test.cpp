// The bake tool's own pieces: the JSON reader on good and hostile text, TopoJSON arcs decoded and
// stitched, rings cut at longitude 180 and closed round a pole, and the populated places' records.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "antimeridiancut.h"
#include "jsonvalue.h"
#include "populatedplaces.h"
#include "tempfolder.h"
#include "topology.h"

namespace {
// Shoelace area in square degrees.
double Area(const BakeLine& ring)
{
    // The sum stops at the last stored edge and adds no closing one, so the ring must repeat its
    // first point at the end. Taking the absolute value makes the winding direction irrelevant.
    // For the box from 10,0 to 20,10 the terms are 0, 200, 100 and -100, which halve to 100. An
    // empty ring gives 0.
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        twice += ring[i].dLon * ring[i + 1].dLat - ring[i + 1].dLon * ring[i].dLat;
    return std::fabs(twice) / 2;
}

// Range checks alone would pass an edge from 170 to -170, since both ends are valid longitudes.
// Its step of 340 degrees gives it away as an edge drawn across the whole map, so steps over 180
// fail too.
void ExpectInsideTheWorld(const BakeLine& line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_GE(line[i].dLon, -180.0);
        EXPECT_LE(line[i].dLon, 180.0);
        if (i) {
            EXPECT_LE(std::fabs(line[i].dLon - line[i - 1].dLon), 180.0);
        }
    }
}
}  // namespace

TEST(MapBakeJson, ReadsWhatTheInputsHold)
{
    CJsonValue root;
    std::string error;
    ASSERT_TRUE(
        CJsonValue::Parse(" {\"type\": \"Topology\", \"n\": [-1.5e2, 0, 3], \"t\": true, \"z\": null,"
                          " \"name\": \"\\u00cele \\\"x\\\" \\ud83d\\ude00\", \"raw\": \"S\xc3\xa3o\", \"o\": {}} ",
                          root, error))
        << error;
    EXPECT_EQ("Topology", root.StringOf("type"));
    // The fatal form leaves the test here, before the lines below dereference the pointer.
    ASSERT_NE(nullptr, root.Find("n"));
    ASSERT_EQ(3u, root.Find("n")->Size());
    EXPECT_DOUBLE_EQ(-150.0, (*root.Find("n"))[0].Number());
    EXPECT_EQ(CJsonValue::kBool, root.Find("t")->GetType());
    EXPECT_EQ(CJsonValue::kNull, root.Find("z")->GetType());
    // The escape 00ce becomes the two UTF-8 bytes c3 8e. The pair d83d, de00 has to be joined into
    // the single code point 1F600 and written as four bytes, not as two characters of three bytes
    // each.
    EXPECT_EQ(
        "\xc3\x8e"
        "le \"x\" \xf0\x9f\x98\x80",
        root.StringOf("name"));
    EXPECT_EQ("S\xc3\xa3o", root.StringOf("raw"));
    EXPECT_TRUE(root.Find("o")->IsObject());
    EXPECT_EQ(nullptr, root.Find("absent"));
    // The member exists but is an array, so the caller's fallback is returned instead of a
    // converted value.
    EXPECT_EQ("none", root.StringOf("n", "none"));
}

TEST(MapBakeJson, RefusesMalformedText)
{
    // Each text breaks one rule of the grammar: a trailing comma, a missing colon, an unquoted
    // key, an unknown or short escape, a high surrogate followed by an ordinary character, a cut
    // literal, text after the end, or a number without its leading digit.
    const char* cases[] = {
        "",      "[",     "[1,]",    "[1 2]",     "{\"a\" 1}",          "{\"a\":}",
        "{a:1}", "\"abc", "\"\\x\"", "\"\\u12\"", "\"\\ud800\\u0041\"", "tru",
        "nul",   "[1] x", "-",       "[.5]",      "{\"a\":1,}",
    };
    for (const char* text : cases) {
        CJsonValue root;
        std::string error;
        EXPECT_FALSE(CJsonValue::Parse(text, root, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // Nesting far deeper than any topology is refused, not followed until the stack ends.
    CJsonValue root;
    std::string error;
    // The brackets balance, so depth is the only ground for refusing this text.
    EXPECT_FALSE(CJsonValue::Parse(std::string(100000, '[') + std::string(100000, ']'), root, error));
    EXPECT_FALSE(CJsonValue::ParseFile("no such file.json", root, error));
}

TEST(MapBakeTopology, ArcsAreDeltaDecodedAndStitched)
{
    TempFolder folder;
    // Quantised: positions are deltas on a grid of 1 x 0.5 degrees from -10, 20.
    TempFolder::WriteFile(folder.File(L"t.json"),
                          "{\"type\":\"Topology\",\"transform\":{\"scale\":[1,0.5],\"translate\":[-10,20]},"
                          "\"objects\":{\"land\":{\"type\":\"GeometryCollection\",\"geometries\":["
                          "{\"type\":\"Polygon\",\"arcs\":[[0,-2]]},"
                          "{\"type\":\"MultiPolygon\",\"arcs\":[[[1,-1]]]},"
                          "{\"type\":null},{\"type\":\"Polygon\",\"arcs\":[[7]]}]}},"
                          "\"arcs\":[[[0,0],[4,0],[0,4]],[[0,0],[0,4]]]}");
    CTopology topology;
    std::string error;
    ASSERT_TRUE(topology.Load(folder.PathA() + "t.json", error)) << error;
    ASSERT_EQ(2u, topology.Arcs().size());
    const BakeLine& arc = topology.Arcs()[0];
    ASSERT_EQ(3u, arc.size());
    // The deltas add up to grid positions 0,0 then 4,0 then 4,4. Scaled and shifted, the last is
    // -10 + 4 x 1 = -6 and 20 + 4 x 0.5 = 22.
    EXPECT_DOUBLE_EQ(-6.0, arc[1].dLon);
    EXPECT_DOUBLE_EQ(20.0, arc[1].dLat);
    EXPECT_DOUBLE_EQ(-6.0, arc[2].dLon);
    EXPECT_DOUBLE_EQ(22.0, arc[2].dLat);

    const CJsonValue* geometries = topology.Geometries("land");
    ASSERT_NE(nullptr, geometries);
    ASSERT_EQ(4u, geometries->Size());
    std::vector<BakeLine> rings;
    std::vector<size_t> used;
    // A negative index means an arc walked backwards, numbered by its bitwise complement: -2
    // stands for arc 1 and -1 for arc 0.
    ASSERT_TRUE(topology.Rings((*geometries)[0], rings, &used));
    ASSERT_EQ(1u, rings.size());
    // Arc 0 forwards, then arc 1 backwards without repeating the shared corner: a closed triangle.
    const BakeLine expected = {{-10, 20}, {-6, 20}, {-6, 22}, {-10, 20}};
    ASSERT_EQ(expected.size(), rings[0].size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(expected[i].dLon, rings[0][i].dLon) << i;
        EXPECT_DOUBLE_EQ(expected[i].dLat, rings[0][i].dLat) << i;
    }
    // The arcs are reported by their plain index, with the direction removed: -2 is listed as 1.
    EXPECT_EQ((std::vector<size_t>{0, 1}), used);
    // Rings are appended to what the vector already holds, so the count goes from 1 to 2. A
    // MultiPolygon nests its arc lists one level deeper than a Polygon.
    EXPECT_TRUE(topology.Rings((*geometries)[1], rings));
    EXPECT_EQ(2u, rings.size());
    EXPECT_TRUE(topology.Rings((*geometries)[2], rings));  // a null geometry adds nothing
    EXPECT_EQ(2u, rings.size());
    EXPECT_FALSE(topology.Rings((*geometries)[3], rings));  // arc 7 does not exist
    EXPECT_EQ(nullptr, topology.Geometries("countries"));

    TempFolder::WriteFile(folder.File(L"bad.json"), "{\"type\":\"FeatureCollection\"}");
    EXPECT_FALSE(topology.Load(folder.PathA() + "bad.json", error));
}

TEST(MapBakeCut, RingsAcross180AreCutIntoTwo)
{
    // A 20 x 10 degree box from 170 E to 170 W.
    BakeLine box = {{170, 0}, {-170, 0}, {-170, 10}, {170, 10}, {170, 0}};
    std::vector<BakeLine> pieces;
    // The raw step from 170 to -170 is 340 degrees, but the edge means the short way of 20 across
    // the antimeridian.
    CAntimeridianCut::CutRing(box, pieces);
    ASSERT_EQ(2u, pieces.size());
    for (const BakeLine& piece : pieces) {
        ExpectInsideTheWorld(piece);
        // Each half is 10 degrees wide and 10 high: 170 to 180 in one piece, -180 to -170 in the
        // other.
        EXPECT_NEAR(100.0, Area(piece), 1e-9);
        EXPECT_DOUBLE_EQ(piece.front().dLon, piece.back().dLon);
    }
}

TEST(MapBakeCut, RingsOnOneSideStayWhole)
{
    BakeLine box = {{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}};
    std::vector<BakeLine> pieces;
    CAntimeridianCut::CutRing(box, pieces);
    ASSERT_EQ(1u, pieces.size());
    EXPECT_NEAR(100.0, Area(pieces[0]), 1e-9);
    // One touching 180 from the west stays whole as well.
    pieces.clear();
    // No point lies beyond 180, so the edge along it must not yield a second piece without area.
    CAntimeridianCut::CutRing({{170, 0}, {180, 0}, {180, 10}, {170, 10}, {170, 0}}, pieces);
    ASSERT_EQ(1u, pieces.size());
    EXPECT_NEAR(100.0, Area(pieces[0]), 1e-9);
}

TEST(MapBakeCut, ARingRoundThePoleIsClosedOverIt)
{
    // Round the south pole at 80 S, eastwards.
    BakeLine ring = {{0, -80}, {90, -80}, {180, -80}, {-90, -80}, {0, -80}};
    std::vector<BakeLine> pieces;
    // The four steps of 90 degrees eastwards add up to 360 instead of 0, so on a flat map the ring
    // encloses nothing until it is led along the pole.
    CAntimeridianCut::CutRing(ring, pieces);
    ASSERT_FALSE(pieces.empty());
    // The number of pieces is left open and only their total is fixed: 360 degrees of longitude
    // times the 10 from -80 to -90 gives 3600.
    double area = 0;
    for (const BakeLine& piece : pieces) {
        ExpectInsideTheWorld(piece);
        area += Area(piece);
        for (const BakePoint& p : piece)
            EXPECT_LE(p.dLat, -80.0);
    }
    // The whole cap from 80 S to the pole in flat degrees.
    EXPECT_NEAR(3600.0, area, 1e-6);
}

TEST(MapBakeCut, LinesAcross180AreBroken)
{
    std::vector<BakeLine> pieces;
    CAntimeridianCut::CutLine({{170, 0}, {-170, 10}, {-160, 10}}, pieces);
    ASSERT_EQ(2u, pieces.size());
    ASSERT_EQ(2u, pieces[0].size());
    // The first edge spans 20 degrees of longitude and meets 180 halfway, so the latitude there is
    // halfway from 0 to 10. The same point ends one piece at 180 and starts the next at -180.
    EXPECT_DOUBLE_EQ(180.0, pieces[0][1].dLon);
    EXPECT_DOUBLE_EQ(5.0, pieces[0][1].dLat);
    ASSERT_EQ(3u, pieces[1].size());
    EXPECT_DOUBLE_EQ(-180.0, pieces[1][0].dLon);
    EXPECT_DOUBLE_EQ(5.0, pieces[1][0].dLat);
    for (const BakeLine& piece : pieces)
        ExpectInsideTheWorld(piece);
    pieces.clear();
    CAntimeridianCut::CutLine({{10, 0}, {20, 0}}, pieces);
    EXPECT_EQ(1u, pieces.size());
}

namespace {
// Base-128 encoding with the lowest seven bits first: 300 becomes the bytes AC 02. Zero still
// yields one byte, because the last group is written after the loop.
std::string Varint(uint64_t value)
{
    std::string bytes;
    while (value >= 0x80) {
        bytes += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    return bytes + static_cast<char>(value);
}

// The key holds the field number above three bits of wire type, here 0 for a varint.
std::string VarintField(int field, uint64_t value) { return Varint(uint64_t(field) << 3) + Varint(value); }
std::string StepField(int field, int64_t step)
{
    // Zigzag coding keeps small negative steps short: 1 becomes 2 and -1 becomes 1. The left shift
    // is done unsigned, while the signed right shift spreads the sign bit into a mask of all ones
    // for negative steps.
    return VarintField(field, (uint64_t(step) << 1) ^ uint64_t(step >> 63));
}
std::string TextField(int field, const std::string& text)
{
    // Wire type 2 announces a byte count, which lets a reader skip a text field it does not know.
    return Varint((uint64_t(field) << 3) | 2) + Varint(text.size()) + text;
}
std::string Record(const std::string& fields) { return Varint(fields.size()) + fields; }
}  // namespace

TEST(MapBakePopulation, RecordsAreReadWithTheirPositionsRunningOn)
{
    std::string bytes = Record(StepField(1, 2988507) + TextField(2, "Paris") + TextField(3, "FR") +
                               TextField(7, "PPLC") + TextField(8, "11") + VarintField(9, 2138551) +
                               StepField(10, 234880) + StepField(11, 4885341)) +
                        // No population, a field this reader does not know, steps back west and south.
                        Record(TextField(2, "S\xc3\xa3o Jo\xc3\xa3o") + TextField(3, "BR") + TextField(5, "x") +
                               TextField(7, "PPL") + StepField(10, -5000000) + StepField(11, -7000000));
    std::vector<PopulatedPlace> places;
    std::string error;
    ASSERT_TRUE(ReadPopulatedPlaces(bytes, places, error)) << error;
    ASSERT_EQ(2u, places.size());
    EXPECT_EQ("Paris", places[0].strName);
    EXPECT_EQ("FR", places[0].strCountry);
    EXPECT_EQ("PPLC", places[0].strFeature);
    EXPECT_EQ(2138551u, places[0].nPopulation);
    EXPECT_DOUBLE_EQ(2.3488, places[0].dLon);
    EXPECT_DOUBLE_EQ(48.85341, places[0].dLat);
    EXPECT_EQ("S\xc3\xa3o Jo\xc3\xa3o", places[1].strName);
    // The absent field must read as 0 and not keep the 2138551 of the record before.
    EXPECT_EQ(0u, places[1].nPopulation);
    // Steps count in 1/100000 of a degree from the previous record: 234880 - 5000000 = -4765120,
    // which is -47.6512.
    EXPECT_NEAR(2.3488 - 50, places[1].dLon, 1e-9);
    EXPECT_NEAR(48.85341 - 70, places[1].dLat, 1e-9);
}

TEST(MapBakePopulation, DamagedRecordsAreRefused)
{
    std::string good = Record(TextField(2, "Paris") + VarintField(9, 5) + StepField(10, 100) + StepField(11, 100));
    // The limits are passed by the smallest step, 18000001 being 180.00001 degrees and -9000001
    // being -90.00001. A 64-bit varint needs at most ten bytes, so eleven that all announce
    // another one cannot be valid.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"record longer than the file", good.substr(0, good.size() - 1)},
        {"text longer than its record", Record(Varint((2 << 3) | 2) + Varint(40) + "Paris")},
        {"varint without end", Record(Varint(9 << 3) + std::string(11, '\xff'))},
        {"unknown wire type", Record(Varint((2 << 3) | 3) + "x")},
        {"population beyond 32 bits", Record(VarintField(9, 1ull << 33))},
        {"longitude beyond 180", Record(StepField(10, 18000001))},
        {"latitude beyond 90", Record(StepField(11, -9000001))},
    };
    for (const auto& c : cases) {
        std::vector<PopulatedPlace> places;
        std::string error;
        EXPECT_FALSE(ReadPopulatedPlaces(c.bytes, places, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::vector<PopulatedPlace> places;
    std::string error;
    // Empty input holds no records and is a success, unlike a record cut short.
    EXPECT_TRUE(ReadPopulatedPlaces(std::string(), places, error));
    EXPECT_TRUE(places.empty());
}
