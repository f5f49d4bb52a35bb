// The shape layer over shapefiles written at test time: which paths and shape types open,
// the header bounds shared with the set, the progress messages of a load, the stop flag,
// lookups by id, unreadable records, and a layer opened twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "spatial/detail/shapegeometry.h"
#include "spatial/features.h"
#include "spatial/sources.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

namespace fs = std::filesystem;
using shapewriter::Shape;

// n unit squares side by side: square i spans x from i to i + 1 and y from 0 to 1.
std::vector<Shape> Squares(int n) {
    std::vector<Shape> shapes;
    for (int i = 0; i < n; ++i) shapes.push_back(Shape{{shapewriter::Rectangle(i, 0, i + 1, 1)}});
    return shapes;
}

// Writes n squares as a polygon shapefile in dir and returns the .shp path.
std::string WriteSquares(const TestDir& dir, int n, const std::string& name = "layer.shp") {
    const std::string path = dir.File(name);
    EXPECT_TRUE(shapewriter::WriteShapes(path, shapewriter::kPolygon, Squares(n)));
    return path;
}

// Takes every queued message, checking that each is a progress message naming the layer;
// returns the progress values in order.
std::vector<int> TakeProgress(MessageReceiver& receiver, const CShapeLayer& layer) {
    std::vector<int> values;
    WindowMessage msg;
    while (receiver.Take(msg)) {
        EXPECT_EQ(msg.message, kLoadProgressMessage);
        EXPECT_EQ(msg.lParam, static_cast<const void*>(&layer.GetName()));
        values.push_back(static_cast<int>(msg.wParam));
    }
    return values;
}

// first, first + step, ... up to last, then count more copies of last.
std::vector<int> Values(int first, int last, int step, int repeatsOfLast = 0) {
    std::vector<int> values;
    for (int v = first; v <= last; v += step) values.push_back(v);
    values.insert(values.end(), static_cast<std::size_t>(repeatsOfLast), last);
    return values;
}

CGeometrySet* GeometrySetOf(const CShapeLayer& layer) {
    return dynamic_cast<CGeometrySet*>(layer.GetContent());
}

