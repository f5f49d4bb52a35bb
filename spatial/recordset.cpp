#include <cstdint>
#include <cstring>
#include <string_view>
#include <limits>

#include "common/fileutil.h"
#include "spatial/detail/dbfrecordset.h"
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

namespace {

// True when every field of the table lies within its rows, so a row read once can be split
// at the field offsets.
bool FieldsWithinRows(DBFHandle table) {
    if (!table || !table->panFieldOffset || !table->panFieldSize) return false;
    for (int field = 0; field < table->nFields; ++field) {
        const int offset = table->panFieldOffset[field];
        const int width = table->panFieldSize[field];
        if (offset < 0 || width < 0 || offset > table->nRecordLength - width) return false;
    }
    return true;
}

}  // namespace

CDbfRecordSet::CDbfRecordSet(CFieldDefList* fields, DBFHandle table, RowCache cache)
    : CRecordSet(fields), m_table(table), m_lock(new CLock), m_splitRows(FieldsWithinRows(table)), m_cache(cache) {}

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

    if (m_cache == RowCache::CurrentRow) {
        // The one row held answers for itself; any other goes first, so the new row takes the
        // memory it gave back while that is still in the processor's cache.
        if (m_records.size() == 1 && m_records.begin()->first == static_cast<std::uint32_t>(id))
            return m_records.begin()->second;
        if (!m_records.empty()) Clear();
    } else if (CRecord* held = CRecordSet::GetById(id)) {
        return held;
    }

    const int fieldCount = DBFGetFieldCount(m_table);
    CAttributeRecord* record = new CAttributeRecord(id);
    record->ReserveValues(static_cast<std::size_t>(fieldCount));
    if (!ReadRow(id, fieldCount, *record)) {
        delete record;
        return nullptr;
    }
    AddRecord(record);
    return record;
}

namespace {

// A string attribute as shapelib gives it: the field's bytes up to the first zero byte, with
// the blanks at both ends removed.
std::string_view TrimmedField(const char* field, std::size_t width) {
    const void* zero = std::memchr(field, '\0', width);
    std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : width;
    std::size_t begin = 0;
    while (begin < end && field[begin] == ' ') ++begin;
    while (end > begin && field[end - 1] == ' ') --end;
    return std::string_view(field + begin, end - begin);
}

}  // namespace

// One read of the whole row, split at shapelib's own field offsets, instead of a read, a copy
// and a trim inside shapelib for every field. A table whose fields do not lie within its rows
// is read field by field, as shapelib reads it. A table without fields reads nothing.
bool CDbfRecordSet::ReadRow(int id, int fieldCount, CAttributeRecord& record) {
    if (fieldCount <= 0) return true;
    if (!m_splitRows) {
        for (int field = 0; field < fieldCount; ++field) {
            // The text lives in a buffer the next read overwrites: AddValue copies it at once.
            const char* text = DBFReadStringAttribute(m_table, id, field);
            if (!text) return false;
            record.AddValue(text);
        }
        return true;
    }
    const char* row = DBFReadTuple(m_table, id);
    if (!row) return false;
    const int* offsets = m_table->panFieldOffset;
    const int* widths = m_table->panFieldSize;
    for (int field = 0; field < fieldCount; ++field) {
        record.AddValue(TrimmedField(row + offsets[field], static_cast<std::size_t>(widths[field])));
    }
    return true;
}

// Under the lock, as GetById: a held record answers; otherwise the row is read whole, split
// as ReadRow splits it, and only the field is read as a number. A table read field by field
// reads the whole record, so that a row fails here exactly when it fails there.
bool CDbfRecordSet::GetNumberById(int id, std::uint32_t field, double& value) {
    if (!m_splitRows) return CRecordSet::GetNumberById(id, field, value);
    LockGuard guard(*m_lock);
    if (!m_table || id < 0 || id >= DBFGetRecordCount(m_table)) return false;
    if (auto* held = dynamic_cast<CAttributeRecord*>(CRecordSet::GetById(id))) {
        value = held->GetValueAsNumber(field);
        return true;
    }
    const int fieldCount = DBFGetFieldCount(m_table);
    if (field >= static_cast<std::uint32_t>(fieldCount > 0 ? fieldCount : 0)) {
        // Past the row's values; a row is read, as GetById reads it, only when there are fields.
        if (fieldCount > 0 && !DBFReadTuple(m_table, id)) return false;
        value = 0.0;
        return true;
    }
    const char* row = DBFReadTuple(m_table, id);
    if (!row) return false;
    const std::size_t width = static_cast<std::size_t>(m_table->panFieldSize[field]);
    value = TextToNumber(TrimmedField(row + m_table->panFieldOffset[field], width));
    return true;
}
