#include "app/placemarkpipeline.h"

#include <system_error>
#include <utility>

#include "app/kmlwriter.h"
#include "platform/processors.h"
#include "spatial/features.h"

namespace {

// Features per batch: a few hundred kilobytes of text, few enough hand-overs per second.
constexpr std::size_t kBatchFeatures = 512;
constexpr unsigned kMostWorkers = 3;

}  // namespace

unsigned CPlacemarkPipeline::WorkersForThisMachine() {
    const unsigned workers = ProcessorsAvailable() - 1;
    return workers < kMostWorkers ? workers : kMostWorkers;
}

CPlacemarkPipeline::CPlacemarkPipeline(COutputFile& out, RingLayout layout, unsigned workers)
    : m_out(out), m_layout(layout), m_writer(std::make_unique<CPlacemarkWriter>(m_text, layout)) {
    // Room for every worker to format one batch while one more waits for each and the
    // calling thread fills another.
    m_batches.resize(2 * static_cast<std::size_t>(workers) + 2);
    for (Batch& batch : m_batches) batch.items.reserve(kBatchFeatures);
    // A system that refuses a thread leaves fewer workers, or none: the calling thread
    // formats whatever is queued when it would otherwise wait.
    try {
        for (unsigned i = 0; i < workers; ++i) m_workers.emplace_back(&CPlacemarkPipeline::Work, this);
    } catch (const std::system_error&) {
    }
}

CPlacemarkPipeline::~CPlacemarkPipeline() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

std::size_t CPlacemarkPipeline::Add(CGeometry& geometry, double height) {
    Batch& batch = m_batches[m_submitted % m_batches.size()];
    batch.items.push_back({&geometry, height});
    if (batch.items.size() < kBatchFeatures) return 0;
    Submit();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The next batch to fill must have been written.
    WaitFormatting(lock, [&] { return m_submitted - m_written < m_batches.size(); });
    return TakeWritten();
}

std::size_t CPlacemarkPipeline::Finish() {
    if (!m_batches[m_submitted % m_batches.size()].items.empty()) {
        // A ring with no free batch would not have let the last one be filled.
        Submit();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitFormatting(lock, [&] { return m_written == m_submitted; });
    return TakeWritten();
}

void CPlacemarkPipeline::Submit() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_batches[m_submitted % m_batches.size()].state = State::Queued;
        ++m_submitted;
    }
    m_queued.notify_one();
}

std::size_t CPlacemarkPipeline::TakeWritten() {
    const std::size_t written = m_unreported;
    m_unreported = 0;
    return written;
}

template <typename Done>
void CPlacemarkPipeline::WaitFormatting(std::unique_lock<std::mutex>& lock, Done done) {
    while (!done()) {
        if (m_taken < m_submitted) {
            Batch& queued = m_batches[m_taken % m_batches.size()];
            ++m_taken;
            lock.unlock();
            Format(queued, *m_writer, m_text);
            lock.lock();
        } else {
            m_done.wait(lock);
        }
    }
}

// Each worker keeps one writer, and so its buffers, for the whole run. Batches are taken in
// order; which worker formats which does not matter, since each goes back to its own place.
void CPlacemarkPipeline::Work() {
    std::string text;
    CPlacemarkWriter writer(text, m_layout);
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_queued.wait(lock, [&] { return m_stop || m_taken < m_submitted; });
            if (m_stop) return;
            batch = &m_batches[m_taken % m_batches.size()];
            ++m_taken;
        }
        Format(*batch, writer, text);
    }
}

void CPlacemarkPipeline::Format(Batch& batch, CPlacemarkWriter& writer, std::string& text) {
    // Without a transformation no placemark fails.
    for (const Item& item : batch.items) writer.Write(*item.geometry, item.height);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::swap(text, batch.text);
        batch.state = State::Done;
        if (!m_writing) WriteInOrder(lock);
    }
    text.clear();
    m_done.notify_all();
}

void CPlacemarkPipeline::WriteInOrder(std::unique_lock<std::mutex>& lock) {
    m_writing = true;
    while (m_written < m_submitted) {
        Batch& batch = m_batches[m_written % m_batches.size()];
        if (batch.state != State::Done) break;
        lock.unlock();
        // The batch is this thread's until it is marked free again: nobody else writes, and
        // the caller fills only free batches.
        m_out.Write(batch.text);
        const std::size_t placemarks = batch.items.size();
        batch.items.clear();
        batch.text.clear();
        lock.lock();
        batch.state = State::Filling;
        ++m_written;
        m_unreported += placemarks;
    }
    m_writing = false;
}
