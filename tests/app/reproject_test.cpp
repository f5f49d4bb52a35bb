// Coordinates in the system KML defines: a shapefile whose .prj names another system than
// WGS84 longitude/latitude comes out in longitude/latitude, the same bytes however many
// processors convert it; one without a .prj or with a WGS84 one comes out as stored; a .prj or
// a vertex that cannot be used stops the conversion before the older document is touched.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "spatial/detail/projlib.h"
#include "spatial/reproject.h"
#include "tests/support/kmlrings.h"
#include "tests/support/messages.h"
#include "tests/support/prjtexts.h"
#include "tests/support/request.h"
#include "tests/support/samebytes.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using shapewriter::Rectangle;
using shapewriter::Reversed;
using shapewriter::Shape;
using Messages = std::vector<std::string>;

// WGS 84 as GDAL writes OGC WKT, with the authority and latitude-first axes.
const char* const kOgcWgs84Prj =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\","
    "\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AXIS[\"Latitude\",NORTH],"
    "AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

// A block with a courtyard near Vienna, two wings near it, and a square whose first corner is
// where the central meridian crosses the equator (15 E, 0 N exactly).
std::vector<Shape> UtmShapes() {
    return {Shape{{Rectangle(600000, 5340000, 600060, 5340040), Reversed(Rectangle(600020, 5340010, 600040, 5340030))}},
            Shape{{Rectangle(600100, 5340000, 600120, 5340020), Rectangle(600130, 5340000, 600150, 5340020)}},
            Shape{{{{500000, 0}, {500000, 100}, {500100, 100}, {500100, 0}, {500000, 0}}}}};
}

// A city of count blocks of every layout (a courtyard, two wings, a plain block) on a grid
// of 100 m plots near Vienna; the block at far, if any, lies far outside the projection.
std::vector<Shape> ManyUtmShapes(int count, int far = -1) {
    std::vector<Shape> shapes;
    for (int i = 0; i < count; ++i) {
        const double x = 600000 + (i % 60) * 100.0, y = 5340000 + (i / 60) * 100.0;
        if (i == far) {
            shapes.push_back(Shape{{Rectangle(1e30, 1e30, 2e30, 2e30)}});
        } else if (i % 3 == 0) {
            shapes.push_back(
                Shape{{Rectangle(x, y, x + 60, y + 40), Reversed(Rectangle(x + 20, y + 10, x + 40, y + 30))}});
        } else if (i % 3 == 1) {
            shapes.push_back(Shape{{Rectangle(x, y, x + 20, y + 20), Rectangle(x + 30, y, x + 50, y + 20)}});
        } else {
            shapes.push_back(Shape{{Rectangle(x + 0.25, y + 0.5, x + 70.125, y + 55.75)}});
        }
    }
    return shapes;
}

// An empty prj writes none.
void WriteUtmCity(const TestDir& dir, const std::string& prj, const std::string& prjName = "city.prj") {
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon, UtmShapes()));
    if (!prj.empty()) {
        ASSERT_TRUE(shapewriter::WriteText(dir.File(prjName), prj));
    }
}

ConversionRequest Request(const TestDir& dir) {
    return FixedHeightRequest(dir.File("city.shp"), dir.File("city.kml"), "3");
}

std::string ConvertToText(const ConversionRequest& r, Messages* messages = nullptr) {
    RecordingSink sink;
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    if (messages) *messages = sink.messages;
    return ReadFileBytes(r.kmlPath);
}

struct Vertex {
    double x, y, h;
};

// Every vertex line of a document, in order.
std::vector<Vertex> VertexLines(const std::string& doc) {
    std::vector<Vertex> vertices;
    std::istringstream in(doc);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '<') continue;
        Vertex v{};
        char* end = nullptr;
        v.x = std::strtod(line.c_str(), &end);
        v.y = std::strtod(end + 1, &end);
        v.h = std::strtod(end + 1, &end);
        vertices.push_back(v);
    }
    return vertices;
}

// The same points transformed by PROJ from the EPSG definition, not from the .prj, each ring
// then written the way KML wants it (the stored clockwise rings are the outer ones here), or
// with asStored as the file holds it.
std::vector<Vertex> IndependentlyTransformed(const std::vector<Shape>& shapes, bool asStored = false) {
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:32633", "EPSG:4326", nullptr);
    PJ* op = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    std::vector<Vertex> out;
    for (const Shape& s : shapes) {
        for (const auto& ring : s.parts) {
            double storedArea = 0.0;
            for (std::size_t i = 0; i + 1 < ring.size(); ++i)
                storedArea += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
            shapewriter::Ring transformed;
            for (const GeoPoint& p : ring) {
                PJ_COORD c = proj_coord(p.x, p.y, 0, 0);
                c = op ? proj_trans(op, PJ_FWD, c) : proj_coord(HUGE_VAL, HUGE_VAL, 0, 0);
                transformed.push_back({c.xy.x, c.xy.y});
            }
            for (const GeoPoint& p : asStored ? transformed : AsKmlRing(transformed, storedArea < 0.0))
                out.push_back({p.x, p.y, 3.0});
        }
    }
    proj_destroy(op);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    return out;
}

