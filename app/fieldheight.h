#pragma once
// The height of a feature in field mode, for the document and the tile plan alike: the value
// of the height field in the feature's row, read by the text-to-number rule, times the factor;
// 0 for a feature the table has no row for.
#include <cstdint>
#include <string>

#include "app/numbertext.h"
#include "spatial/fieldvalue.h"
#include "spatial/leftout.h"
#include "spatial/records.h"

class CFieldHeight {
public:
    // records may be null: every feature then stands at 0. When noNumbers is not null and the
    // field is an integer or real one, the features whose value is there but no number (abc,
    // read as 0) go into it, in the order they are read.
    CFieldHeight(CRecordSet* records, int field, double scale, CLeftOutLog* noNumbers = nullptr)
        : m_records(records), m_field(static_cast<std::uint32_t>(field)), m_scale(scale),
          m_noNumbers(noNumbers && NumberField(records, field) ? noNumbers : nullptr) {}

    // Reads only the one field of the feature's row.
    double OfFeature(int id) const {
        double value = 0.0;
        if (!m_records || !m_records->GetNumberById(id, m_field, value)) return 0.0;
        // Only a value read as 0 may be one that is no number; its row is read whole then.
        if (value == 0.0 && m_noNumbers) Check(id, dynamic_cast<const CAttributeRecord*>(m_records->GetById(id)));
        return value * m_scale;
    }
    // From the feature's row, read already; null when the table has none.
    double OfRow(const CAttributeRecord* row) const {
        if (!row) return 0.0;
        const double value = row->GetValueAsNumber(m_field);
        if (value == 0.0 && m_noNumbers) Check(row->GetId(), row);
        return value * m_scale;
    }

private:
    static bool NumberField(CRecordSet* records, int field) {
        const CFieldDef* def = records && field >= 0 ? records->GetFields()->GetAt(static_cast<std::uint32_t>(field))
                                                     : nullptr;
        return def && (def->GetKind() == FieldKind::Integer || def->GetKind() == FieldKind::Real);
    }
    // A value that is there (not blank, not the stars of an unknown number) and no number.
    void Check(int id, const CAttributeRecord* row) const {
        if (!row) return;
        const std::string& text = row->GetValue(m_field);
        if (!IsNullNumber(text) && !IsPlainNumber(text)) m_noNumbers->Add(id, nullptr);
    }

    CRecordSet* m_records;
    std::uint32_t m_field;
    double m_scale;
    CLeftOutLog* m_noNumbers;
};
