/*
 * Turns the chosen fields of a record into one row of a property table. Prepare comes first: it
 * fixes the columns and keeps a pointer to the decoder, which must stay alive while rows are
 * appended. EmptyTable copies the column headers, and Append fills a table made from it, matching
 * columns by position. ValueOf converts one value and counts the repaired ones, from which Append
 * notes the record.
 */
#include "app/tiles3d/featureproperties.h"

#include "platform/textdecoder.h"
#include "spatial/fieldvalue.h"
#include "spatial/records.h"

void CFeatureProperties::Prepare(const CRecordSet& records, CTextDecoder& decoder, int nameField,
                                 int descriptionField, const std::vector<int>& attributeFields) {
    m_decoder = &decoder;
    m_fields.clear();
    std::vector<std::string> taken;
    auto add = [&](int index, const char* label) {
        const CFieldDef* def = records.GetFields()->GetAt(static_cast<std::uint32_t>(index));
        // A field without a definition is handled as letter 'C', and its column becomes a String
        // one.
        Field field{index, def ? def->GetLetter() : 'C', PropertyColumn()};
        std::string name;
        if (label) {
            name = label;
        } else {
            decoder.Append(records.GetFieldName(index), name);
        }
        field.header.name = name;
        field.header.id = PropertyIdFor(name, taken);
        // A name or a description is a text whatever its field holds, as KML's are.
        field.header.type = label || !def ? PropertyType::String
                                          : PropertyTypeFor(def->GetLetter(), def->GetWidth(), def->GetDecimals());
        m_fields.push_back(std::move(field));
    };
    if (nameField >= 0) add(nameField, "name");
    if (descriptionField >= 0) add(descriptionField, "description");
    for (const int index : attributeFields) add(index, nullptr);
}

PropertyTable CFeatureProperties::EmptyTable() const {
    PropertyTable table;
    for (const Field& field : m_fields) table.columns.push_back(field.header);
    return table;
}

bool CFeatureProperties::ValueOf(const std::string& raw, char letter, std::string& out) {
    out.clear();
    // The table's own rules for a null, a logical and a day of the calendar (spatial/fieldvalue).
    const FieldKind kind = FieldKindOf(letter, 0);
    switch (ReadValueText(raw, kind, out)) {
        case ValueText::None: return false;
        case ValueText::Made: return true;
        case ValueText::Stored: break;
    }
    // A number's digits go to a numeric column as they are.
    if (kind == FieldKind::Integer || kind == FieldKind::Real) {
        out = raw;
        return true;
    }
    if (m_decoder->Append(raw, out)) ++m_repaired;
    return true;
}

void CFeatureProperties::Append(const CAttributeRecord* record, PropertyTable& table) {
    const int repaired = m_repaired;
    for (std::size_t c = 0; c < m_fields.size(); ++c) {
        PropertyColumn& column = table.columns[c];
        if (!record) {
            // Each column still gets an entry, so the columns stay as long as the row count.
            column.Add(std::string_view(), false);
            continue;
        }
        const bool present =
            ValueOf(record->GetValue(static_cast<std::uint32_t>(m_fields[c].index)), m_fields[c].letter, m_value);
        column.Add(m_value, present);
    }
    ++table.count;
    // Compared with the count at the start, so a record with three repaired values is listed once.
    // Without a record the count can't have moved, so the null pointer isn't read here.
    if (m_repaired != repaired) m_repairedRecords.push_back(record->GetId());
}
