// The quadtree of tiles: every feature in exactly one tile, no tile over its size above the
// deepest level, each child's box inside its parent's, the most prominent features nearest the
// root, and the same tree every run.
#include "app/tiles.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

std::vector<TileFeature> RandomFeatures(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> lon(10.0, 10.5), lat(53.0, 53.3), size(1e-5, 5e-4), height(3, 80);
    std::vector<TileFeature> features;
    for (int i = 0; i < n; ++i) {
        TileFeature f;
        f.index = i;
        const double x = lon(random), y = lat(random), s = size(random);
        f.x = x + s / 2;
        f.y = y + s / 2;
        f.area = static_cast<float>(s * s);
        f.height = static_cast<float>(height(random));
        features.push_back(f);
    }
    return features;
}

bool Inside(const GeoRect& inner, const GeoRect& outer) {
    return outer.minX <= inner.minX && inner.maxX <= outer.maxX && outer.minY <= inner.minY &&
           inner.maxY <= outer.maxY;
}

bool SameBox(const GeoRect& a, const GeoRect& b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// Ten features over 0..4 x 0..4, two a tile, the whole tree written out. The root keeps the
// two largest footprints; the rest go to the quarter their centre lies in (south-west,
// south-east, north-west, north-east, in that order, a tile's quarters listed together and
// before the quarters of any of them);
// of two equal footprints the taller stays, of two equal in both the first in the layer.
TEST(Tiles, ASmallTreeAsStated) {
    const std::vector<TileFeature> features = {
        {0, 9.0f, 1.0f, 1.0, 1.0},  // root
        {1, 8.0f, 1.0f, 3.0, 3.0},  // root
        {2, 7.0f, 1.0f, 1.0, 3.0},  // north-west
        {3, 6.0f, 1.0f, 3.0, 1.0},  // south-east
        {4, 5.0f, 1.0f, 0.5, 0.5},  // south-west, kept there
        {5, 4.0f, 1.0f, 1.5, 1.5},  // south-west, handed on: the taller 6 stays
        {6, 4.0f, 9.0f, 0.5, 1.5},  // south-west, kept there
        {7, 3.0f, 1.0f, 3.5, 3.5},  // north-east, kept there
        {8, 1.0f, 1.0f, 3.5, 2.5},  // north-east, kept there: before its equal 9
        {9, 1.0f, 1.0f, 2.5, 3.5},  // north-east, handed on
    };
    const std::vector<Tile> tiles = BuildTiles(features, GeoRect{0, 0, 4, 4}, 2);
    struct Want {
        const char* name;
        GeoRect box;
        std::vector<int> features, children;
    };
    const Want want[] = {
        {"0_0_0", {0, 0, 4, 4}, {0, 1}, {1, 2, 3, 4}},
        {"1_0_0", {0, 0, 2, 2}, {4, 6}, {5}},
        {"1_1_0", {2, 0, 4, 2}, {3}, {}},
        {"1_0_1", {0, 2, 2, 4}, {2}, {}},
        {"1_1_1", {2, 2, 4, 4}, {7, 8}, {6}},
        {"2_1_1", {1, 1, 2, 2}, {5}, {}},
        {"2_2_3", {2, 3, 3, 4}, {9}, {}},
    };
    ASSERT_EQ(tiles.size(), std::size(want));
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        EXPECT_EQ(tiles[t].Name(), want[t].name) << "tile " << t;
        EXPECT_TRUE(SameBox(tiles[t].box, want[t].box)) << want[t].name;
        EXPECT_EQ(tiles[t].features, want[t].features) << want[t].name;
        EXPECT_EQ(tiles[t].children, want[t].children) << want[t].name;
    }
}

TEST(Tiles, EveryFeatureOnceChildrenInsideParentsProminentFirst) {
    struct Case {
        int features;
        std::size_t tileSize;
    };
    for (const Case& c : {Case{0, 10}, Case{7, 10}, Case{10, 10}, Case{11, 10}, Case{5000, 100}, Case{20000, 3}}) {
        SCOPED_TRACE(std::to_string(c.features) + " features, tiles of " + std::to_string(c.tileSize));
        std::vector<TileFeature> features = RandomFeatures(c.features, 7);
        const GeoRect bounds{10.0, 53.0, 10.6, 53.4};
        const std::vector<Tile> tiles = BuildTiles(features, bounds, c.tileSize);
        ASSERT_FALSE(tiles.empty());
        EXPECT_EQ(tiles[0].Name(), "0_0_0");
        std::vector<int> seen(static_cast<std::size_t>(c.features), 0);
        std::set<std::string> names;
        for (std::size_t t = 0; t < tiles.size(); ++t) {
            const Tile& tile = tiles[t];
            EXPECT_TRUE(names.insert(tile.Name()).second) << tile.Name();
            EXPECT_LE(tile.features.size(), c.tileSize) << tile.Name();
            if (!tile.children.empty()) {
                EXPECT_EQ(tile.features.size(), c.tileSize) << "full before it splits";
            }
            for (const int i : tile.features) ++seen[static_cast<std::size_t>(i)];
            for (const int child : tile.children) {
                ASSERT_GT(child, static_cast<int>(t)) << "a parent before its children";
                EXPECT_TRUE(Inside(tiles[static_cast<std::size_t>(child)].box, tile.box));
                EXPECT_EQ(tiles[static_cast<std::size_t>(child)].level, tile.level + 1);
                // Nothing in a child stands out more than anything its parent keeps.
                for (const int i : tiles[static_cast<std::size_t>(child)].features) {
                    for (const int kept : tile.features) {
                        EXPECT_LE(features[static_cast<std::size_t>(i)].area, features[static_cast<std::size_t>(kept)].area);
                    }
                }
            }
        }
        for (int i = 0; i < c.features; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1) << "feature " << i;
        // The same tree every run: every tile's place, box, features and children.
        const std::vector<Tile> again = BuildTiles(features, bounds, c.tileSize);
        ASSERT_EQ(again.size(), tiles.size());
        for (std::size_t t = 0; t < tiles.size(); ++t) {
            EXPECT_EQ(again[t].Name(), tiles[t].Name()) << "tile " << t;
            EXPECT_TRUE(SameBox(again[t].box, tiles[t].box)) << tiles[t].Name();
            EXPECT_EQ(again[t].features, tiles[t].features) << tiles[t].Name();
            EXPECT_EQ(again[t].children, tiles[t].children) << tiles[t].Name();
        }
    }
}

// Features whose centres coincide cannot be split: each level keeps its share, and the deepest
// keeps all that are left.
TEST(Tiles, FeaturesOnOnePointEndAtTheDeepestLevel) {
    std::vector<TileFeature> features(200);
    for (int i = 0; i < 200; ++i) features[static_cast<std::size_t>(i)] = TileFeature{i, 1.0f, 1.0f, 1.0, 1.0};
    const std::vector<Tile> tiles = BuildTiles(features, GeoRect{0, 0, 2, 2}, 4);
    ASSERT_EQ(tiles.size(), 21u);
    EXPECT_EQ(tiles.back().level, 20);
    EXPECT_EQ(tiles.back().features.size(), 200u - 20 * 4);
}

}  // namespace
