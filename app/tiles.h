#pragma once
// A layer cut into a quadtree of small documents that a globe loads as they come into view
// (regionation): each node holds at most a tile's worth of placemarks, the most prominent of
// the features in its box (the larger footprint first, then the taller), and hands the rest
// to its four quarters. Every feature is in exactly one node; a child's box lies inside its
// parent's, so the overview is never empty and detail grows as one zooms in.
#include <cstddef>
#include <string>
#include <vector>

#include "common/geotypes.h"

struct TileFeature {
    int index = 0;       // the feature's place in the layer's set
    float area = 0.0f;   // its footprint, in any unit the same for all
    float height = 0.0f;
    double x = 0.0;      // the centre of its longitude/latitude bounds
    double y = 0.0;
};

struct Tile {
    int level = 0;  // 0 for the root
    int x = 0, y = 0;  // its place among the 2^level x 2^level quarters of the root's box
    GeoRect box;
    std::vector<int> features;  // indexes into the layer's set, rising
    std::vector<int> children;  // indexes into the tile list
    // "L_X_Y": the tile's name, the same for the same tile of every plan.
    std::string Name() const;
};

// The quadtree over bounds (grown a little when empty or flat, so every box has an area) of
// features, at most tileSize in a node above the deepest level. The root comes first; a
// parent comes before its children.
std::vector<Tile> BuildTiles(std::vector<TileFeature> features, GeoRect bounds, std::size_t tileSize);
