// Buildings as closed meshes: every edge of the mesh lies in exactly two triangles that run
// it in opposite directions (watertight and consistently wound), every triangle faces the
// way its normal says and away from the solid (the enclosed volume comes out positive and
// equal to footprint times height), normals are unit, and the tile's region holds exactly
// its vertices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/tiles3d/extrusion.h"

namespace {

// Metres to degrees near the frame's origin, good enough for footprints of tens of metres.
constexpr double kLon0 = 127.0, kLat0 = 37.5;
constexpr double kDegPerMetreLat = 1.0 / 110946.0;
const double kDegPerMetreLon = 1.0 / (111319.49 * std::cos(kLat0 * 3.14159265358979323846 / 180.0));

struct Building {
    const char* what;
    std::vector<std::vector<std::pair<double, double>>> rings;  // metres east, north; as stored
    double height;
    double area;  // the footprint's, square metres
};

void PrintTo(const Building& b, std::ostream* os) { *os << b.what; }

// The rings as a coordinate view in degrees, as the layer gives them (closed rings).
struct ViewOf {
    std::vector<double> x, y;
    std::vector<int> starts{0};
    CoordinateView view;
    explicit ViewOf(const Building& b) {
        for (const auto& ring : b.rings) {
            for (std::size_t i = 0; i <= ring.size(); ++i) {
                const auto& p = ring[i % ring.size()];
                x.push_back(kLon0 + p.first * kDegPerMetreLon);
                y.push_back(kLat0 + p.second * kDegPerMetreLat);
            }
            starts.push_back(static_cast<int>(x.size()));
        }
        view.x = x.data();
        view.y = y.data();
        view.starts = starts.data();
        view.partCount = static_cast<int>(b.rings.size());
    }
};

using Key = std::array<float, 3>;

std::vector<Building> Buildings() {
    // Outer rings clockwise and holes counter-clockwise, as the shapefile format stores them.
    const std::vector<std::pair<double, double>> square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const std::vector<std::pair<double, double>> ell = {{0, 0}, {0, 20}, {8, 20}, {8, 8}, {20, 8}, {20, 0}};
    const std::vector<std::pair<double, double>> hole = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const std::vector<std::pair<double, double>> far = {{30, 0}, {30, 6}, {36, 6}, {36, 0}};
    return {
        {"a box", {square}, 25.0, 100.0},
        {"an L-shaped block", {ell}, 12.0, 256.0},
        {"a block round a courtyard", {square, hole}, 18.0, 84.0},
        {"two wings apart", {square, far}, 9.0, 136.0},
        {"a box stored counter-clockwise", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 7.0, 100.0},
        {"a box below the ellipsoid", {square}, -6.0, 100.0},
        {"a box with a repeated vertex", {{{0, 0}, {0, 10}, {0, 10}, {10, 10}, {10, 0}}}, 5.0, 100.0},
    };
}

class ExtrusionTest : public ::testing::TestWithParam<Building> {
protected:
    void SetUp() override {
        const Building& b = GetParam();
        ViewOf rings(b);
        CRingOrganiser organiser;
        organiser.Organise(rings.view);
        const std::uint8_t colour[4] = {10, 20, 30, 255};
        CExtruder extruder(frame, mesh);
        ASSERT_TRUE(extruder.Add(rings.view, organiser, b.height, 3.0f, colour, true));
    }
    CEnuFrame frame{kLon0, kLat0};
    TileMesh mesh;
};

TEST_P(ExtrusionTest, EveryEdgeIsInTwoTrianglesRunningItBothWays) {
    std::map<std::pair<Key, Key>, int> directed;
    auto key = [&](std::uint32_t i) {
        const MeshVertex& v = mesh.vertices[i];
        return Key{v.position[0], v.position[1], v.position[2]};
    };
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const Key a = key(mesh.indices[t + k]), b = key(mesh.indices[t + (k + 1) % 3]);
            if (a != b) ++directed[{a, b}];
        }
    }
    ASSERT_FALSE(directed.empty());
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << "an edge run twice the same way";
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << "an edge with no triangle on its other side";
    }
}

TEST_P(ExtrusionTest, FacesLookOutwardAlongTheirNormals) {
    const Building& b = GetParam();
    double volume = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& c = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& d = mesh.vertices[mesh.indices[t + 2]];
        double u[3], w[3], n[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = static_cast<double>(c.position[k]) - a.position[k];
            w[k] = static_cast<double>(d.position[k]) - a.position[k];
        }
        n[0] = u[1] * w[2] - u[2] * w[1];
        n[1] = u[2] * w[0] - u[0] * w[2];
        n[2] = u[0] * w[1] - u[1] * w[0];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 1e-6) {
            const double along = (n[0] * a.normal[0] + n[1] * a.normal[1] + n[2] * a.normal[2]) / 127.0 / length;
            EXPECT_GT(along, 0.99) << "triangle " << t / 3 << " is wound against its normal";
        }
        // The divergence theorem: each triangle's signed tetrahedron with the origin.
        volume += (a.position[0] * (static_cast<double>(c.position[1]) * d.position[2] - static_cast<double>(c.position[2]) * d.position[1]) -
                   a.position[1] * (static_cast<double>(c.position[0]) * d.position[2] - static_cast<double>(c.position[2]) * d.position[0]) +
                   a.position[2] * (static_cast<double>(c.position[0]) * d.position[1] - static_cast<double>(c.position[1]) * d.position[0])) /
                  6.0;
    }
    EXPECT_NEAR(volume, b.area * std::abs(b.height), 0.01 * b.area * std::abs(b.height));
    for (const MeshVertex& v : mesh.vertices) {
        // Signed bytes keep a unit vector within one step of 1/127 on each axis.
        EXPECT_NEAR(std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]) / 127.0,
                    1.0, 0.01);
        EXPECT_EQ(v.featureId, 3.0f);
    }
    ASSERT_EQ(mesh.colours.size(), mesh.vertices.size());
    for (const VertexColour& colour : mesh.colours) EXPECT_EQ(colour[0], 10);
}

