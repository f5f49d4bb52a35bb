#include "app/tileplan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include "app/settings.h"
#include "common/fileutil.h"
#include "spatial/features.h"
#include "spatial/records.h"
#include "spatial/reproject.h"

namespace {

// Boxes gathered before their corners are transformed, shared out among the threads: some
// half a megabyte of corners a thread, whatever the layer's size.
constexpr std::size_t kBoxesAtOnce = 8192;

// The features in the layer's order, and the bounds of their boxes.
class CPlanFeatures {
public:
    explicit CPlanFeatures(std::size_t count) { m_features.reserve(count); }

    void Add(int index, GeoRect box, float height) {
        if (!std::isfinite(box.minX) || !std::isfinite(box.minY) || !std::isfinite(box.maxX) ||
            !std::isfinite(box.maxY)) {
            box = GeoRect();
        }
        TileFeature f;
        f.index = index;
        f.x = (box.minX + box.maxX) / 2;
        f.y = (box.minY + box.maxY) / 2;
        f.area = static_cast<float>((box.maxX - box.minX) * (box.maxY - box.minY));
        f.height = height;
        if (m_features.empty()) {
            m_bounds = box;
        } else {
            m_bounds.minX = std::min(m_bounds.minX, box.minX);
            m_bounds.minY = std::min(m_bounds.minY, box.minY);
            m_bounds.maxX = std::max(m_bounds.maxX, box.maxX);
            m_bounds.maxY = std::max(m_bounds.maxY, box.maxY);
        }
        m_features.push_back(f);
    }

    std::vector<TileFeature> Take() { return std::move(m_features); }
    const GeoRect& Bounds() const { return m_bounds; }

private:
    std::vector<TileFeature> m_features;
    GeoRect m_bounds;
};

// Room for the corners of count boxes.
struct Corners {
    std::vector<double> x, y;
    explicit Corners(std::size_t count) : x(4 * count), y(4 * count) {}
};

// Turns each of count boxes into the bounds of its four corners transformed, or leaves it as
// it is when a corner does not transform. PROJ answers each point on its own, so the boxes
// come out the same however they are grouped.
void TransformBoxes(const CWgs84Transform& transform, GeoRect* boxes, std::size_t count, Corners& corners) {
    double* x = corners.x.data();
    double* y = corners.y.data();
    for (std::size_t i = 0; i < count; ++i) {
        const GeoRect& b = boxes[i];
        const double bx[4] = {b.minX, b.maxX, b.minX, b.maxX}, by[4] = {b.minY, b.minY, b.maxY, b.maxY};
        std::copy(bx, bx + 4, x + 4 * i);
        std::copy(by, by + 4, y + 4 * i);
    }
    transform.Transform(x, y, 4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const double* cx = x + 4 * i;
        const double* cy = y + 4 * i;
        bool finite = true;
        for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(cx[k]) && std::isfinite(cy[k]);
        if (!finite) continue;
        boxes[i] = GeoRect{std::min({cx[0], cx[1], cx[2], cx[3]}), std::min({cy[0], cy[1], cy[2], cy[3]}),
                           std::max({cx[0], cx[1], cx[2], cx[3]}), std::max({cy[0], cy[1], cy[2], cy[3]})};
    }
}

// The transform's copies for the threads that help the calling one, fewer than asked for when
// PROJ cannot copy the transform, and the room for the corners of every thread, the calling
// one's last.
struct CornerThreads {
    std::vector<std::unique_ptr<CWgs84Transform>> helpers;
    std::vector<Corners> corners;

    CornerThreads(const CWgs84Transform& transform, unsigned workers) {
        for (unsigned w = 0; w < workers; ++w) {
            std::unique_ptr<CWgs84Transform> copy = transform.Clone();
            if (!copy) break;
            helpers.push_back(std::move(copy));
        }
        corners.assign(helpers.size() + 1, Corners(kBoxesAtOnce));
    }
};

// Transforms count boxes: a share on each helper thread that starts, the rest here.
void TransformShared(const CWgs84Transform& transform, CornerThreads& room, GeoRect* boxes, std::size_t count) {
    const std::size_t parts = room.helpers.size() + 1;
    const std::size_t share = (count + parts - 1) / parts;
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);  // nothing to throw once a thread runs
    std::size_t done = 0;        // boxes handed to a helper
    for (std::size_t h = 0; h + 1 < parts && done + share < count; ++h) {
        try {
            threads.emplace_back(TransformBoxes, std::cref(*room.helpers[h]), boxes + done, share,
                                 std::ref(room.corners[h]));
        } catch (const std::system_error&) {
            break;  // no thread to be had: the rest is done here
        }
        done += share;
    }
    // What no helper took, in shares of at most a helper's size.
    for (std::size_t at = done; at < count; at += share)
        TransformBoxes(transform, boxes + at, std::min(share, count - at), room.corners.back());
    for (std::thread& t : threads) t.join();
}

}  // namespace

TilePlan PlanTiles(CGeometrySet& set, CRecordSet* records, const HeightSettings& height, int tileSize,
                   const CWgs84Transform* transform, unsigned workers) {
    const int heightField = height.mode == HeightMode::Field ? height.field : -1;
    TilePlan plan;
    const std::size_t count = static_cast<std::size_t>(set.GetCount());
    CPlanFeatures features(count);
    plan.features.reserve(count);
    const bool heightsRead = heightField >= 0 && records;
    if (heightsRead) plan.heights.reserve(count);
    const double scale = height.scale;
    const double fixed = height.fixed;

    std::unique_ptr<CornerThreads> cornerThreads;
    if (transform) cornerThreads = std::make_unique<CornerThreads>(*transform, workers);
    std::vector<GeoRect> boxes;
    boxes.reserve(std::min(count, kBoxesAtOnce));
    // The boxes gathered so far, transformed when the layer is, into the plan.
    auto addGathered = [&] {
        if (transform) TransformShared(*transform, *cornerThreads, boxes.data(), boxes.size());
        const std::size_t first = plan.features.size() - boxes.size();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const float height = heightsRead ? static_cast<float>(plan.heights[first + i]) : static_cast<float>(fixed);
            features.Add(static_cast<int>(first + i), boxes[i], height);
        }
        boxes.clear();
    };

    FeatureCursor cursor = set.Begin();
    while (CFeature* feature = set.Next(cursor)) {
        auto* geometry = static_cast<CGeometry*>(feature);
        plan.features.push_back(geometry);
        GeoRect box;
        geometry->GetBounds(box);
        if (heightsRead) {
            if (records->GetCount() > 0) records->Clear();
            // Only the one field of the row is read; no record is made.
            double value = 0.0;
            const bool row = records->GetNumberById(geometry->GetId(), static_cast<std::uint32_t>(heightField), value);
            plan.heights.push_back(row ? value * scale : 0.0);
        }
        boxes.push_back(box);
        if (boxes.size() == kBoxesAtOnce) addGathered();
    }
    addGathered();
    const GeoRect bounds = features.Bounds();
    plan.tiles =
        BuildTiles(features.Take(), bounds, static_cast<std::size_t>(tileSize > 0 ? tileSize : 1));
    return plan;
}
