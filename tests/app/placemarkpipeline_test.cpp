// Placemarks formatted on workers: the same bytes as one writer on the calling thread, for
// any number of workers, both ring layouts and batch boundaries on either side, in
// coordinates as stored and transformed, of one layer or several in runs; every placemark
// counted once as it reaches the file; a placemark that does not transform; and a pipeline
// dropped before Finish.
#include "app/placemarkpipeline.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kml/kmlwriter.h"
#include "output/outputfile.h"
#include "spatial/detail/shapegeometry.h"
#include "spatial/features.h"
#include "spatial/reproject.h"
#include "tests/support/prjtexts.h"
#include "tests/support/samebytes.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {


// Where the geometries stand and how big they are.
struct Placing {
    double x0 = 0.0, y0 = 50.0;  // the first one's corner
    double unit = 1.0;           // of a thousandth of a degree, as longitude/latitude would have it
    int far = -1;                // the index of a geometry far outside any projection, if any
};
const Placing kLonLat;
// Near Vienna in UTM zone 33N: a thousandth is a metre.
const Placing kUtm{600000.0, 5340000.0, 1e5, -1};

// Geometries of every shape the writer lays out differently: one ring, an outer ring with
// a hole, two outer rings (a MultiGeometry once organised), a record without vertices.
std::vector<std::unique_ptr<CShapeGeometry>> MakeGeometries(int count, const Placing& placing = kLonLat) {
    std::vector<std::unique_ptr<CShapeGeometry>> geometries;
    const double u = placing.unit;
    for (int i = 0; i < count; ++i) {
        double x = placing.x0 + i * 0.001 * u, y = placing.y0 - i * 0.0007 * u;
        if (i == placing.far) x = y = 1e30;
        std::vector<double> xs, ys;
        std::vector<int> starts;
        auto ring = [&](double x0, double y0, double size, bool clockwise) {
            starts.push_back(static_cast<int>(xs.size()));
            size *= u;
            const double px[] = {x0, x0, x0 + size, x0 + size, x0};
            const double py[] = {y0, y0 + size, y0 + size, y0, y0};
            for (int k = 0; k < 5; ++k) {
                const int j = clockwise ? k : 4 - k;
                xs.push_back(px[j]);
                ys.push_back(py[j]);
            }
        };
        const int kind = i % 4;
        if (kind < 3) ring(x, y, kind == 2 ? 0.0002 : 0.0005, true);
        if (kind == 1) ring(x + 0.0001 * u, y + 0.0001 * u, 0.0002, false);
        if (kind == 2) ring(x + 0.0004 * u, y, 0.0002, true);
        std::vector<int> types(starts.size(), SHPP_RING);
        SHPObject* shape = SHPCreateObject(SHPT_POLYGON, i, static_cast<int>(starts.size()), starts.data(),
                                           types.data(), static_cast<int>(xs.size()), xs.data(), ys.data(),
                                           nullptr, nullptr);
        geometries.push_back(std::make_unique<CShapeGeometry>(i, kGeometryPolygon, shape));
    }
    return geometries;
}

double HeightOf(int i) { return (i % 7) * 2.5 - 1.0; }

// The document body as one writer on this thread makes it, of the first count geometries
// (all of them when count is negative).
std::string OneWriter(const std::vector<std::unique_ptr<CShapeGeometry>>& geometries, RingLayout layout,
                      const std::string& path, CWgs84Transform* transform = nullptr, int count = -1) {
    COutputFile out;
    EXPECT_TRUE(out.Open(path));
    CPlacemarkWriter writer(out, layout, transform);
    const std::size_t n = count < 0 ? geometries.size() : static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NE(writer.Write(*geometries[i], HeightOf(static_cast<int>(i))), PlacemarkResult::NotTransformed);
    EXPECT_TRUE(out.Commit());
    return ReadFileBytes(path);
}

