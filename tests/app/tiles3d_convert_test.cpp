// The conversion to a 3D Tiles tileset: a target ending in tileset.json gives a folder of
// tileset.json and .glb content whose picked buildings carry their rows and their class's
// colour, reprojected layers land where they belong, and a folder holding other files is
// refused untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/glbreader.h"
#include "tests/support/messages.h"
#include "tests/support/prjtexts.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "platform/window.h"
#include "tools/shapewriter.h"

namespace {

using nlohmann::json;

// Each test writes a small shapefile into its own temporary folder, runs the whole conversion on
// it and reads the result back from disk. The output is followed as a viewer would follow it:
// tileset.json first, then the .glb its root names, then the mesh's accessors and the feature
// table. Feature ids tie these together, since a vertex's id is the index of its building's row in
// the table's columns. The input has to be written before the run, and the outcome is asserted
// before the output is opened.
ConversionRequest Request(const TestDir& dir) {
    return FixedHeightRequest(dir.File("f.shp"), dir.File("out/tileset.json"), "10");
}

// Parsing throws on text that is not JSON, so call this only after the run is known to have
// written.
json ReadTileset(const TestDir& dir) { return json::parse(ReadFileBytes(dir.File("out/tileset.json"))); }

// Three squares side by side, each with a row of every kind of field; the second row is null
// wherever a value can be.
void WriteThreeBuildings(const TestDir& dir) {
    std::vector<shapewriter::Shape> shapes;
    // Squares start 0.001 degrees apart and are 0.0003 wide, so neighbours never touch: the second
    // spans 127.001 to 127.0013.
    for (int i = 0; i < 3; ++i)
        shapes.push_back({{shapewriter::Rectangle(127.0 + i * 0.001, 37.5, 127.0003 + i * 0.001, 37.5003)}});
    // A failed ASSERT_ leaves only this helper; the calling test carries on.
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
    // HEIGHT is filled in every row, the null one included, because a test extrudes by it. Its
    // values differ and are exact in binary, so a row can be found again by comparing with ==.
    ASSERT_TRUE(shapewriter::WriteTable(
        dir.File("f.dbf"),
        {{"NAME", 'C', 20, 0}, {"FLOORS", 'N', 3, 0}, {"HEIGHT", 'N', 10, 2}, {"LISTED", 'L', 1, 0}, {"BUILT", 'D', 8, 0}},
        {{"Hall", "3", "10.50", "T", "19991231"}, {"", "", "20.00", "?", ""}, {"Tower", "40", "30.25", "F", "20200101"}}));
}

TEST(TilesetConversionTest, APickedBuildingCarriesItsRow) {
    TestDir dir;
    WriteThreeBuildings(dir);
    ConversionRequest r = Request(dir);
    // Replaces the fixed height of 10 from Request, so each building rises to its own row's value.
    r.mode = HeightMode::Field;
    r.fieldName = "HEIGHT";
    r.attributes = true;
    r.nameField = "NAME";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << (sink.reasons.empty() ? "" : sink.reasons[0]);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Completed"});

    const json tileset = ReadTileset(dir);
    EXPECT_EQ(tileset["asset"]["version"], "1.1");
    const json& root = tileset["root"];
    EXPECT_EQ(root["refine"], "ADD");
    EXPECT_EQ(root["geometricError"], 0);  // three buildings: one tile, a leaf
    EXPECT_EQ(root["transform"].size(), 16u);
    // A region is west, south, east, north, lowest height, highest height; index 5 is therefore
    // the tallest building's 30.25.
    EXPECT_DOUBLE_EQ(root["boundingVolume"]["region"][5].get<double>(), 30.25);
    // The uri is relative to the folder of tileset.json, hence the "out/" in front.
    const Glb glb = ParseGlb(ReadFileBytes(dir.File("out/" + root["content"]["uri"].get<std::string>())));
    ASSERT_EQ(glb.error, "");

    // Each feature id's roof stands at its row's height, and its row says so.
    const json& primitive = glb.json["meshes"][0]["primitives"][0];
    const std::vector<double> ids = AccessorValues(glb, primitive["attributes"]["_FEATURE_ID_0"]);
    const std::vector<double> positions = AccessorValues(glb, primitive["attributes"]["POSITION"]);
    std::map<int, double> roof;
    // Ids hold one value a vertex and positions three, so vertex v has its y, which is up in glTF,
    // at 3 * v + 1.
    for (std::size_t v = 0; v < ids.size(); ++v) {
        const int id = static_cast<int>(ids[v]);
        // Keeps the highest y seen for the id. The right side is evaluated before roof[id] inserts
        // anything, so a new id starts from -1e9 and its first vertex wins.
        roof[id] = std::max(roof.count(id) ? roof[id] : -1e9, positions[3 * v + 1]);
    }
    ASSERT_EQ(roof.size(), 3u);
    const std::vector<double> heights = NumberColumn(glb, "HEIGHT", "FLOAT64");
    const std::vector<std::string> names = StringColumn(glb, "name");
    ASSERT_EQ(heights.size(), 3u);
    // The id is used directly as a row index, which is the link a viewer relies on when a building
    // is picked.
    for (const auto& [id, top] : roof) EXPECT_NEAR(top, heights[static_cast<std::size_t>(id)], 0.01) << id;
    // Rows are looked up by height because the order of features inside a tile is not assumed to
    // be the shapefile's.
    std::map<double, std::string> nameOfHeight;
    for (std::size_t k = 0; k < 3; ++k) nameOfHeight[heights[k]] = names[k];
    EXPECT_EQ(nameOfHeight[10.5], "Hall");
    // The null name arrives as an empty string.
    EXPECT_EQ(nameOfHeight[20.0], "");
    EXPECT_EQ(nameOfHeight[30.25], "Tower");
    const json& schema = glb.json["extensions"]["EXT_structural_metadata"]["schema"]["classes"]["feature"]["properties"];
    // A numeric field with no decimals becomes an integer column; dates travel as text and
    // logicals as an enumeration.
    EXPECT_EQ(schema["FLOORS"]["componentType"], "INT32");
    EXPECT_EQ(schema["BUILT"]["type"], "STRING");
    EXPECT_EQ(schema["LISTED"]["type"], "ENUM");
    const std::vector<std::string> built = StringColumn(glb, "BUILT");
    const std::vector<double> floors = NumberColumn(glb, "FLOORS", "INT32");
    for (std::size_t k = 0; k < 3; ++k) {
        if (heights[k] == 30.25) {
            EXPECT_EQ(built[k], "2020-01-01");
            EXPECT_EQ(floors[k], 40);
        }
        if (heights[k] == 20.0) {
            EXPECT_EQ(built[k], "");
            // A null number is stored as the column's own noData value, so the expected value is
            // read from the schema.
            EXPECT_EQ(floors[k], schema["FLOORS"]["noData"].get<double>());
        }
    }
}

// A value whose bytes are no character of the table's encoding is shown as U+FFFD, and the
// run says so once, naming the first record, as a KML run does; a clean table says nothing.
TEST(TilesetConversionTest, BytesOfNoCharacterAreRepairedAndNamed) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        // Compared whole with what the sink received, so an empty list demands that no warning was
        // given.
        std::vector<std::string> warnings;
        std::string shown;  // the third building's name as the tileset holds it
    };
    // The byte FF never occurs in UTF-8. C3 opens a two-byte character, but "(" cannot continue
    // one, so only C3 is replaced and "(" survives. EF BF BD is U+FFFD itself in UTF-8. Records
    // count from 0, which makes the second row, the first bad one, record 1.
    for (const Case& c : {Case{"clean", {"Hall", "Gate", "Tower"}, {}, "Tower"},
                          Case{"two rows with bad bytes",
                               {"Hall", "Ga\xFFte", std::string("To\xC3(wer")},
                               {"2 values held bytes that are no character in UTF-8, written as U+FFFD (the first in "
                                "record 1)"},
                               "To\xEF\xBF\xBD(wer"}}) {
        TestDir dir;
        std::vector<shapewriter::Shape> shapes;
        for (int i = 0; i < 3; ++i)
            shapes.push_back({{shapewriter::Rectangle(127.0 + i * 0.001, 37.5, 127.0003 + i * 0.001, 37.5003)}});
        ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
        ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"NAME", 'C', 20, 0}, {"FLOORS", 'N', 3, 0}},
                                            {{c.names[0], "1"}, {c.names[1], "2"}, {c.names[2], "3"}}));
        // The .cpg file states the table's encoding, which the warning then names.
        ASSERT_TRUE(shapewriter::WriteText(dir.File("f.cpg"), "UTF-8"));
        ConversionRequest r = Request(dir);
        r.mode = HeightMode::Field;
        // FLOORS serves as the height and also as the key that finds the third building again
        // below.
        r.fieldName = "FLOORS";
        r.nameField = "NAME";
        r.attributes = true;
        RecordingSink sink;
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << c.what;
        EXPECT_EQ(sink.warnings, c.warnings) << c.what;
        const json tileset = ReadTileset(dir);
        const Glb glb = ParseGlb(ReadFileBytes(dir.File("out/" + tileset["root"]["content"]["uri"].get<std::string>())));
        ASSERT_EQ(glb.error, "") << c.what;
        const std::vector<double> floors = NumberColumn(glb, "FLOORS", "INT32");
        const std::vector<std::string> names = StringColumn(glb, "name");
        ASSERT_EQ(names.size(), 3u) << c.what;
        ASSERT_EQ(floors.size(), 3u) << c.what;
        for (std::size_t k = 0; k < 3; ++k) {
            if (floors[k] == 3) {
                EXPECT_EQ(names[k], c.shown) << c.what;
            }
        }
    }
}

