// The frame of a tile's document: where it lies in the archive, how its parent links to it,
// and its region.
#include "app/kml/document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Tile TileAt(int level, int x, int y) {
    Tile tile;
    tile.level = level;
    tile.x = x;
    tile.y = y;
    return tile;
}

TEST(KmlDocument, TilesLieInTheirFolderAndLinkRelativeToTheirParent) {
    const Tile root = TileAt(0, 0, 0), child = TileAt(1, 1, 0), grandchild = TileAt(2, 3, 1);
    EXPECT_EQ(TileEntryPath(root), "doc.kml");
    EXPECT_EQ(TileEntryPath(child), "tiles/1_1_0.kml");
    EXPECT_EQ(TileEntryPath(grandchild), "tiles/2_3_1.kml");
    // The root lies beside the folder of tiles; a tile inside it links to its neighbours.
    EXPECT_EQ(TileHref(root, child), "tiles/1_1_0.kml");
    EXPECT_EQ(TileHref(child, grandchild), "2_3_1.kml");
}

TEST(KmlDocument, RegionAndNetworkLinkAsKmlWritesThem) {
    const GeoRect box{10.25, 53.5, 10.5, 53.75};
    EXPECT_EQ(NetworkLinkXml(box, "2_1_3.kml"),
              "<NetworkLink>\r\n<Region><LatLonAltBox><north>53.7500000</north><south>53.5000000</south>"
              "<east>10.5000000</east><west>10.2500000</west></LatLonAltBox><Lod><minLodPixels>128</minLodPixels>"
              "<maxLodPixels>-1</maxLodPixels></Lod></Region>\r\n<Link><href>2_1_3.kml</href>"
              "<viewRefreshMode>onRegion</viewRefreshMode></Link>\r\n</NetworkLink>\r\n");
    EXPECT_EQ(RegionXml(GeoRect{-1.5, -2, 3, 4.125}, 64),
              "<Region><LatLonAltBox><north>4.1250000</north><south>-2.0000000</south><east>3.0000000</east>"
              "<west>-1.5000000</west></LatLonAltBox><Lod><minLodPixels>64</minLodPixels><maxLodPixels>-1"
              "</maxLodPixels></Lod></Region>\r\n");
}

}  // namespace
