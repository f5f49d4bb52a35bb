// The store a layer keeps its shape records in: what a kept record holds, records spread over
// several mappings and one larger than any mapping, and geometries living in the store that
// are deleted like any other feature. The sanitizer builds catch any free of store memory.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "spatial/features.h"
#include "spatial/shapestore.h"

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

void ExpectSameXY(const SHPObject& kept, const SHPObject& from) {
    ASSERT_EQ(kept.nVertices, from.nVertices);
    for (int k = 0; k < from.nVertices; ++k) {
        ASSERT_EQ(kept.padfX[k], from.padfX[k]) << k;
        ASSERT_EQ(kept.padfY[k], from.padfY[k]) << k;
    }
}

TEST(ShapeStore, KeptRecordHoldsHeaderCoordinatesAndOnlyTheStartsItNeeds) {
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
        SHPObject* kept = store.KeepXY(*from);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->nSHPType, SHPT_POLYGON);
        EXPECT_EQ(kept->nShapeId, 7);
        EXPECT_EQ(kept->nParts, static_cast<int>(c.starts.size()));
        EXPECT_EQ(kept->dfXMin, from->dfXMin);
        EXPECT_EQ(kept->dfYMin, from->dfYMin);
        EXPECT_EQ(kept->dfXMax, from->dfXMax);
        EXPECT_EQ(kept->dfYMax, from->dfYMax);
        ExpectSameXY(*kept, *from);
        EXPECT_EQ(kept->padfZ, nullptr);
        EXPECT_EQ(kept->padfM, nullptr);
        EXPECT_EQ(kept->panPartType, nullptr);
        ASSERT_EQ(kept->panPartStart != nullptr, c.keepsStarts);
        for (std::size_t p = 0; c.keepsStarts && p < c.starts.size(); ++p) EXPECT_EQ(kept->panPartStart[p], c.starts[p]);
        // The memory is the store's: destroying the record frees nothing.
        SHPDestroyObject(kept);
    }
}

TEST(ShapeStore, RecordsOverManyMappingsAndOneLargerThanAnyStayIntact) {
    CShapeStore store;
    store.Reserve(1024);
    std::vector<SHPObject*> kept;
    // About 40 MiB of small records: the reserved mapping and several more fill up.
    for (int i = 0; i < 100000; ++i) {
        ShapePtr from = MakePolygon(25, {0}, i * 100.0);
        kept.push_back(store.KeepXY(*from));
        ASSERT_NE(kept.back(), nullptr);
    }
    ShapePtr large = MakePolygon(1 << 20, {0, 1 << 19});
    SHPObject* keptLarge = store.KeepXY(*large);
    ASSERT_NE(keptLarge, nullptr);
    ExpectSameXY(*keptLarge, *large);
    EXPECT_EQ(keptLarge->panPartStart[1], 1 << 19);

    for (int i = 0; i < 100000; i += 997) {
        ShapePtr from = MakePolygon(25, {0}, i * 100.0);
        ExpectSameXY(*kept[static_cast<std::size_t>(i)], *from);
    }
    for (SHPObject* shape : kept) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(shape) % alignof(SHPObject), 0u);
        SHPDestroyObject(shape);
    }
    SHPDestroyObject(keptLarge);
}

// A loader's pattern: a reservation large enough for a filling thread, records handed out
// while it runs ahead, more records than the reservation holds, and the fill ended early or
// never begun. The thread sanitizer build watches the hand-over.
TEST(ShapeStore, RecordsHandedOutWhileTheStoreFillsAhead) {
    struct Case {
        const char* name;
        std::size_t reserve;
        int records;
        bool fill;
        bool endEarly;
    };
    const Case cases[] = {
        {"fill over the whole load", std::size_t{64} << 20, 20000, true, false},
        {"load outgrows the reservation", std::size_t{24} << 20, 120000, true, false},
        {"fill ended half-way", std::size_t{64} << 20, 20000, true, true},
        {"no fill", std::size_t{64} << 20, 20000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShapeStore store;
        store.Reserve(c.reserve);
        if (c.fill) store.BeginFill();
        std::vector<SHPObject*> kept;
        for (int i = 0; i < c.records; ++i) {
            if (c.endEarly && i == c.records / 2) store.EndFill();
            ShapePtr from = MakePolygon(9, {0, 5}, i * 10.0);
            kept.push_back(store.KeepXY(*from));
            ASSERT_NE(kept.back(), nullptr);
        }
        store.EndFill();
        for (int i = 0; i < c.records; i += 101) {
            ShapePtr from = MakePolygon(9, {0, 5}, i * 10.0);
            ExpectSameXY(*kept[static_cast<std::size_t>(i)], *from);
            EXPECT_EQ(kept[static_cast<std::size_t>(i)]->panPartStart[1], 5);
        }
        for (SHPObject* shape : kept) SHPDestroyObject(shape);
        store.Release();
    }
}

TEST(ShapeStore, StoredGeometryIsDeletedThroughItsBaseAndAStoreReleasedEmptyIsReusable) {
    CShapeStore store;
    for (int round = 0; round < 2; ++round) {
        {
            COwnedGeometrySet set(kGeometryPolygon, nullptr);
            for (int i = 0; i < 3; ++i) {
                ShapePtr from = MakePolygon(4 + i, {0});
                set.Add(new (store) CStoredShapeGeometry(i, kGeometryPolygon, store.KeepXY(*from)));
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
