#pragma once
// Progress posted to a request's progress window: the share of a step done, whenever its
// percentage grows, at most a hundred messages whatever the step's size, the last one 100. A
// comparison with the next threshold is all it costs between posts.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/window.h"

class CProgressPoster {
public:
    // Posts message (wParam the percent, lParam null) to window for a step of total units;
    // a null window posts nothing.
    CProgressPoster(WindowHandle window, unsigned message, std::int64_t total)
        : m_window(window), m_message(message), m_total(total) {
        if (m_window && m_total > 0) m_nextAt = ThresholdFor(1);
    }
    void Done() {
        if (++m_done >= m_nextAt) Post();
    }
    // Units done in one go count one by one, so the window gets every percentage it would
    // have got from them singly.
    void Done(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) Done();
    }
    // 100, unless posted already.
    void Finished() {
        if (m_window && m_posted < 100) PostWindowMessage(m_window, m_message, 100, nullptr);
        m_posted = 100;
    }

private:
    // The least count of units done whose percentage reaches percent.
    std::int64_t ThresholdFor(std::int64_t percent) const { return (percent * m_total + 99) / 100; }
    void Post() {
        const std::int64_t percent = m_done * 100 / m_total;
        PostWindowMessage(m_window, m_message, static_cast<std::uintptr_t>(percent), nullptr);
        m_posted = percent;
        m_nextAt = percent < 100 ? ThresholdFor(percent + 1) : std::numeric_limits<std::int64_t>::max();
    }

    WindowHandle m_window;
    unsigned m_message;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    std::int64_t m_posted = 0;
    std::int64_t m_nextAt = std::numeric_limits<std::int64_t>::max();
};
