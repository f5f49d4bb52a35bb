#pragma once
// The conversion's road to a 3D Tiles tileset, for a target ending in tileset.json: the
// layer cut into the quadtree the tiled archive uses (prominent features in the coarser
// tiles), each tile's buildings extruded into a .glb with their attributes and colours, the
// folder swapped in whole.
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

// What the run has read before anything is written.
struct TilesetSources {
    CGeometrySet* set = nullptr;
    CRecordSet* records = nullptr;         // null without a table
    CWgs84Transform* transform = nullptr;  // null: coordinates as stored
    CPolygonStyles* styles = nullptr;      // colours by a field, when ByField
};

// What the writing left out or changed, for the run's warnings.
struct TilesetReport {
    CLeftOutLog leftOut;   // features with nothing to draw
    CLeftOutLog grounded;  // features at height 0 because theirs is no finite number
    CLeftOutLog noNumbers;  // features at height 0 because their field's value is no number
    std::string reason;    // why it failed, when it did
};

// Writes the tileset into folder (opened for the target) and commits it: Written, Cancelled,
// NotTransformed or NotWritten (the reason in report). workers: threads besides the caller's.
ConversionOutcome WriteTileset(CTilesetFolder& folder, const ConversionSettings& settings,
                               const TilesetSources& sources, unsigned workers, TilesetReport& report);