TEST(TilesetConversionTest, ColoursByAFieldAreTheVerticesOwn) {
    TestDir dir;
    WriteThreeBuildings(dir);
    ConversionRequest r = Request(dir);
    // The field holds T, ? and F over the three rows, one building for each category.
    r.colorBy = "LISTED";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    const json tileset = ReadTileset(dir);
    const Glb glb = ParseGlb(ReadFileBytes(dir.File("out/" + tileset["root"]["content"]["uri"].get<std::string>())));
    ASSERT_EQ(glb.error, "");
    const json& attributes = glb.json["meshes"][0]["primitives"][0]["attributes"];
    ASSERT_TRUE(attributes.contains("COLOR_0"));
    const std::vector<double> colours = AccessorValues(glb, attributes["COLOR_0"]);
    const std::vector<double> ids = AccessorValues(glb, attributes["_FEATURE_ID_0"]);
    // Three categories (true, false, no value): three colours, one per building.
    std::map<int, std::vector<double>> colourOf;
    for (std::size_t v = 0; v < ids.size(); ++v) {
        // Four components a vertex: vertex 2 takes values 8 to 11.
        const std::vector<double> c(colours.begin() + 4 * v, colours.begin() + 4 * v + 4);
        // emplace keeps the first colour stored for an id; every later vertex of that building is
        // compared with it.
        const auto [at, fresh] = colourOf.emplace(static_cast<int>(ids[v]), c);
        if (!fresh) {
            EXPECT_EQ(at->second, c);
        }
    }
    ASSERT_EQ(colourOf.size(), 3u);
    EXPECT_NE(colourOf[0], colourOf[1]);
    EXPECT_NE(colourOf[1], colourOf[2]);
    // The two checks above would still pass if the first and last buildings shared a colour.
    EXPECT_NE(colourOf[0], colourOf[2]);
    // glTF multiplies the material's factor by the vertex colour, so only white leaves the class
    // colours as they are.
    EXPECT_EQ(glb.json["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"], json::parse("[1,1,1,1]"));
}

