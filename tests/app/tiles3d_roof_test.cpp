// Roofs cut into triangles: the triangles cover the polygon exactly (their areas add up to
// the outer ring's less the holes'), all turn counter-clockwise, and use only the rings'
// vertices, whichever way the rings run and whichever road (fan or tessellator) they take.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/tiles3d/roof.h"

namespace {

using Ring = std::vector<std::pair<double, double>>;

struct RoofCase {
    const char* what;
    std::vector<Ring> rings;  // outer first
    // What an odd number of rings encloses, where it is not the outer ring less the others.
    double area = -1.0;
    bool crossing = false;  // rings cross: the tessellator adds vertices where they do
};
void PrintTo(const RoofCase& c, std::ostream* os) { *os << c.what; }

double RingArea(const Ring& ring) {
    double twice = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        twice += a.first * b.second - b.first * a.second;
    }
    return std::abs(twice) / 2.0;
}

Ring Reversed(Ring ring) { return Ring(ring.rbegin(), ring.rend()); }

const Ring kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};  // clockwise, as a shapefile stores it
const Ring kEll = {{0, 0}, {0, 20}, {8, 20}, {8, 8}, {20, 8}, {20, 0}};
const Ring kHole = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};

class RoofTest : public ::testing::TestWithParam<RoofCase> {};

TEST_P(RoofTest, TrianglesCoverThePolygonCounterClockwise) {
    const RoofCase& c = GetParam();
    std::vector<double> x, y;
    std::vector<int> starts{0};
    double area = 0.0;
    for (std::size_t r = 0; r < c.rings.size(); ++r) {
        for (const auto& p : c.rings[r]) {
            x.push_back(p.first);
            y.push_back(p.second);
        }
        starts.push_back(static_cast<int>(x.size()));
        area += (r == 0 ? 1.0 : -1.0) * RingArea(c.rings[r]);
    }
    if (c.area >= 0.0) area = c.area;
    CRoofTriangulator triangulator;
    std::vector<std::uint32_t> triangles;
    std::vector<RoofVertexMix> extra;
    ASSERT_TRUE(triangulator.Triangulate(x.data(), y.data(), starts.data(), static_cast<int>(c.rings.size()),
                                         triangles, extra));
    EXPECT_EQ(extra.empty(), !c.crossing);
    for (const RoofVertexMix& mix : extra) {
        double mx = 0.0, my = 0.0;
        for (int k = 0; k < 4; ++k) {
            mx += mix.weight[k] * x[mix.source[k]];
            my += mix.weight[k] * y[mix.source[k]];
        }
        x.push_back(mx);
        y.push_back(my);
    }
    ASSERT_EQ(triangles.size() % 3, 0u);
    double sum = 0.0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        for (int k = 0; k < 3; ++k) ASSERT_LT(triangles[t + k], x.size());
        const std::uint32_t a = triangles[t], b = triangles[t + 1], d = triangles[t + 2];
        const double twice = TwiceTriangleArea(x[a], y[a], x[b], y[b], x[d], y[d]);
        EXPECT_GE(twice, 0.0) << "triangle " << t / 3 << " turns clockwise";
        sum += twice / 2.0;
    }
    // The tessellator weighs the vertices it adds in single precision.
    EXPECT_NEAR(sum, area, (c.crossing ? 1e-6 : 1e-9) * area);
}