TEST_P(ExtrusionTest, TheRegionHoldsTheFootprintAndTheHeights) {
    const Building& b = GetParam();
    ViewOf rings(b);
    EXPECT_DOUBLE_EQ(mesh.west, *std::min_element(rings.x.begin(), rings.x.end()));
    EXPECT_DOUBLE_EQ(mesh.east, *std::max_element(rings.x.begin(), rings.x.end()));
    EXPECT_DOUBLE_EQ(mesh.south, *std::min_element(rings.y.begin(), rings.y.end()));
    EXPECT_DOUBLE_EQ(mesh.north, *std::max_element(rings.y.begin(), rings.y.end()));
    EXPECT_EQ(mesh.minHeight, std::min(0.0, b.height));
    EXPECT_EQ(mesh.maxHeight, std::max(0.0, b.height));
    // glTF's y is up: the roof stands at the height (a hair lower far from the frame's origin).
    float top = -1e9f, bottom = 1e9f;
    for (const MeshVertex& v : mesh.vertices) {
        top = std::max(top, v.position[1]);
        bottom = std::min(bottom, v.position[1]);
    }
    EXPECT_NEAR(top - bottom, std::abs(b.height), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Footprints, ExtrusionTest, ::testing::ValuesIn(Buildings()),
                         [](const ::testing::TestParamInfo<Building>& info) { return "case" + std::to_string(info.index); });

TEST(ExtrusionFrameTest, AFarBuildingStandsOnTheEllipsoidNotOnTheTangentPlane) {
    // Ten kilometres north of the frame's origin the ground lies about 7.9 m below the plane.
    const CEnuFrame frame(kLon0, kLat0);
    TileMesh mesh;
    CExtruder extruder(frame, mesh);
    const double lat = kLat0 + 10000.0 * kDegPerMetreLat;
    std::vector<double> x = {kLon0, kLon0, kLon0 + 0.0001, kLon0 + 0.0001, kLon0};
    std::vector<double> y = {lat, lat + 0.0001, lat + 0.0001, lat, lat};
    std::vector<int> starts = {0, 5};
    CoordinateView view;
    view.x = x.data();
    view.y = y.data();
    view.starts = starts.data();
    view.partCount = 1;
    CRingOrganiser organiser;
    organiser.Organise(view);
    const std::uint8_t colour[4] = {0, 0, 0, 255};
    extruder.Add(view, organiser, 10.0, 0.0f, colour, false);
    float bottom = 1e9f;
    for (const MeshVertex& v : mesh.vertices) bottom = std::min(bottom, v.position[1]);
    EXPECT_NEAR(bottom, -7.85, 0.1);
}

}  // namespace

// The ground and up of a vertex by the frame's sums of angles against the direct formulas:
// near the centre (the series), and far off and across the antimeridian (the library).
TEST(ExtrusionFrameTest, GroundAndUpAgreeWithTheDirectFormulas) {
    const struct {
        double lon0, lat0, lon, lat;
    } cases[] = {{kLon0, kLat0, kLon0, kLat0},
                 {kLon0, kLat0, kLon0 + 0.17, kLat0 - 0.13},
                 {kLon0, kLat0, kLon0 - 2.9, kLat0 + 2.8},
                 {179.9, -41.0, -179.8, -41.2},
                 {0.0, 89.99, 120.0, 89.98}};
    for (const auto& c : cases) {
        const CEnuFrame frame(c.lon0, c.lat0);
        double ground[3], up[3], e, n, u;
        frame.GroundAndUp(c.lon, c.lat, ground, up);
        frame.ToLocal(GeodeticToEcef(c.lon, c.lat, 0.0), e, n, u);
        EXPECT_NEAR(ground[0], e, 1e-6);
        EXPECT_NEAR(ground[1], n, 1e-6);
        EXPECT_NEAR(ground[2], u, 1e-6);
        frame.DirectionToLocal(EllipsoidNormal(c.lon, c.lat), e, n, u);
        EXPECT_NEAR(up[0], e, 1e-14);
        EXPECT_NEAR(up[1], n, 1e-14);
        EXPECT_NEAR(up[2], u, 1e-14);
    }
}