TEST(TilesetConversionTest, WritingProgressRisesToOneHundredAfterTheLoad) {
    // Three buildings fit in a single tile; 4000 are meant to need several.
    for (const int count : {3, 4000}) {
        TestDir dir;
        std::vector<shapewriter::Shape> shapes;
        for (int i = 0; i < count; ++i) {
            // A grid 64 wide: i = 65 gives column 1, row 1, at 127.0005, 37.5005. Squares of
            // 0.0002 at steps of 0.0005 do not overlap.
            const double x = 127.0 + (i % 64) * 0.0005, y = 37.5 + (i / 64) * 0.0005;
            shapes.push_back({{shapewriter::Rectangle(x, y, x + 0.0002, y + 0.0002)}});
        }
        ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
        ConversionRequest r = Request(dir);
        MessageReceiver receiver;
        r.progress = &receiver;
        RecordingSink sink;
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
        std::vector<std::uintptr_t> writing;
        WindowMessage m;
        // Drains the queue in order of arrival; once a writing message has been seen, a message of
        // another kind fails the test.
        while (receiver.Take(m)) {
            if (m.message != kWriteProgressMessage) {
                EXPECT_TRUE(writing.empty()) << count << ": loading comes first";
                continue;
            }
            if (!writing.empty()) {
                // Strictly greater, so a percentage sent twice fails as well as one that falls
                // back.
                EXPECT_GT(m.wParam, writing.back()) << count;
            }
            writing.push_back(m.wParam);
        }
        ASSERT_FALSE(writing.empty()) << count;
        EXPECT_EQ(writing.back(), 100u) << count;
        EXPECT_LE(writing.size(), 100u) << count;
        if (count > 1000) {
            EXPECT_GT(writing.size(), 1u) << count << ": tiles of a bigger layer count one by one";
        }
    }
}