// The names in a folder, sorted, so a test can see that nothing was left behind.
std::string Listing(const TestDir& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.Path().c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

TEST(Reproject, UtmVerticesComeOutAsLongitudeAndLatitude) {
    for (const char* prjName : {"city.prj", "city.PRJ"}) {
        TestDir dir;
        WriteUtmCity(dir, kUtm33nPrj, prjName);
        Messages messages;
        const std::string doc = ConvertToText(Request(dir), &messages);
        EXPECT_EQ(messages, Messages{"Completed"});

        const std::vector<Vertex> got = VertexLines(doc);
        const std::vector<Vertex> want = IndependentlyTransformed(UtmShapes());
        ASSERT_EQ(got.size(), want.size()) << prjName;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Six decimals round to half a millionth; PROJ agrees with itself far closer.
            EXPECT_NEAR(got[i].x, want[i].x, 0.6e-6) << prjName << " vertex " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 0.6e-6) << prjName << " vertex " << i;
            EXPECT_EQ(got[i].h, 3.0) << "heights are not transformed";
        }
        // Known reference: the central meridian on the equator.
        EXPECT_NE(doc.find("\r\n15.000000,0.000000,3.000000\r\n"), std::string::npos) << prjName;
        // The courtyard stays a hole of its block and the wings two polygons.
        EXPECT_EQ(doc.find("<innerBoundaryIs>"), doc.rfind("<innerBoundaryIs>"));
        EXPECT_NE(doc.find("<innerBoundaryIs>"), std::string::npos);
        EXPECT_NE(doc.find("<MultiGeometry>"), std::string::npos);
    }
}

// The processors this thread may run on now, and the threads it starts: the conversion plans
// its workers by them.
std::vector<int> AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> processors;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set)) processors.push_back(i);
    }
    return processors;
}

// Converts with this thread held to the first count of the given processors, then lets it go
// back onto all of them.
std::string ConvertOnProcessors(const ConversionRequest& r, const std::vector<int>& processors, std::size_t count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t i = 0; i < count && i < processors.size(); ++i) CPU_SET(processors[i], &set);
    EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    const std::string doc = ConvertToText(r);
    CPU_ZERO(&set);
    for (int p : processors) CPU_SET(p, &set);
    EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    return doc;
}

// In a system known by its text and in one read through PROJ's database alike.
TEST(Reproject, AProjectedLayerGivesTheSameBytesOnOneProcessorAndOnSeveral) {
    // Enough blocks to be formatted on workers where there are processors to spare.
    const std::vector<Shape> shapes = ManyUtmShapes(3000);
    const std::vector<Vertex> want = IndependentlyTransformed(shapes);
    const std::vector<int> processors = AllowedProcessors();
    ASSERT_FALSE(processors.empty());
    for (const char* prj : {kUtm33nPrj, kEtrs89Utm33nPrj}) {
        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon, shapes));
        ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), prj));
        const ConversionRequest r = Request(dir);

        // One processor: no workers, every placemark transformed on this thread.
        const std::string alone = ConvertOnProcessors(r, processors, 1);
        const std::vector<Vertex> got = VertexLines(alone);
        ASSERT_EQ(got.size(), want.size()) << prj;
        // ETRS89 is WGS 84 to well within a millionth of a degree, as PROJ takes it.
        for (std::size_t i = 0; i < got.size(); i += 97) {
            EXPECT_NEAR(got[i].x, want[i].x, 0.6e-6) << prj << " vertex " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 0.6e-6) << prj << " vertex " << i;
        }
        // Two processors (one worker) and four (three), where this machine has them.
        for (std::size_t count : {2u, 4u}) {
            if (count > processors.size()) continue;
            EXPECT_TRUE(SameBytes(ConvertOnProcessors(r, processors, count), alone))
                << prj << ", " << count << " processors";
        }
    }
}

