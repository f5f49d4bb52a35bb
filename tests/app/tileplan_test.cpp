// The tile plan: a small layer's tree as stated, over the features drawn only, those left out
// named with why; a projected layer planned as the same layer with every vertex transformed
// beforehand, on the calling thread alone and with helpers, in one pass or in several; a
// vertex that does not transform stops the plan; a feature's box where PROJ itself puts its
// vertices, also where the corners of its stored box lie off the projection.
#include "app/tileplan.h"

#include <gtest/gtest.h>
#include <proj.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "spatial/detail/shapegeometry.h"
#include "spatial/features.h"
#include "spatial/reproject.h"
#include "tests/support/prjtexts.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using Geometries = std::vector<std::unique_ptr<CShapeGeometry>>;

// A polygon of one ring through the points (closed here).
std::unique_ptr<CShapeGeometry> Ring(int id, std::vector<double> xs, std::vector<double> ys) {
    xs.push_back(xs.front());
    ys.push_back(ys.front());
    const int start = 0, type = SHPP_RING;
    SHPObject* shape = SHPCreateObject(SHPT_POLYGON, id, 1, &start, &type, static_cast<int>(xs.size()), xs.data(),
                                       ys.data(), nullptr, nullptr);
    return std::make_unique<CShapeGeometry>(id, kGeometryPolygon, shape);
}

// A polygon of the rings as given, each a list of x, y pairs stored as they stand.
std::unique_ptr<CShapeGeometry> Rings(int id, const std::vector<std::vector<double>>& rings) {
    std::vector<double> xs, ys;
    std::vector<int> starts, types;
    for (const std::vector<double>& ring : rings) {
        starts.push_back(static_cast<int>(xs.size()));
        types.push_back(SHPP_RING);
        for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
            xs.push_back(ring[i]);
            ys.push_back(ring[i + 1]);
        }
    }
    SHPObject* shape = SHPCreateObject(SHPT_POLYGON, id, static_cast<int>(rings.size()), starts.data(), types.data(),
                                       static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
    return std::make_unique<CShapeGeometry>(id, kGeometryPolygon, shape);
}

std::unique_ptr<CShapeGeometry> Square(int id, double minX, double minY, double size) {
    return Ring(id, {minX, minX, minX + size, minX + size}, {minY, minY + size, minY + size, minY});
}

// Square footprints of a few metres to some tens, spread over some 30 km near Vienna in UTM
// zone 33N; the one at far lies far outside the projection.
Geometries Footprints(int count, int far) {
    Geometries geometries;
    for (int i = 0; i < count; ++i) {
        double x = 590000.0 + std::fmod(i * 1234.567, 30000.0), y = 5330000.0 + std::fmod(i * 2345.678, 30000.0);
        if (i == far) x = y = 1e30;
        geometries.push_back(Square(i, x, y, 4.0 + (i % 13) * 3.0));
    }
    return geometries;
}

// The same footprints with every vertex transformed by PROJ.
Geometries VerticesTransformed(const Geometries& geometries, CWgs84Transform& transform) {
    Geometries out;
    for (const auto& geometry : geometries) {
        CoordinateBuffer buffer;
        const CoordinateView view = geometry->ViewCoordinates(buffer);
        // Without the closing vertex, which Ring adds again.
        std::vector<double> x(view.x + view.Begin(0), view.x + view.End(0) - 1);
        std::vector<double> y(view.y + view.Begin(0), view.y + view.End(0) - 1);
        EXPECT_TRUE(transform.Transform(x.data(), y.data(), x.size()));
        out.push_back(Ring(geometry->GetId(), x, y));
    }
    return out;
}

struct Layer {
    explicit Layer(const Geometries& geometries) : set(kCategoryGeometry, kGeometryPolygon, nullptr) {
        for (const auto& geometry : geometries) set.Add(geometry.get());
    }
    CGeometrySet set;
};

HeightSettings FixedHeight() {
    HeightSettings height;
    height.fixed = 10;
    return height;
}

bool SameBits(const GeoRect& a, const GeoRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameTiles(const std::vector<Tile>& got, const std::vector<Tile>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < want.size(); ++t) {
        EXPECT_EQ(got[t].Name(), want[t].Name()) << "tile " << t;
        EXPECT_TRUE(SameBits(got[t].box, want[t].box)) << "tile " << t;
        EXPECT_EQ(got[t].features, want[t].features) << "tile " << t;
        EXPECT_EQ(got[t].children, want[t].children) << "tile " << t;
    }
}