TEST(TilesetConversionTest, AReprojectedLayerLandsWhereItsSystemSaysAndTilesKeepStandingAlone) {
    TestDir dir;
    // 500 km east of the false easting is the zone's central meridian, 15 degrees east.
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon,
                                         {{{shapewriter::Rectangle(500000, 4000000, 500020, 4000030)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"H", 'N', 5, 0}}, {{"1"}}));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("f.prj"), kUtm33nPrj));
    RecordingSink sink;
    ASSERT_EQ(RunConversion(Request(dir), sink), ConversionOutcome::Written);
    const json region = ReadTileset(dir)["root"]["boundingVolume"]["region"];
    // The region is in radians, while the expected values are in degrees.
    const double degrees = 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(region[0].get<double>() * degrees, 15.0, 1e-6);
    // The south edge, 4,000,000 m north of the equator in the zone's grid.
    EXPECT_NEAR(region[1].get<double>() * degrees, 36.14, 0.01);
    // The fixed height from Request; the table's H is not asked for.
    EXPECT_EQ(region[5].get<double>(), 10.0);
}

TEST(TilesetConversionTest, AFolderHoldingOtherFilesIsNotAccessed) {
    TestDir dir;
    WriteThreeBuildings(dir);
    // A plain file already has the name the output folder needs, and it must keep its content.
    ASSERT_TRUE(shapewriter::WriteText(dir.File("out"), "a file where the folder would go"));
    RecordingSink sink;
    EXPECT_EQ(RunConversion(Request(dir), sink), ConversionOutcome::NotAccessed);
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Kml file is not accessed."}));
    EXPECT_EQ(ReadFileBytes(dir.File("out")), "a file where the folder would go");

    TestDir other;
    WriteThreeBuildings(other);
    ConversionRequest r = Request(other);
    // kmlPath holds the target whatever its format. This folder already contains f.shp and f.dbf,
    // which do not belong to a tileset.
    r.kmlPath = other.File("tileset.json");  // the shapefile's own folder
    RecordingSink refused;
    EXPECT_EQ(RunConversion(r, refused), ConversionOutcome::NotAccessed);
    ASSERT_EQ(refused.reasons.size(), 1u);
    // Matching "f." accepts whichever of the shapefile's files the reason happens to name.
    EXPECT_NE(refused.reasons[0].find("f."), std::string::npos) << refused.reasons[0];
    EXPECT_FALSE(PathExists(other.File("tileset.json")));
}

}  // namespace
