#pragma once
// Where every feature of a tiled archive goes: the layer's quadtree of tiles (app/tiles.h)
// from each feature's longitude/latitude box, footprint and height.
#include <vector>

#include "app/tiles.h"

class CGeometry;
class CGeometrySet;
class CRecordSet;
class CWgs84Transform;
struct HeightSettings;

// The tiles of a tiled archive, and the features by their place in the set; in field mode
// their heights too, in the same places, as their rows give them (0 without a row), so that
// writing reads a row again only for what else it carries.
struct TilePlan {
    std::vector<Tile> tiles;
    std::vector<CGeometry*> features;
    std::vector<double> heights;
};

// Cuts the layer into tiles of tileSize. A feature's box is its stored bounds, or,
// with a transform, the bounds of its four corners transformed; a box a corner of which does
// not transform stays as stored (the feature then fails to transform when written). The
// corners are transformed on the calling thread and up to `workers` more, each through a copy
// of the transform of its own; the plan is the same for any number of them. In field mode
// (height.field of records) each feature's height is read from its row.
TilePlan PlanTiles(CGeometrySet& set, CRecordSet* records, const HeightSettings& height, int tileSize,
                   CWgs84Transform* transform, unsigned workers);
