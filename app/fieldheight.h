#pragma once
// The height of a feature in field mode, for the document and the tile plan alike: the value
// of the height field in the feature's row, read by the text-to-number rule, times the factor;
// 0 for a feature the table has no row for.
#include <cstdint>

#include "spatial/records.h"

class CFieldHeight {
public:
    // records may be null: every feature then stands at 0.
    CFieldHeight(CRecordSet* records, int field, double scale)
        : m_records(records), m_field(static_cast<std::uint32_t>(field)), m_scale(scale) {}

    // Reads only the one field of the feature's row.
    double OfFeature(int id) const {
        double value = 0.0;
        return m_records && m_records->GetNumberById(id, m_field, value) ? value * m_scale : 0.0;
    }
    // From the feature's row, read already; null when the table has none.
    double OfRow(const CAttributeRecord* row) const { return row ? row->GetValueAsNumber(m_field) * m_scale : 0.0; }

private:
    CRecordSet* m_records;
    std::uint32_t m_field;
    double m_scale;
};
