// KMZ targets: the flat archive's doc.kml is the KML document byte for byte; a tiled archive
// holds every feature once across its tiles, every NetworkLink resolves to an entry, every
// child's region lies inside its parent's and no tile holds more than its size; a failed run
// keeps the older archive.
// GCC 12 warns of a maybe-uninitialized member deep inside <regex> under the sanitizers'
// optimisation; it is that header's, not these tests'.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"
#include "tools/shapewriter.h"

namespace {

// A city of n squares on a grid, each its own size, with a table of heights and names.
void WriteCity(const TestDir& dir, int n) {
    std::vector<shapewriter::Shape> shapes;
    std::vector<shapewriter::Row> rows;
    for (int i = 0; i < n; ++i) {
        const double x = 10.0 + (i % 100) * 0.001, y = 53.0 + (i / 100) * 0.001;
        const double size = 0.0001 + (i % 7) * 0.00005;
        shapes.push_back(shapewriter::Shape{{shapewriter::Rectangle(x, y, x + size, y + size)}});
        rows.push_back({std::to_string(3 + i % 40), "b" + std::to_string(i)});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("c.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("c.dbf"), {{"H", 'N', 6, 0}, {"NAME", 'C', 8, 0}}, rows));
}

ConversionRequest Request(const TestDir& dir, const std::string& target) {
    ConversionRequest r = FixedHeightRequest(dir.File("c.shp"), dir.File(target), "1");
    r.mode = HeightMode::Field;
    r.fieldName = "H";
    r.nameField = "NAME";
    return r;
}

// Every entry of the archive by name, each read back against its CRC.
std::map<std::string, std::string> Entries(const std::string& path) {
    std::map<std::string, std::string> entries;
    ZipDirectory directory;
    const std::string wrong = ReadZipDirectory(ReadFileBytes(path), directory);
    EXPECT_EQ(wrong, "");
    const std::string archive = ReadFileBytes(path);
    for (const ZipEntryRecord& entry : directory.entries) {
        std::string bytes;
        EXPECT_EQ(ReadZipEntry(archive, entry, bytes), "") << entry.name;
        entries[entry.name] = bytes;
    }
    if (!directory.entries.empty()) {
        EXPECT_EQ(directory.entries.front().name, "doc.kml");
    }
    return entries;
}

struct Box {
    double north, south, east, west;
};

TEST(ConvertKmz, FlatArchiveHoldsTheKmlDocumentByteForByte) {
    TestDir dir;
    WriteCity(dir, 3000);
    RecordingSink a, b;
    ASSERT_EQ(RunConversion(Request(dir, "c.kml"), a), ConversionOutcome::Written);
    ASSERT_EQ(RunConversion(Request(dir, "c.KMZ"), b), ConversionOutcome::Written);
    const std::map<std::string, std::string> entries = Entries(dir.File("c.KMZ"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.at("doc.kml") == ReadFileBytes(dir.File("c.kml")));
    EXPECT_EQ(a.messages, b.messages);
}

TEST(ConvertKmz, TiledArchiveHoldsEveryFeatureOnceBehindLinksThatResolve) {
    TestDir dir;
    constexpr int kFeatures = 5000;
    WriteCity(dir, kFeatures);
    ConversionRequest r = Request(dir, "c.kmz");
    r.tiles = true;
    r.tileSize = 300;
    r.colorBy = "H";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Completed"});
    EXPECT_TRUE(sink.warnings.empty()) << "a tiled archive needs no advice to tile";
    const std::map<std::string, std::string> entries = Entries(dir.File("c.kmz"));
    ASSERT_GT(entries.size(), 4u);

    std::map<std::string, int> seen;
    const std::regex name("<name>(b[0-9]+)</name>");
    const std::regex href("<href>([^<]+)</href>");
    const std::regex region("<north>([^<]+)</north><south>([^<]+)</south><east>([^<]+)</east><west>([^<]+)</west>");
    std::map<std::string, Box> boxes;  // each tile's own region
    std::map<std::string, std::string> parentOf;
    for (const auto& [path, doc] : entries) {
        int placemarks = 0;
        for (auto it = std::sregex_iterator(doc.begin(), doc.end(), name); it != std::sregex_iterator(); ++it) {
            ++seen[(*it)[1]];
            ++placemarks;
        }
        EXPECT_LE(placemarks, 300) << path;
        EXPECT_NE(doc.find("<Style id=\"style0\">"), std::string::npos) << path << ": its styles with it";
        std::smatch m;
        if (path != "doc.kml" && std::regex_search(doc, m, region)) {
            boxes[path] = Box{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
        }
        for (auto it = std::sregex_iterator(doc.begin(), doc.end(), href); it != std::sregex_iterator(); ++it) {
            const std::string target = path == "doc.kml" ? std::string((*it)[1]) : "tiles/" + std::string((*it)[1]);
            EXPECT_EQ(entries.count(target), 1u) << path << " links to " << target;
            parentOf[target] = path;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFeatures));
    for (const auto& [feature, count] : seen) EXPECT_EQ(count, 1) << feature;
    for (const auto& [child, parent] : parentOf) {
        if (parent == "doc.kml") continue;
        const Box c = boxes.at(child), p = boxes.at(parent);
        EXPECT_TRUE(c.north <= p.north && c.south >= p.south && c.east <= p.east && c.west >= p.west) << child;
    }
    EXPECT_EQ(parentOf.size() + 1, entries.size()) << "every tile but the root is linked";
}

// Every <Placemark> of a document, as it is written.
std::multiset<std::string> Placemarks(const std::string& doc) {
    std::multiset<std::string> placemarks;
    const std::string open = "<Placemark>", close = "</Placemark>";
    for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
        const std::size_t end = doc.find(close, at);
        if (end == std::string::npos) break;
        placemarks.insert(doc.substr(at, end + close.size() - at));
        at = end;
    }
    return placemarks;
}

// The tiles hold the flat document's placemarks, height and all, whether their rows are read
// again for what else they carry or the plan's heights stand: heights that a float would
// round, a factor, features past the end of the table (on the ground), names, fixed heights.
TEST(ConvertKmz, TiledPlacemarksAreTheFlatDocumentsOwn) {
    TestDir dir;
    std::vector<shapewriter::Shape> shapes;
    std::vector<shapewriter::Row> rows;
    for (int i = 0; i < 2000; ++i) {
        const double x = 10.0 + (i % 50) * 0.001, y = 53.0 + (i / 50) * 0.001;
        const double size = 0.0001 + (i % 5) * 0.00005;
        shapes.push_back(shapewriter::Shape{{shapewriter::Rectangle(x, y, x + size, y + size)}});
        if (i < 1990)
            rows.push_back({std::to_string(3 + i % 40) + "." + std::to_string(i % 10) + "1", "b" + std::to_string(i)});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("c.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("c.dbf"), {{"H", 'N', 8, 2}, {"NAME", 'C', 8, 0}}, rows));
    struct Case {
        const char* what;
        HeightMode mode;
        const char* scale;
        const char* name;
    };
    const Case cases[] = {
        {"field", HeightMode::Field, "1", ""},
        {"field times 1.1", HeightMode::Field, "1.1", ""},
        {"field with names", HeightMode::Field, "1.1", "NAME"},
        {"fixed", HeightMode::Fixed, "1", ""},
    };
    for (const Case& c : cases) {
        ConversionRequest r = Request(dir, "flat.kml");
        r.mode = c.mode;
        r.heightText = "7.25";
        r.scaleText = c.scale;
        r.nameField = c.name;
        RecordingSink flatSink, tiledSink;
        ASSERT_EQ(RunConversion(r, flatSink), ConversionOutcome::Written) << c.what;
        r.kmlPath = dir.File("tiled.kmz");
        r.tiles = true;
        r.tileSize = 150;
        ASSERT_EQ(RunConversion(r, tiledSink), ConversionOutcome::Written) << c.what;
        const std::multiset<std::string> flat = Placemarks(ReadFileBytes(dir.File("flat.kml")));
        std::multiset<std::string> tiled;
        const std::map<std::string, std::string> entries = Entries(dir.File("tiled.kmz"));
        EXPECT_GT(entries.size(), 4u) << c.what;
        for (const auto& entry : entries) tiled.merge(Placemarks(entry.second));
        EXPECT_EQ(flat.size(), shapes.size()) << c.what;
        EXPECT_TRUE(tiled == flat) << c.what;
    }
}

TEST(ConvertKmz, FailedRunKeepsTheOlderArchive) {
    TestDir dir;
    WriteCity(dir, 10);
    ASSERT_TRUE(shapewriter::WriteText(dir.File("c.kmz"), "older"));
    ConversionRequest r = Request(dir, "c.kmz");
    r.fieldName = "NOPE";
    RecordingSink sink;
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::FieldNotFound);
    EXPECT_EQ(ReadFileBytes(dir.File("c.kmz")), "older");
}

}  // namespace

namespace {

// Past 50,000 placemarks one flat document is advised against; an archive in tiles is the
// advice taken, and says nothing.
TEST(ConvertKmz, OnlyAFlatDocumentOfManyPlacemarksIsAdvisedToTile) {
    TestDir dir;
    WriteCity(dir, 50001);
    struct Case {
        const char* target;
        bool tiles;
        bool advised;
    };
    for (const Case& c : {Case{"c.kml", false, true}, Case{"c.kmz", false, true}, Case{"c.kmz", true, false}}) {
        ConversionRequest request = Request(dir, c.target);
        request.nameField.clear();
        request.tiles = c.tiles;
        RecordingSink sink;
        ASSERT_EQ(RunConversion(request, sink), ConversionOutcome::Written) << c.target;
        bool advised = false;
        for (const std::string& warning : sink.warnings) {
            if (warning.find("50001 placemarks in one document") != std::string::npos) advised = true;
        }
        EXPECT_EQ(advised, c.advised) << c.target << (c.tiles ? " in tiles" : "");
    }
}

}  // namespace