TEST(ShapeLayer, OpenTakesOnlyAnExistingShpOrSHPWithItsIndex) {
    struct Case {
        const char* description;
        // Writes what the case needs into the folder and returns the path to open.
        std::function<std::string(const TestDir&)> prepare;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"lower-case .shp", [](const TestDir& d) { return WriteSquares(d, 2); }, true},
        {"upper-case .SHP",
         [](const TestDir& d) {
             fs::copy_file(WriteSquares(d, 2), d.File("layer.SHP"));
             return d.File("layer.SHP");
         },
         true},
        {"nothing at the path", [](const TestDir& d) { return d.File("missing.shp"); }, false},
        {"mixed-case .Shp beside a valid layer.shp",
         [](const TestDir& d) {
             fs::copy_file(WriteSquares(d, 2), d.File("layer.Shp"));
             return d.File("layer.Shp");
         },
         false},
        {".bak after .shp, though shapelib would find layer.shp.shp",
         [](const TestDir& d) {
             fs::copy_file(WriteSquares(d, 2, "layer.shp.shp"), d.File("layer.shp.bak"));
             return d.File("layer.shp.bak");
         },
         false},
        {"no extension, though shapelib would find layer.shp",
         [](const TestDir& d) {
             fs::copy_file(WriteSquares(d, 2), d.File("layer"));
             return d.File("layer");
         },
         false},
        {"the .shx index is missing",
         [](const TestDir& d) {
             const std::string path = WriteSquares(d, 2);
             fs::remove(d.File("layer.shx"));
             return path;
         },
         false},
        {"a directory named like a shapefile",
         [](const TestDir& d) {
             fs::create_directory(d.File("folder.shp"));
             return d.File("folder.shp");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        TestDir dir;
        CShapeLayer layer("shp", c.prepare(dir));
        EXPECT_EQ(layer.Open(nullptr, nullptr, true), c.opens);
        EXPECT_EQ(layer.GetContent() != nullptr, c.opens);
        EXPECT_EQ(layer.HeaderRead(), c.opens);
        EXPECT_FALSE(layer.IsLoaded());
    }
}

TEST(ShapeLayer, OpenChoosesTheSetKindFromTheShapeType) {
    const Shape point{{{{3, 4}}}};
    const Shape line{{{{0, 0}, {5, 5}}}};
    const Shape square{{shapewriter::Rectangle(0, 0, 1, 1)}};
    struct Case {
        const char* description;
        int shapeType;
        Shape shape;
        bool opens;
        int kind;
    };
    const std::vector<Case> cases = {
        {"point", shapewriter::kPoint, point, true, kGeometryPoint},
        {"arc", shapewriter::kArc, line, true, kGeometryLine},
        {"polygon", shapewriter::kPolygon, square, true, kGeometryPolygon},
        {"PolygonZ is refused", shapewriter::kPolygonZ, square, false, -1},
        {"multipoint is refused", shapewriter::kMultiPoint, point, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        TestDir dir;
        const std::string path = dir.File("kind.shp");
        ASSERT_TRUE(shapewriter::WriteShapes(path, c.shapeType, {c.shape, c.shape}));
        CShapeLayer layer("shp", path);
        EXPECT_EQ(layer.Open(nullptr, nullptr, true), c.opens);
        // A refused type has still been read from the header, and the file stays open.
        EXPECT_TRUE(layer.HeaderRead());
        EXPECT_EQ(layer.GetShapeType(), c.shapeType);
        EXPECT_EQ(layer.GetShapeCount(), 2);
        CGeometrySet* set = GeometrySetOf(layer);
        if (c.opens) {
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->GetGeometryKind(), c.kind);
            EXPECT_EQ(set->GetCategory(), kCategoryGeometry);
            EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, true), 2);
        } else {
            EXPECT_EQ(layer.GetContent(), nullptr);
            EXPECT_EQ(layer.Load(nullptr, nullptr, nullptr, true), 0);
            EXPECT_EQ(layer.GetFeature(0), nullptr);
        }
    }
}

TEST(ShapeLayer, BoundsComeFromTheHeaderAndAreSharedWithTheSet) {
    TestDir dir;
    const std::string path = dir.File("bounds.shp");
    ASSERT_TRUE(shapewriter::WriteShapes(
        path, shapewriter::kPolygon,
        {Shape{{shapewriter::Rectangle(1, 2, 5, 7)}}, Shape{{shapewriter::Rectangle(3, -4, 9, 6)}}}));
    CShapeLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));

    GeoRect bounds;
    layer.GetBounds(bounds);
    EXPECT_DOUBLE_EQ(bounds.minX, 1.0);
    EXPECT_DOUBLE_EQ(bounds.minY, -4.0);
    EXPECT_DOUBLE_EQ(bounds.maxX, 9.0);
    EXPECT_DOUBLE_EQ(bounds.maxY, 7.0);

    layer.SetBounds(GeoRect{0, 0, 10, 10});
    ASSERT_EQ(layer.Load(nullptr, nullptr, nullptr, true), 2);
    layer.GetBounds(bounds);
    EXPECT_DOUBLE_EQ(bounds.minX, 0.0) << "Load keeps the bounds it was given";
    EXPECT_DOUBLE_EQ(bounds.maxY, 10.0);

    // The set grows the layer's own rectangle (it holds two already, so no widening).
    CGeometrySet* set = GeometrySetOf(layer);
    ASSERT_NE(set, nullptr);
    class Wide : public CSpatialFeature {
    public:
        Wide() : CSpatialFeature(99) {}
        void GetBounds(GeoRect& b) override { b = GeoRect{5, 5, 20, 8}; }
    };
    set->AddWithBounds(new Wide);
    layer.GetBounds(bounds);
    EXPECT_DOUBLE_EQ(bounds.minX, 0.0);
    EXPECT_DOUBLE_EQ(bounds.minY, 0.0);
    EXPECT_DOUBLE_EQ(bounds.maxX, 20.0);
    EXPECT_DOUBLE_EQ(bounds.maxY, 10.0);
}

