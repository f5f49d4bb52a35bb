#pragma once
// One KML document of the run, framed alike whether it holds the whole layer or one tile of a
// tiled archive: the XML header and <Document>, the legend (in the whole layer's document and
// the root tile), the styles, the tile's region, the schema of the attributes, in the root the
// links to every other tile; the placemarks; then the end.
//
// Every tile is linked from the root, each link with its tile's Region: a viewer that follows
// only the root's links (GDAL's LIBKML reader), or that resolves a loaded document's links
// against its page instead of the archive (CesiumJS), still reaches every tile, while one that
// follows the Region rules activates each tile as a tree of links would, since a tile's
// Region lies inside its parent's.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/kml/tileregions.h"
#include "app/tiles.h"

class IByteSink;
class CPolygonStyles;

// Where a tile's document lies in the archive: "doc.kml" for the root, "tiles/L_X_Y.kml" for
// every other tile.
std::string TileEntryPath(const Tile& tile);

// A <NetworkLink> to the document at href, loaded while the Region of box is active.
std::string NetworkLinkXml(const RegionBox& box, std::string_view href);

class CKmlDocument {
public:
    // styles and schema (empty: no attributes) are those of every document of the run.
    CKmlDocument(IByteSink& out, const CPolygonStyles& styles, const std::string& schema);

    // The head of the whole layer's document.
    void Begin();
    // The head of tile t of tiles, whose Regions are regions: the root's is the whole layer's,
    // with a link to every other tile; every other tile has the styles without the legend and
    // its Region.
    void Begin(const std::vector<Tile>& tiles, const std::vector<RegionBox>& regions, std::size_t t);
    // What follows the placemarks.
    void End();

private:
    void Head(bool legend, const RegionBox* region);

    IByteSink& m_out;
    const CPolygonStyles& m_styles;
    const std::string& m_schema;
};
