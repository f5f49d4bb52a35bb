// The Region-rules client that measures tiled archives: when a Region is active, which
// documents a camera loads, what it draws and what it misses, on small hand-written
// documents; and a tiled archive of the converter's read back whole.
#include "tests/support/regionclient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"
#include "tools/shapewriter.h"

namespace {

// At 500 m over the equator the view is about 0.0026 degrees either side of the camera in
// longitude and 0.0015 in latitude, and 3.33 pixels a metre.
const Camera kLow{0.0, 0.0, 500.0};
// Half the side of a placemark 0.4 m across, 1.5 pixels at 500 m.
constexpr double kSpeck = 2e-6;

std::string RegionXml(LatLonBox b, double minLod, double maxLod = -1) {
    return "<Region><LatLonAltBox><north>" + std::to_string(b.north) + "</north><south>" + std::to_string(b.south) +
           "</south><east>" + std::to_string(b.east) + "</east><west>" + std::to_string(b.west) +
           "</west></LatLonAltBox><Lod><minLodPixels>" + std::to_string(minLod) + "</minLodPixels><maxLodPixels>" +
           std::to_string(maxLod) + "</maxLodPixels></Lod></Region>\n";
}

std::string LinkXml(const std::string& href, LatLonBox b, double minLod) {
    return "<NetworkLink>" + RegionXml(b, minLod) + "<Link><href>" + href +
           "</href><viewRefreshMode>onRegion</viewRefreshMode></Link></NetworkLink>\n";
}

// A square placemark of half-side h degrees about (x, y).
std::string PlacemarkXml(double x, double y, double h) {
    auto point = [](double lon, double lat) { return std::to_string(lon) + "," + std::to_string(lat) + ",0 "; };
    return "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>" + point(x - h, y - h) +
           point(x + h, y - h) + point(x + h, y + h) + point(x - h, y + h) + point(x - h, y - h) +
           "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n";
}

std::string DocumentXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n" +
           body + "</Document>\n</kml>\n";
}

LatLonBox Square(double x, double y, double h) { return LatLonBox{y + h, y - h, x + h, x - h}; }

RegionArchive Archive(const std::vector<std::pair<std::string, std::string>>& documents) {
    RegionArchive archive;
    EXPECT_EQ(MakeRegionArchive(documents, archive), "");
    return archive;
}

TEST(RegionClient, RegionIsActiveWhenInViewAndLargeEnoughOnScreen) {
    struct Case {
        const char* what;
        Camera camera;
        LatLonBox box;
        double minLod, maxLod;
        bool active;
    };
    const Case cases[] = {
        {"round the camera, 740 pixels across", kLow, Square(0, 0, 0.001), 128, -1, true},
        {"too small: 74 pixels across", kLow, Square(0, 0, 0.0001), 128, -1, false},
        {"the same, asked for 64 pixels", kLow, Square(0, 0, 0.0001), 64, -1, true},
        {"larger than its maxLodPixels", kLow, Square(0, 0, 0.001), 128, 500, false},
        {"without area", kLow, LatLonBox{0.001, 0.001, 0.001, -0.001}, 128, -1, false},
        {"just inside the view's east edge", kLow, LatLonBox{0.001, -0.001, 0.0035, 0.0025}, 128, -1, true},
        {"just past the view's east edge", kLow, LatLonBox{0.001, -0.001, 0.0037, 0.0027}, 128, -1, false},
        {"just inside the view's north edge", kLow, LatLonBox{0.0024, 0.0014, 0.001, -0.001}, 128, -1, true},
        {"just past the view's north edge", kLow, LatLonBox{0.0025, 0.0015, 0.001, -0.001}, 128, -1, false},
        {"far away, large", kLow, Square(1, 1, 0.5), 128, -1, false},
        {"east of the antimeridian, seen from its west", Camera{179.9995, 0, 500},
         LatLonBox{0.0005, -0.0005, -179.9985, -179.9995}, 128, -1, true},
        {"across the antimeridian, west above east", Camera{-179.9995, 0, 500},
         LatLonBox{0.0005, -0.0005, -179.9990, 179.9990}, 128, -1, true},
        {"the same box from a camera a degree away", Camera{-179.0, 0, 500},
         LatLonBox{0.0005, -0.0005, -179.9990, 179.9990}, 128, -1, false},
    };
    for (const Case& c : cases) {
        const KmlRegion region{c.box, c.minLod, c.maxLod};
        EXPECT_EQ(RegionActive(region, c.camera, ClientSettings{}), c.active) << c.what;
    }
    // The scale: f = 960 / tan 30 degrees pixels at 500 m.
    EXPECT_NEAR(ProjectedPixels(Square(0, 0, 0.001), kLow, ClientSettings{}), 222.39 * 1662.77 / 500, 0.5);
}

