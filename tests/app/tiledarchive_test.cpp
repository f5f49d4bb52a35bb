// Tiled archives as a client of KML's Region rules loads them (tests/support/regionclient):
// every placemark inside its tile's Region, every footprint in view drawn from 500 m, a view
// that never holds more than 128 tiles' worth of placemarks, every tile linked from the root,
// every Region with area and within longitude/latitude's range, numbers that do not fit and
// records left out named and shaping no tile, features on one spot in one tile, and a world
// of countries drawn from high over each; and GDAL's LIBKML reader, which follows only the
// root's links, reads every feature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/convert.h"
#include "common/fileutil.h"
#include "tests/support/messages.h"
#include "tests/support/regionclient.h"
#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"
#include "tools/shapewriter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111195.0;

using shapewriter::Ring;
using shapewriter::Shape;

// A square footprint of side metres about (lon, lat).
Shape Footprint(double lon, double lat, double side) {
    const double dy = side / 2 / kMetresPerDegree, dx = dy / std::cos(lat * kPi / 180);
    return Shape{{shapewriter::Rectangle(lon - dx, lat - dy, lon + dx, lat + dy)}};
}

// n x n footprints of 14 to 26 m on a 40 m grid about 10 E, 53.55 N.
std::vector<Shape> City(int n) {
    std::vector<Shape> shapes;
    const double dy = 40.0 / kMetresPerDegree, dx = dy / std::cos(53.55 * kPi / 180);
    for (int i = 0; i < n * n; ++i)
        shapes.push_back(Footprint(10.0 + (i % n) * dx, 53.55 + (i / n) * dy, 14.0 + (i * 7 % 13)));
    return shapes;
}

// A star-shaped country of diameter km about (lon, lat), clockwise.
Shape Country(std::mt19937& random, double lon, double lat, double km) {
    std::uniform_real_distribution<double> wobble(0.85, 1.15);
    Ring ring;
    for (int k = 0; k < 32; ++k) {
        const double angle = -2 * kPi * k / 32, r = km / 2 * wobble(random) / kMetresPerDegree * 1000;
        ring.push_back({lon + r * std::cos(angle) / std::cos(lat * kPi / 180), lat + r * std::sin(angle)});
    }
    ring.push_back(ring.front());
    return Shape{{ring}};
}

struct Tiled {
    ConversionOutcome outcome = ConversionOutcome::Written;
    RecordingSink sink;
    std::string bytes;
    RegionArchive archive;
    RegionArchiveSummary summary;
};

// The shapes as a tiled archive of tileSize, with prj beside them when not empty.
void Convert(const std::vector<Shape>& shapes, int tileSize, Tiled& out, const std::string& prj = std::string()) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("t.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("t.dbf"), {{"H", 'N', 6, 0}},
                                        std::vector<shapewriter::Row>(shapes.size(), {"5"})));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("t.prj"), prj.empty() ? shapewriter::kWgs84Prj : prj));
    ConversionRequest request;
    request.shpPath = dir.File("t.shp");
    request.kmlPath = dir.File("t.kmz");
    request.heightText = "10";
    request.tiles = true;
    request.tileSize = tileSize;
    out.outcome = RunConversion(request, out.sink);
    ASSERT_EQ(out.outcome, ConversionOutcome::Written);
    out.bytes = ReadFileBytes(dir.File("t.kmz"));
    ASSERT_EQ(ReadRegionArchive(out.bytes, out.archive), "") << "every document reads as KML";
    out.summary = Summarize(out.archive);
}

// What every archive holds to: each tile linked from the index doc.kml with its own Region, reached
// however a client resolves links, every placemark inside its Region, every Region with area
// and within range.
void ExpectSoundArchive(const Tiled& t, std::size_t placemarks) {
    const RegionArchiveSummary& s = t.summary;
    EXPECT_EQ(s.placemarks, placemarks);
    EXPECT_EQ(s.documents, s.entries);
    EXPECT_EQ(s.reached, s.documents);
    EXPECT_EQ(s.reachedFromArchiveRoot, s.documents);
    EXPECT_EQ(s.placemarksFromArchiveRoot, placemarks);
    EXPECT_EQ(s.depth, 1);
    EXPECT_EQ(s.rootPlacemarks, 0u) << "doc.kml is an index of the tiles";
    EXPECT_EQ(s.linksUnresolved, 0u);
    EXPECT_EQ(s.linkRegionsUnlikeDocument, 0u);
    EXPECT_EQ(s.overhanging, 0u) << "reaching out up to " << s.maxOverhangMetres << " m";
    EXPECT_EQ(s.regionsWithoutArea, 0u);
    for (const KmlDocument& document : t.archive.documents) {
        for (const KmlRegion& region : document.regions) {
            EXPECT_TRUE(region.box.west >= -180 && region.box.east <= 180 && region.box.south >= -90 &&
                        region.box.north <= 90)
                << region.box.west << " " << region.box.south << " " << region.box.east << " " << region.box.north;
        }
    }
}

