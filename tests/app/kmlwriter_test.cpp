// The placemark writer's bytes for every shape of feature it lays out differently, in both
// ring layouts; the same bytes whether the coordinates are viewed in the record's arrays or
// copied through the accessors; records whose part starts cannot be viewed as they are; a
// writer kept from feature to feature; and the document framing around the placemarks.
#include "app/kml/kmlwriter.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output/outputfile.h"
#include "spatial/detail/shapegeometry.h"
#include "spatial/features.h"
#include "tests/support/kmlrings.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using shapewriter::Rectangle;
using shapewriter::Reversed;
using shapewriter::Ring;
using Parts = std::vector<Ring>;

const std::string kPlacemarkHead =
    "<Placemark>\r\n<styleUrl>#symbolStyle</styleUrl>\r\n<Polygon>\r\n<extrude>1</extrude>\r\n"
    "<altitudeMode>relativeToGround</altitudeMode>\r\n";
const std::string kPlacemarkTail = "</Polygon>\r\n</Placemark>\r\n";
const std::string kMultiHead =
    "<Placemark>\r\n<styleUrl>#symbolStyle</styleUrl>\r\n<MultiGeometry>\r\n";
const std::string kMultiTail = "</MultiGeometry>\r\n</Placemark>\r\n";
const std::string kPolygonHead =
    "<Polygon>\r\n<extrude>1</extrude>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n";
const std::string kPolygonTail = "</Polygon>\r\n";

// A boundary element around its vertex lines, each given without its CR LF.
std::string Boundary(const char* element, const std::vector<const char*>& lines) {
    std::string text = std::string("<") + element + ">\r\n<LinearRing>\r\n<coordinates>\r\n";
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text + "</coordinates>\r\n</LinearRing>\r\n</" + element + ">\r\n";
}
std::string Outer(const std::vector<const char*>& lines) { return Boundary("outerBoundaryIs", lines); }
std::string Inner(const std::vector<const char*>& lines) { return Boundary("innerBoundaryIs", lines); }

// The same boundary from points, formatted the way printf("%.6f") writes them.
std::string OuterOf(const Ring& ring, const char* height) {
    std::string text = "<outerBoundaryIs>\r\n<LinearRing>\r\n<coordinates>\r\n";
    char line[128];
    for (const GeoPoint& p : ring) {
        std::snprintf(line, sizeof line, "%.6f,%.6f,%s\r\n", p.x, p.y, height);
        text += line;
    }
    return text + "</coordinates>\r\n</LinearRing>\r\n</outerBoundaryIs>\r\n";
}

// The rings used below at height 7: a clockwise square, the counter-clockwise courtyard
// inside it, and a second clockwise square beside the first.
const std::vector<const char*> kSquare = {"0.000000,0.000000,7.000000", "0.000000,10.000000,7.000000",
                                          "10.000000,10.000000,7.000000", "10.000000,0.000000,7.000000",
                                          "0.000000,0.000000,7.000000"};
const std::vector<const char*> kCourtyard = {"4.000000,4.000000,7.000000", "6.000000,4.000000,7.000000",
                                             "6.000000,6.000000,7.000000", "4.000000,6.000000,7.000000",
                                             "4.000000,4.000000,7.000000"};
const std::vector<const char*> kBeside = {"20.000000,0.000000,7.000000", "20.000000,5.000000,7.000000",
                                          "25.000000,5.000000,7.000000", "25.000000,0.000000,7.000000",
                                          "20.000000,0.000000,7.000000"};
// The same rings as the organised layout writes them: outer rings counter-clockwise, the
// courtyard clockwise, each from its stored first vertex.
const std::vector<const char*> kSquareKml = {"0.000000,0.000000,7.000000", "10.000000,0.000000,7.000000",
                                             "10.000000,10.000000,7.000000", "0.000000,10.000000,7.000000",
                                             "0.000000,0.000000,7.000000"};
const std::vector<const char*> kCourtyardKml = {"4.000000,4.000000,7.000000", "4.000000,6.000000,7.000000",
                                                "6.000000,6.000000,7.000000", "6.000000,4.000000,7.000000",
                                                "4.000000,4.000000,7.000000"};
const std::vector<const char*> kBesideKml = {"20.000000,0.000000,7.000000", "25.000000,0.000000,7.000000",
                                             "25.000000,5.000000,7.000000", "20.000000,5.000000,7.000000",
                                             "20.000000,0.000000,7.000000"};
const Ring kSquareRing = Rectangle(0, 0, 10, 10);
const Ring kCourtyardRing = Reversed(Rectangle(4, 4, 6, 6));
const Ring kBesideRing = Rectangle(20, 0, 25, 5);