TEST(Reproject, EveryVertexOfARingThatDoesNotCloseIsTransformedToo) {
    // An open ring, one whose last vertex comes back to the first's easting only, a closed
    // one, and a ring of a single vertex.
    const shapewriter::Ring open = {{600000, 5340000}, {600000, 5340040}, {600060, 5340040}, {600060, 5340000}};
    const shapewriter::Ring nearlyClosed = {{600100, 5340000}, {600100, 5340040}, {600160, 5340040}, {600100, 5340001}};
    const shapewriter::Ring single = {{600300, 5340000}};
    const std::vector<Shape> shapes = {
        Shape{{open}}, Shape{{nearlyClosed, Rectangle(600200, 5340000, 600260, 5340040)}}, Shape{{single}}};
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), kUtm33nPrj));
    ConversionRequest r = Request(dir);
    r.rings = RingLayout::Stored;
    const std::vector<Vertex> got = VertexLines(ConvertToText(r));
    const std::vector<Vertex> want = IndependentlyTransformed(shapes, true);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 0.6e-6) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 0.6e-6) << "vertex " << i;
    }
}

// A ring of next to no area, whose direction the hair between the writer's numbers and PROJ's
// could turn, is written with PROJ's numbers and turned as they turn it: as a feature's only
// ring and as the second of two.
TEST(Reproject, ARingOfNextToNoAreaIsTurnedByProjsOwnNumbers) {
    // Three points a hundredth of a millimetre off a line: clockwise as stored.
    auto sliver = [](double x0) {
        return shapewriter::Ring{{x0, 5340000}, {x0 + 100, 5340000.00001}, {x0 + 200, 5340000}, {x0, 5340000}};
    };
    const std::vector<Shape> shapes = {Shape{{sliver(600000)}},
                                       Shape{{Rectangle(600300, 5340000, 600360, 5340040), sliver(600400)}}};
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), kUtm33nPrj));
    const std::vector<Vertex> got = VertexLines(ConvertToText(Request(dir)));
    const std::vector<Vertex> want = IndependentlyTransformed(shapes);
    ASSERT_EQ(got.size(), want.size());
    auto text = [](double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.6f", v);
        return std::string(out);
    };
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(text(got[i].x), text(want[i].x)) << "vertex " << i;
        EXPECT_EQ(text(got[i].y), text(want[i].y)) << "vertex " << i;
    }
}

TEST(Reproject, NoPrjAndAWgs84PrjWriteCoordinatesAsStored) {
    const std::vector<Shape> shapes = {Shape{{Rectangle(126.978, 37.5665, 126.9783, 37.5668)}},
                                       Shape{{Rectangle(0, 0, 10, 10), Reversed(Rectangle(4, 4, 6, 6))}}};
    TestDir plain;
    ASSERT_TRUE(shapewriter::WriteShapes(plain.File("city.shp"), shapewriter::kPolygon, shapes));
    const std::string asStored = ConvertToText(Request(plain));
    ASSERT_NE(asStored.find("126.978000,37.566500,3.000000"), std::string::npos);

    for (const std::string& prj : {std::string(shapewriter::kWgs84Prj), std::string(kOgcWgs84Prj),
                                   std::string(shapewriter::kWgs84Prj) + "\r\n"}) {
        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon, shapes));
        ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), prj));
        EXPECT_EQ(ConvertToText(Request(dir)), asStored) << prj;
    }
}

TEST(Reproject, AsStoredIgnoresWhatThePrjSays) {
    TestDir plain;
    WriteUtmCity(plain, "");
    const std::string asStored = ConvertToText(Request(plain));
    ASSERT_NE(asStored.find("600000.000000,5340000.000000,3.000000"), std::string::npos);

    for (const char* prj : {kUtm33nPrj, "not a coordinate system"}) {
        TestDir dir;
        WriteUtmCity(dir, prj);
        ConversionRequest r = Request(dir);
        r.coordinates = CoordinateHandling::AsStored;
        Messages messages;
        EXPECT_EQ(ConvertToText(r, &messages), asStored) << prj;
        EXPECT_EQ(messages, Messages{"Completed"}) << prj;
    }
}

struct PrjFailure {
    const char* what;
    std::string prj;
    std::vector<Shape> shapes;
    ConversionOutcome outcome;
    Messages messages;
};

void PrintTo(const PrjFailure& c, std::ostream* os) { *os << c.what; }

class ReprojectFailures : public ::testing::TestWithParam<PrjFailure> {};

