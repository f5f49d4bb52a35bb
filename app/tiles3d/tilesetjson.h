#pragma once
// tileset.json of a 3D Tiles 1.1 tileset: a tree of tiles that add their content to their
// parents' (refine ADD), each bounded by a region (radians and metres above the ellipsoid)
// and placed by a transform from its east-north-up frame. A tileset of several layers names
// them as its groups (a schema class "layer" with a "name"), and each content says its
// layer's group; a tile holding several layers has one content for each.
#include <string>
#include <vector>

#include "app/tiles3d/geodesy.h"

// A longitude/latitude box in degrees and the heights it spans.
struct Region {
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
    double minHeight = 0.0, maxHeight = 0.0;
    // The smallest region holding both.
    void Join(const Region& other);
};

// One content of a tile: a .glb, its bounds, and the group (layer) it belongs to.
struct TilesetContent {
    std::string uri;
    Region bounds;
    int group = -1;  // an index into the tileset's groups; -1: none
};

struct TilesetTile {
    Region bounds;                        // the tile's contents and every descendant's
    std::vector<TilesetContent> contents;  // none, one, or one per layer
    double geometricError = 0.0;
    Matrix4 transform{};  // to the parent's frame (the root's: to earth-centred coordinates)
    bool hasTransform = false;
    std::vector<int> children;  // indexes into the tile list
};

// The JSON of the tileset whose root is tiles[0]; geometricError is the tileset's own (the
// error of showing nothing at all). groups: the layers' names (UTF-8) that contents refer to,
// none for a tileset of one layer.
std::string TilesetJson(const std::vector<TilesetTile>& tiles, double geometricError,
                        const std::vector<std::string>& groups = {});