TEST(ShapeLayer, LoadPostsAboutTwentyProgressMessages) {
    struct Case {
        int records;
        std::vector<int> values;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {5}},
        {10, Values(5, 50, 5)},
        {39, Values(5, 100, 5, 19)},
        {45, Values(5, 100, 5, 3)},  // 23 messages, the last four at 100
        {100, Values(5, 100, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records");
        TestDir dir;
        CShapeLayer layer("shp", WriteSquares(dir, c.records));
        ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
        MessageReceiver receiver;
        bool stop = false;
        EXPECT_EQ(layer.Load(nullptr, &stop, &receiver, true), c.records);
        EXPECT_TRUE(layer.IsLoaded());
        EXPECT_EQ(TakeProgress(receiver, layer), c.values);
    }
}

TEST(ShapeLayer, SecondLoadReportsTheCountWithoutReadingOrPosting) {
    TestDir dir;
    CShapeLayer layer("shp", WriteSquares(dir, 12));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    MessageReceiver receiver;
    ASSERT_EQ(layer.Load(nullptr, nullptr, &receiver, true), 12);
    CFeature* before = layer.GetFeature(5);
    TakeProgress(receiver, layer);

    EXPECT_EQ(layer.Load(nullptr, nullptr, &receiver, true), 12);
    EXPECT_EQ(receiver.Pending(), 0u);
    EXPECT_EQ(layer.GetFeature(5), before) << "the geometries were not read again";
}

TEST(ShapeLayer, StopFlagSetBeforeLoadReadsNothingButCountsAsLoaded) {
    TestDir dir;
    CShapeLayer layer("shp", WriteSquares(dir, 8));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    MessageReceiver receiver;
    bool stop = true;
    EXPECT_EQ(layer.Load(nullptr, &stop, &receiver, true), 0);
    EXPECT_TRUE(layer.IsLoaded());
    EXPECT_EQ(receiver.Pending(), 0u);
    EXPECT_EQ(layer.GetFeature(0), nullptr);

    stop = false;
    EXPECT_EQ(layer.Load(nullptr, &stop, &receiver, true), 0);
    EXPECT_EQ(receiver.Pending(), 0u);
}

TEST(ShapeLayer, GetFeatureReturnsTheGeometryOfThatRecord) {
    TestDir dir;
    CShapeLayer layer("shp", WriteSquares(dir, 4));
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    ASSERT_EQ(layer.Load(nullptr, nullptr, nullptr, true), 4);

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        CShapeXYGeometry* geometry = dynamic_cast<CShapeXYGeometry*>(layer.GetFeature(i));
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->GetId(), i);
        EXPECT_EQ(geometry->GetGeometryKind(), kGeometryPolygon);
        EXPECT_EQ(geometry->GetPartCount(), 1);
        EXPECT_EQ(geometry->GetPartVertexCount(0), 5);
        GeoRect bounds;
        geometry->GetBounds(bounds);
        EXPECT_DOUBLE_EQ(bounds.minX, i);
        EXPECT_DOUBLE_EQ(bounds.maxX, i + 1);
        GeoPoint vertex;
        geometry->GetPartVertex(0, 2, vertex);
        EXPECT_DOUBLE_EQ(vertex.x, i + 1);
        EXPECT_DOUBLE_EQ(vertex.y, 1.0);
        // One part starting at 0 needs no part starts kept.
        EXPECT_EQ(geometry->Shape().partStarts, nullptr);
    }
    EXPECT_EQ(layer.GetFeature(4), nullptr);
    EXPECT_EQ(layer.GetFeature(-1), nullptr);
}