TEST_P(ReprojectFailures, NoDocumentAndTheOlderOneUntouched) {
    const PrjFailure& c = GetParam();
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon, c.shapes));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), c.prj));
    ConversionRequest r = Request(dir);
    ASSERT_TRUE(shapewriter::WriteText(r.kmlPath, "older document"));
    const std::string before = Listing(dir);
    RecordingSink sink;
    EXPECT_EQ(RunConversion(r, sink), c.outcome) << c.what;
    EXPECT_EQ(sink.messages, c.messages) << c.what;
    EXPECT_EQ(ReadFileBytes(r.kmlPath), "older document") << c.what;
    EXPECT_EQ(Listing(dir), before) << c.what << ": nothing left behind";
}

const Messages kNotUnderstood{"Prj file is not understood."};
const Messages kNotTransformed{"Coordinates are not transformed."};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReprojectFailures,
    ::testing::Values(PrjFailure{"garbage", "this is not WKT", UtmShapes(), ConversionOutcome::PrjNotUnderstood,
                                 kNotUnderstood},
                      PrjFailure{"a code, which is no WKT", "EPSG:32633", UtmShapes(),
                                 ConversionOutcome::PrjNotUnderstood, kNotUnderstood},
                      PrjFailure{"a URN", "urn:ogc:def:crs:EPSG::32633", UtmShapes(),
                                 ConversionOutcome::PrjNotUnderstood, kNotUnderstood},
                      PrjFailure{"a PROJ string of a coordinate system",
                                 "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs", UtmShapes(),
                                 ConversionOutcome::PrjNotUnderstood, kNotUnderstood},
                      PrjFailure{"an init file", "+init=epsg:32633", UtmShapes(), ConversionOutcome::PrjNotUnderstood,
                                 kNotUnderstood},
                      PrjFailure{"WKT whose PROJ4 extension names a file",
                                 std::string(kUtm33nPrj)
                                     .insert(std::string(kUtm33nPrj).size() - 1,
                                             ",EXTENSION[\"PROJ4\",\"+proj=utm +zone=33 +datum=WGS84 "
                                             "+nadgrids=/usr/share/proj/ntv1_can.dat\"]"),
                                 UtmShapes(), ConversionOutcome::PrjNotUnderstood, kNotUnderstood},
                      PrjFailure{"WKT cut short", std::string(kUtm33nPrj).substr(0, 120), UtmShapes(),
                                 ConversionOutcome::PrjNotUnderstood, kNotUnderstood},
                      PrjFailure{"a projection that is no coordinate system", "+proj=utm +zone=33", UtmShapes(),
                                 ConversionOutcome::PrjNotUnderstood, kNotUnderstood},
                      PrjFailure{"a local system with no way to WGS84",
                                 "LOCAL_CS[\"site grid\",LOCAL_DATUM[\"site\",0],UNIT[\"metre\",1],AXIS[\"X\",EAST],"
                                 "AXIS[\"Y\",NORTH]]",
                                 UtmShapes(), ConversionOutcome::NotTransformed, kNotTransformed},
                      PrjFailure{"a vertex far outside the projection",
                                 kUtm33nPrj,
                                 {UtmShapes()[0], Shape{{Rectangle(1e30, 1e30, 2e30, 2e30)}}},
                                 ConversionOutcome::NotTransformed,
                                 kNotTransformed},
                      // Formatted on workers where there are processors to spare, the block in a late batch.
                      PrjFailure{"a vertex far outside the projection in a large layer", kUtm33nPrj,
                                 ManyUtmShapes(3000, 2600), ConversionOutcome::NotTransformed, kNotTransformed}));

// An empty .prj, or one of blanks only, says nothing: the conversion goes as without a .prj,
// warning and all, and the coordinates are written as stored.
TEST(Reproject, ABlankPrjIsNoPrj) {
    TestDir plain;
    WriteUtmCity(plain, "");
    RecordingSink plainSink;
    ASSERT_EQ(RunConversion(Request(plain), plainSink), ConversionOutcome::Written);
    const std::string asStored = ReadFileBytes(Request(plain).kmlPath);
    ASSERT_EQ(plainSink.warnings.size(), 1u);
    for (const std::string& prj : {std::string(), std::string(" \r\n\t "), std::string("\xEF\xBB\xBF\r\n")}) {
        TestDir dir;
        WriteUtmCity(dir, "");
        ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), prj));
        RecordingSink sink;
        EXPECT_EQ(RunConversion(Request(dir), sink), ConversionOutcome::Written) << prj.size();
        EXPECT_EQ(sink.messages, plainSink.messages) << prj.size();
        EXPECT_EQ(sink.warnings, plainSink.warnings) << prj.size();
        EXPECT_EQ(ReadFileBytes(Request(dir).kmlPath), asStored) << prj.size();
    }
}

}  // namespace
