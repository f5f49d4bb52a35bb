#include "app/placemarkpipeline.h"

#include <utility>

#include "spatial/features.h"
#include "spatial/reproject.h"

namespace {

// Features per batch: a few hundred kilobytes of text, few enough hand-overs per second.
constexpr std::size_t kBatchFeatures = 512;
// Delivered text kept before it goes to the sink: a few batches.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;

}  // namespace

CPlacemarkPipeline::CPlacemarkPipeline(IByteSink& out, RingLayout layout, unsigned workers,
                                       const CWgs84Transform* transform)
    : CPlacemarkPipeline(out, layout, workers, std::vector<const CWgs84Transform*>{transform}) {}

CPlacemarkPipeline::CPlacemarkPipeline(IByteSink& out, RingLayout layout, unsigned workers,
                                       const std::vector<const CWgs84Transform*>& transforms)
    : m_out(out), m_leftOut(transforms.empty() ? 1 : transforms.size()) {
    // Room for every worker to format one batch while one more waits for each and the
    // calling thread fills another.
    const std::size_t batches = 2 * static_cast<std::size_t>(workers) + 2;
    // Each thread keeps a writer, and so its buffers, and a copy of the transform for each
    // layer for the whole run. Made on the calling thread, the only one that touches the
    // originals.
    auto makeFormatter = [layout, transforms] {
        auto formatter = std::make_unique<Formatter>();
        formatter->layers.resize(transforms.empty() ? 1 : transforms.size());
        for (std::size_t k = 0; k < formatter->layers.size(); ++k) {
            Formatter::Layer& layer = formatter->layers[k];
            const CWgs84Transform* transform = k < transforms.size() ? transforms[k] : nullptr;
            if (transform) layer.transform = transform->Clone();
            layer.usable = !transform || layer.transform;
            layer.writer = std::make_unique<CPlacemarkWriter>(formatter->sink, layout, layer.transform.get());
        }
        return formatter;
    };
    // A placemark that does not transform fails its batch; once a batch failed, the ones after
    // it are not worth formatting. A placemark may also be left out. The text changes hands
    // with the batch's, so both keep their room for the next batch.
    auto format = [this](Batch& batch, std::unique_ptr<Formatter>& formatter) {
        batch.leftOut.Clear();
        Formatter::Layer& layer = formatter->layers[static_cast<std::size_t>(batch.layer)];
        batch.failed = !layer.usable || Failed();
        const std::string_view texts(batch.texts);
        for (std::size_t i = 0; i < batch.items.size() && !batch.failed; ++i) {
            const Item& item = batch.items[i];
            const PlacemarkText text{texts.substr(item.beforeAt, item.beforeSize), texts.substr(item.dataAt, item.dataSize),
                                     item.styleUrl};
            const PlacemarkResult result = layer.writer->Write(*item.geometry, item.height, text);
            if (result == PlacemarkResult::NotTransformed) {
                batch.failed = true;
            } else if (result != PlacemarkResult::Written) {
                batch.leftOut.Add(item.geometry->GetId(), LeftOutReason(result));
            }
        }
        std::swap(formatter->text, batch.text);
        formatter->text.clear();
    };
    // Batches are written in order, so the file ends with the batch before the first that
    // failed.
    auto write = [this](Batch& batch) {
        if (batch.failed || Failed()) {
            // What was delivered before it still goes out.
            WritePending();
            m_failed.store(true, std::memory_order_release);
        } else {
            m_pendingBytes += batch.text.size();
            m_pendingPlacemarks += batch.items.size();
            m_pending.push_back(std::move(batch.text));
            batch.text.clear();
            if (!m_spare.empty()) {
                batch.text.swap(m_spare.back());
                m_spare.pop_back();
            }
            if (batch.leftOut.Count() > 0) m_leftOut[static_cast<std::size_t>(batch.layer)].Merge(batch.leftOut);
            if (m_pendingBytes >= kPendingBytes) WritePending();
        }
        batch.items.clear();
        batch.texts.clear();
        batch.text.clear();
        batch.failed = false;
    };
    m_work = std::make_unique<Work>(workers, batches, makeFormatter, format, write);
}

CPlacemarkPipeline::~CPlacemarkPipeline() = default;

void CPlacemarkPipeline::WritePending() {
    if (m_pending.empty()) return;
    std::vector<std::string_view> pieces(m_pending.begin(), m_pending.end());
    m_out.WriteSeveral(pieces.data(), pieces.size());
    m_written.fetch_add(m_pendingPlacemarks, std::memory_order_relaxed);
    for (std::string& text : m_pending) {
        text.clear();
        m_spare.push_back(std::move(text));
    }
    m_pending.clear();
    m_pendingBytes = m_pendingPlacemarks = 0;
}

std::size_t CPlacemarkPipeline::TakeWritten() {
    const std::size_t written = m_written.load(std::memory_order_relaxed);
    const std::size_t fresh = written - m_reported;
    m_reported = written;
    return fresh;
}

std::size_t CPlacemarkPipeline::Add(CGeometry& geometry, double height, const PlacemarkText& text, int layer) {
    if (Failed()) return TakeWritten();
    // A batch holds one layer's placemarks: another layer's begins the next.
    if (m_filling && m_filling->layer != layer && !m_filling->items.empty()) {
        m_work->Submit();
        m_filling = nullptr;
    }
    if (!m_filling) {
        // The next batch to fill must have been written: this waits, formatting, until it is.
        m_filling = &m_work->Next();
        m_filling->items.reserve(kBatchFeatures);
    }
    m_filling->layer = layer;
    std::string& texts = m_filling->texts;
    const auto beforeAt = static_cast<std::uint32_t>(texts.size());
    texts.append(text.before);
    const auto dataAt = static_cast<std::uint32_t>(texts.size());
    texts.append(text.data);
    m_filling->items.push_back({&geometry, height, beforeAt, static_cast<std::uint32_t>(text.before.size()), dataAt,
                                static_cast<std::uint32_t>(text.data.size()), text.styleUrl});
    if (m_filling->items.size() < kBatchFeatures) return 0;
    m_work->Submit();
    m_filling = nullptr;
    return TakeWritten();
}

std::size_t CPlacemarkPipeline::Finish() {
    if (m_filling && !m_filling->items.empty()) m_work->Submit();
    m_filling = nullptr;
    m_work->Finish();
    WritePending();
    return TakeWritten();
}
