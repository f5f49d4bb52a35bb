#pragma once
// The <Region> of every tile of a tiled archive, as a viewer that follows KML's Region rules
// reads it: a box in longitude/latitude within range that holds every coordinate the tile
// and its descendants write, with an area that a viewer activates, inside its parent's.
#include <cstdint>
#include <string>
#include <vector>

#include "app/tiles.h"

// A tile's Region shows (and a link to it loads) from this many pixels on: the square root
// of its box's area on the screen.
constexpr int kTileMinLodPixels = 256;
// No Region is smaller than a square of this side, so that one over a single footprint, or
// over footprints on one spot, is active from 1 km over it on a 1920-pixel screen 60 degrees
// across (256 pixels are 154 m there) and below.
constexpr double kMinRegionMetres = 160.0;

// A Region's box in ten-millionths of a degree, the unit it is written in.
struct RegionBox {
    std::int64_t west = 0, south = 0, east = 0, north = 0;
};

// The Regions of tiles, by the same index: each tile's box grown to kMinRegionMetres on the
// sphere where it is smaller, by a margin for the six decimals its coordinates are rounded
// to, rounded outward, kept within longitude -180 to 180 and latitude -90 to 90, and joined
// with its children's.
std::vector<RegionBox> TileRegions(const std::vector<Tile>& tiles);

// The <Region> of a box: LatLonAltBox and Lod, active from minLodPixels on.
std::string RegionXml(const RegionBox& box, int minLodPixels);
