#pragma once
// The record set behind a dBASE table, over shapelib's table handle.
#include <cstdint>

#include "spatial/detail/shapehandles.h"
#include "spatial/records.h"

// The record set of an open dBASE table: a row is read on first request and cached; a
// sequential walk empties the cache once it holds more than 1000 records, and under
// RowCache::CurrentRow a row read lets go of the one before. Lazy lookups are serialised by
// the set's lock. The table handle is borrowed.
class CDbfRecordSet : public CRecordSet {
public:
    CDbfRecordSet(CFieldDefList* fields, DBFHandle table, RowCache cache = RowCache::Kept);
    ~CDbfRecordSet() override;

    void Reset() override;
    CRecord* Next() override;
    CRecord* GetById(int id) override;
    // A row not held is read for the one field and not kept, where the table's rows are read
    // whole (as GetById reads them, so a row it cannot read gives false here too).
    bool GetNumberById(int id, std::uint32_t field, double& value) override;

private:
    // Fills record with the values of row id, each read from the row as shapelib reads a
    // string attribute; false when the row cannot be read.
    bool ReadRow(int id, int fieldCount, CAttributeRecord& record);

    DBFHandle m_table;
    CLock* m_lock;
    std::int32_t m_row = 0;
    bool m_splitRows;
    RowCache m_cache;
};
