#include "app/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// A tile's quarters share out what it does not keep until a node is this deep; the deepest
// keeps everything it is given.
constexpr int kDeepestLevel = 20;

double CentreX(const TileFeature& f) { return (static_cast<double>(f.box.minX) + f.box.maxX) / 2; }
double CentreY(const TileFeature& f) { return (static_cast<double>(f.box.minY) + f.box.maxY) / 2; }

float Down(double v) {
    const float f = static_cast<float>(v);
    return f > v ? std::nextafter(f, -HUGE_VALF) : f;
}
float Up(double v) {
    const float f = static_cast<float>(v);
    return f < v ? std::nextafter(f, HUGE_VALF) : f;
}

// The bounds of the centres of the features at order[begin, end), not empty.
GeoRect CentreBounds(const std::vector<TileFeature>& features, const std::vector<std::uint32_t>& order,
                     std::size_t begin, std::size_t end) {
    const TileFeature& first = features[order[begin]];
    GeoRect centres{CentreX(first), CentreY(first), CentreX(first), CentreY(first)};
    for (std::size_t i = begin + 1; i < end; ++i) {
        const TileFeature& f = features[order[i]];
        centres.minX = std::min(centres.minX, CentreX(f));
        centres.maxX = std::max(centres.maxX, CentreX(f));
        centres.minY = std::min(centres.minY, CentreY(f));
        centres.maxY = std::max(centres.maxY, CentreY(f));
    }
    return centres;
}

bool OneCentre(const std::vector<TileFeature>& features, const std::vector<std::uint32_t>& order, std::size_t begin,
               std::size_t end) {
    const GeoRect c = CentreBounds(features, order, begin, end);
    return c.minX == c.maxX && c.minY == c.maxY;
}

void Join(GeoRect& into, const GeoRect& box, bool& empty) {
    if (empty) {
        into = box;
        empty = false;
        return;
    }
    into.minX = std::min(into.minX, box.minX);
    into.minY = std::min(into.minY, box.minY);
    into.maxX = std::max(into.maxX, box.maxX);
    into.maxY = std::max(into.maxY, box.maxY);
}

}  // namespace

TileBox TileBox::Around(const GeoRect& box) {
    return TileBox{Down(box.minX), Down(box.minY), Up(box.maxX), Up(box.maxY)};
}

std::string Tile::Name() const {
    return std::to_string(level) + "_" + std::to_string(x) + "_" + std::to_string(y);
}

namespace {

bool MoreProminent(const TileFeature& a, const TileFeature& b) {
    if (a.area != b.area) return a.area > b.area;
    return a.height > b.height;
}

// A finite float's bits as a number that rises with the float (negative zero as zero),
// turned over, so that the larger float gives the smaller key.
std::uint32_t FallingKey(float value) {
    if (value == 0.0f) value = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return ~bits;
}

}  // namespace

// A million features of 28 bytes each move a long way through a stable merge sort. With finite
// numbers, the order is that of keys of 16 bytes (area and height as falling keys, then the
// place), which one plain sort puts in order, and the features move once.
void SortByProminence(std::vector<TileFeature>& features) {
    struct Key {
        std::uint64_t prominence;
        std::uint32_t place;
    };
    std::vector<Key> keys;
    keys.reserve(features.size());
    for (std::size_t i = 0; i < features.size(); ++i) {
        const TileFeature& f = features[i];
        if (!std::isfinite(f.area) || !std::isfinite(f.height)) {
            std::stable_sort(features.begin(), features.end(), MoreProminent);
            return;
        }
        keys.push_back({static_cast<std::uint64_t>(FallingKey(f.area)) << 32 | FallingKey(f.height),
                        static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.prominence != b.prominence ? a.prominence < b.prominence : a.place < b.place;
    });
    std::vector<TileFeature> sorted;
    sorted.reserve(features.size());
    for (const Key& key : keys) sorted.push_back(features[key.place]);
    features.swap(sorted);
}

std::vector<Tile> BuildTiles(std::vector<TileFeature> features, std::size_t tileSize) {
    if (tileSize == 0) tileSize = 1;
    // Most prominent first; the layer's order among equals, so the tree is the same every run.
    SortByProminence(features);

    // Each node is a range of one order of the features, kept in prominence order: it keeps
    // the front of its range and shares out the rest among its quarters, each a range after
    // it. The order holds the features' places, and the features stay where they are, so a
    // quarter's share moves four bytes a feature, not the feature; within a range the places
    // rise, so the features are read onward through memory.
    std::vector<Tile> tiles(1);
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
        // Features on one centre no split separates: their node keeps them all.
        const bool leaf = count <= tileSize || tiles[static_cast<std::size_t>(node.tile)].level >= kDeepestLevel ||
                          OneCentre(features, order, node.begin, node.end);
        const std::size_t keep = node.begin + (leaf ? count : tileSize);

        // The rest by the quarter of their centres' bounds that their centre lies in (0 south-west,
        // 1 south-east, 2 north-west, 3 north-east), each quarter's in the order they came.
        std::size_t sizes[4] = {0, 0, 0, 0};
        GeoRect centres;
        double midX = 0, midY = 0;
        if (!leaf) {
            centres = CentreBounds(features, order, keep, node.end);
            midX = centres.minX + (centres.maxX - centres.minX) / 2;
            midY = centres.minY + (centres.maxY - centres.minY) / 2;
            // Each feature's quarter is found once, kept beside its place for the sharing out.
            quarters.resize(node.end - keep);
            for (std::size_t i = keep; i < node.end; ++i) {
                const TileFeature& f = features[order[i]];
                const int q = (CentreY(f) > midY ? 2 : 0) + (CentreX(f) > midX ? 1 : 0);
                quarters[i - keep] = static_cast<std::uint8_t>(q);
                ++sizes[q];
            }
        }
        {
            // The root's box is its features'; any other's, its quarter joined with its features'.
            Tile& tile = tiles[static_cast<std::size_t>(node.tile)];
            bool empty = node.tile == 0;
            for (std::size_t i = node.begin; i < keep; ++i) {
                tile.features.push_back(features[order[i]].index);
                Join(tile.box, features[order[i]].box.Rect(), empty);
            }
            for (std::size_t i = keep; i < node.end; ++i) Join(tile.box, features[order[i]].box.Rect(), empty);
            // Written in the layer's order, so that their rows are read onward through the table.
            std::sort(tile.features.begin(), tile.features.end());
        }
        if (leaf) continue;

        std::size_t starts[4];
        starts[0] = keep;
        for (int q = 1; q < 4; ++q) starts[q] = starts[q - 1] + sizes[q - 1];
        scratch.assign(order.begin() + static_cast<std::ptrdiff_t>(keep),
                       order.begin() + static_cast<std::ptrdiff_t>(node.end));
        std::size_t next[4] = {starts[0], starts[1], starts[2], starts[3]};
        for (std::size_t k = 0; k < scratch.size(); ++k) order[next[quarters[k]]++] = scratch[k];

        const Tile parent = tiles[static_cast<std::size_t>(node.tile)];
        std::vector<int> made;
        std::vector<Pending> children;
        for (int q = 0; q < 4; ++q) {
            if (sizes[q] == 0) continue;
            Tile child;
            child.level = parent.level + 1;
            child.x = parent.x * 2 + (q & 1);
            child.y = parent.y * 2 + (q >> 1);
            child.box.minX = (q & 1) ? midX : centres.minX;
            child.box.maxX = (q & 1) ? centres.maxX : midX;
            child.box.minY = (q >> 1) ? midY : centres.minY;
            child.box.maxY = (q >> 1) ? centres.maxY : midY;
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