// Nothing in view is missed by any of count cameras at altitude over the layer.
void ExpectEveryPlacemarkInViewDrawn(const Tiled& t, double altitude, std::size_t count) {
    for (const Camera& camera : CamerasOver(t.summary.extent.box, altitude, count, 3)) {
        const RegionClientReport report = Simulate(t.archive, camera);
        EXPECT_EQ(report.placemarksMissed, 0u) << camera.longitude << ", " << camera.latitude << " at " << altitude;
    }
}

// A city whose footprints lie across every split: none reaches out of its Region, each is
// drawn from 500 m, and from no altitude does a view hold more than 128 tiles' worth (for
// the default tiles of 500, 64,000 placemarks).
TEST(TiledArchive, ACityDrawnWholeFrom500MetresWithinTheLoadBudget) {
    Tiled t;
    const int tileSize = 40;
    Convert(City(100), tileSize, t);
    ExpectSoundArchive(t, 10000);
    EXPECT_GT(t.summary.documents, 200u);
    ExpectEveryPlacemarkInViewDrawn(t, 500, 40);
    std::size_t most = 0;
    for (double altitude = 100; altitude < 300000; altitude *= 1.15) {
        for (const Camera& camera : CamerasOver(t.summary.extent.box, altitude, 12, 5))
            most = std::max(most, Simulate(t.archive, camera).placemarksHeld);
    }
    EXPECT_LE(most, 128u * tileSize);
}

// The same city with a record left out among its first (a null shape) and at its end (a ring
// of two vertices): the tree is the one of the city alone, and both are named.
TEST(TiledArchive, RecordsLeftOutShapeNoTile) {
    Tiled plain, holed;
    std::vector<Shape> shapes = City(40);
    Convert(shapes, 50, plain);
    shapes.insert(shapes.begin() + 3, Shape{});
    shapes.push_back(Shape{{Ring{{0, 0}, {0.001, 0.001}, {0, 0}}}});
    Convert(shapes, 50, holed);
    ExpectSoundArchive(holed, 1600);
    EXPECT_EQ(holed.summary.entries, plain.summary.entries);
    EXPECT_EQ(holed.summary.regions, plain.summary.regions);
    EXPECT_EQ(holed.summary.extent.box.west, plain.summary.extent.box.west);
    ASSERT_EQ(holed.sink.warnings.size(), 1u);
    EXPECT_NE(holed.sink.warnings[0].find("2 features are left out of the document: record 3 (no ring has three "
                                          "vertices), record 1601 (no ring has three vertices)"),
              std::string::npos)
        << holed.sink.warnings[0];
}

// Coordinates too large for any longitude: every entry is still KML, the features are left
// out and named as out of range, and every Region lies within range.
TEST(TiledArchive, NumbersOutOfRangeLeaveTheirFeatureOutNamed) {
    std::vector<Shape> shapes = City(30);
    shapes[7].parts[0][1].x = 1e60;
    shapes[9].parts[0][2].y = -1e299;
    shapes[11].parts[0][0].x = 181.0;
    shapes[11].parts[0].back().x = 181.0;
    Tiled t;
    Convert(shapes, 30, t);
    ExpectSoundArchive(t, 897);
    ASSERT_EQ(t.sink.warnings.size(), 1u);
    EXPECT_NE(t.sink.warnings[0].find("3 features are left out of the document: record 7 (a coordinate is out of "
                                      "range), record 9 (a coordinate is out of range), record 11 (a coordinate is "
                                      "out of range)"),
              std::string::npos)
        << t.sink.warnings[0];
}

// Footprints on one centre, which no split separates, stay in one tile; so does a layer
// smaller than the Region's seventh decimal. Neither Region is without area, and each is
// drawn from 500 m.
TEST(TiledArchive, FeaturesOnOneSpotMakeOneTileWithArea) {
    std::vector<Shape> concentric;
    for (int i = 0; i < 2500; ++i) concentric.push_back(Footprint(10.5, 53.5, 2.0 + i * 0.01));
    std::vector<Shape> speck;
    for (int i = 0; i < 20; ++i) {
        const double x = 10.5 + i * 2e-9;
        speck.push_back(Shape{{shapewriter::Rectangle(x, 53.5, x + 1e-9, 53.5 + 1e-9)}});
    }
    for (const auto* shapes : {&concentric, &speck}) {
        SCOPED_TRACE(std::to_string(shapes->size()) + " footprints");
        Tiled t;
        Convert(*shapes, 100, t);
        ExpectSoundArchive(t, shapes->size());
        EXPECT_EQ(t.summary.entries, 2u) << "the index and one tile";
        const RegionClientReport report = Simulate(t.archive, Camera{10.5, 53.5, 500});
        EXPECT_EQ(report.placemarksDrawn, shapes->size());
    }
}

