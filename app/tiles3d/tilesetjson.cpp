/*
 * Writes the tileset.json text for a tree of tiles. TilesetJson puts down the header, the optional
 * layer groups and the overall error, then AppendTile starts at tile 0 and follows the child
 * indexes recursively, with AppendRegion giving the bounds of tiles and contents. All of them
 * append to one string, so the order of the calls is the order of the text.
 */
#include "app/tiles3d/tilesetjson.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "app/tiles3d/jsontext.h"

namespace {

// Region holds degrees, while 3D Tiles wants a region's angles in radians.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

void AppendRegion(std::string& json, const Region& r) {
    json += "{\"region\":[";
    // The order is fixed by the format: west, south, east, north, then the lowest and highest
    // height, which are not converted. An east of 180 is written as about 3.14159.
    const double values[6] = {r.west * kRadiansPerDegree, r.south * kRadiansPerDegree, r.east * kRadiansPerDegree,
                              r.north * kRadiansPerDegree, r.minHeight, r.maxHeight};
    for (int k = 0; k < 6; ++k) {
        if (k > 0) json += ',';
        AppendJsonNumber(json, values[k]);
    }
    json += "]}";
}

// The child indexes must form a tree, since a tile that led back to itself would recurse without
// end.
void AppendTile(std::string& json, const std::vector<TilesetTile>& tiles, int index, bool root) {
    const TilesetTile& tile = tiles[static_cast<std::size_t>(index)];
    json += "{\"boundingVolume\":";
    AppendRegion(json, tile.bounds);
    json += ",\"geometricError\":";
    AppendJsonNumber(json, tile.geometricError);
    // Written at the root alone, because tiles below inherit the refinement from their parent.
    if (root) json += ",\"refine\":\"ADD\"";
    if (tile.hasTransform) {
        json += ",\"transform\":[";
        for (std::size_t k = 0; k < 16; ++k) {
            if (k > 0) json += ',';
            AppendJsonNumber(json, tile.transform[k]);
        }
        json += ']';
    }
    // One content as "content", several as "contents" (each a layer of its own).
    const bool several = tile.contents.size() > 1;
    // A tile without contents gets neither key, which the format allows for tiles that only hold
    // children.
    if (!tile.contents.empty()) json += several ? ",\"contents\":[" : ",\"content\":";
    for (std::size_t c = 0; c < tile.contents.size(); ++c) {
        const TilesetContent& content = tile.contents[c];
        if (c > 0) json += ',';
        json += "{\"uri\":";
        AppendJsonString(json, content.uri);
        json += ",\"boundingVolume\":";
        AppendRegion(json, content.bounds);
        // An index into the groups array that TilesetJson writes; a negative one means the content
        // has no group.
        if (content.group >= 0) json += ",\"group\":" + std::to_string(content.group);
        json += '}';
    }
    if (several) json += ']';
    if (!tile.children.empty()) {
        json += ",\"children\":[";
        for (std::size_t c = 0; c < tile.children.size(); ++c) {
            if (c > 0) json += ',';
            AppendTile(json, tiles, tile.children[c], false);
        }
        json += ']';
    }
    json += '}';
}

}  // namespace

// Widens each side separately: 10 to 12 joined with 11 to 15 gives 10 to 15.
void Region::Join(const Region& other) {
    west = std::min(west, other.west);
    south = std::min(south, other.south);
    east = std::max(east, other.east);
    north = std::max(north, other.north);
    minHeight = std::min(minHeight, other.minHeight);
    maxHeight = std::max(maxHeight, other.maxHeight);
}

// Tile 0 is the root, and a tile that no other names as its child is not written. The groups keep
// their given order, because contents refer to them by position.
std::string TilesetJson(const std::vector<TilesetTile>& tiles, double geometricError,
                        const std::vector<std::string>& groups) {
    std::string json = "{\"asset\":{\"version\":\"1.1\",\"generator\":\"Vantrel\"}";
    if (!groups.empty()) {
        // The layers: a class with the layer's name, and one group of it per layer.
        json += ",\"schema\":{\"id\":\"vantrel\",\"classes\":{\"layer\":{\"name\":\"Layer\",\"properties\":"
                "{\"name\":{\"type\":\"STRING\",\"semantic\":\"NAME\"}}}}},\"groups\":[";
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (g > 0) json += ',';
            json += "{\"class\":\"layer\",\"properties\":{\"name\":";
            AppendJsonString(json, groups[g]);
            json += "}}";
        }
        json += ']';
    }
    json += ",\"geometricError\":";
    AppendJsonNumber(json, geometricError);
    json += ",\"root\":";
    if (!tiles.empty()) AppendTile(json, tiles, 0, true);
    json += "}\n";
    return json;
}