bool NearBox(const GeoRect& a, const GeoRect& b, double tolerance) {
    return std::abs(a.minX - b.minX) <= tolerance && std::abs(a.minY - b.minY) <= tolerance &&
           std::abs(a.maxX - b.maxX) <= tolerance && std::abs(a.maxY - b.maxY) <= tolerance;
}

// Longitude/latitude squares, two a tile: the root keeps the two largest footprints, the rest
// go to the quarter of their centres' bounds their box's centre lies in, each tile's box that
// quarter and its features' boxes. A feature with a
// coordinate that is no finite number, one beyond longitude/latitude's range, one whose ring
// has two vertices and one with no ring at all are left out, named with why, and shape no
// tile: the root's box is the drawn features' own.
TEST(TilePlan, ASmallLayersTreeAsStatedOverTheFeaturesDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Geometries geometries;
    geometries.push_back(Square(0, 0.0, 0.0, 2.0));    // footprint 4
    geometries.push_back(Square(1, 3.0, 3.0, 1.0));    // 1
    geometries.push_back(Square(2, 0.5, 3.0, 0.5));    // 0.25, north-west
    geometries.push_back(Square(3, 3.0, 0.5, 0.5));    // 0.25, south-east
    geometries.push_back(Square(4, 2.5, 2.5, 0.25));   // north-east
    geometries.push_back(Square(5, nan, nan, 1.0));    // not finite
    geometries.push_back(Square(6, 1e299, 1.0, 1.0));  // out of range
    geometries.push_back(Ring(7, {-50, -60}, {-50, -60}));  // two vertices
    const int none = 0;
    geometries.push_back(std::make_unique<CShapeGeometry>(
        8, kGeometryPolygon, SHPCreateObject(SHPT_POLYGON, 8, 0, &none, nullptr, 0, nullptr, nullptr, nullptr, nullptr)));
    Layer layer(geometries);
    const TilePlan plan = PlanTiles(layer.set, nullptr, FixedHeight(), 2, RingLayout::Organised, nullptr, 0);

    EXPECT_FALSE(plan.notTransformed);
    ASSERT_EQ(plan.features.size(), geometries.size());
    for (std::size_t i = 0; i < geometries.size(); ++i) EXPECT_EQ(plan.features[i], geometries[i].get()) << i;
    EXPECT_TRUE(plan.heights.empty());
    struct Want {
        const char* name;
        GeoRect box;
        std::vector<int> features, children;
    };
    const Want want[] = {
        {"0_0_0", {0, 0, 4, 4}, {0, 1}, {1, 2, 3}},
        {"1_1_0", {2, 0.5, 3.5, 2}, {3}, {}},
        {"1_0_1", {0.5, 2, 2, 3.5}, {2}, {}},
        {"1_1_1", {2, 2, 3.25, 3.25}, {4}, {}},
    };
    ASSERT_EQ(plan.tiles.size(), std::size(want));
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        EXPECT_EQ(plan.tiles[t].Name(), want[t].name) << "tile " << t;
        EXPECT_TRUE(SameBits(plan.tiles[t].box, want[t].box)) << "tile " << t;
        EXPECT_EQ(plan.tiles[t].features, want[t].features) << "tile " << t;
        EXPECT_EQ(plan.tiles[t].children, want[t].children) << "tile " << t;
    }
    ASSERT_EQ(plan.leftOut.Count(), 4);
    const std::vector<LeftOutRecord>& first = plan.leftOut.First();
    EXPECT_EQ(first[0].record, 5);
    EXPECT_STREQ(first[0].reason, "a coordinate is not a finite number");
    EXPECT_EQ(first[1].record, 6);
    EXPECT_STREQ(first[1].reason, "a coordinate is out of range");
    EXPECT_EQ(first[2].record, 7);
    EXPECT_STREQ(first[2].reason, "no ring has three vertices");
    EXPECT_EQ(first[3].record, 8);
    EXPECT_STREQ(first[3].reason, "no ring has three vertices");

    // The stored layout writes a ring of two vertices as it stands: it is placed.
    const TilePlan stored = PlanTiles(layer.set, nullptr, FixedHeight(), 2, RingLayout::Stored, nullptr, 0);
    EXPECT_EQ(stored.leftOut.Count(), 3);
    EXPECT_EQ(stored.tiles[0].box.minX, -60.0);
}