// An orthographic layer whose footprints' stored boxes have corners off the disc: every
// Region is in longitude/latitude, over what the tile draws.
TEST(TiledArchive, AProjectionsBoxesAreLongitudeAndLatitude) {
    const char* ortho =
        "PROJCS[\"World_Orthographic\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
        "\"Orthographic\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER["
        "\"Longitude_Of_Center\",10.0],PARAMETER[\"Latitude_Of_Center\",0.0],UNIT[\"Meter\",1.0]]";
    std::vector<Shape> shapes;
    const double r = 6378137.0;
    for (int i = 0; i < 60; ++i) {
        // Diamonds reaching towards the disc's rim, their stored boxes' corners beyond it.
        const double a = 2 * kPi * i / 60, cx = 0.3 * r * std::cos(a), cy = 0.3 * r * std::sin(a), s = 0.6 * r;
        shapes.push_back(Shape{{Ring{{cx, cy + s}, {cx + s, cy}, {cx, cy - s}, {cx - s, cy}, {cx, cy + s}}}});
    }
    Tiled t;
    Convert(shapes, 5, t, ortho);
    ExpectSoundArchive(t, 60);
    EXPECT_GT(t.summary.documents, 3u);
}

// Countries from 500 to 3000 km and islands of 20 km, three a tile: none reaches out of its
// Region, each country is drawn from 300 km over its middle and each island from 20 km (from
// 300 km it is under a tile's 256 pixels, the detail of a level not yet loaded), and nothing
// in view is missed from 500 m.
TEST(TiledArchive, AWorldOfCountriesIsDrawnFromHighOverEach) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> lon(-130, 130), lat(-55, 60), size(500, 3000);
    std::vector<Shape> shapes;
    std::vector<Camera> over;
    for (int i = 0; i < 120; ++i) {
        const double x = lon(random), y = lat(random), km = i % 10 == 0 ? 20.0 : size(random);
        shapes.push_back(Country(random, x, y, km));
        over.push_back(Camera{x, y, km < 100 ? 20000.0 : 300000.0});
    }
    Tiled t;
    Convert(shapes, 3, t);
    ExpectSoundArchive(t, 120);
    for (std::size_t i = 0; i < over.size(); ++i) {
        const RegionClientReport report = Simulate(t.archive, over[i]);
        EXPECT_EQ(report.placemarksMissed, 0u) << "over country " << i;
    }
    ExpectEveryPlacemarkInViewDrawn(t, 500, 40);
}

// GDAL's LIBKML reader follows the links of doc.kml only, a layer a link: every tile, every
// feature.
TEST(TiledArchive, GdalsLibkmlReaderReadsEveryFeature) {
    if (!CommandAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("t.shp"), shapewriter::kPolygon, City(40)));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("t.dbf"), {{"H", 'N', 6, 0}},
                                        std::vector<shapewriter::Row>(1600, {"5"})));
    ConversionRequest request;
    request.shpPath = dir.File("t.shp");
    request.kmlPath = dir.File("t.kmz");
    request.tiles = true;
    request.tileSize = 100;
    RecordingSink sink;
    ASSERT_EQ(RunConversion(request, sink), ConversionOutcome::Written);
    const std::string out = ShellOutput("ogrinfo --config OGR_SKIP KML -ro -so -al '" + dir.File("t.kmz") + "'");
    std::size_t layers = 0, features = 0;
    const std::string key = "Feature Count: ";
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
        ++layers;
        features += std::stoul(out.substr(at + key.size()));
    }
    EXPECT_GT(layers, 5u) << out.substr(0, 2000);
    EXPECT_EQ(features, 1600u) << out.substr(0, 2000);
}

}  // namespace

// A projected layer written as stored has no longitude and latitude to tile by: the run stops
// before anything is written, as it would for coordinates that do not transform, instead of
// an archive that leaves every feature out. As stored without tiles it is written.
TEST(TiledArchive, ALayerAsStoredThatIsNotLongitudeLatitudeIsNotTiled) {
    TestDir dir;
    std::vector<Shape> shapes;
    for (int i = 0; i < 20; ++i) {
        const double x = 500000.0 + 40.0 * i, y = 5400000.0;
        shapes.push_back(Shape{{Ring{{x, y}, {x, y + 20}, {x + 20, y + 20}, {x + 20, y}, {x, y}}}});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("t.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("t.dbf"), {{"H", 'N', 6, 0}},
                                        std::vector<shapewriter::Row>(shapes.size(), {"5"})));
    for (const char* target : {"t.kmz", "ts/tileset.json", "flat.kmz"}) {
        SCOPED_TRACE(target);
        ConversionRequest request;
        request.shpPath = dir.File("t.shp");
        request.kmlPath = dir.File(target);
        request.heightText = "10";
        request.tiles = std::string(target) != "flat.kmz";
        request.coordinates = CoordinateHandling::AsStored;
        RecordingSink sink;
        const ConversionOutcome outcome = RunConversion(request, sink);
        if (!request.tiles) {
            EXPECT_EQ(outcome, ConversionOutcome::Written);
            continue;
        }
        EXPECT_EQ(outcome, ConversionOutcome::NotTransformed);
        EXPECT_EQ(sink.messages, std::vector<std::string>{"Coordinates are not transformed."});
        ASSERT_EQ(sink.reasons.size(), 1u);
        EXPECT_NE(sink.reasons[0].find("outside longitude and latitude"), std::string::npos);
        EXPECT_FALSE(FileExists(dir.File(target)));
    }
}