// doc.kml links to a (active) and b (too small); a and b each link on to a document whose own
// link's Region is the whole area, active in itself. Only what hangs below a is loaded.
TEST(RegionClient, ChildOfAnInactiveParentIsNeverLoaded) {
    const LatLonBox wide = Square(0, 0, 1), near = Square(0, 0, 0.001), small = Square(0, 0, 0.0001);
    const RegionArchive archive = Archive({
        {"doc.kml", DocumentXml(LinkXml("tiles/a.kml", near, 128) + LinkXml("tiles/b.kml", small, 128))},
        {"tiles/a.kml", DocumentXml(RegionXml(near, 128) + LinkXml("c.kml", wide, 128) + PlacemarkXml(0, 0, kSpeck))},
        {"tiles/b.kml", DocumentXml(RegionXml(small, 128) + LinkXml("d.kml", wide, 128) + PlacemarkXml(0, 0, kSpeck))},
        {"tiles/c.kml", DocumentXml(RegionXml(wide, 128) + PlacemarkXml(0, 0, kSpeck))},
        {"tiles/d.kml", DocumentXml(RegionXml(wide, 128) + PlacemarkXml(0, 0, kSpeck))},
    });
    const RegionClientReport r = Simulate(archive, kLow);
    EXPECT_EQ(r.loaded, (std::vector<std::string>{"doc.kml", "tiles/a.kml", "tiles/c.kml"}));
    EXPECT_EQ(r.deepestLoaded, 2);
    EXPECT_EQ(r.placemarksHeld, 2u);
    EXPECT_EQ(r.placemarksDrawn, 2u);
    EXPECT_EQ(r.placemarksMissed, 2u) << "b's and d's, in view and never loaded";
    EXPECT_EQ(r.missedVisible, 0u) << "specks are under 4 pixels";

    // Looked up by the name as written, a's "c.kml" names no entry.
    ClientSettings byRoot;
    byRoot.linkBase = LinkBase::ArchiveRoot;
    const RegionClientReport root = Simulate(archive, kLow, byRoot);
    EXPECT_EQ(root.loaded, (std::vector<std::string>{"doc.kml", "tiles/a.kml"}));
    EXPECT_EQ(root.linksUnresolved, 1u);

    const RegionArchiveSummary s = Summarize(archive);
    EXPECT_EQ(s.reached, 5u);
    EXPECT_EQ(s.depth, 2);
    EXPECT_EQ(s.reachedFromArchiveRoot, 3u);
    EXPECT_EQ(s.underfullParents, 1u) << "the root holds none, its tiles one each";
}

// A document's own Region governs what it holds: loaded through an active link, a document
// whose Region is too small draws nothing and follows none of its links.
TEST(RegionClient, DocumentsOwnRegionGovernsItsFeatures) {
    const LatLonBox near = Square(0, 0, 0.001), small = Square(0, 0, 0.0001);
    const RegionArchive archive = Archive({
        {"doc.kml", DocumentXml(LinkXml("a.kml", near, 128) + PlacemarkXml(0, 0, kSpeck))},
        {"a.kml", DocumentXml(RegionXml(small, 128) + LinkXml("b.kml", near, 128) + PlacemarkXml(0, 0, 0.0002))},
        {"b.kml", DocumentXml(PlacemarkXml(0, 0, kSpeck))},
    });
    const RegionClientReport r = Simulate(archive, kLow);
    EXPECT_EQ(r.loaded, (std::vector<std::string>{"doc.kml", "a.kml"}));
    EXPECT_EQ(r.placemarksHeld, 2u);
    EXPECT_EQ(r.placemarksDrawn, 1u) << "the root's, which no Region governs";
    EXPECT_EQ(r.placemarksMissed, 2u);
    EXPECT_EQ(r.missedVisible, 1u) << "a's 44 m square, 148 pixels across";
    EXPECT_EQ(Summarize(archive).linkRegionsUnlikeDocument, 2u) << "a's Region is not its link's; b has none";
}