// A geometry over vectors of parts: not a shape geometry, so the writer sees its coordinates
// only as the accessors copy them.
class VectorGeometry : public CGeometry {
public:
    explicit VectorGeometry(Parts parts) : CGeometry(0, kGeometryPolygon), m_parts(std::move(parts)) {}

    void GetBounds(GeoRect& bounds) override { bounds = GeoRect{}; }
    int GetPartCount() override { return static_cast<int>(m_parts.size()); }
    int GetVertexCount() override {
        int count = 0;
        for (const Ring& ring : m_parts) count += static_cast<int>(ring.size());
        return count;
    }
    int GetPartVertexCount(int part) override { return static_cast<int>(Part(part).size()); }
    void GetVertex(int index, GeoPoint& vertex) override {
        for (const Ring& ring : m_parts) {
            if (index < static_cast<int>(ring.size())) {
                vertex = ring[static_cast<std::size_t>(index)];
                return;
            }
            index -= static_cast<int>(ring.size());
        }
        ADD_FAILURE() << "GetVertex past the last vertex";
    }
    void GetPartVertex(int part, int index, GeoPoint& vertex) override {
        const Ring& ring = Part(part);
        if (index < 0 || index >= static_cast<int>(ring.size())) {
            ADD_FAILURE() << "GetPartVertex(" << part << ", " << index << ") outside the part";
            return;
        }
        vertex = ring[static_cast<std::size_t>(index)];
    }
    bool IsInnerRing(int) override { return false; }
    void SetVertex(int, const GeoPoint&) override { ADD_FAILURE() << "the writer changed a vertex"; }

private:
    const Ring& Part(int part) {
        static const Ring none;
        if (part < 0 || part >= static_cast<int>(m_parts.size())) {
            ADD_FAILURE() << "part " << part << " outside the geometry";
            return none;
        }
        return m_parts[static_cast<std::size_t>(part)];
    }
    Parts m_parts;
};

