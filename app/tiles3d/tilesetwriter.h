#pragma once
// A tileset written tile by tile: each tile's features become one .glb of extruded
// buildings (built and written on worker threads), one for each layer in a tileset of several,
// and tileset.json, written last, ties the tiles into the quadtree they were planned in. Every tile has its own east-north-up frame,
// centred on its box, so that float32 keeps centimetres; a tile's transform takes its frame
// into its parent's. A tile's geometric error is the size of the largest feature below it,
// what is missing while its children are not shown; a leaf's is 0.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/tiles3d/glbwriter.h"
#include "app/tiles3d/properties.h"
#include "app/tiles3d/tilefolder.h"
#include "app/tiles3d/tilesetjson.h"
#include "common/geotypes.h"

class CGeometry;
class CWgs84Transform;

// One feature of a tile as the conversion hands it over.
struct TilesetFeature {
    CGeometry* geometry = nullptr;  // stored coordinates; it must outlive the writer's Finish
    double height = 0.0;
    std::uint8_t colour[4] = {0x00, 0xaa, 0xff, 0xff};  // sRGB RGBA
};

// One tile of the plan: its box (longitude/latitude) and its children.
struct TilesetPlanTile {
    GeoRect box;
    std::vector<int> children;
};

class CTilesetWriter {
public:
    // tiles: the plan, root first, a parent before its children. transforms: each layer's,
    // null for coordinates in longitude/latitude already; otherwise it must outlive the
    // writer. workers: threads besides the caller's. groups: the layers' names (UTF-8) that
    // the contents' groups index; none for a tileset of one layer.
    CTilesetWriter(CTilesetFolder& folder, std::vector<TilesetPlanTile> tiles,
                   std::vector<const CWgs84Transform*> transforms, const TileLook& look, unsigned workers,
                   std::vector<std::string> groups = {});
    ~CTilesetWriter();
    CTilesetWriter(const CTilesetWriter&) = delete;
    CTilesetWriter& operator=(const CTilesetWriter&) = delete;

    // Queues a content of tile t, the .glb named name of group (-1: none, the one layer's):
    // its features, with their attributes in properties (a row per feature, in the same order;
    // empty columns for none). Built on a worker. A tile's contents are listed in the order
    // they are queued.
    void AddTile(int t, std::string name, int group, std::vector<TilesetFeature> features, PropertyTable properties);

    enum class Result { Written, NotTransformed, NotWritten };
    // Waits for every tile and writes tileset.json. NotWritten: the folder's FailureReason
    // says why.
    Result Finish();

    // The features of a layer left out (record, reason), in record order, after Finish.
    const std::vector<std::pair<int, const char*>>& LeftOut(std::size_t layer = 0) const { return m_leftOut[layer]; }
    // The layer whose vertex did not transform, after a Finish that says so.
    int FailedLayer() const { return m_failedLayer; }
    // Bytes of content written, and the tiles with content, after Finish.
    std::uint64_t ContentBytes() const { return m_contentBytes; }
    int ContentTiles() const { return m_contentTiles; }

private:
    struct Job;
    struct Context;
    struct Work;
    struct TileResult {
        std::vector<TilesetContent> contents;
        double largest = 0.0;  // the largest feature's size, metres
    };
    void Build(Job& job, Context& context);
    void Deliver(Job& job);

    CTilesetFolder& m_folder;
    std::vector<TilesetPlanTile> m_plan;
    std::vector<const CWgs84Transform*> m_transforms;
    TileLook m_look;
    std::vector<std::string> m_groups;
    std::vector<TileResult> m_results;
    std::vector<std::vector<std::pair<int, const char*>>> m_leftOut;  // by layer
    int m_failedLayer = -1;
    bool m_notTransformed = false;
    bool m_notWritten = false;
    std::uint64_t m_contentBytes = 0;
    int m_contentTiles = 0;
    std::unique_ptr<Work> m_work;
};
