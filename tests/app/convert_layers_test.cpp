// Several layers in one document: each a Folder named after its file, in the order given (a
// folder's by name, its layers of no polygons left out with a warning), a schema per layer,
// one legend over all of them (its field numbers in every layer, or of one other kind in all),
// a layer without a field named failing the run before anything is written, every feature once across the tiles of an
// archive, and GDAL's LIBKML reader seeing one layer per folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"
#include "tools/shapewriter.h"

namespace {

// A layer of count squares along a row from x0, with NAME (the layer and the square) and H
// (rising from h0), or without H.
void WriteLayer(const TestDir& dir, const std::string& name, int count, double x0, int h0, bool withHeight = true) {
    std::vector<shapewriter::Shape> shapes;
    std::vector<shapewriter::Row> rows;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + i * 0.01;
        shapes.push_back({{shapewriter::Rectangle(x, 0, x + 0.005, 0.005)}});
        rows.push_back({name + std::to_string(i), std::to_string(h0 + i)});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File(name + ".shp"), shapewriter::kPolygon, shapes));
    std::vector<shapewriter::Field> fields = {{"NAME", 'C', 12, 0}, {withHeight ? "H" : "FLOORS", 'N', 6, 0}};
    ASSERT_TRUE(shapewriter::WriteTable(dir.File(name + ".dbf"), fields, rows));
}

void WritePoints(const TestDir& dir, const std::string& name) {
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File(name + ".shp"), shapewriter::kPoint, {{{{{0.5, 0.5}}}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File(name + ".dbf"), {{"NAME", 'C', 8, 0}}, {{"tree"}}));
}

ConversionRequest Request(const TestDir& dir, const std::string& target) {
    ConversionRequest r = FixedHeightRequest(std::string(), dir.File(target), "1");
    r.nameField = "NAME";
    return r;
}

// The text between open and close after at, moving at past close; false when there is none.
bool Between(const std::string& doc, std::size_t& at, const std::string& open, const std::string& close,
             std::string& text) {
    const std::size_t begin = doc.find(open, at);
    if (begin == std::string::npos) return false;
    const std::size_t end = doc.find(close, begin + open.size());
    if (end == std::string::npos) return false;
    text = doc.substr(begin + open.size(), end - begin - open.size());
    at = end + close.size();
    return true;
}

// Each folder's name and the names of the placemarks in it, in document order.
std::vector<std::pair<std::string, std::vector<std::string>>> Folders(const std::string& doc) {
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    std::size_t at = 0;
    std::string folder;
    while (Between(doc, at, "<Folder>\r\n<name>", "</Folder>", folder)) {
        const std::size_t nameEnd = folder.find("</name>\r\n");
        if (nameEnd == std::string::npos) break;
        const std::string body = folder.substr(nameEnd + 9);
        std::vector<std::string> names;
        std::size_t in = 0;
        std::string name;
        while (Between(body, in, "<Placemark>\r\n<name>", "</name>", name)) names.push_back(name);
        folders.emplace_back(folder.substr(0, nameEnd), names);
    }
    return folders;
}

