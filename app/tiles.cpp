#include "app/tiles.h"

#include <algorithm>
#include <cstdint>

namespace {

// A tile's quarters share out what it does not keep until a node is this deep; the deepest
// keeps everything it is given (features whose centres coincide cannot be split further).
constexpr int kDeepestLevel = 20;

}  // namespace

std::string Tile::Name() const {
    return std::to_string(level) + "_" + std::to_string(x) + "_" + std::to_string(y);
}

std::vector<Tile> BuildTiles(std::vector<TileFeature> features, GeoRect bounds, std::size_t tileSize) {
    if (tileSize == 0) tileSize = 1;
    if (!(bounds.maxX > bounds.minX)) {
        bounds.minX -= 1e-6;
        bounds.maxX += 1e-6;
    }
    if (!(bounds.maxY > bounds.minY)) {
        bounds.minY -= 1e-6;
        bounds.maxY += 1e-6;
    }
    // Most prominent first; the layer's order among equals, so the tree is the same every run.
    std::stable_sort(features.begin(), features.end(), [](const TileFeature& a, const TileFeature& b) {
        if (a.area != b.area) return a.area > b.area;
        return a.height > b.height;
    });

    // Each node is a range of one order of the features, kept in prominence order: it keeps
    // the front of its range and shares out the rest among its quarters, each a range after
    // it. The order holds the features' places, and the features stay where they are, so a
    // quarter's share moves four bytes a feature, not the feature; within a range the places
    // rise, so the features are read onward through memory.
    std::vector<Tile> tiles(1);
    tiles[0].box = bounds;
    struct Pending {
        int tile;
        std::size_t begin, end;
    };
    std::vector<Pending> pending{{0, 0, features.size()}};
    std::vector<std::uint32_t> order(features.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::vector<std::uint32_t> scratch;
    std::vector<std::uint8_t> quarters;
    while (!pending.empty()) {
        const Pending node = pending.back();
        pending.pop_back();
        const std::size_t count = node.end - node.begin;
        const bool leaf = count <= tileSize || tiles[static_cast<std::size_t>(node.tile)].level >= kDeepestLevel;
        const std::size_t keep = node.begin + (leaf ? count : tileSize);
        {
            Tile& tile = tiles[static_cast<std::size_t>(node.tile)];
            for (std::size_t i = node.begin; i < keep; ++i) tile.features.push_back(features[order[i]].index);
            // Written in the layer's order, so that their rows are read onward through the table.
            std::sort(tile.features.begin(), tile.features.end());
        }
        if (leaf) continue;

        // The rest by the quarter their centre lies in (0 south-west, 1 south-east, 2 north-west,
        // 3 north-east), each quarter's in the order they came.
        const Tile parent = tiles[static_cast<std::size_t>(node.tile)];
        const double midX = (parent.box.minX + parent.box.maxX) / 2, midY = (parent.box.minY + parent.box.maxY) / 2;
        auto quarterOf = [&](std::uint32_t place) {
            const TileFeature& f = features[place];
            return (f.y >= midY ? 2 : 0) + (f.x >= midX ? 1 : 0);
        };
        // Each feature's quarter is found once, kept beside its place for the sharing out.
        std::size_t sizes[4] = {0, 0, 0, 0};
        quarters.resize(node.end - keep);
        for (std::size_t i = keep; i < node.end; ++i) {
            const int q = quarterOf(order[i]);
            quarters[i - keep] = static_cast<std::uint8_t>(q);
            ++sizes[q];
        }
        std::size_t starts[4];
        starts[0] = keep;
        for (int q = 1; q < 4; ++q) starts[q] = starts[q - 1] + sizes[q - 1];
        scratch.assign(order.begin() + static_cast<std::ptrdiff_t>(keep),
                       order.begin() + static_cast<std::ptrdiff_t>(node.end));
        std::size_t next[4] = {starts[0], starts[1], starts[2], starts[3]};
        for (std::size_t k = 0; k < scratch.size(); ++k) order[next[quarters[k]]++] = scratch[k];

        std::vector<int> made;
        std::vector<Pending> children;
        for (int q = 0; q < 4; ++q) {
            if (sizes[q] == 0) continue;
            Tile child;
            child.level = parent.level + 1;
            child.x = parent.x * 2 + (q & 1);
            child.y = parent.y * 2 + (q >> 1);
            child.box.minX = (q & 1) ? midX : parent.box.minX;
            child.box.maxX = (q & 1) ? parent.box.maxX : midX;
            child.box.minY = (q >> 1) ? midY : parent.box.minY;
            child.box.maxY = (q >> 1) ? parent.box.maxY : midY;
            made.push_back(static_cast<int>(tiles.size()));
            children.push_back({static_cast<int>(tiles.size()), starts[q], starts[q] + sizes[q]});
            tiles.push_back(child);
        }
        tiles[static_cast<std::size_t>(node.tile)].children = made;
        // Taken from the back: pushed last first, the quarters are laid out in their order.
        for (std::size_t k = children.size(); k-- > 0;) pending.push_back(children[k]);
    }
    return tiles;
}