TEST(ShapeLayer, LoadAndGetFeatureWithoutASetGiveNothing) {
    TestDir dir;
    CShapeLayer never("shp", WriteSquares(dir, 3));
    EXPECT_EQ(never.Load(nullptr, nullptr, nullptr, true), 0);
    EXPECT_EQ(never.GetFeature(0), nullptr);
    EXPECT_FALSE(never.IsLoaded());

    CShapeLayer failed("shp", dir.File("missing.shp"));
    EXPECT_FALSE(failed.Open(nullptr, nullptr, true));
    EXPECT_EQ(failed.Load(nullptr, nullptr, nullptr, true), 0);
    EXPECT_EQ(failed.GetFeature(0), nullptr);
    EXPECT_FALSE(failed.IsLoaded());
}

TEST(ShapeLayer, UnreadableRecordIsLeftOutAndStillCountsForProgress) {
    TestDir dir;
    const std::string path = WriteSquares(dir, 3);
    {
        // Record 1 starts at byte 100 + 136 (8 header bytes + 128 of a five-point polygon);
        // its part count sits 44 bytes in. A huge count makes shapelib refuse the record.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        file.seekp(100 + 136 + 44);
        const unsigned char hugeParts[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        file.write(reinterpret_cast<const char*>(hugeParts), 4);
    }
    CShapeLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    MessageReceiver receiver;
    EXPECT_EQ(layer.Load(nullptr, nullptr, &receiver, true), 2);
    EXPECT_EQ(TakeProgress(receiver, layer), Values(5, 15, 5));

    ASSERT_NE(layer.GetFeature(0), nullptr);
    EXPECT_EQ(layer.GetFeature(1), nullptr);
    CFeature* third = layer.GetFeature(2);
    ASSERT_NE(third, nullptr) << "found by scanning, at position 1";
    EXPECT_EQ(third->GetId(), 2);
}

// A layer large enough to be read by several threads, taking chunks of 2048 records in turn:
// unreadable records in the chunks of several, the last record among them, and still every
// other record in the set in record order, the progress as one thread posts it; the same
// again after the layer is opened anew, and after the file was renamed.
TEST(ShapeLayer, LargeLayerLoadsEveryReadableRecordInOrder) {
    TestDir dir;
    constexpr int kRecords = 40000;
    const std::string path = WriteSquares(dir, kRecords);
    const std::vector<int> damaged = {5, 2048 + 7, 3 * 2048, 6 * 2048 + 100, kRecords - 1};
    {
        // Every record of a five-point square is 136 bytes; a huge part count makes shapelib
        // refuse one.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        const unsigned char hugeParts[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        for (int record : damaged) {
            file.seekp(100 + 136 * static_cast<std::streamoff>(record) + 44);
            file.write(reinterpret_cast<const char*>(hugeParts), 4);
        }
    }
    CShapeLayer layer("shp", path);
    // The last round takes the file away once it is open: every reader reads it through the
    // handle the layer opened.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
        // The layer's own handle still reads the file under its new name.
        if (round == 2) fs::rename(path, dir.File("moved.shp"));
        MessageReceiver receiver;
        bool stop = false;
        ASSERT_EQ(layer.Load(nullptr, &stop, &receiver, true), kRecords - static_cast<int>(damaged.size()));
        EXPECT_EQ(TakeProgress(receiver, layer), Values(5, 100, 5));

        CGeometrySet* set = GeometrySetOf(layer);
        ASSERT_NE(set, nullptr);
        FeatureCursor cursor = set->Begin();
        std::size_t skipped = 0;
        for (int id = 0; id < kRecords; ++id) {
            if (skipped < damaged.size() && damaged[skipped] == id) {
                ++skipped;
                continue;
            }
            auto* geometry = static_cast<CGeometry*>(set->Next(cursor));
            ASSERT_NE(geometry, nullptr) << id;
            ASSERT_EQ(geometry->GetId(), id);
            GeoPoint corner;
            geometry->GetPartVertex(0, 2, corner);
            ASSERT_EQ(corner.x, id + 1.0) << id;
            ASSERT_EQ(corner.y, 1.0) << id;
        }
        EXPECT_EQ(set->Next(cursor), nullptr);
    }
}