// A shapelib polygon record of the parts, in a CShapeGeometry; without parts the null record
// a shapefile's null shape reads as (a polygon record always has at least one part).
std::unique_ptr<CShapeGeometry> ShapeGeometry(const Parts& parts) {
    if (parts.empty()) {
        SHPObject* null = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
        return std::make_unique<CShapeGeometry>(0, kGeometryPolygon, null);
    }
    std::vector<double> xs, ys;
    std::vector<int> starts, types;
    for (const Ring& ring : parts) {
        starts.push_back(static_cast<int>(xs.size()));
        types.push_back(SHPP_RING);
        for (const GeoPoint& p : ring) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
    }
    SHPObject* shape = SHPCreateObject(SHPT_POLYGON, 0, static_cast<int>(starts.size()), starts.data(), types.data(),
                                       static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
    return std::make_unique<CShapeGeometry>(0, kGeometryPolygon, shape);
}

std::string Written(CGeometry& geometry, RingLayout layout, double height,
                    PlacemarkResult expected = PlacemarkResult::Written) {
    std::string text;
    CStringSink sink(text);
    CPlacemarkWriter writer(sink, layout);
    EXPECT_EQ(writer.Write(geometry, height), expected);
    return text;
}

// The text and the result, for comparing two geometries whatever becomes of them.
std::pair<std::string, PlacemarkResult> Outcome(CGeometry& geometry, RingLayout layout, double height) {
    std::string text;
    CStringSink sink(text);
    CPlacemarkWriter writer(sink, layout);
    const PlacemarkResult result = writer.Write(geometry, height);
    return {text, result};
}

struct FeatureCase {
    const char* what;
    Parts parts;
    double height;
    std::string organised;  // the placemark with RingLayout::Organised; empty: left out
    std::string stored;     // and with RingLayout::Stored
};

PlacemarkResult OrganisedResult(const FeatureCase& c) {
    return c.organised.empty() ? PlacemarkResult::NoRing : PlacemarkResult::Written;
}

std::vector<FeatureCase> FeatureCases() {
    const std::string square = kPlacemarkHead + Outer(kSquare) + kPlacemarkTail;
    const std::string squareKml = kPlacemarkHead + Outer(kSquareKml) + kPlacemarkTail;
    const std::string negative =
        kPlacemarkHead +
        Outer({"-122.084000,37.422000,-12.250000", "-122.084000,-0.500000,-12.250000",
               "-0.500000,-0.500000,-12.250000", "-122.084000,37.422000,-12.250000"}) +
        kPlacemarkTail;
    return {
        {"one ring", {kSquareRing}, 7.0, squareKml, square},
        {"no parts: left out when organised, the head directly followed by the tail when stored", {}, 7.0, "",
         kPlacemarkHead + kPlacemarkTail},
        {"an outer ring with a hole",
         {kSquareRing, kCourtyardRing},
         7.0,
         kPlacemarkHead + Outer(kSquareKml) + Inner(kCourtyardKml) + kPlacemarkTail,
         kPlacemarkHead + Outer(kSquare) + Outer(kCourtyard) + kPlacemarkTail},
        {"a hole stored before its outer ring",
         {kCourtyardRing, kSquareRing},
         7.0,
         kPlacemarkHead + Outer(kSquareKml) + Inner(kCourtyardKml) + kPlacemarkTail,
         kPlacemarkHead + Outer(kCourtyard) + Outer(kSquare) + kPlacemarkTail},
        {"two outer rings",
         {kSquareRing, kBesideRing},
         7.0,
         kMultiHead + kPolygonHead + Outer(kSquareKml) + kPolygonTail + kPolygonHead + Outer(kBesideKml) +
             kPolygonTail + kMultiTail,
         kPlacemarkHead + Outer(kSquare) + Outer(kBeside) + kPlacemarkTail},
        {"a ring the file leaves open, closed when organised",
         {Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
         7.0,
         squareKml,
         kPlacemarkHead +
             Outer({"0.000000,0.000000,7.000000", "10.000000,0.000000,7.000000", "10.000000,10.000000,7.000000",
                    "0.000000,10.000000,7.000000"}) +
             kPlacemarkTail},
        {"negative coordinates and height",
         {{{-122.084, 37.422}, {-122.084, -0.5}, {-0.5, -0.5}, {-122.084, 37.422}}},
         -12.25,
         negative,
         negative},
    };
}

// Each case through a shape geometry, whose record's arrays the writer reads in place, and
// through a VectorGeometry, whose coordinates it copies through the accessors.
TEST(KmlWriter, WritesEachFeatureShapeExactlyInBothLayoutsFromEitherCoordinateSource) {
    for (const FeatureCase& c : FeatureCases()) {
        SCOPED_TRACE(c.what);
        auto shape = ShapeGeometry(c.parts);
        VectorGeometry vector(c.parts);
        EXPECT_EQ(Written(*shape, RingLayout::Organised, c.height, OrganisedResult(c)), c.organised);
        EXPECT_EQ(Written(*shape, RingLayout::Stored, c.height), c.stored);
        EXPECT_EQ(Written(vector, RingLayout::Organised, c.height, OrganisedResult(c)), c.organised);
        EXPECT_EQ(Written(vector, RingLayout::Stored, c.height), c.stored);
    }
}

// One writer over a run of features keeps its buffers: what a bigger feature left in them
// must not leak into a smaller one after it, whichever way the sizes go.
TEST(KmlWriter, OneWriterWritesEachFeatureAsAFreshWriterWould) {
    const std::vector<FeatureCase> cases = FeatureCases();
    for (RingLayout layout : {RingLayout::Organised, RingLayout::Stored}) {
        SCOPED_TRACE(layout == RingLayout::Organised ? "organised" : "stored");
        std::vector<std::unique_ptr<CShapeGeometry>> shapes;
        std::vector<std::unique_ptr<VectorGeometry>> vectors;
        std::string expected;
        // Forwards and backwards, alternating the two coordinate sources.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const FeatureCase& c = cases[pass == 0 ? k : cases.size() - 1 - k];
                shapes.push_back(ShapeGeometry(c.parts));
                vectors.push_back(std::make_unique<VectorGeometry>(c.parts));
                expected += layout == RingLayout::Organised ? c.organised : c.stored;
            }
        }
        std::string text = "kept";
        CStringSink sink(text);
        CPlacemarkWriter writer(sink, layout);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const std::size_t i = pass == 0 ? k : cases.size() - 1 - k;
                const std::size_t at = static_cast<std::size_t>(pass) * cases.size() + k;
                CGeometry& geometry = (at % 2 == 0) ? static_cast<CGeometry&>(*shapes[at]) : *vectors[at];
                ASSERT_EQ(writer.Write(geometry, cases[i].height),
                          layout == RingLayout::Organised ? OrganisedResult(cases[i]) : PlacemarkResult::Written);
            }
        }
        EXPECT_EQ(text, "kept" + expected) << "the writer appends to what the text holds";
    }
}

