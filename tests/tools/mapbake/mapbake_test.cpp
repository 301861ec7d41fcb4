// The bake tool's own pieces: the JSON reader on good and hostile text, TopoJSON arcs decoded and
// stitched, and rings cut at longitude 180 and closed round a pole.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "antimeridiancut.h"
#include "jsonvalue.h"
#include "tempfolder.h"
#include "topology.h"

namespace {
// Shoelace area in square degrees.
double Area(const BakeLine& ring)
{
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        twice += ring[i].dLon * ring[i + 1].dLat - ring[i + 1].dLon * ring[i].dLat;
    return std::fabs(twice) / 2;
}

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
    ASSERT_NE(nullptr, root.Find("n"));
    ASSERT_EQ(3u, root.Find("n")->Size());
    EXPECT_DOUBLE_EQ(-150.0, (*root.Find("n"))[0].Number());
    EXPECT_EQ(CJsonValue::kBool, root.Find("t")->GetType());
    EXPECT_EQ(CJsonValue::kNull, root.Find("z")->GetType());
    EXPECT_EQ(
        "\xc3\x8e"
        "le \"x\" \xf0\x9f\x98\x80",
        root.StringOf("name"));
    EXPECT_EQ("S\xc3\xa3o", root.StringOf("raw"));
    EXPECT_TRUE(root.Find("o")->IsObject());
    EXPECT_EQ(nullptr, root.Find("absent"));
    EXPECT_EQ("none", root.StringOf("n", "none"));
}

TEST(MapBakeJson, RefusesMalformedText)
{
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
    EXPECT_DOUBLE_EQ(-6.0, arc[1].dLon);
    EXPECT_DOUBLE_EQ(20.0, arc[1].dLat);
    EXPECT_DOUBLE_EQ(-6.0, arc[2].dLon);
    EXPECT_DOUBLE_EQ(22.0, arc[2].dLat);

    const CJsonValue* geometries = topology.Geometries("land");
    ASSERT_NE(nullptr, geometries);
    ASSERT_EQ(4u, geometries->Size());
    std::vector<BakeLine> rings;
    std::vector<size_t> used;
    ASSERT_TRUE(topology.Rings((*geometries)[0], rings, &used));
    ASSERT_EQ(1u, rings.size());
    // Arc 0 forwards, then arc 1 backwards without repeating the shared corner: a closed triangle.
    const BakeLine expected = {{-10, 20}, {-6, 20}, {-6, 22}, {-10, 20}};
    ASSERT_EQ(expected.size(), rings[0].size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(expected[i].dLon, rings[0][i].dLon) << i;
        EXPECT_DOUBLE_EQ(expected[i].dLat, rings[0][i].dLat) << i;
    }
    EXPECT_EQ((std::vector<size_t>{0, 1}), used);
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
    CAntimeridianCut::CutRing(box, pieces);
    ASSERT_EQ(2u, pieces.size());
    for (const BakeLine& piece : pieces) {
        ExpectInsideTheWorld(piece);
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
    CAntimeridianCut::CutRing({{170, 0}, {180, 0}, {180, 10}, {170, 10}, {170, 0}}, pieces);
    ASSERT_EQ(1u, pieces.size());
    EXPECT_NEAR(100.0, Area(pieces[0]), 1e-9);
}

TEST(MapBakeCut, ARingRoundThePoleIsClosedOverIt)
{
    // Round the south pole at 80 S, eastwards.
    BakeLine ring = {{0, -80}, {90, -80}, {180, -80}, {-90, -80}, {0, -80}};
    std::vector<BakeLine> pieces;
    CAntimeridianCut::CutRing(ring, pieces);
    ASSERT_FALSE(pieces.empty());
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