// A feature of several rings is boxed by the rings the organised layout draws: a ring of two
// vertices is not, however far off it lies, nor is a hole of such a ring; a feature whose
// finite coordinates lie so far apart that an area overflows is left out as the flat document
// leaves it out.
TEST(TilePlan, AFeatureOfSeveralRingsIsBoxedByTheRingsDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> outer = {0, 0, 0, 2, 2, 2, 2, 0, 0, 0};  // clockwise
    const std::vector<double> hole = {0.5, 0.5, 1, 0.5, 1, 1, 0.5, 0.5};
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rings;
        GeoRect box;         // when drawn
        const char* reason;  // when left out
    } const cases[] = {
        {"outer and hole", {outer, hole}, {0, 0, 2, 2}, nullptr},
        {"a ring of two vertices far off", {outer, {500, 80, 501, 80, 500, 80}}, {0, 0, 2, 2}, nullptr},
        {"an empty ring", {outer, {}}, {0, 0, 2, 2}, nullptr},
        {"two outer rings", {outer, {10, 10, 10, 11, 11, 11, 10, 10}}, {0, 0, 11, 11}, nullptr},
        {"a NaN in a ring of two vertices", {outer, {nan, 0, 1, 1}}, {}, "a coordinate is not a finite number"},
        {"an area past a double", {{0, 0, 0, 1e200, 1e200, 1e200, 1e200, 0, 0, 0}}, {}, "a coordinate is out of range"},
        {"beyond longitude", {outer, {170, 0, 170, 1, 181, 1, 170, 0}}, {}, "a coordinate is out of range"},
        {"only rings of two vertices", {{1, 1, 2, 2, 1, 1}, {3, 3, 4, 4}}, {}, "no ring has three vertices"},
    };
    Geometries geometries;
    for (std::size_t i = 0; i < std::size(cases); ++i) geometries.push_back(Rings(static_cast<int>(i), cases[i].rings));
    Layer layer(geometries);
    const TilePlan plan = PlanTiles(layer.set, nullptr, FixedHeight(), 1000, RingLayout::Organised, nullptr, 0);
    ASSERT_EQ(plan.tiles.size(), 1u);
    std::vector<int> drawn;
    std::size_t leftOut = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.reason) {
            ASSERT_LT(leftOut, plan.leftOut.First().size()) << c.what;
            EXPECT_EQ(plan.leftOut.First()[leftOut].record, static_cast<int>(i)) << c.what;
            EXPECT_STREQ(plan.leftOut.First()[leftOut].reason, c.reason) << c.what;
            ++leftOut;
            continue;
        }
        drawn.push_back(static_cast<int>(i));
        // Alone in a plan, the feature's box is the root's.
        Geometries one;
        one.push_back(Rings(static_cast<int>(i), c.rings));
        Layer alone(one);
        const TilePlan single = PlanTiles(alone.set, nullptr, FixedHeight(), 1000, RingLayout::Organised, nullptr, 0);
        ASSERT_EQ(single.tiles.size(), 1u) << c.what;
        EXPECT_TRUE(SameBits(single.tiles[0].box, c.box)) << c.what;
    }
    EXPECT_EQ(plan.leftOut.Count(), static_cast<int>(leftOut));
    EXPECT_EQ(plan.tiles[0].features, drawn);
}

TEST(TilePlan, AProjectedLayerIsPlannedAsItsTransformedVerticesOnAnyNumberOfThreads) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("utm.prj"), kUtm33nPrj));
    CWgs84Transform transform;
    ASSERT_EQ(transform.Open(dir.File("utm.prj")), PrjVerdict::Transformed);
    // One pass over the features, and more than one.
    for (int count : {3000, 20000}) {
        const Geometries geometries = Footprints(count, -1);
        const Geometries transformed = VerticesTransformed(geometries, transform);
        Layer projected(geometries), lonLat(transformed);
        const TilePlan want = PlanTiles(lonLat.set, nullptr, FixedHeight(), 200, RingLayout::Organised, nullptr, 0);
        ASSERT_GT(want.tiles.size(), 10u);
        TilePlan first;
        for (unsigned workers : {0u, 1u, 3u}) {
            SCOPED_TRACE(std::to_string(count) + " features, " + std::to_string(workers) + " helpers");
            const TilePlan plan =
                PlanTiles(projected.set, nullptr, FixedHeight(), 200, RingLayout::Organised, &transform, workers);
            ASSERT_EQ(plan.features.size(), geometries.size());
            for (std::size_t i = 0; i < geometries.size(); ++i) ASSERT_EQ(plan.features[i], geometries[i].get());
            EXPECT_TRUE(plan.heights.empty());
            EXPECT_EQ(plan.leftOut.Count(), 0);
            // The numbers for text lie within a hair of PROJ's; the tree is the same, and the
            // same to the bit on any number of threads.
            ASSERT_EQ(plan.tiles.size(), want.tiles.size());
            for (std::size_t t = 0; t < want.tiles.size(); ++t) {
                EXPECT_EQ(plan.tiles[t].Name(), want.tiles[t].Name()) << "tile " << t;
                // Boxes are kept in single precision, rounded outward.
                EXPECT_TRUE(NearBox(plan.tiles[t].box, want.tiles[t].box, 1e-5)) << t;
                EXPECT_EQ(plan.tiles[t].features, want.tiles[t].features) << "tile " << t;
                EXPECT_EQ(plan.tiles[t].children, want.tiles[t].children) << "tile " << t;
            }
            if (workers == 0) {
                first = plan;
            } else {
                ExpectSameTiles(plan.tiles, first.tiles);
            }
        }
    }
    // A vertex far outside the projection: the run cannot go on, as when it is written.
    const Geometries far = Footprints(3000, 1234);
    Layer farLayer(far);
    EXPECT_TRUE(PlanTiles(farLayer.set, nullptr, FixedHeight(), 200, RingLayout::Organised, &transform, 1).notTransformed);
}

