// The tile plan: a small layer's tree as stated; a projected layer planned as the same layer
// with every feature's four corners transformed beforehand, on the calling thread alone and
// with helpers, in one pass over the boxes or in several; a box a corner of which does not
// transform stays as stored; and a feature's box where PROJ itself puts its corners.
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

// The same footprints as rings through their four corners transformed (as stored when a
// corner does not transform), so that their stored bounds are the corners' bounds.
Geometries CornersTransformed(const Geometries& geometries, CWgs84Transform& transform) {
    Geometries out;
    for (const auto& geometry : geometries) {
        GeoRect box;
        geometry->GetBounds(box);
        double x[4] = {box.minX, box.maxX, box.maxX, box.minX};
        double y[4] = {box.minY, box.minY, box.maxY, box.maxY};
        double tx[4], ty[4];
        std::copy(x, x + 4, tx);
        std::copy(y, y + 4, ty);
        if (!transform.Transform(tx, ty, 4)) {
            std::copy(x, x + 4, tx);
            std::copy(y, y + 4, ty);
        }
        out.push_back(Ring(geometry->GetId(), {tx, tx + 4}, {ty, ty + 4}));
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

// Longitude/latitude squares, two a tile: the root keeps the two largest footprints, the
// rest go to the quarter their box's centre lies in; the two of equal footprint keep the
// layer's order; a box that is not finite counts as an empty one at 0,0.
TEST(TilePlan, ASmallLayersTreeAsStated) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Geometries geometries;
    geometries.push_back(Square(0, 0.0, 0.0, 2.0));   // footprint 4, centre 1,1
    geometries.push_back(Square(1, 3.0, 3.0, 1.0));   // 1, at 3.5,3.5
    geometries.push_back(Square(2, 0.5, 3.0, 0.5));   // 0.25, north-west
    geometries.push_back(Square(3, 3.0, 0.5, 0.5));   // 0.25, south-east
    geometries.push_back(Square(4, 2.5, 2.5, 0.25));  // north-east
    geometries.push_back(Square(5, nan, nan, 1.0));   // no finite box: south-west
    Layer layer(geometries);
    const TilePlan plan = PlanTiles(layer.set, nullptr, FixedHeight(), 2, nullptr, 0);

    ASSERT_EQ(plan.features.size(), geometries.size());
    for (std::size_t i = 0; i < geometries.size(); ++i) EXPECT_EQ(plan.features[i], geometries[i].get()) << i;
    EXPECT_TRUE(plan.heights.empty());
    struct Want {
        const char* name;
        GeoRect box;
        std::vector<int> features, children;
    };
    const Want want[] = {
        {"0_0_0", {0, 0, 4, 4}, {0, 1}, {1, 2, 3, 4}},
        {"1_0_0", {0, 0, 2, 2}, {5}, {}},
        {"1_1_0", {2, 0, 4, 2}, {3}, {}},
        {"1_0_1", {0, 2, 2, 4}, {2}, {}},
        {"1_1_1", {2, 2, 4, 4}, {4}, {}},
    };
    ASSERT_EQ(plan.tiles.size(), std::size(want));
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        EXPECT_EQ(plan.tiles[t].Name(), want[t].name) << "tile " << t;
        EXPECT_TRUE(SameBits(plan.tiles[t].box, want[t].box)) << "tile " << t;
        EXPECT_EQ(plan.tiles[t].features, want[t].features) << "tile " << t;
        EXPECT_EQ(plan.tiles[t].children, want[t].children) << "tile " << t;
    }
}

TEST(TilePlan, AProjectedLayerIsPlannedAsItsTransformedCornersOnAnyNumberOfThreads) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("utm.prj"), kUtm33nPrj));
    CWgs84Transform transform;
    ASSERT_EQ(transform.Open(dir.File("utm.prj")), PrjVerdict::Transformed);
    // One pass over the boxes, and more than one.
    for (int count : {3000, 20000}) {
        const Geometries geometries = Footprints(count, count / 3);
        const Geometries transformed = CornersTransformed(geometries, transform);
        Layer projected(geometries), lonLat(transformed);
        const TilePlan want = PlanTiles(lonLat.set, nullptr, FixedHeight(), 200, nullptr, 0);
        ASSERT_GT(want.tiles.size(), 10u);
        // The far footprint's box stayed as stored: the root's box reaches out to it.
        EXPECT_GE(want.tiles[0].box.maxX, 1e30);
        for (unsigned workers : {0u, 1u, 3u}) {
            SCOPED_TRACE(std::to_string(count) + " features, " + std::to_string(workers) + " helpers");
            const TilePlan plan = PlanTiles(projected.set, nullptr, FixedHeight(), 200, &transform, workers);
            ASSERT_EQ(plan.features.size(), geometries.size());
            for (std::size_t i = 0; i < geometries.size(); ++i) ASSERT_EQ(plan.features[i], geometries[i].get());
            EXPECT_TRUE(plan.heights.empty());
            ExpectSameTiles(plan.tiles, want.tiles);
        }
    }
}

// One footprint: the root's box is the box of its corners as PROJ transforms them from the
// EPSG definition of the zone.
TEST(TilePlan, AFootprintsBoxIsWherePROJPutsItsCorners) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("utm.prj"), kUtm33nPrj));
    CWgs84Transform transform;
    ASSERT_EQ(transform.Open(dir.File("utm.prj")), PrjVerdict::Transformed);
    const double minX = 601234.5, minY = 5341234.5, size = 250.0;
    Geometries geometries;
    geometries.push_back(Square(0, minX, minY, size));
    Layer layer(geometries);
    const TilePlan plan = PlanTiles(layer.set, nullptr, FixedHeight(), 200, &transform, 0);
    ASSERT_EQ(plan.tiles.size(), 1u);

    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:32633", "EPSG:4326", nullptr);
    PJ* op = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    ASSERT_NE(op, nullptr);
    GeoRect want{1e300, 1e300, -1e300, -1e300};
    for (const double x : {minX, minX + size}) {
        for (const double y : {minY, minY + size}) {
            const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(x, y, 0, 0));
            want = GeoRect{std::min(want.minX, c.xy.x), std::min(want.minY, c.xy.y), std::max(want.maxX, c.xy.x),
                           std::max(want.maxY, c.xy.y)};
        }
    }
    proj_destroy(op);
    proj_destroy(raw);
    proj_context_destroy(ctx);

    const GeoRect& box = plan.tiles[0].box;
    EXPECT_NEAR(box.minX, want.minX, 1e-9);
    EXPECT_NEAR(box.minY, want.minY, 1e-9);
    EXPECT_NEAR(box.maxX, want.maxX, 1e-9);
    EXPECT_NEAR(box.maxY, want.maxY, 1e-9);
    EXPECT_EQ(plan.tiles[0].features, std::vector<int>{0});
}

}  // namespace
