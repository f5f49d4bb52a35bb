// The store a layer keeps its geometries in: what a kept geometry holds of its record,
// geometries spread over several mappings and one larger than any mapping, and geometries
// living in the store that are deleted like any other feature. The sanitizer builds catch any
// free of store memory.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "spatial/features.h"
#include "spatial/detail/shapestore.h"

namespace {

struct ShapeDeleter {
    void operator()(SHPObject* shape) const { SHPDestroyObject(shape); }
};
using ShapePtr = std::unique_ptr<SHPObject, ShapeDeleter>;

// A polygon of vertices (k, -k) for k from base, in parts starting at starts.
ShapePtr MakePolygon(int vertices, const std::vector<int>& starts, double base = 0.0) {
    std::vector<double> xs;
    std::vector<double> ys;
    for (int k = 0; k < vertices; ++k) {
        xs.push_back(base + k);
        ys.push_back(-(base + k));
    }
    std::vector<int> types(starts.size(), SHPP_RING);
    ShapePtr shape(SHPCreateObject(SHPT_POLYGON, 7, static_cast<int>(starts.size()), starts.data(),
                                   types.data(), vertices, xs.data(), ys.data(), nullptr, nullptr));
    // shapelib makes every first part start at 0; a damaged file need not.
    for (std::size_t p = 0; p < starts.size(); ++p) shape->panPartStart[p] = starts[p];
    return shape;
}

void ExpectSameXY(const ShapeXY& kept, const SHPObject& from) {
    ASSERT_EQ(kept.vertices, from.nVertices);
    for (int k = 0; k < from.nVertices; ++k) {
        ASSERT_EQ(kept.x[k], from.padfX[k]) << k;
        ASSERT_EQ(kept.y[k], from.padfY[k]) << k;
    }
}

TEST(ShapeStore, KeptGeometryHoldsCountsBoxCoordinatesAndOnlyTheStartsItNeeds) {
    struct Case {
        const char* name;
        std::vector<int> starts;
        bool keepsStarts;
    };
    const Case cases[] = {
        {"one part at 0", {0}, false},
        {"one part starting later", {2}, true},
        {"three parts", {0, 4, 7}, true},
    };
    CShapeStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr from = MakePolygon(10, c.starts);
        CStoredShapeGeometry* kept = store.Keep(7, kGeometryPolygon, *from);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetId(), 7);
        EXPECT_EQ(kept->GetGeometryKind(), kGeometryPolygon);
        const ShapeXY& xy = kept->Shape();
        EXPECT_EQ(xy.parts, static_cast<int>(c.starts.size()));
        EXPECT_EQ(xy.box.minX, from->dfXMin);
        EXPECT_EQ(xy.box.minY, from->dfYMin);
        EXPECT_EQ(xy.box.maxX, from->dfXMax);
        EXPECT_EQ(xy.box.maxY, from->dfYMax);
        ExpectSameXY(xy, *from);
        ASSERT_EQ(xy.partStarts != nullptr, c.keepsStarts);
        for (std::size_t p = 0; c.keepsStarts && p < c.starts.size(); ++p) EXPECT_EQ(xy.partStarts[p], c.starts[p]);
        // Its arrays lie right after it, in the store.
        EXPECT_GT(reinterpret_cast<const char*>(xy.x), reinterpret_cast<const char*>(kept));
        // The memory is the store's: deleting the geometry frees nothing.
        delete kept;
    }
}

TEST(ShapeStore, GeometriesOverManyMappingsAndOneLargerThanAnyStayIntact) {
    CShapeStore store;
    store.Reserve(1024);
    std::vector<CStoredShapeGeometry*> kept;
    // About 25 MiB of small geometries: the reserved mapping and several more fill up.
    for (int i = 0; i < 100000; ++i) {
        ShapePtr from = MakePolygon(25, {0}, i * 100.0);
        kept.push_back(store.Keep(i, kGeometryPolygon, *from));
        ASSERT_NE(kept.back(), nullptr);
    }
    ShapePtr large = MakePolygon(1 << 20, {0, 1 << 19});
    CStoredShapeGeometry* keptLarge = store.Keep(0, kGeometryPolygon, *large);
    ASSERT_NE(keptLarge, nullptr);
    ExpectSameXY(keptLarge->Shape(), *large);
    EXPECT_EQ(keptLarge->Shape().partStarts[1], 1 << 19);

    for (int i = 0; i < 100000; i += 997) {
        ShapePtr from = MakePolygon(25, {0}, i * 100.0);
        ExpectSameXY(kept[static_cast<std::size_t>(i)]->Shape(), *from);
    }
    for (CStoredShapeGeometry* geometry : kept) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(geometry) % alignof(CStoredShapeGeometry), 0u);
        delete geometry;
    }
    delete keptLarge;
}

TEST(ShapeStore, StoredGeometryIsDeletedThroughItsBaseAndAStoreReleasedEmptyIsReusable) {
    CShapeStore store;
    for (int round = 0; round < 2; ++round) {
        {
            COwnedGeometrySet set(kGeometryPolygon, nullptr);
            for (int i = 0; i < 3; ++i) {
                ShapePtr from = MakePolygon(4 + i, {0});
                set.Add(store.Keep(i, kGeometryPolygon, *from));
            }
            auto* geometry = static_cast<CGeometry*>(set.GetById(2));
            ASSERT_NE(geometry, nullptr);
            EXPECT_EQ(geometry->GetVertexCount(), 6);
            GeoPoint vertex;
            geometry->GetPartVertex(0, 5, vertex);
            EXPECT_EQ(vertex.x, 5.0);
            EXPECT_EQ(vertex.y, -5.0);
            EXPECT_TRUE(set.RemoveAt(0));
        }
        store.Release();
    }
}

}  // namespace