TEST(ConvertLayers, AFolderGivesAFolderPerPolygonLayerByNameAndLeavesOutTheOthers) {
    TestDir dir;
    WriteLayer(dir, "west", 3, 0.0, 10);
    WriteLayer(dir, "east", 2, 1.0, 40);
    WritePoints(dir, "trees");
    ConversionRequest r = Request(dir, "out/city.kml");
    std::filesystem::create_directory(dir.File("out"));
    r.shpPath = dir.Path();
    r.attributes = true;
    r.colorBy = "H";
    r.classes = 5;
    r.breaks = ClassBreaks::Equal;
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_EQ(sink.warnings, std::vector<std::string>{"trees holds no polygons and is left out of the document"});
    const std::string doc = ReadFileBytes(dir.File("out/city.kml"));
    EXPECT_EQ(Folders(doc), (std::vector<std::pair<std::string, std::vector<std::string>>>{
                                {"east", {"east0", "east1"}}, {"west", {"west0", "west1", "west2"}}}));
    // A schema per layer, each layer's data naming its own.
    EXPECT_NE(doc.find("<Schema name=\"attributes_1\" id=\"attributes_1\">"), std::string::npos);
    EXPECT_NE(doc.find("<Schema name=\"attributes_2\" id=\"attributes_2\">"), std::string::npos);
    const std::size_t west = doc.find("<name>west</name>");
    EXPECT_LT(doc.find("schemaUrl=\"#attributes_1\""), west);
    EXPECT_GT(doc.find("schemaUrl=\"#attributes_2\""), west);
    // One legend over both layers' values, 10 to 41 in equal steps: the lowest class holds
    // west's three, the highest east's two.
    EXPECT_EQ(doc.find("<description>"), doc.rfind("<description>"));
    EXPECT_NE(doc.find("10 to below 16.2 (3)"), std::string::npos) << doc.substr(0, 1500);
    EXPECT_NE(doc.find("34.8 to 41 (2)"), std::string::npos);
    EXPECT_NE(doc.find("<styleUrl>#style4</styleUrl>"), std::string::npos) << "east's in the darkest class";

    if (!CommandAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const std::string info =
        ShellOutput("ogrinfo --config OGR_SKIP KML -ro -al -so '" + dir.File("out/city.kml") + "'");
    EXPECT_NE(info.find("Layer name: east\nGeometry: Unknown (any)\nFeature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Layer name: west\nGeometry: Unknown (any)\nFeature Count: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("H: Integer"), std::string::npos) << info;
}

TEST(ConvertLayers, SeveralShapefilesInTheOrderGiven) {
    TestDir dir;
    WriteLayer(dir, "b", 2, 0.0, 1);
    WriteLayer(dir, "a", 1, 1.0, 1);
    ConversionRequest r = Request(dir, "city.kml");
    r.shpPath = dir.File("b.shp");
    r.layerPaths = {dir.File("b.shp"), dir.File("a.shp")};
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_EQ(Folders(ReadFileBytes(dir.File("city.kml"))),
              (std::vector<std::pair<std::string, std::vector<std::string>>>{{"b", {"b0", "b1"}}, {"a", {"a0"}}}));
}

TEST(ConvertLayers, ALayerThatLacksAFieldNamedFailsTheRunNamingIt) {
    TestDir dir;
    WriteLayer(dir, "a", 2, 0.0, 1);
    WriteLayer(dir, "b", 2, 1.0, 1, false);
    struct Case {
        const char* what;
        ConversionOutcome outcome;
    };
    struct Target {
        const char* path;
        const char* written;  // what the target would make
    };
    for (const Case& c : {Case{"height", ConversionOutcome::FieldNotFound},
                          Case{"colour", ConversionOutcome::AttributeFieldNotFound}})
    for (const Target& target : {Target{"city.kml", "city.kml"}, Target{"city/tileset.json", "city"}}) {
        SCOPED_TRACE(std::string(c.what) + " into " + target.path);
        ConversionRequest r = Request(dir, target.path);
        r.layerPaths = {dir.File("a.shp"), dir.File("b.shp")};
        r.shpPath = r.layerPaths[0];
        if (c.outcome == ConversionOutcome::FieldNotFound) {
            r.mode = HeightMode::Field;
            r.fieldName = "H";
        } else {
            r.colorBy = "H";
        }
        RecordingSink sink;
        EXPECT_EQ(RunConversion(r, sink), c.outcome);
        EXPECT_EQ(sink.reasons, std::vector<std::string>{dir.File("b.dbf") + ": no field named H"});
        EXPECT_FALSE(PathExists(dir.File(target.written)));
        EXPECT_EQ(ListFolder(dir.Path()).size(), 6u) << "no temporary file left";
    }
}

// A layer of count squares along a row from x0 whose H is a column of the given type, holding
// the values given.
void WriteTypedLayer(const TestDir& dir, const std::string& name, double x0, const shapewriter::Field& h,
                     const std::vector<std::string>& values) {
    std::vector<shapewriter::Shape> shapes;
    std::vector<shapewriter::Row> rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = x0 + static_cast<double>(i) * 0.01;
        shapes.push_back({{shapewriter::Rectangle(x, 0, x + 0.005, 0.005)}});
        rows.push_back({name + std::to_string(i), values[i]});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File(name + ".shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File(name + ".dbf"), {{"NAME", 'C', 12, 0}, h}, rows));
}

// Colours by a field over layers whose columns of it differ in type: numbers of an integer and
// a real column (N or F) are classed together, each feature in the class of its own value;
// text, dates or logical values beside numbers fail the run before anything is written,
// naming the layer and the field.
TEST(ConvertLayers, AColourFieldOfOneKindInEveryLayerOrTheRunFails) {
    struct Case {
        const char* what;
        shapewriter::Field h;
        std::vector<std::string> values;
        const char* holds;  // what b's column holds, when it fails the run; null: it is classed
    } const cases[] = {
        {"real", {"H", 'N', 8, 2}, {"3.50", "40.25"}, nullptr},
        {"float", {"H", 'F', 10, 3}, {"3.5", "40.25"}, nullptr},
        {"integer", {"H", 'N', 4, 0}, {"3", "40"}, nullptr},
        {"text", {"H", 'C', 8, 0}, {"low", "high"}, "text"},
        {"date", {"H", 'D', 8, 0}, {"20010203", "20020304"}, "dates"},
        {"logical", {"H", 'L', 1, 0}, {"T", "F"}, "logical values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        WriteTypedLayer(dir, "a", 0.0, {"H", 'N', 4, 0}, {"1", "2", "60", "70"});
        WriteTypedLayer(dir, "b", 1.0, c.h, c.values);
        ConversionRequest r = Request(dir, "city.kml");
        r.layerPaths = {dir.File("a.shp"), dir.File("b.shp")};
        r.shpPath = r.layerPaths[0];
        r.colorBy = "H";
        r.classes = 2;
        RecordingSink sink;
        if (c.holds) {
            EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::ColourNotUnderstood);
            EXPECT_EQ(sink.reasons, std::vector<std::string>{dir.File("b.dbf") + ": H holds " + c.holds +
                                                             ", but numbers in " + dir.File("a.dbf") +
                                                             "; one legend colours the layers by one kind of value"});
            EXPECT_FALSE(PathExists(dir.File("city.kml")));
            continue;
        }
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
        const std::string doc = ReadFileBytes(dir.File("city.kml"));
        // Two classes over 1, 2, 60, 70 and b's 3.5 (or 3) and 40.25 (or 40): no feature is of no value.
        EXPECT_EQ(doc.find("(no value)"), std::string::npos);
        std::size_t at = doc.find("<Folder>");
        std::vector<std::string> styles;
        std::string url;
        while (Between(doc, at, "<styleUrl>", "</styleUrl>", url)) styles.push_back(url);
        ASSERT_EQ(styles.size(), 6u);
        // a's 1 and 2 and b's first value are in one class, a's 60 and 70 and b's second in the other.
        EXPECT_EQ(styles[0], styles[1]);
        EXPECT_EQ(styles[0], styles[4]);
        EXPECT_EQ(styles[2], styles[3]);
        EXPECT_EQ(styles[2], styles[5]);
        EXPECT_NE(styles[0], styles[2]);
    }
}

TEST(ConvertLayers, AFolderWithoutAPolygonLayerFails) {
    TestDir dir;
    WritePoints(dir, "trees");
    ConversionRequest r = Request(dir, "city.kml");
    r.shpPath = dir.Path();
    RecordingSink sink;
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::NotPolygon);
    EXPECT_EQ(sink.reasons, std::vector<std::string>{dir.Path() + ": holds no polygon shapefile"});
    EXPECT_FALSE(PathExists(dir.File("city.kml")));
}

TEST(ConvertLayers, TilesHoldEveryFeatureOnceInItsLayersFolder) {
    TestDir dir;
    WriteLayer(dir, "a", 60, 0.0, 1);
    WriteLayer(dir, "b", 45, 0.003, 100);
    ConversionRequest r = Request(dir, "city.kmz");
    r.layerPaths = {dir.File("a.shp"), dir.File("b.shp")};
    r.shpPath = r.layerPaths[0];
    r.tiles = true;
    r.tileSize = 10;
    r.mode = HeightMode::Field;
    r.fieldName = "H";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    const std::string archive = ReadFileBytes(dir.File("city.kmz"));
    ZipDirectory directory;
    ASSERT_EQ(ReadZipDirectory(archive, directory), "");
    ASSERT_GT(directory.entries.size(), 5u);
    std::map<std::string, int> seen;
    int tilesOfBoth = 0;
    for (const ZipEntryRecord& entry : directory.entries) {
        std::string doc;
        ASSERT_EQ(ReadZipEntry(archive, entry, doc), "");
        const auto folders = Folders(doc);
        // doc.kml is the index of the tiles.
        if (entry.name == "doc.kml") {
            EXPECT_TRUE(folders.empty());
            continue;
        }
        int placemarks = 0;
        std::string order;
        for (const auto& [layer, names] : folders) {
            order += layer;
            for (const std::string& name : names) {
                EXPECT_EQ(name.substr(0, 1), layer) << entry.name << ": " << name << " in " << layer << "'s folder";
                ++seen[name];
                ++placemarks;
            }
        }
        EXPECT_TRUE(order == "a" || order == "b" || order == "ab") << entry.name << ": folders " << order;
        if (order == "ab") ++tilesOfBoth;
        // Every placemark of the tile is in its layer's folder.
        std::size_t all = 0;
        for (std::size_t at = doc.find("<Placemark>"); at != std::string::npos; at = doc.find("<Placemark>", at + 1)) ++all;
        EXPECT_EQ(all, static_cast<std::size_t>(placemarks)) << entry.name;
        EXPECT_LE(placemarks, 10) << entry.name;
    }
    EXPECT_EQ(seen.size(), 105u);
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    EXPECT_GT(tilesOfBoth, 0);
}

}  // namespace