INSTANTIATE_TEST_SUITE_P(
    Footprints, RoofTest,
    ::testing::Values(RoofCase{"a clockwise square, a fan", {kSquare}},
                      RoofCase{"a counter-clockwise square", {Reversed(kSquare)}},
                      RoofCase{"a triangle", {{{0, 0}, {5, 9}, {10, 0}}}},
                      RoofCase{"an L-shape, concave", {kEll}},
                      RoofCase{"an L-shape counter-clockwise", {Reversed(kEll)}},
                      RoofCase{"a square with a vertex in the middle of a wall", {{{0, 0}, {0, 5}, {0, 10}, {10, 10}, {10, 0}}}},
                      RoofCase{"a square with a courtyard", {kSquare, kHole}},
                      RoofCase{"a courtyard running the same way as its outer ring", {kSquare, Reversed(kHole)}},
                      RoofCase{"two courtyards",
                               {{{0, 0}, {0, 10}, {30, 10}, {30, 0}},
                                {{2, 2}, {8, 2}, {8, 8}, {2, 8}},
                                {{12, 2}, {18, 2}, {18, 8}, {12, 8}}}},
                      RoofCase{"an L-shaped courtyard in an L-shaped building",
                               {kEll, {{2, 2}, {6, 2}, {6, 6}, {4, 6}, {4, 18}, {2, 18}}}},
                      RoofCase{"a courtyard whose rightmost vertex sees the outer ring only past a wall",
                               {{{0, 0}, {0, 10}, {10, 10}, {10, 6}, {4, 6}, {4, 4}, {10, 4}, {10, 0}},
                                {{1, 1}, {3, 1}, {3, 9}, {1, 9}}}},
                      RoofCase{"three courtyards in a row, bridged one after another",
                               {{{0, 0}, {0, 10}, {40, 10}, {40, 0}},
                                {{2, 2}, {8, 2}, {8, 8}, {2, 8}},
                                {{22, 2}, {28, 2}, {28, 8}, {22, 8}},
                                {{12, 2}, {18, 2}, {18, 8}, {12, 8}}}},
                      RoofCase{"a courtyard touching the outer ring at a corner",
                               {kSquare, {{0, 0}, {4, 2}, {2, 4}}}},
                      RoofCase{"a courtyard that crosses the outer ring: only one of them covers",
                               {kSquare, {{8, 4}, {12, 4}, {12, 6}, {8, 6}}},
                               100.0 - 4.0 + 4.0, true},
                      RoofCase{"a second outer ring given as a hole beside the first",
                               {kSquare, {{20, 0}, {20, 5}, {25, 5}, {25, 0}}},
                               100.0 + 25.0},
                      RoofCase{"a courtyard with an island in it",
                               {kSquare, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}},
                               100.0 - 64.0 + 4.0},
                      RoofCase{"a comb", {{{0, 0}, {0, 10}, {2, 10}, {2, 3}, {4, 3}, {4, 10}, {6, 10}, {6, 3}, {8, 3}, {8, 10}, {10, 10}, {10, 0}}}},
                      RoofCase{"a pentagram's hull turned into a star: concave",
                               {{{0, 3}, {2.2, 3.2}, {3, 5}, {3.8, 3.2}, {6, 3}, {4.3, 1.8}, {4.9, 0}, {3, 1}, {1.1, 0}, {1.7, 1.8}}}},
                      RoofCase{"a square with a spike that goes out and back along itself",
                               {{{0, 0}, {0, 10}, {5, 10}, {5, 15}, {5, 10}, {10, 10}, {10, 0}}}},
                      RoofCase{"a ring of forty vertices, past the ear clipper",
                               {[] {
                                   Ring r;
                                   for (int i = 0; i < 40; ++i) {
                                       const double a = -i * 3.14159265358979323846 / 20, d = i % 2 ? 6 : 10;
                                       r.push_back({d * std::cos(a), d * std::sin(a)});
                                   }
                                   return r;
                               }()}},
                      RoofCase{"metre-sized coordinates far from the origin",
                               {{{500000.25, 4000000.5}, {500000.25, 4000010.5}, {500012.25, 4000010.5}, {500012.25, 4000000.5}}}}),
    [](const ::testing::TestParamInfo<RoofCase>& info) { return "case" + std::to_string(info.index); });

TEST(RoofTest, ARingWithoutAreaGivesNoTriangleOfArea) {
    const double x[] = {0, 5, 10}, y[] = {0, 0, 0};
    const int starts[] = {0, 3};
    CRoofTriangulator triangulator;
    std::vector<std::uint32_t> triangles;
    std::vector<RoofVertexMix> extra;
    triangulator.Triangulate(x, y, starts, 1, triangles, extra);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        EXPECT_EQ(TwiceTriangleArea(x[triangles[t]], y[triangles[t]], x[triangles[t + 1]], y[triangles[t + 1]],
                                    x[triangles[t + 2]], y[triangles[t + 2]]),
                  0.0);
}

TEST(RoofTest, RingsThatCrossGetAVertexWhereTheyCross) {
    // A bow tie: two triangles meeting at (5, 5), which no ring holds.
    const double x[] = {0, 10, 10, 0}, y[] = {0, 10, 0, 10};
    const int starts[] = {0, 4};
    CRoofTriangulator triangulator;
    std::vector<std::uint32_t> triangles;
    std::vector<RoofVertexMix> extra;
    ASSERT_TRUE(triangulator.Triangulate(x, y, starts, 1, triangles, extra));
    ASSERT_EQ(extra.size(), 1u);
    double mx = 0.0, my = 0.0, weights = 0.0;
    for (int k = 0; k < 4; ++k) {
        mx += extra[0].weight[k] * x[extra[0].source[k]];
        my += extra[0].weight[k] * y[extra[0].source[k]];
        weights += extra[0].weight[k];
    }
    EXPECT_NEAR(mx, 5.0, 1e-6);
    EXPECT_NEAR(my, 5.0, 1e-6);
    EXPECT_NEAR(weights, 1.0, 1e-6);
    EXPECT_EQ(triangles.size(), 6u);
    for (const std::uint32_t i : triangles) EXPECT_LT(i, 5u);
}

}  // namespace
