#include "spatial/backgroundload.h"

#include <system_error>

#include "spatial/sources.h"

CBackgroundLoad::CBackgroundLoad(CShapeLayer& layer, bool* stop, unsigned threads)
    : m_set(static_cast<CGeometrySet*>(layer.GetContent())), m_added([this](int count) { Added(count); }) {
    // The array never grows while the reader reads it: Load reserves it for every record.
    auto load = [this, &layer, stop, threads] {
        try {
            layer.Load(stop, nullptr, threads, &m_added);
        } catch (...) {
            m_failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_more.notify_all();
    };
    // Without a thread to spare (the system refuses one) the layer is read here and now.
    try {
        m_thread = std::thread(load);
    } catch (const std::system_error&) {
        load();
    }
}

CBackgroundLoad::~CBackgroundLoad() {
    if (m_thread.joinable()) m_thread.join();
}

void CBackgroundLoad::Added(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_available = static_cast<std::size_t>(count);
    m_more.notify_all();
}

CFeature* CBackgroundLoad::Next(FeatureCursor& cursor) {
    if (cursor.position >= m_seen) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_more.wait(lock, [&] { return m_available > cursor.position || m_ended; });
        m_seen = m_available;
        if (cursor.position >= m_seen) return nullptr;
    }
    return m_set->At(cursor.position++);
}

void CBackgroundLoad::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_failure) std::rethrow_exception(m_failure);
}
