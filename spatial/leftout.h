#pragma once
// The features a run leaves out of its document, and why: how many, and the first few in
// record order, for a warning a user can act on.
#include <cstddef>
#include <vector>

struct LeftOutRecord {
    int record;          // the record's number, counted from 0 as its feature id
    const char* reason;  // a static text: "a coordinate is not a finite number"
};

class CLeftOutLog {
public:
    static constexpr std::size_t kKept = 5;

    // Records one more. The lowest records are kept, in whatever order they come (a tiled
    // archive meets them tile by tile).
    void Add(int record, const char* reason) {
        ++m_count;
        if (m_first.size() == kKept && record >= m_first.back().record) return;
        auto at = m_first.end();
        while (at != m_first.begin() && (at - 1)->record > record) --at;
        m_first.insert(at, {record, reason});
        if (m_first.size() > kKept) m_first.pop_back();
    }
    // Both logs together, their first records merged in record order.
    void Merge(const CLeftOutLog& other);
    void Clear() {
        m_count = 0;
        m_first.clear();
    }

    int Count() const { return m_count; }
    const std::vector<LeftOutRecord>& First() const { return m_first; }

private:
    int m_count = 0;
    std::vector<LeftOutRecord> m_first;
};
