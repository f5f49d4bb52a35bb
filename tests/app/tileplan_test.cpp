// The tile plan of a projected layer: the same plan on the calling thread alone and with
// helpers, in one pass over the boxes or in several, as transforming each feature's four
// corners on their own gives it; a box a corner of which does not transform stays as stored.
#include "app/tileplan.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Square footprints of a few metres to some tens, spread over some 30 km near Vienna in UTM
// zone 33N; the one at far lies far outside the projection.
Geometries Footprints(int count, int far) {
    Geometries geometries;
    for (int i = 0; i < count; ++i) {
        double x = 590000.0 + std::fmod(i * 1234.567, 30000.0), y = 5330000.0 + std::fmod(i * 2345.678, 30000.0);
        if (i == far) x = y = 1e30;
        const double size = 4.0 + (i % 13) * 3.0;
        double xs[] = {x, x, x + size, x + size, x};
        double ys[] = {y, y + size, y + size, y, y};
        const int start = 0, type = SHPP_RING;
        SHPObject* shape = SHPCreateObject(SHPT_POLYGON, i, 1, &start, &type, 5, xs, ys, nullptr, nullptr);
        geometries.push_back(std::make_unique<CShapeGeometry>(i, kGeometryPolygon, shape));
    }
    return geometries;
}

// The tiles as one feature after another makes them: its four corners transformed together.
std::vector<Tile> OneByOne(const Geometries& geometries, const CWgs84Transform& transform, std::size_t tileSize) {
    std::vector<TileFeature> features;
    GeoRect bounds;
    for (const auto& geometry : geometries) {
        GeoRect box;
        geometry->GetBounds(box);
        double x[4] = {box.minX, box.maxX, box.minX, box.maxX};
        double y[4] = {box.minY, box.minY, box.maxY, box.maxY};
        if (transform.Transform(x, y, 4)) {
            box = GeoRect{*std::min_element(x, x + 4), *std::min_element(y, y + 4), *std::max_element(x, x + 4),
                          *std::max_element(y, y + 4)};
        }
        TileFeature f;
        f.index = static_cast<int>(features.size());
        f.x = (box.minX + box.maxX) / 2;
        f.y = (box.minY + box.maxY) / 2;
        f.area = static_cast<float>((box.maxX - box.minX) * (box.maxY - box.minY));
        f.height = 10.0f;
        if (features.empty()) {
            bounds = box;
        } else {
            bounds = GeoRect{std::min(bounds.minX, box.minX), std::min(bounds.minY, box.minY),
                             std::max(bounds.maxX, box.maxX), std::max(bounds.maxY, box.maxY)};
        }
        features.push_back(f);
    }
    return BuildTiles(std::move(features), bounds, tileSize);
}

bool SameBits(const GeoRect& a, const GeoRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TilePlan, AProjectedLayerIsPlannedAsFeatureByFeatureOnAnyNumberOfThreads) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("utm.prj"), kUtm33nPrj));
    CWgs84Transform transform;
    ASSERT_EQ(transform.Open(dir.File("utm.prj")), PrjVerdict::Transformed);
    HeightSettings height;
    height.fixed = 10;
    // One pass over the boxes, and more than one.
    for (int count : {3000, 20000}) {
        const Geometries geometries = Footprints(count, count / 3);
        CGeometrySet set(kCategoryGeometry, kGeometryPolygon, nullptr);
        for (const auto& geometry : geometries) set.Add(geometry.get());
        const std::vector<Tile> want = OneByOne(geometries, transform, 200);
        ASSERT_GT(want.size(), 10u);
        for (unsigned workers : {0u, 1u, 3u}) {
            SCOPED_TRACE(std::to_string(count) + " features, " + std::to_string(workers) + " helpers");
            const TilePlan plan = PlanTiles(set, nullptr, height, 200, &transform, workers);
            ASSERT_EQ(plan.features.size(), geometries.size());
            EXPECT_TRUE(plan.heights.empty());
            ASSERT_EQ(plan.tiles.size(), want.size());
            for (std::size_t t = 0; t < want.size(); ++t) {
                EXPECT_EQ(plan.tiles[t].Name(), want[t].Name()) << "tile " << t;
                EXPECT_TRUE(SameBits(plan.tiles[t].box, want[t].box)) << "tile " << t;
                EXPECT_EQ(plan.tiles[t].features, want[t].features) << "tile " << t;
                EXPECT_EQ(plan.tiles[t].children, want[t].children) << "tile " << t;
            }
        }
        // The far footprint's box stayed as stored: the root's box reaches out to it.
        EXPECT_GE(want[0].box.maxX, 1e30);
    }
}

}  // namespace