// A building that hangs out of its tile's Region is missed where the camera sees only the
// part outside: the Region is out of view, so its document is never loaded.
TEST(RegionClient, BuildingOverhangingItsRegionIsMissedWhereOnlyTheOverhangIsInView) {
    const LatLonBox tile{0.01, 0.0, 0.01, 0.0};
    // 0.0095 to 0.0105 east: 0.0005 degrees (56 m) past the tile's east edge.
    const RegionArchive archive = Archive({
        {"doc.kml", DocumentXml(LinkXml("tiles/1.kml", tile, 128))},
        {"tiles/1.kml", DocumentXml(RegionXml(tile, 128) + PlacemarkXml(0.01, 0.0045, 0.0005))},
    });
    struct Case {
        const char* what;
        double longitude;
        std::size_t drawn, missed;
    };
    const Case cases[] = {
        {"over the tile", 0.009, 1, 0},
        {"east of the tile, the overhang at the view's west edge", 0.0128, 0, 1},
        {"further east, the building out of view", 0.0135, 0, 0},
    };
    for (const Case& c : cases) {
        const RegionClientReport r = Simulate(archive, Camera{c.longitude, 0.0045, 500});
        EXPECT_EQ(r.placemarksDrawn, c.drawn) << c.what;
        EXPECT_EQ(r.placemarksMissed, c.missed) << c.what;
        EXPECT_EQ(r.missedVisible, c.missed) << c.what;
    }
    const RegionArchiveSummary s = Summarize(archive);
    EXPECT_EQ(s.overhanging, 1u);
    EXPECT_NEAR(s.maxOverhangMetres, 0.0005 * 111195, 1.0);
}

TEST(KmlScan, ReadsWhatTheClientNeedsAndRefusesTagsThatDoNotNest) {
    KmlDocument document;
    const std::string text =
        "<?xml version=\"1.0\"?><!-- <Placemark> in a comment --><kml:kml xmlns:kml=\"x\"><kml:Document>"
        "<Folder><name a=\"x>y\">F</name><description><![CDATA[<Placemark>]]></description>"
        "<kml:Region><LatLonAltBox><north>2</north><south>1</south><east>4</east><west>3</west></LatLonAltBox>"
        "<Lod><minLodPixels>+256</minLodPixels></Lod></kml:Region>"
        "<Placemark><MultiGeometry><Point><coordinates> 3.5,1.5,0\n</coordinates></Point>"
        "<Point><coordinates>3.25,1.75</coordinates></Point></MultiGeometry></Placemark>"
        "<Placemark/><NetworkLink><Link><href>a.kml?x=1&amp;y=2</href></Link></NetworkLink></Folder>"
        "</kml:Document></kml:kml>";
    ASSERT_EQ(ScanKml(text, document), "");
    ASSERT_EQ(document.containers.size(), 2u);
    EXPECT_EQ(document.containers[1].parent, 0);
    ASSERT_EQ(document.regions.size(), 1u);
    EXPECT_EQ(document.containers[1].region, 0);
    EXPECT_EQ(document.regions[0].minLodPixels, 256);
    EXPECT_EQ(document.regions[0].maxLodPixels, -1);
    EXPECT_EQ(document.regions[0].box.west, 3);
    ASSERT_EQ(document.placemarks.size(), 2u);
    EXPECT_TRUE(document.placemarks[0].hasBox);
    EXPECT_EQ(document.placemarks[0].box.east, 3.5);
    EXPECT_EQ(document.placemarks[0].box.west, 3.25);
    EXPECT_EQ(document.placemarks[0].box.north, 1.75);
    EXPECT_FALSE(document.placemarks[1].hasBox);
    ASSERT_EQ(document.links.size(), 1u);
    EXPECT_EQ(document.links[0].href, "a.kml?x=1&y=2");
    EXPECT_EQ(document.links[0].parent, 1);

    for (const char* wrong : {"<kml><Document></kml>", "<kml><Document>", "<kml><!-- open",
                              "<Placemark><coordinates>1;2</coordinates></Placemark>",
                              "<Document><Region><LatLonAltBox><north>x</north></LatLonAltBox></Region></Document>"}) {
        EXPECT_NE(ScanKml(wrong, document), "") << wrong;
    }
}

