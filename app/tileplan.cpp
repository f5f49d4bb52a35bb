#include "app/tileplan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "app/fieldheight.h"
#include "app/kml/kmlwriter.h"
#include "app/progress.h"
#include "app/settings.h"
#include "common/fileutil.h"
#include "common/orderedwork.h"
#include "spatial/features.h"
#include "spatial/records.h"
#include "spatial/rings.h"
#include "spatial/reproject.h"

namespace {

// Features measured at once, a batch for one thread.
constexpr std::size_t kBoxesAtOnce = 8192;

// Stored coordinates no further apart than this give every ring an area far from overflowing
// (a ring's twice area is a sum of fewer than 2^31 products of two such spans).
constexpr double kSafeSpan = 1e100;

// What the plan knows of one feature: the box of what is drawn of it, or why nothing is.
struct MeasuredBox {
    GeoRect box;
    const char* leftOut = nullptr;
    bool notTransformed = false;
};

// Measures features as the placemark writer draws them, on one thread.
class CBoxMeasure {
public:
    CBoxMeasure(RingLayout layout, CWgs84Transform* transform) : m_layout(layout), m_transform(transform) {}

    MeasuredBox Measure(CGeometry& geometry) {
        const CoordinateView rings = geometry.ViewCoordinates(m_buffer);
        const int parts = rings.partCount;
        m_drawn.assign(static_cast<std::size_t>(parts), 1);
        if (m_layout == RingLayout::Stored) {
            for (int r = 0; r < parts; ++r) m_drawn[static_cast<std::size_t>(r)] = rings.End(r) > rings.Begin(r);
            return BoxOf(rings);
        }
        // The common feature is drawn whole; its stored box is then its box when there is no
        // transform, and the writer's organiser alone tells its rings' directions.
        GeoRect stored;
        if (!EveryRingDrawn(rings, stored)) return MeasureOrganised(rings);
        if (m_transform) return BoxOf(rings);
        MeasuredBox out;
        out.box = stored;
        if (!InRange(stored)) out.leftOut = LeftOutReason(PlacemarkResult::OutOfRange);
        return out;
    }

private:
    static bool InRange(const GeoRect& box) {
        return box.minX >= -180.0 && box.maxX <= 180.0 && box.minY >= -90.0 && box.maxY <= 90.0;
    }

    // True when the organised layout surely draws every ring: each has three vertices besides
    // a closing one, every coordinate is finite, and the coordinates lie close enough together
    // that no ring's area overflows. Every ring then belongs to a polygon whose head is drawn.
    // box gets the bounds of the stored coordinates.
    static bool EveryRingDrawn(const CoordinateView& rings, GeoRect& box) {
        const int parts = rings.partCount;
        if (parts <= 0) return false;
        const double* x = rings.x;
        const double* y = rings.y;
        for (int r = 0; r < parts; ++r) {
            const int begin = rings.Begin(r), end = rings.End(r);
            const int count = end - begin;
            const int open = count > 1 && x[end - 1] == x[begin] && y[end - 1] == y[begin] ? count - 1 : count;
            if (open < 3) return false;
        }
        const int first = rings.Begin(0), end = rings.End(parts - 1);
        double minX = x[first], maxX = minX, minY = y[first], maxY = minY;
        bool finite = true;
        for (int i = first; i < end; ++i) {
            finite = finite && std::isfinite(x[i]) && std::isfinite(y[i]);
            minX = std::min(minX, x[i]);
            maxX = std::max(maxX, x[i]);
            minY = std::min(minY, y[i]);
            maxY = std::max(maxY, y[i]);
        }
        box = GeoRect{minX, minY, maxX, maxY};
        return finite && maxX - minX <= kSafeSpan && maxY - minY <= kSafeSpan;
    }

    // The organised layout with a ring that may not be drawn, or a coordinate that may not be
    // finite: the rings the organiser would have the writer draw, and why none are.
    MeasuredBox MeasureOrganised(const CoordinateView& rings) {
        const int parts = rings.partCount;
        m_drawn.assign(static_cast<std::size_t>(parts), 0);
        m_organiser.Organise(rings);
        if (!m_organiser.Finite()) {
            return LeftOut(AllFinite(rings) ? PlacemarkResult::OutOfRange : PlacemarkResult::NotFinite);
        }
        for (int k = 0; k < m_organiser.PolygonCount(); ++k) {
            const int* order = m_organiser.PolygonRings(k);
            if (!m_organiser.Drawable(order[0])) continue;
            for (int i = 0; i < m_organiser.PolygonRingCount(k); ++i) {
                if (m_organiser.Drawable(order[i])) m_drawn[static_cast<std::size_t>(order[i])] = 1;
            }
        }
        return BoxOf(rings);
    }

