// The frame of a tile's document: where it lies in the archive, the links and Regions as
// written, and the Regions of a plan: covering, inside their parents', never without area.
#include "app/kml/document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/kml/tileregions.h"

namespace {

Tile TileAt(int level, int x, int y, GeoRect box = GeoRect{}) {
    Tile tile;
    tile.level = level;
    tile.x = x;
    tile.y = y;
    tile.box = box;
    return tile;
}

TEST(KmlDocument, TilesLieInTheirFolderBesideTheIndex) {
    EXPECT_EQ(TileEntryPath(TileAt(0, 0, 0)), "tiles/0_0_0.kml");
    EXPECT_EQ(TileEntryPath(TileAt(1, 1, 0)), "tiles/1_1_0.kml");
    EXPECT_EQ(TileEntryPath(TileAt(2, 3, 1)), "tiles/2_3_1.kml");
}

TEST(KmlDocument, RegionAndNetworkLinkAsKmlWritesThem) {
    const RegionBox box{102500000, 535000000, 105000000, 537500000};
    EXPECT_EQ(NetworkLinkXml(nullptr, "tiles/0_0_0.kml"),
              "<NetworkLink>\r\n<Link><href>tiles/0_0_0.kml</href></Link>\r\n</NetworkLink>\r\n");
    EXPECT_EQ(NetworkLinkXml(&box, "tiles/2_1_3.kml"),
              "<NetworkLink>\r\n<Region><LatLonAltBox><north>53.7500000</north><south>53.5000000</south>"
              "<east>10.5000000</east><west>10.2500000</west></LatLonAltBox><Lod><minLodPixels>256</minLodPixels>"
              "<maxLodPixels>-1</maxLodPixels></Lod></Region>\r\n<Link><href>tiles/2_1_3.kml</href>"
              "<viewRefreshMode>onRegion</viewRefreshMode></Link>\r\n</NetworkLink>\r\n");
    // Every number as its units give it, the sign before the whole degrees.
    EXPECT_EQ(RegionXml(RegionBox{-1800000000, -5, 1800000000, 41250000}, 64),
              "<Region><LatLonAltBox><north>4.1250000</north><south>-0.0000005</south><east>180.0000000</east>"
              "<west>-180.0000000</west></LatLonAltBox><Lod><minLodPixels>64</minLodPixels><maxLodPixels>-1"
              "</maxLodPixels></Lod></Region>\r\n");
}

// The area a viewer computes for a Region, in square metres on the sphere.
double AreaSquareMetres(const RegionBox& r) {
    constexpr double kPi = 3.14159265358979323846, kRadius = 6371008.8;
    const double span = (r.east - r.west) * 1e-7 * kPi / 180;
    return kRadius * kRadius * span * (std::sin(r.north * 1e-7 * kPi / 180) - std::sin(r.south * 1e-7 * kPi / 180));
}

bool Covers(const RegionBox& r, const GeoRect& b, double margin) {
    return r.west * 1e-7 <= b.minX - margin && r.east * 1e-7 >= b.maxX + margin && r.south * 1e-7 <= b.minY - margin &&
           r.north * 1e-7 >= b.maxY + margin;
}

// A root over a wide box, a child over one spot, a child over a point by the antimeridian, a
// grandchild over a point at the pole: each Region covers its box with room for six-decimal
// rounding, has at least the least area, lies within range and holds its children's.
TEST(KmlDocument, RegionsCoverTheirTilesHoldTheirChildrenAndHaveArea) {
    std::vector<Tile> tiles = {TileAt(0, 0, 0, GeoRect{-10, -20, 179.9999999, 90}),
                               TileAt(1, 0, 0, GeoRect{10.5, 53.5, 10.5, 53.5}),
                               TileAt(1, 1, 1, GeoRect{179.9999999, 0, 179.9999999, 1e-8}),
                               TileAt(2, 3, 3, GeoRect{45, 90, 45, 90})};
    tiles[0].children = {1, 2};
    tiles[2].children = {3};
    const std::vector<RegionBox> regions = TileRegions(tiles);
    ASSERT_EQ(regions.size(), tiles.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        SCOPED_TRACE("tile " + std::to_string(t));
        const RegionBox& r = regions[t];
        EXPECT_TRUE(Covers(r, GeoRect{std::max(tiles[t].box.minX - 5e-7, -180.0), std::max(tiles[t].box.minY - 5e-7, -90.0),
                                      std::min(tiles[t].box.maxX + 5e-7, 180.0), std::min(tiles[t].box.maxY + 5e-7, 90.0)},
                           0.0));
        EXPECT_GE(AreaSquareMetres(r), kMinRegionMetres * kMinRegionMetres * 0.999);
        EXPECT_GE(r.west, -1800000000);
        EXPECT_LE(r.east, 1800000000);
        EXPECT_GE(r.south, -900000000);
        EXPECT_LE(r.north, 900000000);
        EXPECT_LT(r.west, r.east);
        EXPECT_LT(r.south, r.north);
        for (const int c : tiles[t].children) {
            const RegionBox& child = regions[static_cast<std::size_t>(c)];
            EXPECT_TRUE(r.west <= child.west && child.east <= r.east && r.south <= child.south &&
                        child.north <= r.north)
                << "child " << c;
        }
    }
    // A spot's Region is a square of about the least side about it, not more.
    EXPECT_NEAR((regions[1].north - regions[1].south) * 1e-7 * 111195, kMinRegionMetres, 1.0);
}

}  // namespace
