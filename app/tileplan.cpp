#include "app/tileplan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/fieldheight.h"
#include "app/settings.h"
#include "common/fileutil.h"
#include "common/orderedwork.h"
#include "spatial/features.h"
#include "spatial/records.h"
#include "spatial/reproject.h"

namespace {

// Boxes gathered before their corners are transformed, a batch for one thread: some half a
// megabyte of corners, whatever the layer's size.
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
void TransformBoxes(CWgs84Transform& transform, GeoRect* boxes, std::size_t count, Corners& corners) {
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

// A batch of boxes, and what the plan keeps of each feature beside its box.
struct BoxBatch {
    std::size_t first = 0;  // the first box's feature, in the layer's order
    std::vector<GeoRect> boxes;
    std::vector<float> heights;
};

// One per thread that transforms corners: its copy of the transform (the calling thread's
// may be the original) and its room for them; nothing when the layer is not transformed.
struct CornerContext {
    std::unique_ptr<CWgs84Transform> own;
    CWgs84Transform* transform = nullptr;
    Corners corners{0};
};

}  // namespace

TilePlan PlanTiles(CGeometrySet& set, CRecordSet* records, const HeightSettings& height, int tileSize,
                   CWgs84Transform* transform, unsigned workers) {
    const int heightField = height.mode == HeightMode::Field ? height.field : -1;
    TilePlan plan;
    const std::size_t count = static_cast<std::size_t>(set.GetCount());
    CPlanFeatures features(count);
    plan.features.reserve(count);
    const bool heightsRead = heightField >= 0 && records;
    if (heightsRead) plan.heights.reserve(count);
    const CFieldHeight heights(records, heightField, height.scale);
    const double fixed = height.fixed;

    // Batches of boxes go to the workers, each transforming the corners through a copy of
    // the transform of its own, made on this thread; a worker with no copy is not started.
    // The transformed boxes go into the plan in the layer's order. Without a transform the
    // boxes go in as they are, on this thread.
    std::vector<std::unique_ptr<CWgs84Transform>> copies;
    if (transform) {
        for (unsigned w = 0; w < workers; ++w) {
            std::unique_ptr<CWgs84Transform> copy = transform->Clone();
            if (!copy) break;
            copies.push_back(std::move(copy));
        }
    }
    auto makeContext = [&copies, transform] {
        CornerContext context;
        if (!copies.empty()) {
            context.own = std::move(copies.back());
            copies.pop_back();
        }
        context.transform = context.own ? context.own.get() : transform;
        if (context.transform) context.corners = Corners(kBoxesAtOnce);
        return context;
    };
    auto work = [](BoxBatch& batch, CornerContext& context) {
        if (context.transform)
            TransformBoxes(*context.transform, batch.boxes.data(), batch.boxes.size(), context.corners);
    };
    auto deliver = [&features](BoxBatch& batch) {
        for (std::size_t i = 0; i < batch.boxes.size(); ++i)
            features.Add(static_cast<int>(batch.first + i), batch.boxes[i], batch.heights[i]);
        batch.boxes.clear();
        batch.heights.clear();
    };
    const unsigned threads = static_cast<unsigned>(copies.size());
    COrderedWork<BoxBatch, CornerContext> boxWork(threads, 2 * static_cast<std::size_t>(threads) + 2, makeContext, work,
                                                  deliver);
    BoxBatch* batch = nullptr;
    auto submit = [&] {
        boxWork.Submit();
        batch = nullptr;
    };

    FeatureCursor cursor = set.Begin();
    while (CFeature* feature = set.Next(cursor)) {
        auto* geometry = static_cast<CGeometry*>(feature);
        plan.features.push_back(geometry);
        GeoRect box;
        geometry->GetBounds(box);
        // Only the one field of the row is read.
        if (heightsRead) plan.heights.push_back(heights.OfFeature(geometry->GetId()));
        if (!batch) {
            batch = &boxWork.Next();
            batch->first = plan.features.size() - 1;
            batch->boxes.reserve(kBoxesAtOnce);
            batch->heights.reserve(kBoxesAtOnce);
        }
        batch->boxes.push_back(box);
        batch->heights.push_back(heightsRead ? static_cast<float>(plan.heights.back()) : static_cast<float>(fixed));
        if (batch->boxes.size() == kBoxesAtOnce) submit();
    }
    if (batch) submit();
    boxWork.Finish();
    const GeoRect bounds = features.Bounds();
    plan.tiles = BuildTiles(features.Take(), bounds, static_cast<std::size_t>(tileSize > 0 ? tileSize : 1));
    return plan;
}