// Another shapefile renamed over the path between Open and Load, with the same number of
// records of the same sizes (so the same index): the layer still holds the file it opened,
// every record of it, although a second reader would open the path again.
TEST(ShapeLayer, LargeLayerReplacedAfterOpenLoadsTheFileThatWasOpened) {
    TestDir dir;
    constexpr int kRecords = 40000;
    const std::string path = WriteSquares(dir, kRecords);
    std::vector<Shape> raised;
    for (int i = 0; i < kRecords; ++i) raised.push_back(Shape{{shapewriter::Rectangle(i, 10, i + 1, 11)}});
    const std::string other = dir.File("other.shp");
    ASSERT_TRUE(shapewriter::WriteShapes(other, shapewriter::kPolygon, raised));

    CShapeLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    fs::rename(other, path);
    fs::rename(dir.File("other.shx"), dir.File("layer.shx"));
    ASSERT_EQ(layer.Load(nullptr, nullptr, nullptr, true), kRecords);

    CGeometrySet* set = GeometrySetOf(layer);
    ASSERT_NE(set, nullptr);
    FeatureCursor cursor = set->Begin();
    for (int id = 0; id < kRecords; ++id) {
        auto* geometry = static_cast<CGeometry*>(set->Next(cursor));
        ASSERT_NE(geometry, nullptr) << id;
        GeoPoint corner;
        geometry->GetPartVertex(0, 2, corner);
        ASSERT_EQ(corner.y, 1.0) << "record " << id << " comes from the file renamed over the path";
    }
}

TEST(ShapeLayer, SecondOpenStartsAfresh) {
    TestDir dir;
    const std::string path = WriteSquares(dir, 3);
    CShapeLayer layer("shp", path);
    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    ASSERT_EQ(layer.Load(nullptr, nullptr, nullptr, true), 3);

    ASSERT_TRUE(layer.Open(nullptr, nullptr, true));
    EXPECT_FALSE(layer.IsLoaded());
    ASSERT_NE(layer.GetContent(), nullptr);
    EXPECT_EQ(layer.GetContent()->GetCount(), 0);
    MessageReceiver receiver;
    EXPECT_EQ(layer.Load(nullptr, nullptr, &receiver, true), 3);
    EXPECT_EQ(receiver.Pending(), 3u);

    // Opening again after the file has gone leaves a closed layer without a set.
    fs::remove(path);
    EXPECT_FALSE(layer.Open(nullptr, nullptr, true));
    EXPECT_FALSE(layer.HeaderRead());
    EXPECT_EQ(layer.GetContent(), nullptr);
    EXPECT_FALSE(layer.IsLoaded());
}

// An attribute table without a record set that notes its own destruction.
class NotedTable : public CTableSource {
public:
    explicit NotedTable(bool& destroyed) : CTableSource("map_attr", "map.dbf"), m_destroyed(destroyed) {}
    ~NotedTable() override { m_destroyed = true; }
    bool IsLoaded() override { return false; }
    bool Open(bool*, WindowHandle) override { return false; }
    int LoadRecords(std::vector<std::int32_t>&, bool*) override { return 0; }
    int LoadAll(CDataSource*, bool*) override { return 0; }

private:
    bool& m_destroyed;
};

TEST(ShapeLayer, LeavesItsAttributeSourceAliveWhenDestroyed) {
    TestDir dir;
    bool destroyed = false;
    NotedTable table(destroyed);
    CShapeLayer* layer = new CShapeLayer("shp", WriteSquares(dir, 2));
    ASSERT_TRUE(layer->Open(nullptr, nullptr, true));
    ASSERT_EQ(layer->Load(nullptr, nullptr, nullptr, true), 2);
    layer->SetAttributeSource(&table);
    EXPECT_EQ(layer->GetAttributeSource(), &table);
    // Deleted through the root, as the front end deletes its sources.
    delete static_cast<CDataSource*>(layer);
    EXPECT_FALSE(destroyed);
}

}  // namespace
