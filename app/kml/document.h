#pragma once
// One KML document of the run, framed alike whether it holds the whole layer or one tile of a
// tiled archive: the XML header and <Document>, the legend (in the whole layer's document and
// the root tile), the styles, the tile's region, the schema of the attributes, the links to
// the tile's children; the placemarks; then the end.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/tiles.h"
#include "common/geotypes.h"

class IByteSink;
class CPolygonStyles;

// Where a tile's document lies in the archive: "doc.kml" for the root, "tiles/L_X_Y.kml" for
// every other tile.
std::string TileEntryPath(const Tile& tile);
// The link from parent's document to child's, relative to the folder parent's lies in.
std::string TileHref(const Tile& parent, const Tile& child);

// The <Region> of a box: LatLonAltBox and Lod, visible from minLodPixels on.
std::string RegionXml(const GeoRect& box, int minLodPixels);
// A <NetworkLink> to the document at href, shown while box is in view.
std::string NetworkLinkXml(const GeoRect& box, std::string_view href);

class CKmlDocument {
public:
    // styles and schema (empty: no attributes) are those of every document of the run.
    CKmlDocument(IByteSink& out, const CPolygonStyles& styles, const std::string& schema);

    // The head of the whole layer's document.
    void Begin();
    // The head of tile t of tiles: the root's is the whole layer's, with links to its children;
    // every other tile has the styles without the legend, its region and its children's links.
    void Begin(const std::vector<Tile>& tiles, std::size_t t);
    // What follows the placemarks.
    void End();

private:
    void Head(bool legend, const GeoRect* region);

    IByteSink& m_out;
    const CPolygonStyles& m_styles;
    const std::string& m_schema;
};