TEST(PlacemarkPipeline, WritesTheBytesOneWriterWritesAndCountsEveryPlacemarkOnce) {
    TestDir dir;
    for (int count : {0, 1, 511, 512, 513, 5000}) {
        const auto geometries = MakeGeometries(count);
        for (RingLayout layout : {RingLayout::Organised, RingLayout::Stored}) {
            const std::string expected = OneWriter(geometries, layout, dir.File("one.kml"));
            // No workers: the calling thread formats every batch itself.
            for (unsigned workers : {0u, 1u, 2u, 3u}) {
                SCOPED_TRACE(std::to_string(count) + " features, " + std::to_string(workers) + " workers, " +
                             (layout == RingLayout::Organised ? "organised" : "stored"));
                COutputFile out;
                ASSERT_TRUE(out.Open(dir.File("many.kml")));
                std::size_t counted = 0;
                {
                    CPlacemarkPipeline pipeline(out, layout, workers);
                    for (int i = 0; i < count; ++i) {
                        counted += pipeline.Add(*geometries[static_cast<std::size_t>(i)], HeightOf(i));
                        EXPECT_LE(counted, static_cast<std::size_t>(i) + 1);
                    }
                    counted += pipeline.Finish();
                }
                ASSERT_TRUE(out.Commit());
                EXPECT_EQ(counted, static_cast<std::size_t>(count));
                EXPECT_EQ(ReadFileBytes(dir.File("many.kml")), expected);
            }
        }
    }
}

// The UTM transform, opened from a .prj in dir.
std::unique_ptr<CWgs84Transform> UtmTransform(const TestDir& dir) {
    auto transform = std::make_unique<CWgs84Transform>();
    EXPECT_TRUE(shapewriter::WriteText(dir.File("utm.prj"), kUtm33nPrj));
    EXPECT_EQ(transform->Open(dir.File("utm.prj")), PrjVerdict::Transformed);
    return transform;
}

TEST(PlacemarkPipeline, TransformsOnEveryThreadAsOneWriterDoes) {
    TestDir dir;
    const std::unique_ptr<CWgs84Transform> transform = UtmTransform(dir);
    for (int count : {513, 3000}) {
        const auto geometries = MakeGeometries(count, kUtm);
        for (RingLayout layout : {RingLayout::Organised, RingLayout::Stored}) {
            const std::string expected = OneWriter(geometries, layout, dir.File("one.kml"), transform.get());
            // Longitude and latitude near Vienna, not metres.
            ASSERT_NE(expected.find("\r\n16.3"), std::string::npos);
            ASSERT_EQ(expected.find("600000."), std::string::npos);
            for (unsigned workers : {0u, 1u, 3u}) {
                SCOPED_TRACE(std::to_string(count) + " features, " + std::to_string(workers) + " workers");
                COutputFile out;
                ASSERT_TRUE(out.Open(dir.File("many.kml")));
                std::size_t counted = 0;
                {
                    CPlacemarkPipeline pipeline(out, layout, workers, transform.get());
                    for (int i = 0; i < count; ++i)
                        counted += pipeline.Add(*geometries[static_cast<std::size_t>(i)], HeightOf(i));
                    counted += pipeline.Finish();
                    EXPECT_FALSE(pipeline.Failed());
                }
                ASSERT_TRUE(out.Commit());
                EXPECT_EQ(counted, static_cast<std::size_t>(count));
                EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("many.kml")), expected));
            }
        }
    }
}