// A ring whose lines take several times the writer's chunk comes out whole and in order.
TEST(KmlWriter, RingLargerThanTheWritersChunkIsWrittenWhole) {
    Ring ring;
    for (int i = 0; i < 6000; ++i) ring.push_back({-100.0 + i / 1000.0, -(i % 977) / 1000.0});
    ring.push_back(ring.front());
    const std::string expected = kPlacemarkHead + OuterOf(ring, "123.500000") + kPlacemarkTail;
    const std::string organised = kPlacemarkHead + OuterOf(AsKmlRing(ring, true), "123.500000") + kPlacemarkTail;
    ASSERT_GT(expected.size(), 3u * 64 * 1024);
    auto shape = ShapeGeometry({ring});
    VectorGeometry vector({ring});
    EXPECT_EQ(Written(*shape, RingLayout::Organised, 123.5), organised);
    EXPECT_EQ(Written(vector, RingLayout::Stored, 123.5), expected);
}

// Part starts that cannot be read straight from the record's arrays: the writer writes the
// rings exactly as GetPartVertexCount and GetPartVertex give them. A part whose count is
// negative gives no vertices; an index past the last vertex reads as the origin.
struct MalformedCase {
    const char* what;
    int vertexCount;          // the record's vertices are (i, 100 + i)
    std::vector<int> starts;  // put into the record as they stand
    Parts accessorParts;      // what the accessors give for them
};

TEST(KmlWriter, RecordWithMalformedPartStartsIsWrittenAsItsAccessorsGiveIt) {
    auto v = [](int i) { return GeoPoint{static_cast<double>(i), 100.0 + i}; };
    const GeoPoint origin{0.0, 0.0};
    const MalformedCase cases[] = {
        {"part starts that go back", 8, {0, 5, 3}, {{v(0), v(1), v(2), v(3), v(4)}, {}, {v(3), v(4), v(5), v(6), v(7)}}},
        {"a single part that does not start at the first vertex (it still counts every vertex)",
         5,
         {2},
         {{v(2), v(3), v(4), origin, origin}}},
        {"a part start past the last vertex", 4, {0, 6}, {{v(0), v(1), v(2), v(3), origin, origin}, {}}},
        // Well formed, so viewed in place: the first part simply starts later.
        {"the first of several parts not at the first vertex", 8, {2, 5}, {{v(2), v(3), v(4)}, {v(5), v(6), v(7)}}},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> xs, ys;
        for (int i = 0; i < c.vertexCount; ++i) {
            xs.push_back(v(i).x);
            ys.push_back(v(i).y);
        }
        const int parts = static_cast<int>(c.starts.size());
        std::vector<int> zeros(c.starts.size(), 0), types(c.starts.size(), SHPP_RING);
        SHPObject* record = SHPCreateObject(SHPT_POLYGON, 0, parts, zeros.data(), types.data(), c.vertexCount,
                                            xs.data(), ys.data(), nullptr, nullptr);
        ASSERT_NE(record, nullptr);
        for (int p = 0; p < parts; ++p) record->panPartStart[p] = c.starts[static_cast<std::size_t>(p)];
        CShapeGeometry shape(0, kGeometryPolygon, record);

        std::string stored = kPlacemarkHead;
        for (const Ring& ring : c.accessorParts) stored += OuterOf(ring, "1.500000");
        stored += kPlacemarkTail;
        EXPECT_EQ(Written(shape, RingLayout::Stored, 1.5), stored);

        VectorGeometry same(c.accessorParts);
        EXPECT_EQ(Outcome(shape, RingLayout::Organised, 1.5), Outcome(same, RingLayout::Organised, 1.5));
    }
}

// A whole document through the output file: the header and style, a text of the user's
// passed through WriteUtf8Text with its '%' signs as they stand, a placemark written by a
// file writer, and the footer, which ends the file without a line end.
TEST(KmlWriter, DocumentPiecesAndTextFrameThePlacemarksByteForByte) {
    TestDir dir;
    const std::string path = dir.File("doc.kml");
    {
        COutputFile out;
        ASSERT_TRUE(out.Open(path));
        out.Write(kml::kHeader);
        out.Write(kml::kStyle);
        WriteUtf8Text(out, "<name>100% %s %d %% done</name>\r\n");
        CPlacemarkWriter writer(out, RingLayout::Organised, nullptr);
        VectorGeometry square({kSquareRing});
        ASSERT_EQ(writer.Write(square, 7.0), PlacemarkResult::Written);
        out.Write(kml::kFooter);
        ASSERT_TRUE(out.Commit());
    }
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
        "<Document>\r\n"
        "<Style id=\"symbolStyle\"><LineStyle><color>FFffaa00</color><width>1</width></LineStyle>"
        "<PolyStyle><color>FFffaa00</color></PolyStyle></Style>\r\n"
        "<name>100% %s %d %% done</name>\r\n" +
        kPlacemarkHead + Outer(kSquareKml) + kPlacemarkTail + "</Document>\r\n</kml>";
    EXPECT_EQ(ReadFileBytes(path), expected);
}

}  // namespace