    // The box of the drawn rings' vertices, transformed when there is a transform.
    MeasuredBox BoxOf(const CoordinateView& rings) {
        MeasuredBox out;
        const int parts = rings.partCount;
        const double* x = rings.x;
        const double* y = rings.y;
        const int first = parts > 0 ? rings.Begin(0) : 0;
        if (m_transform && parts > 0) {
            // Every vertex, as the writer transforms them all: a ring's last vertex that is its
            // first again (bit for bit) once, ring by ring, as PROJ gives the same point the
            // same numbers.
            const std::size_t total = static_cast<std::size_t>(rings.End(parts - 1) - first);
            m_x.resize(total);
            m_y.resize(total);
            double* tx = m_x.data() - first;
            double* ty = m_y.data() - first;
            auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
            bool approximate = false;
            for (int r = 0; r < parts; ++r) {
                const int from = rings.Begin(r), last = rings.End(r) - 1;
                const bool closed = last > from && same(x[from], x[last]) && same(y[from], y[last]);
                const std::size_t count = static_cast<std::size_t>(last + 1 - from) - (closed ? 1 : 0);
                if (!m_transform->TransformForText(x + from, y + from, tx + from, ty + from, count, approximate)) {
                    out.notTransformed = true;
                    return out;
                }
                if (closed) {
                    tx[last] = tx[from];
                    ty[last] = ty[from];
                }
            }
            x = tx;
            y = ty;
        }
        bool any = false;
        bool finite = true;
        GeoRect& box = out.box;
        for (int r = 0; r < parts; ++r) {
            if (!m_drawn[static_cast<std::size_t>(r)]) continue;
            for (int i = rings.Begin(r); i < rings.End(r); ++i) {
                finite = finite && std::isfinite(x[i]) && std::isfinite(y[i]);
                if (!any) {
                    box = GeoRect{x[i], y[i], x[i], y[i]};
                    any = true;
                }
                box.minX = std::min(box.minX, x[i]);
                box.maxX = std::max(box.maxX, x[i]);
                box.minY = std::min(box.minY, y[i]);
                box.maxY = std::max(box.maxY, y[i]);
            }
        }
        if (!any) return LeftOut(PlacemarkResult::NoRing);
        if (!finite) return LeftOut(PlacemarkResult::NotFinite);
        if (!InRange(box)) out.leftOut = LeftOutReason(PlacemarkResult::OutOfRange);
        return out;
    }

    static MeasuredBox LeftOut(PlacemarkResult result) {
        MeasuredBox out;
        out.leftOut = LeftOutReason(result);
        return out;
    }

    RingLayout m_layout;
    CWgs84Transform* m_transform;
    CoordinateBuffer m_buffer;
    CRingOrganiser m_organiser;
    std::vector<char> m_drawn;
    std::vector<double> m_x, m_y;
};

// A batch of features, and what the plan keeps of each beside its box.
struct BoxBatch {
    std::vector<CGeometry*> geometries;
    std::vector<MeasuredBox> boxes;
    std::vector<float> heights;
};

// One per thread that measures: its copy of the transform (the calling thread's may be the
// original) and its measure.
struct MeasureContext {
    std::unique_ptr<CWgs84Transform> own;
    std::unique_ptr<CBoxMeasure> measure;
};

}  // namespace

