// The loader's threads: a layer read by any number of them holds the same geometries in the
// same order, and the records it could not read are reported in record order, whichever
// thread met them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "spatial/detail/shapeio.h"
#include "spatial/detail/shapeloader.h"
#include "spatial/detail/shapestore.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using shapewriter::Shape;

TEST(ShapeLoader, AnyNumberOfThreadsLoadsTheSameSetAndReportsDamageInRecordOrder) {
    TestDir dir;
    constexpr int kRecords = 70000;  // 35 chunks: enough for eight readers
    const std::string path = dir.File("layer.shp");
    std::vector<Shape> shapes;
    for (int i = 0; i < kRecords; ++i) shapes.push_back(Shape{{shapewriter::Rectangle(i, 0, i + 1, 1)}});
    ASSERT_TRUE(shapewriter::WriteShapes(path, shapewriter::kPolygon, shapes));
    // Damaged records in many chunks, so that several threads meet one, the first and the
    // last record among them. Every five-point square is 136 bytes; a huge part count makes
    // shapelib refuse the record.
    std::vector<int> damaged = {0, 5, 2047, 2048, 3 * 2048 + 1, kRecords - 1};
    for (int k = 5; k < 33; k += 3) damaged.insert(damaged.end() - 1, k * 2048 + k);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        const unsigned char hugeParts[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        for (int record : damaged) {
            file.seekp(100 + 136 * static_cast<std::streamoff>(record) + 44);
            file.write(reinterpret_cast<const char*>(hugeParts), 4);
        }
    }
    for (unsigned threads : {1u, 2u, 3u, 8u, 64u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ShpHandlePtr shp = OpenShapeForReading(path);
        ASSERT_NE(shp, nullptr);
        CStoredGeometrySet set(kGeometryPolygon, nullptr);
        CLeftOutLog leftOut;
        bool outOfMemory = true;
        ASSERT_EQ(LoadShapes(shp.get(), set, LoadProgress(), nullptr, threads, leftOut, &outOfMemory),
                  kRecords - static_cast<int>(damaged.size()));
        EXPECT_FALSE(outOfMemory);

        ASSERT_EQ(leftOut.Count(), static_cast<int>(damaged.size()));
        std::vector<int> reported;
        for (const LeftOutRecord& record : leftOut.First()) reported.push_back(record.record);
        const std::size_t kept = reported.size();
        EXPECT_EQ(reported, std::vector<int>(damaged.begin(), damaged.begin() + static_cast<long>(kept)));

        FeatureCursor cursor = set.Begin();
        std::size_t skipped = 0;
        for (int id = 0; id < kRecords; ++id) {
            if (skipped < damaged.size() && damaged[skipped] == id) {
                ++skipped;
                continue;
            }
            auto* geometry = static_cast<CGeometry*>(set.Next(cursor));
            ASSERT_NE(geometry, nullptr) << id;
            ASSERT_EQ(geometry->GetId(), id);
            GeoPoint corner;
            geometry->GetPartVertex(0, 2, corner);
            ASSERT_EQ(corner.x, id + 1.0) << id;
        }
        EXPECT_EQ(set.Next(cursor), nullptr);
    }
}

// A twin reads the file its original opened, after another file took its name.
TEST(ShapeLoader, TwinReadsTheFileItsOriginalOpened) {
    TestDir dir;
    const std::string path = dir.File("layer.shp");
    ASSERT_TRUE(shapewriter::WriteShapes(path, shapewriter::kPolygon, {Shape{{shapewriter::Rectangle(0, 0, 1, 1)}}}));
    const std::string other = dir.File("other.shp");
    ASSERT_TRUE(shapewriter::WriteShapes(other, shapewriter::kPolygon, {Shape{{shapewriter::Rectangle(0, 5, 1, 6)}}}));
    ShpHandlePtr shp = OpenShapeForReading(path);
    ASSERT_NE(shp, nullptr);
    std::rename(other.c_str(), path.c_str());
    ShpTwinPtr twin = TwinOfShape(shp.get());
    ASSERT_NE(twin, nullptr);
    ShapePtr shape(SHPReadObject(twin.get(), 0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->dfYMin, 0.0);
    EXPECT_EQ(twin->nRecords, 1);
    EXPECT_EQ(TwinOfShape(nullptr), nullptr);
}

}  // namespace
