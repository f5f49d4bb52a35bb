#pragma once
// One KML document of the run, framed alike whether it holds the whole layer or one tile of a
// tiled archive: the XML header and <Document>, the legend (in the whole layer's document and
// a tiled archive's index), the styles, the tile's region, the schema of the attributes; the
// placemarks; then the end.
//
// A tiled archive's doc.kml is an index of links to every tile, each with its tile's Region
// but the root tile's, which is always loaded: a viewer that follows only the root's links
// (GDAL's LIBKML reader, which reads such an index as one layer a link), or that resolves a
// loaded document's links against its page instead of the archive (CesiumJS), still reaches
// every tile, while one that follows the Region rules activates each tile as a tree of links
// would, since a tile's Region lies inside its parent's.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/kml/tileregions.h"
#include "app/tiles.h"

class IByteSink;
class CPolygonStyles;

// Where a tile's document lies in the archive: "tiles/L_X_Y.kml", beside the index doc.kml.
std::string TileEntryPath(const Tile& tile);

// A <NetworkLink> to the document at href, loaded while the Region of box is active, or
// always without one.
std::string NetworkLinkXml(const RegionBox* box, std::string_view href);

class CKmlDocument {
public:
    // styles and schema (empty: no attributes) are those of every document of the run.
    CKmlDocument(IByteSink& out, const CPolygonStyles& styles, const std::string& schema);

    // The head of the whole layer's document.
    void Begin();
    // A tiled archive's index of tiles, whose Regions are regions, whole.
    void Index(const std::vector<Tile>& tiles, const std::vector<RegionBox>& regions);
    // The head of a tile's document: the styles without the legend, and its Region (null for
    // the root tile, which has none).
    void BeginTile(const RegionBox* region);
    // A layer's folder in a document of several layers, named name (in the locale's codeset),
    // around its placemarks.
    void BeginFolder(const std::string& name);
    void EndFolder();
    // What follows the placemarks.
    void End();

private:
    void Head(bool legend, const RegionBox* region);

    IByteSink& m_out;
    const CPolygonStyles& m_styles;
    const std::string& m_schema;
};