namespace {

// Adds the layer's features to the plan, after those there, and the tile features of those
// drawn to features; boxed counts each feature.
void GatherLayer(CGeometrySet& set, CRecordSet* records, const HeightSettings& height, RingLayout layout,
                 CWgs84Transform* transform, unsigned workers, CLeftOutLog* noNumbers, CProgressPoster& boxed,
                 TilePlan& plan, std::vector<TileFeature>& features) {
    const int heightField = height.mode == HeightMode::Field ? height.field : -1;
    const std::size_t count = static_cast<std::size_t>(set.GetCount());
    features.reserve(features.size() + count);
    plan.features.reserve(plan.features.size() + count);
    const bool heightsRead = heightField >= 0 && records;
    if (heightsRead) plan.heights.reserve(plan.heights.size() + count);
    const CFieldHeight heights(records, heightField, height.scale, noNumbers);
    const double fixed = height.fixed;

    // Batches of features go to the workers, each measuring them through a copy of the
    // transform of its own, made on this thread; a worker with no copy is not started. The
    // boxes go into the plan in the layer's order.
    std::vector<std::unique_ptr<CWgs84Transform>> copies;
    for (unsigned w = 0; w < workers; ++w) {
        std::unique_ptr<CWgs84Transform> copy = transform ? transform->Clone() : nullptr;
        if (transform && !copy) break;
        copies.push_back(std::move(copy));
    }
    auto makeContext = [&copies, transform, layout] {
        MeasureContext context;
        CWgs84Transform* own = transform;
        if (!copies.empty()) {
            context.own = std::move(copies.back());
            copies.pop_back();
            if (context.own) own = context.own.get();
        }
        context.measure = std::make_unique<CBoxMeasure>(layout, own);
        return context;
    };
    auto work = [](BoxBatch& batch, MeasureContext& context) {
        batch.boxes.resize(batch.geometries.size());
        for (std::size_t i = 0; i < batch.geometries.size(); ++i)
            batch.boxes[i] = context.measure->Measure(*batch.geometries[i]);
    };
    auto deliver = [&](BoxBatch& batch) {
        for (std::size_t i = 0; i < batch.geometries.size(); ++i) {
            const MeasuredBox& measured = batch.boxes[i];
            const int place = static_cast<int>(plan.features.size());
            plan.features.push_back(batch.geometries[i]);
            if (measured.notTransformed) {
                plan.notTransformed = true;
                continue;
            }
            if (measured.leftOut) {
                plan.leftOut.Add(batch.geometries[i]->GetId(), measured.leftOut);
                continue;
            }
            const GeoRect& b = measured.box;
            TileFeature f;
            f.index = place;
            f.box = TileBox::Around(b);
            f.area = static_cast<float>((b.maxX - b.minX) * (b.maxY - b.minY));
            f.height = batch.heights[i];
            features.push_back(f);
        }
        batch.geometries.clear();
        batch.heights.clear();
    };
    const unsigned threads = static_cast<unsigned>(copies.size());
    COrderedWork<BoxBatch, MeasureContext> boxWork(threads, 2 * static_cast<std::size_t>(threads) + 2, makeContext,
                                                   work, deliver);
    BoxBatch* batch = nullptr;
    FeatureCursor cursor = set.Begin();
    while (CFeature* feature = set.Next(cursor)) {
        auto* geometry = static_cast<CGeometry*>(feature);
        // Only the one field of the row is read.
        double planned = fixed;
        if (heightsRead) {
            planned = heights.OfFeature(geometry->GetId());
            plan.heights.push_back(planned);
        }
        if (!batch) {
            batch = &boxWork.Next();
            batch->geometries.reserve(kBoxesAtOnce);
            batch->heights.reserve(kBoxesAtOnce);
        }
        batch->geometries.push_back(geometry);
        batch->heights.push_back(static_cast<float>(planned));
        if (batch->geometries.size() == kBoxesAtOnce) {
            boxWork.Submit();
            batch = nullptr;
        }
        boxed.Done();
    }
    if (batch) boxWork.Submit();
    boxWork.Finish();
}

}  // namespace

TilePlan PlanTiles(CGeometrySet& set, CRecordSet* records, const HeightSettings& height, int tileSize,
                   RingLayout layout, CWgs84Transform* transform, unsigned workers, CLeftOutLog* noNumbers,
                   WindowHandle progress) {
    TilePlan plan;
    const std::size_t count = static_cast<std::size_t>(set.GetCount());
    CProgressPoster boxed(progress, kPrepareProgressMessage, static_cast<std::int64_t>(count + count / 9));
    std::vector<TileFeature> features;
    GatherLayer(set, records, height, layout, transform, workers, noNumbers, boxed, plan, features);
    plan.tiles = BuildTiles(std::move(features), static_cast<std::size_t>(tileSize > 0 ? tileSize : 1));
    boxed.Finished();
    return plan;
}

TilePlan PlanTiles(const std::vector<PlanLayer>& layers, int tileSize, RingLayout layout, unsigned workers,
                   WindowHandle progress) {
    TilePlan plan;
    std::size_t count = 0;
    for (const PlanLayer& layer : layers) count += static_cast<std::size_t>(layer.set->GetCount());
    CProgressPoster boxed(progress, kPrepareProgressMessage, static_cast<std::int64_t>(count + count / 9));
    std::vector<TileFeature> features;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const PlanLayer& layer = layers[k];
        GatherLayer(*layer.set, layer.records, *layer.height, layout, layer.transform, workers, layer.noNumbers, boxed,
                    plan, features);
        plan.layers.resize(plan.features.size(), static_cast<int>(k));
        plan.layerLeftOut.push_back(plan.leftOut);
        plan.leftOut.Clear();
        if (plan.notTransformed) {
            plan.failedLayer = static_cast<int>(k);
            return plan;
        }
    }
    // Heights for every feature, or for none (every layer's are read in field mode).
    if (plan.heights.size() != plan.features.size()) plan.heights.clear();
    plan.tiles = BuildTiles(std::move(features), static_cast<std::size_t>(tileSize > 0 ? tileSize : 1));
    boxed.Finished();
    return plan;
}
