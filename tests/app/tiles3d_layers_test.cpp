// Several layers in one tileset: the layers are its groups, in the order given (a folder's by
// name), one quadtree over all of them with every feature in one content of its layer's
// group, a tile holding several layers with one content each, each content's table of its
// own layer's fields, each layer placed by its own coordinate system; one layer keeps the
// tileset of one content a tile and no groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/glbreader.h"
#include "tests/support/messages.h"
#include "tests/support/prjtexts.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using nlohmann::json;

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Layer a: 1500 squares in longitude/latitude by the central meridian of UTM zone 33N, with
// NAME and H. Layer b: 700 squares over the same ground stored in UTM 33N, with NAME and KIND,
// and last a feature of no ring to draw.
void WriteLayers(const TestDir& dir) {
    std::vector<shapewriter::Shape> shapes;
    std::vector<shapewriter::Row> rows;
    for (int i = 0; i < 1500; ++i) {
        const double x = 15.0 + (i % 40) * 0.0005, y = 36.14 + (i / 40) * 0.0005;
        shapes.push_back({{shapewriter::Rectangle(x, y, x + 0.0002, y + 0.0002)}});
        rows.push_back({"a" + std::to_string(i), std::to_string(5 + i % 7)});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("a.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("a.dbf"), {{"NAME", 'C', 8, 0}, {"H", 'N', 4, 0}}, rows));
    shapes.clear();
    rows.clear();
    for (int i = 0; i < 700; ++i) {
        const double x = 500010 + (i % 30) * 60.0, y = 4000010 + (i / 30) * 60.0;
        shapes.push_back({{shapewriter::Rectangle(x, y, x + 20, y + 20)}});
        rows.push_back({"b" + std::to_string(i), i % 2 ? "shop" : "home"});
    }
    shapes.push_back({{{{500000, 4000000}, {500010, 4000000}}}});
    rows.push_back({"bx", "none"});
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("b.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("b.dbf"), {{"NAME", 'C', 8, 0}, {"KIND", 'C', 8, 0}}, rows));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("b.prj"), kUtm33nPrj));
}

ConversionRequest Request(const TestDir& dir) {
    ConversionRequest r = FixedHeightRequest(std::string(), dir.File("out/tileset.json"), "10");
    r.nameField = "NAME";
    r.attributes = true;
    return r;
}

// Every content of the tile tree with its tile: "content", or each of "contents".
void EachContent(const json& tile, const std::function<void(const json& content, const json& tile)>& visit) {
    if (tile.contains("content")) visit(tile["content"], tile);
    if (tile.contains("contents"))
        for (const json& content : tile["contents"]) visit(content, tile);
    if (tile.contains("children"))
        for (const json& child : tile["children"]) EachContent(child, visit);
}

bool Inside(const json& inner, const json& outer) {
    const json& a = inner["region"];
    const json& b = outer["region"];
    return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3] && a[4] >= b[4] && a[5] <= b[5];
}

std::vector<std::string> Names(const char* prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TilesetLayers, EachLayerIsAGroupAndEveryFeatureIsInOneContentOfIt) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder of layers" : "layers named");
        TestDir dir;
        WriteLayers(dir);
        ConversionRequest r = Request(dir);
        if (folder) {
            r.shpPath = dir.Path();
        } else {
            r.layerPaths = {dir.File("a.shp"), dir.File("b.shp")};
            r.shpPath = r.layerPaths[0];
        }
        RecordingSink sink;
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << (sink.reasons.empty() ? "" : sink.reasons[0]);
        ASSERT_EQ(sink.warnings.size(), 1u);
        EXPECT_EQ(sink.warnings[0].rfind("b: 1 feature is left out of the document: record 700 (", 0), 0u)
            << sink.warnings[0];

        const json tileset = json::parse(ReadFileBytes(dir.File("out/tileset.json")));
        EXPECT_EQ(tileset["schema"]["classes"]["layer"]["properties"]["name"]["type"], "STRING");
        EXPECT_EQ(tileset["groups"], json::parse(R"([{"class":"layer","properties":{"name":"a"}},
                                                     {"class":"layer","properties":{"name":"b"}}])"));
        std::map<int, std::vector<std::string>> names;
        std::vector<std::string> files = {"tileset.json"};
        int tilesOfBoth = 0;
        EachContent(tileset["root"], [&](const json& content, const json& tile) {
            const int group = content["group"];
            ASSERT_TRUE(group == 0 || group == 1);
            EXPECT_TRUE(Inside(content["boundingVolume"], tile["boundingVolume"]));
            if (tile.contains("contents")) {
                ASSERT_EQ(tile["contents"].size(), 2u);
                EXPECT_EQ(tile["contents"][0]["group"], 0);
                EXPECT_EQ(tile["contents"][1]["group"], 1);
                if (group == 0) ++tilesOfBoth;
            }
            // Both layers stand on the same ground, b's reprojected from its zone.
            const json& region = content["boundingVolume"]["region"];
            EXPECT_GT(region[0].get<double>() * kDegrees, 14.999);
            EXPECT_LT(region[2].get<double>() * kDegrees, 15.021);
            EXPECT_GT(region[1].get<double>() * kDegrees, 36.139);
            EXPECT_LT(region[3].get<double>() * kDegrees, 36.161);
            const std::string uri = content["uri"];
            files.push_back(uri);
            const Glb glb = ParseGlb(ReadFileBytes(dir.File("out/" + uri)));
            ASSERT_EQ(glb.error, "") << uri;
            // The content's table has its own layer's fields.
            const json& fields =
                glb.json["extensions"]["EXT_structural_metadata"]["schema"]["classes"]["feature"]["properties"];
            EXPECT_EQ(fields.contains("H"), group == 0) << uri;
            EXPECT_EQ(fields.contains("KIND"), group == 1) << uri;
            for (const std::string& name : StringColumn(glb, "NAME")) names[group].push_back(name);
        });
        EXPECT_TRUE(tileset["root"].contains("contents")) << "the most prominent of both layers";
        EXPECT_GE(tilesOfBoth, 1);
        for (auto& [group, list] : names) std::sort(list.begin(), list.end());
        EXPECT_EQ(names[0], Names("a", 1500));
        EXPECT_EQ(names[1], Names("b", 700));
        std::sort(files.begin(), files.end());
        EXPECT_EQ(ListFolder(dir.File("out")), files);
    }
}

TEST(TilesetLayers, OneLayerHasOneContentATileAndNoGroups) {
    TestDir dir;
    WriteLayers(dir);
    ConversionRequest r = Request(dir);
    r.shpPath = dir.File("a.shp");
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    const std::string before = ReadFileBytes(dir.File("out/tileset.json"));
    const json tileset = json::parse(before);
    EXPECT_FALSE(tileset.contains("groups"));
    EXPECT_FALSE(tileset.contains("schema"));
    int contents = 0;
    EachContent(tileset["root"], [&](const json& content, const json& tile) {
        ++contents;
        EXPECT_TRUE(tile.contains("content"));
        EXPECT_FALSE(content.contains("group"));
        const std::string uri = content["uri"];
        EXPECT_EQ(uri.find('-'), std::string::npos) << uri << ": no layer in its name";
        EXPECT_EQ(std::count(uri.begin(), uri.end(), '_'), 2) << uri;
    });
    EXPECT_GT(contents, 1);

    // The one layer named as a list of one is the same tileset.
    r.layerPaths = {r.shpPath};
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_EQ(ReadFileBytes(dir.File("out/tileset.json")), before);
}

}  // namespace
