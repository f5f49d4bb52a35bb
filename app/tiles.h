#pragma once
// A layer cut into a quadtree of small documents that a globe loads as they come into view
// (regionation): each node holds at most a tile's worth of placemarks, the most prominent of
// the features given to it (the larger footprint first, then the taller), and hands the rest
// to its four quarters. Every feature is in exactly one node. A node's box is the quarter it
// stands for joined with the boxes of every feature it and its descendants hold, so a child's
// box lies inside its parent's, the overview is never empty and detail grows as one zooms in.
#include <cstddef>
#include <string>
#include <vector>

#include "common/geotypes.h"

// A feature's longitude/latitude bounds in single precision, rounded outward: a million
// features' boxes in 16 MB, never smaller than the feature.
struct TileBox {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    static TileBox Around(const GeoRect& box);
    GeoRect Rect() const { return GeoRect{minX, minY, maxX, maxY}; }
};

struct TileFeature {
    int index = 0;       // the feature's place in the layer's set
    float area = 0.0f;   // its footprint, in any unit the same for all
    float height = 0.0f;
    TileBox box;
};

struct Tile {
    int level = 0;  // 0 for the root
    int x = 0, y = 0;  // the quarters taken from the root down, as the bits of x (east) and y (north)
    // The quarter of its parent's rest the tile stands for (none for the root), joined with
    // the bounds of the boxes of every feature of the tile and of its descendants (all zero
    // for an empty layer's root).
    GeoRect box;
    std::vector<int> features;  // indexes into the layer's set, rising
    std::vector<int> children;  // indexes into the tile list
    // "L_X_Y": the tile's name, the same for the same tile of every plan.
    std::string Name() const;
};

// The quadtree of features, at most tileSize in a node that has children. A node's rest is
// shared out by the quarter of the bounds of their boxes' centres that each centre lies in.
// A node whose features all have one centre (which no split separates) keeps them all, and so
// does a node at the deepest level. The root comes first; a parent comes before its children.
std::vector<Tile> BuildTiles(std::vector<TileFeature> features, std::size_t tileSize);

// Puts the features in prominence order, the tree's: larger area first, then greater height,
// and among equals the order they came in.
void SortByProminence(std::vector<TileFeature>& features);