// A tiled archive as the converter writes it: read whole, every document linked from the root,
// so reached however a client resolves the hrefs.
TEST(RegionClient, ReadsTheConvertersTiledArchive) {
    TestDir dir;
    std::vector<shapewriter::Shape> shapes;
    for (int i = 0; i < 3000; ++i) {
        const double x = 10.0 + (i % 100) * 0.001, y = 53.0 + (i / 100) * 0.001;
        const double size = 0.0001 + (i % 7) * 0.00005;
        shapes.push_back(shapewriter::Shape{{shapewriter::Rectangle(x, y, x + size, y + size)}});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("c.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("c.dbf"), {{"H", 'N', 6, 0}},
                                        std::vector<shapewriter::Row>(shapes.size(), {"5"})));
    ConversionRequest request;
    request.shpPath = dir.File("c.shp");
    request.kmlPath = dir.File("c.kmz");
    request.heightText = "0";
    request.tiles = true;
    request.tileSize = 100;
    RecordingSink sink;
    ASSERT_EQ(RunConversion(request, sink), ConversionOutcome::Written);

    const std::string bytes = ReadFileBytes(dir.File("c.kmz"));
    ZipDirectory zip;
    ASSERT_EQ(ReadZipDirectory(bytes, zip), "");
    RegionArchive archive;
    ASSERT_EQ(ReadRegionArchive(bytes, zip, archive), "");
    const RegionArchiveSummary s = Summarize(archive);
    EXPECT_EQ(s.documents, zip.entries.size());
    EXPECT_EQ(s.reached, s.documents);
    EXPECT_EQ(s.placemarks, 3000u);
    EXPECT_EQ(s.rootPlacemarks, 0u) << "doc.kml is an index of the tiles";
    EXPECT_EQ(s.linksUnresolved, 0u);
    EXPECT_EQ(s.linkRegionsUnlikeDocument, 0u);
    EXPECT_EQ(s.underfullParents, 1u) << "the index alone";
    EXPECT_EQ(s.emptyDocuments, 0u);
    EXPECT_GT(s.documents, 5u);
    EXPECT_EQ(s.depth, 1);
    EXPECT_EQ(s.reachedFromArchiveRoot, s.documents);
    EXPECT_EQ(s.placemarksFromArchiveRoot, 3000u);

    // From 200 km the 7 km layer's quarters are under 256 pixels: only the root tile is loaded,
    // and the rest, all in view, is missed.
    const RegionClientReport high = Simulate(bytes, zip, Camera{10.05, 53.015, 200000});
    EXPECT_EQ(high.loaded, (std::vector<std::string>{"doc.kml", "tiles/0_0_0.kml"}));
    EXPECT_EQ(high.placemarksHeld, 100u);
    EXPECT_EQ(high.placemarksDrawn, 100u);
    EXPECT_EQ(high.placemarksMissed, 2900u);
    // Low over the layer's middle, the deepest documents are loaded.
    const RegionClientReport low = Simulate(archive, Camera{10.0505, 53.0155, 300});
    EXPECT_EQ(low.deepestLoaded, s.depth);
    EXPECT_GT(low.placemarksDrawn, 0u);
}

}  // namespace
