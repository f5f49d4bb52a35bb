#include <cstdint>
#include <string>

#include "common/fileutil.h"
#include "spatial/records.h"

namespace {

// What an accessor answers for an index outside the values or the fields.
const std::string kNoText;

}  // namespace

const std::string& CAttributeRecord::GetValue(std::uint32_t index) const {
    return index < m_values.size() ? m_values[index] : kNoText;
}

double CAttributeRecord::GetValueAsNumber(std::uint32_t index) const {
    return index < m_values.size() ? TextToNumber(m_values[index]) : 0.0;
}

// Definitions go in index order; entries may be null if a caller added one.
CFieldDefList::~CFieldDefList() {
    for (CFieldDef* def : m_defs) delete def;
}

CFieldDef* CFieldDefList::GetAt(std::uint32_t index) const {
    return index < m_defs.size() ? m_defs[index] : nullptr;
}

CRecordMap::~CRecordMap() {
    for (auto& entry : m_records) delete entry.second;
}

// The map holds records only. A null pointer is ignored; any other kind of feature cannot
// be filed by a record map and, since the set took it over, is deleted at once.
void CRecordMap::Add(CFeature* feature) {
    if (!feature) return;
    CRecord* record = dynamic_cast<CRecord*>(feature);
    if (!record) {
        delete feature;
        return;
    }
    // Replacing keeps the entry (and a cursor standing on it) where it is.
    m_records[static_cast<std::uint32_t>(record->GetId())] = record;
}

void CRecordMap::AddRecord(CRecord* record) {
    if (!record) return;
    const auto id = static_cast<std::uint32_t>(record->GetId());
    if (m_records.empty() || m_records.rbegin()->first < id) {
        m_records.emplace_hint(m_records.end(), id, record);
        return;
    }
    m_records[id] = record;
}

int CRecordMap::GetCount() { return static_cast<int>(m_records.size()); }

// The cursor could stand on a deleted entry; it is parked at the end, so a Next before the
// next Reset answers null instead of reading freed memory.
void CRecordMap::Clear() {
    for (auto& entry : m_records) delete entry.second;
    m_records.clear();
    m_cursor = m_records.end();
}

void CRecordMap::Reset() { m_cursor = m_records.begin(); }

CRecord* CRecordMap::Next() {
    if (m_cursor == m_records.end()) return nullptr;
    CRecord* record = m_cursor->second;
    ++m_cursor;
    return record;
}

CRecordSet::CRecordSet(CFieldDefList* fields)
    : CRecordMap(kCategoryAttribute), m_fields(fields) {}

CRecordSet::~CRecordSet() { delete m_fields; }

// Walks with a position of its own, so the Reset/Next cursor is not disturbed. A record
// with fewer values than the field index does not match.
CRecord* CRecordSet::FindByValue(int field, const std::string& value) {
    if (field < 0) return nullptr;
    const std::uint32_t index = static_cast<std::uint32_t>(field);
    for (auto& entry : m_records) {
        const CAttributeRecord* record = dynamic_cast<const CAttributeRecord*>(entry.second);
        if (!record || index >= static_cast<std::uint32_t>(record->GetValueCount())) continue;
        if (record->GetValue(index) == value) return entry.second;
    }
    return nullptr;
}

// A walk in id order asks for ids past every held one: those are answered without a search.
CRecord* CRecordSet::GetById(int id) {
    const auto key = static_cast<std::uint32_t>(id);
    if (m_records.empty() || m_records.rbegin()->first < key) return nullptr;
    const auto it = m_records.find(key);
    return it == m_records.end() ? nullptr : it->second;
}

bool CRecordSet::GetNumberById(int id, std::uint32_t field, double& value) {
    auto* record = dynamic_cast<CAttributeRecord*>(GetById(id));
    if (!record) return false;
    value = record->GetValueAsNumber(field);
    return true;
}

int CRecordSet::GetFieldCount() const { return m_fields ? m_fields->GetCount() : 0; }

// A negative index, read as unsigned, lies far past the end of the list.
int CRecordSet::GetFieldType(int index) const {
    const CFieldDef* def = m_fields ? m_fields->GetAt(static_cast<std::uint32_t>(index)) : nullptr;
    return def ? def->GetType() : kFieldOther;
}

const std::string& CRecordSet::GetFieldName(int index) const {
    const CFieldDef* def = m_fields ? m_fields->GetAt(static_cast<std::uint32_t>(index)) : nullptr;
    return def ? def->GetName() : kNoText;
}

int CRecordSet::GetFieldIndex(const std::string& name) const {
    const int count = GetFieldCount();
    for (int i = 0; i < count; ++i) {
        const CFieldDef* def = m_fields->GetAt(static_cast<std::uint32_t>(i));
        if (def && def->GetName() == name) return i;
    }
    return -1;
}
