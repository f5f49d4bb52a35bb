#include <shapefil.h>

#include <cstdint>
#include <limits>

#include "spatial/records.h"

namespace {

// A sequential walk empties the cache once it holds more than this many records.
constexpr int kWalkCacheLimit = 1000;

// Holds a CLock for the life of a scope, so every return path releases it.
class LockGuard {
public:
    explicit LockGuard(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LockGuard() { m_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CLock& m_lock;
};

}  // namespace

CDbfRecordSet::CDbfRecordSet(CFieldDefList* fields, DBFHandle table)
    : CRecordSet(fields), m_table(table), m_lock(new CLock) {}

// The handle is borrowed and not touched here; the table may already have closed it.
CDbfRecordSet::~CDbfRecordSet() { delete m_lock; }

void CDbfRecordSet::Reset() { m_row = 0; }

// The records handed out by earlier calls die with the cache; a walk never needs them
// again, and the cache stays bounded however long the table is.
CRecord* CDbfRecordSet::Next() {
    if (GetCount() > kWalkCacheLimit) Clear();
    const std::int32_t row = m_row;
    // Past the end every call answers null; the counter stops short of overflowing.
    if (m_row < std::numeric_limits<std::int32_t>::max()) ++m_row;
    return GetById(row);
}

// The lock covers the lookup, the reads, the building of the record and its Add. A row
// outside the table is refused before any read: on a table without fields no read could
// fail, and every id would otherwise get a record, so a walk would never end.
CRecord* CDbfRecordSet::GetById(int id) {
    LockGuard guard(*m_lock);
    if (!m_table || id < 0 || id >= DBFGetRecordCount(m_table)) return nullptr;

    CRecord* held = CRecordSet::GetById(id);
    if (held) return held;

    const int fieldCount = DBFGetFieldCount(m_table);
    CAttributeRecord* record = new CAttributeRecord(id);
    record->ReserveValues(static_cast<std::size_t>(fieldCount));
    for (int field = 0; field < fieldCount; ++field) {
        // The text lives in a buffer the next read overwrites: AddValue copies it at once.
        // shapelib has already trimmed the blanks around it.
        const char* text = DBFReadStringAttribute(m_table, id, field);
        if (!text) {
            delete record;
            return nullptr;
        }
        record->AddValue(text);
    }
    AddRecord(record);
    return record;
}
