#include "app/tiles3d/featureproperties.h"

#include <cstring>

#include "platform/textdecoder.h"
#include "spatial/fieldvalue.h"
#include "spatial/records.h"

namespace {

bool AllOf(const std::string& text, char c) { return text.find_first_not_of(c) == std::string::npos; }

}  // namespace

void CFeatureProperties::Prepare(const CRecordSet& records, CTextDecoder& decoder, int nameField,
                                 int descriptionField, const std::vector<int>& attributeFields) {
    m_decoder = &decoder;
    m_fields.clear();
    std::vector<std::string> taken;
    auto add = [&](int index, const char* label) {
        const CFieldDef* def = records.GetFields()->GetAt(static_cast<std::uint32_t>(index));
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
    switch (letter) {
        case 'N':
        case 'F':
            if (raw.empty() || AllOf(raw, '*')) return false;
            out = raw;
            return true;
        case 'D':
            if (raw.empty() || AllOf(raw, '0')) return false;
            // A date that is no day of the calendar is no date: its text as stored.
            if (IsCalendarDate(raw)) {
                out = raw.substr(0, 4) + '-' + raw.substr(4, 2) + '-' + raw.substr(6, 2);
                return true;
            }
            break;
        case 'L':
            if (raw.size() == 1 && std::strchr("TtYy", raw[0])) {
                out = "true";
                return true;
            }
            if (raw.size() == 1 && std::strchr("FfNn", raw[0])) {
                out = "false";
                return true;
            }
            return false;
        default:
            if (raw.empty()) return false;
            break;
    }
    if (m_decoder->Append(raw, out)) ++m_repaired;
    return true;
}

void CFeatureProperties::Append(const CAttributeRecord* record, PropertyTable& table) {
    for (std::size_t c = 0; c < m_fields.size(); ++c) {
        PropertyColumn& column = table.columns[c];
        if (!record) {
            column.Add(std::string_view(), false);
            continue;
        }
        const bool present =
            ValueOf(record->GetValue(static_cast<std::uint32_t>(m_fields[c].index)), m_fields[c].letter, m_value);
        column.Add(m_value, present);
    }
    ++table.count;
}
