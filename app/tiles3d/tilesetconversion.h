#pragma once
// The conversion's road to a 3D Tiles tileset, for a target ending in tileset.json: the
// layers cut into one quadtree, as the tiled archive is (prominent features in the coarser
// tiles), each tile's buildings of each layer extruded into a .glb with their attributes and
// colours, the folder swapped in whole. Several layers are the tileset's groups, each content
// in its layer's.
#include <string>
#include <vector>

#include "app/request.h"
#include "spatial/leftout.h"

class CGeometrySet;
class CRecordSet;
class CPolygonStyles;
class CTilesetFolder;
class CWgs84Transform;
struct ConversionSettings;

// The buildings of one tile, at most: about 700 KB of content for footprints of five to ten
// vertices, which a browser fetches in a moment and draws in one call.
constexpr int kTilesetFeaturesPerTile = 1000;

// One layer as the run has read it before anything is written.
struct TilesetLayer {
    std::string name;                          // its group's name (UTF-8), with several layers
    const ConversionSettings* settings = nullptr;  // the request read against its table
    CGeometrySet* set = nullptr;
    CRecordSet* records = nullptr;         // null without a table
    CWgs84Transform* transform = nullptr;  // null: coordinates as stored
};

// What the run has read before anything is written: one layer, or several in the order given.
struct TilesetSources {
    std::vector<TilesetLayer> layers;
    CPolygonStyles* styles = nullptr;  // colours by a field, when ByField (classed over every layer)
};

// What the writing of one layer left out or changed, for the run's warnings.
struct TilesetLayerReport {
    CLeftOutLog leftOut;   // features with nothing to draw
    CLeftOutLog grounded;  // features at height 0 because theirs is no finite number
    CLeftOutLog noNumbers;  // features at height 0 because their field's value is no number
    CLeftOutLog repaired;   // features of which a value held bytes of no character (U+FFFD)
};

struct TilesetReport {
    std::vector<TilesetLayerReport> layers;  // one per layer, after the writing
    int failedLayer = -1;                    // the layer whose vertex did not transform
    std::string reason;                      // why it failed, when it did
};

// Writes the tileset into folder (opened for the target) and commits it: Written, Cancelled,
// NotTransformed or NotWritten (the reason in report). settings: what every layer shares (the
// first layer's). workers: threads besides the caller's.
ConversionOutcome WriteTileset(CTilesetFolder& folder, const ConversionSettings& settings,
                               const TilesetSources& sources, unsigned workers, TilesetReport& report);