// Two layers, one in longitude/latitude and one in UTM, in runs of either, with and without
// Finish between them (as a tile's folders come): the bytes of one writer a layer on this
// thread, and what each layer leaves out in that layer's log, in order.
TEST(PlacemarkPipeline, SeveralLayersInRunsWriteAsTheirOwnWritersDo) {
    TestDir dir;
    const std::unique_ptr<CWgs84Transform> transform = UtmTransform(dir);
    const auto lonLat = MakeGeometries(2000);
    const auto utm = MakeGeometries(2000, kUtm);
    struct Run {
        int layer, from, to;
        bool finish;  // Finish after it
    } const runs[] = {
        {0, 0, 700, true}, {1, 0, 300, false}, {0, 700, 900, false}, {1, 300, 2000, true}, {0, 900, 2000, false}};
    const std::vector<const CWgs84Transform*> transforms = {nullptr, transform.get()};
    std::string expected;
    {
        CStringSink sink(expected);
        CPlacemarkWriter writers[] = {{sink, RingLayout::Organised, nullptr},
                                      {sink, RingLayout::Organised, transform.get()}};
        for (const Run& run : runs) {
            const auto& geometries = run.layer == 0 ? lonLat : utm;
            for (int i = run.from; i < run.to; ++i)
                writers[run.layer].Write(*geometries[static_cast<std::size_t>(i)], HeightOf(i));
        }
    }
    for (unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::string text;
        CStringSink sink(text);
        CPlacemarkPipeline pipeline(sink, RingLayout::Organised, workers, transforms);
        std::size_t counted = 0;
        for (const Run& run : runs) {
            const auto& geometries = run.layer == 0 ? lonLat : utm;
            for (int i = run.from; i < run.to; ++i)
                counted +=
                    pipeline.Add(*geometries[static_cast<std::size_t>(i)], HeightOf(i), PlacemarkText(), run.layer);
            if (run.finish) counted += pipeline.Finish();
        }
        counted += pipeline.Finish();
        EXPECT_FALSE(pipeline.Failed());
        EXPECT_EQ(counted, 4000u);
        EXPECT_TRUE(SameBytes(text, expected));
        // Every fourth geometry has no vertices: left out of its own layer, in the order written.
        const int firstLeftOut[5] = {3, 7, 11, 15, 19};
        for (int layer = 0; layer < 2; ++layer) {
            const CLeftOutLog& log = pipeline.LeftOut(layer);
            EXPECT_EQ(log.Count(), 500) << "layer " << layer;
            ASSERT_EQ(log.First().size(), 5u);
            for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(log.First()[k].record, firstLeftOut[k]) << layer;
        }
    }
}

TEST(PlacemarkPipeline, APlacemarkThatDoesNotTransformEndsTheFileWithTheBatchBeforeIts) {
    TestDir dir;
    const std::unique_ptr<CWgs84Transform> transform = UtmTransform(dir);
    Placing placing = kUtm;
    placing.far = 1700;  // in the fourth batch of 512
    const auto geometries = MakeGeometries(3000, placing);
    const std::string before = OneWriter(geometries, RingLayout::Organised, dir.File("one.kml"), transform.get(), 1536);
    for (unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        COutputFile out;
        ASSERT_TRUE(out.Open(dir.File("failed.kml")));
        std::size_t counted = 0;
        {
            CPlacemarkPipeline pipeline(out, RingLayout::Organised, workers, transform.get());
            for (std::size_t i = 0; i < geometries.size(); ++i)
                counted += pipeline.Add(*geometries[i], HeightOf(static_cast<int>(i)));
            counted += pipeline.Finish();
            EXPECT_TRUE(pipeline.Failed());
        }
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(counted, 1536u);
        EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("failed.kml")), before));
    }
}

TEST(PlacemarkPipeline, DroppedBeforeFinishLeavesWholePlacemarksInOrder) {
    TestDir dir;
    const auto geometries = MakeGeometries(3000);
    // Stored, so that every geometry, the one without vertices too, is a placemark.
    const std::string full = OneWriter(geometries, RingLayout::Stored, dir.File("one.kml"));
    COutputFile out;
    ASSERT_TRUE(out.Open(dir.File("dropped.kml")));
    std::size_t counted = 0;
    {
        CPlacemarkPipeline pipeline(out, RingLayout::Stored, 2);
        for (std::size_t i = 0; i < geometries.size(); ++i)
            counted += pipeline.Add(*geometries[i], HeightOf(static_cast<int>(i)));
    }
    ASSERT_TRUE(out.Commit());
    // What went out is the start of the whole document, cut after a placemark, and holds at
    // least the placemarks counted; the last, unfinished batch never goes out.
    const std::string text = ReadFileBytes(dir.File("dropped.kml"));
    EXPECT_EQ(text, full.substr(0, text.size()));
    std::size_t placemarks = 0;
    for (std::size_t at = text.find("</Placemark>"); at != std::string::npos; at = text.find("</Placemark>", at + 1))
        ++placemarks;
    EXPECT_GE(placemarks, counted);
    EXPECT_LE(placemarks, geometries.size() / 512 * 512);
    const std::string tail = "</Placemark>\r\n";
    EXPECT_TRUE(text.empty() || (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0));
}

}  // namespace
