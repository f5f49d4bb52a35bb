#pragma once
// Where every feature of a tiled archive goes: the layer's quadtree of tiles (app/tiles.h)
// from each feature's longitude/latitude box, footprint and height.
#include <vector>

#include "app/request.h"
#include "app/tiles.h"
#include "spatial/leftout.h"
#include "platform/window.h"

class CGeometry;
class CGeometrySet;
class CRecordSet;
class CWgs84Transform;
struct HeightSettings;

// The tiles of a tiled archive, and the features by their place in the set; in field mode
// their heights too, in the same places, as their rows give them (0 without a row), so that
// writing reads a row again only for what else it carries. The tiles hold only the features
// that are drawn; those that are not are in leftOut, with why, and shape no tile.
struct TilePlan {
    std::vector<Tile> tiles;
    std::vector<CGeometry*> features;
    std::vector<double> heights;
    CLeftOutLog leftOut;
    bool notTransformed = false;  // a vertex does not transform: the run cannot go on
    // With several layers: the layer of each feature by its place (the layers' features lie
    // one layer after another, so a tile's features, in rising places, come layer by layer),
    // what each layer leaves out, and the layer whose vertex did not transform.
    std::vector<int> layers;
    std::vector<CLeftOutLog> layerLeftOut;
    int failedLayer = -1;
};

// One layer of a plan over several: its features, its rows and height, its transform, and
// where the features whose height field holds no number go (null: nowhere).
struct PlanLayer {
    CGeometrySet* set = nullptr;
    CRecordSet* records = nullptr;
    const HeightSettings* height = nullptr;
    CWgs84Transform* transform = nullptr;
    CLeftOutLog* noNumbers = nullptr;
};

// Cuts the layer into tiles of tileSize. A feature's box is the bounds of the vertices the
// document draws of it (in the organised layout the rings of three vertices or more), as the
// transform gives them when there is one. A feature is left out when it has nothing to draw,
// a coordinate that is no finite number, or a box beyond longitude/latitude's range (as
// PlacemarkResult::OutOfRange says). The
// vertices are transformed on the calling thread and up to `workers` more, each through a
// copy of the transform of its own; the plan is the same for any number of them. In field
// mode (height.field of records) each feature's height is read from its row, and noNumbers,
// when not null, gets the features whose value is no number (app/fieldheight.h).
// progress, when not null, gets kPrepareProgressMessage: the features boxed as nine tenths,
// the order the last tenth.
TilePlan PlanTiles(CGeometrySet& set, CRecordSet* records, const HeightSettings& height, int tileSize,
                   RingLayout layout, CWgs84Transform* transform, unsigned workers,
                   CLeftOutLog* noNumbers = nullptr, WindowHandle progress = nullptr);
// The same over several layers, cut into one quadtree; leftOut stays empty, each layer's is in
// layerLeftOut.
TilePlan PlanTiles(const std::vector<PlanLayer>& layers, int tileSize, RingLayout layout, unsigned workers,
                   WindowHandle progress = nullptr);