// The bounds of the vertices of geometries transformed by PROJ from system (any text PROJ reads).
GeoRect WhereProjPuts(const Geometries& geometries, const char* system) {
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    PJ* raw = proj_create_crs_to_crs(ctx, system, "EPSG:4326", nullptr);
    PJ* op = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    EXPECT_NE(op, nullptr);
    GeoRect want{1e300, 1e300, -1e300, -1e300};
    for (const auto& g : geometries) {
        CoordinateBuffer buffer;
        const CoordinateView view = g->ViewCoordinates(buffer);
        for (int i = view.Begin(0); op && i < view.End(0); ++i) {
            const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(view.x[i], view.y[i], 0, 0));
            want = GeoRect{std::min(want.minX, c.xy.x), std::min(want.minY, c.xy.y), std::max(want.maxX, c.xy.x),
                           std::max(want.maxY, c.xy.y)};
        }
    }
    proj_destroy(op);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    return want;
}

// One footprint in UTM, and a diamond over most of an orthographic disc whose stored box's
// corners lie off the disc: the root's box is where PROJ puts the vertices, never the stored
// metres.
TEST(TilePlan, AFeaturesBoxIsWherePROJPutsItsVertices) {
    struct Case {
        const char* prj;
        const char* system;
        Geometries geometries;
    };
    std::vector<Case> cases;
    cases.push_back({kUtm33nPrj, "UTM 33N", {}});
    cases.back().geometries.push_back(Square(0, 601234.5, 5341234.5, 250.0));
    const char* ortho =
        "PROJCS[\"World_Orthographic\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
        "\"Orthographic\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER["
        "\"Longitude_Of_Center\",10.0],PARAMETER[\"Latitude_Of_Center\",0.0],UNIT[\"Meter\",1.0]]";
    cases.push_back({ortho, "orthographic", {}});
    const double r = 0.9 * 6378137.0;
    cases.back().geometries.push_back(Ring(0, {0, r, 0, -r}, {r, 0, -r, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteText(dir.File("layer.prj"), c.prj));
        CWgs84Transform transform;
        ASSERT_EQ(transform.Open(dir.File("layer.prj")), PrjVerdict::Transformed);
        Layer layer(c.geometries);
        const TilePlan plan = PlanTiles(layer.set, nullptr, FixedHeight(), 200, RingLayout::Organised, &transform, 0);
        ASSERT_FALSE(plan.notTransformed);
        ASSERT_EQ(plan.tiles.size(), 1u);
        EXPECT_EQ(plan.tiles[0].features, std::vector<int>{0});
        const GeoRect want = WhereProjPuts(c.geometries, c.prj);
        const GeoRect& box = plan.tiles[0].box;
        EXPECT_TRUE(box.minX <= want.minX && box.minY <= want.minY && box.maxX >= want.maxX && box.maxY >= want.maxY);
        EXPECT_TRUE(NearBox(plan.tiles[0].box, want, 1e-5)) << plan.tiles[0].box.minX << " " << plan.tiles[0].box.maxX
                                                           << " " << plan.tiles[0].box.minY << " "
                                                           << plan.tiles[0].box.maxY;
    }
}

}  // namespace
