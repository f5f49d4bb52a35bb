// A tileset written from a plan of tiles: every feature lands in one tile's content with its
// row, the tiles nest (a child's region inside its parent's, content inside its tile), the
// geometric error falls from the root to 0 at the leaves, and every file in the folder is a
// tile of the tree or the tileset itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/tiles.h"
#include "app/tiles3d/tilesetwriter.h"
#include "spatial/features.h"
#include "spatial/sources.h"
#include "tests/support/glbreader.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using nlohmann::json;

// Walks the tile tree, calling visit with each tile and its parent (null for the root).
void Walk(const json& tile, const json* parent, const std::function<void(const json&, const json*)>& visit) {
    visit(tile, parent);
    if (tile.contains("children"))
        for (const json& child : tile["children"]) Walk(child, &tile, visit);
}

bool Inside(const json& inner, const json& outer) {
    const json& a = inner["region"];
    const json& b = outer["region"];
    return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3] && a[4] >= b[4] && a[5] <= b[5];
}

class TilesetWriterTest : public ::testing::Test {
protected:
    // A grid of squares of seven sizes; the layer's set holds them.
    void SetUp() override {
        std::vector<shapewriter::Shape> shapes;
        for (int i = 0; i < kCount; ++i) {
            const double x = 127.0 + (i % 50) * 0.0005, y = 37.5 + (i / 50) * 0.0005;
            const double size = 0.0001 + (i % 7) * 0.00003;
            shapes.push_back({{shapewriter::Rectangle(x, y, x + size, y + size)}});
        }
        ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
        layer.Open(nullptr, nullptr, true);
        layer.Load(&extent, nullptr, nullptr, true);
        set = static_cast<CGeometrySet*>(layer.GetContent());
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->GetCount(), kCount);
    }
    static constexpr int kCount = 2500;
    TestDir dir;
    GeoRect extent;
    CShapeLayer layer{"shp", dir.File("f.shp")};
    CGeometrySet* set = nullptr;
};

TEST_F(TilesetWriterTest, TilesNestAndErrorsFallToZeroAtTheLeaves) {
    std::vector<TileFeature> features;
    std::vector<CGeometry*> geometries;
    FeatureCursor cursor = set->Begin();
    while (CFeature* f = set->Next(cursor)) {
        auto* g = static_cast<CGeometry*>(f);
        GeoRect box;
        g->GetBounds(box);
        features.push_back(TileFeature{static_cast<int>(geometries.size()),
                                       static_cast<float>((box.maxX - box.minX) * (box.maxY - box.minY)), 0.0f,
                                       TileBox::Around(box)});
        geometries.push_back(g);
    }
    const std::vector<Tile> plan = BuildTiles(features, 300);
    ASSERT_GT(plan.size(), 1u);
    std::vector<TilesetPlanTile> tiles;
    for (const Tile& t : plan)
        tiles.push_back(TilesetPlanTile{t.box, t.children});

    CTilesetFolder folder;
    ASSERT_TRUE(folder.Open(dir.File("out/tileset.json"))) << folder.FailureReason();
    {
        CTilesetWriter writer(folder, tiles, {nullptr}, TileLook(), 2);
        for (std::size_t t = 0; t < plan.size(); ++t) {
            std::vector<TilesetFeature> content;
            PropertyTable table;
            table.columns.push_back(PropertyColumn{"record", "record", PropertyType::Integer, {}, {}});
            for (const int index : plan[t].features) {
                TilesetFeature f;
                f.geometry = geometries[static_cast<std::size_t>(index)];
                f.height = 5.0 + index % 13;
                content.push_back(f);
                table.columns[0].Add(std::to_string(f.geometry->GetId()), true);
                ++table.count;
            }
            const Tile& p = plan[t];
            writer.AddTile(static_cast<int>(t),
                           std::to_string(p.level) + "_" + std::to_string(p.x) + "_" + std::to_string(p.y) + ".glb", -1,
                           std::move(content), std::move(table));
        }
        ASSERT_EQ(writer.Finish(), CTilesetWriter::Result::Written);
        EXPECT_TRUE(writer.LeftOut().empty());
    }
    ASSERT_TRUE(folder.Commit()) << folder.FailureReason();

    const json tileset = json::parse(ReadFileBytes(dir.File("out/tileset.json")));
    EXPECT_EQ(tileset["asset"]["version"], "1.1");
    EXPECT_EQ(tileset["root"]["refine"], "ADD");
    std::vector<std::string> uris;
    std::vector<int> records;
    int tilesSeen = 0;
    Walk(tileset["root"], nullptr, [&](const json& tile, const json* parent) {
        ++tilesSeen;
        const double error = tile["geometricError"].get<double>();
        if (!tile.contains("children")) {
            EXPECT_EQ(error, 0.0);
        }
        EXPECT_EQ(tile["transform"].size(), 16u);
        if (parent) {
            EXPECT_TRUE(Inside(tile["boundingVolume"], (*parent)["boundingVolume"]));
            EXPECT_LE(error, (*parent)["geometricError"].get<double>());
        } else {
            EXPECT_GT(error, 0.0);
            EXPECT_GE(tileset["geometricError"].get<double>(), error);
        }
        if (!tile.contains("content")) return;
        EXPECT_TRUE(Inside(tile["content"]["boundingVolume"], tile["boundingVolume"]));
        const std::string uri = tile["content"]["uri"];
        uris.push_back(uri);
        const Glb glb = ParseGlb(ReadFileBytes(dir.File("out/" + uri)));
        ASSERT_EQ(glb.error, "") << uri;
        const json& ids = glb.json["meshes"][0]["primitives"][0]["extensions"]["EXT_mesh_features"]["featureIds"][0];
        EXPECT_EQ(glb.json["extensions"]["EXT_structural_metadata"]["propertyTables"][0]["count"], ids["featureCount"]);
        for (const double record : NumberColumn(glb, "record", "INT32")) records.push_back(static_cast<int>(record));
    });
    EXPECT_EQ(tilesSeen, static_cast<int>(plan.size()));
    // Every feature once, with its own row.
    std::sort(records.begin(), records.end());
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(records[static_cast<std::size_t>(i)], i);
    uris.push_back("tileset.json");
    std::sort(uris.begin(), uris.end());
    EXPECT_EQ(ListFolder(dir.File("out")), uris);
}

}  // namespace
