/*
 * Turns a table row into the XML that stands around a placemark's geometry. Prepare runs first: it
 * looks up the kinds of the fields in use and builds the schema and the opening of ExtendedData
 * once; Build then appends one row's values to two strings. A value passes through AppendValue,
 * which tells nulls from ready text and from stored text still to be decoded and escaped. Tags are
 * written before the value is known and cut off again when it is null. The scratch strings are
 * members, so two threads cannot share one object.
 */
#include "app/kml/featuretext.h"

#include "app/kml/timeprimitive.h"
#include "spatial/records.h"

namespace {

constexpr const char* kRepaired = "a value held bytes of no character, or a character XML forbids";

// The KML type of a column: its type letter, and for numbers whether every value fits an int.
const char* SchemaType(const CFieldDef& def) {
    switch (def.GetKind()) {
        case FieldKind::Integer:
        // Nine digits reach 999999999, within a 32-bit int's 2147483647; ten could reach
        // 9999999999, so wider whole numbers are declared double.
        case FieldKind::Real: return def.GetDecimals() == 0 && def.GetWidth() <= 9 ? "int" : "double";
        case FieldKind::Logical: return "bool";
        default: return "string";
    }
}

}  // namespace

// text must not view out itself, whose growth could move the bytes being read.
void AppendXmlEscaped(std::string_view text, std::string& out) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Every XML reader turns a carriage return written as it is into a line feed.
            case '\r': out += "&#13;"; break;
            // The bytes of a multi-byte UTF-8 character are 0x80 or above, so none is mistaken for
            // a case here.
            default: out += c;
        }
    }
}

void AppendHtmlText(std::string_view text, std::string& out) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void CFeatureText::Prepare(const TextSettings& text, const CRecordSet& records, CTextDecoder& decoder,
                           const std::string& schemaId) {
    // Kept by pointer: the decoder has to outlive the calls of Build.
    m_decoder = &decoder;
    m_attributes.clear();
    m_schema.clear();
    m_repaired.Clear();
    m_noTime.Clear();
    auto kindOf = [&](int field) {
        // A negative index means a field not in use; its Text kind is a filler, as Build and
        // AppendTime test the index first.
        const CFieldDef* def = field >= 0 ? records.GetFields()->GetAt(static_cast<std::uint32_t>(field)) : nullptr;
        return def ? def->GetKind() : FieldKind::Text;
    };
    m_nameField = text.nameField;
    m_nameKind = kindOf(m_nameField);
    m_descriptionField = text.descriptionField;
    m_descriptionKind = kindOf(m_descriptionField);
    m_timeField = text.timeField;
    m_timeKind = kindOf(m_timeField);
    m_timeEndField = text.timeEndField;
    m_timeEndKind = kindOf(m_timeEndField);
    // m_schemaData may keep older text here; Build reads it only when m_attributes has entries.
    if (!text.attributes) return;

    const std::vector<int>& fields = text.attributeFields;
    m_schema = "<Schema name=\"" + schemaId + "\" id=\"" + schemaId + "\">\r\n";
    m_schemaData = "<ExtendedData><SchemaData schemaUrl=\"#" + schemaId + "\">\r\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i];
        const CFieldDef* def = records.GetFields()->GetAt(static_cast<std::uint32_t>(field));
        Attribute attribute{field, def->GetKind(), std::string()};
        // attributeNames runs parallel to attributeFields. The name escaped here serves both the
        // schema and the rows' SimpleData, which have to agree.
        AppendXmlEscaped(text.attributeNames[i], attribute.name);
        m_schema += "<SimpleField type=\"";
        m_schema += SchemaType(*def);
        m_schema += "\" name=\"" + attribute.name + "\"></SimpleField>\r\n";
        m_attributes.push_back(std::move(attribute));
    }
    m_schema += "</Schema>\r\n";
}

bool CFeatureText::AppendValue(const std::string& raw, FieldKind kind, Markup markup, std::string& out,
                               bool& repaired) {
    switch (ReadValueText(raw, kind, out)) {
        case ValueText::None: return false;
        case ValueText::Made: return true;  // "true", "false" or a date: nothing to escape
        case ValueText::Stored: break;
    }
    // The decoder appends, so the previous value has to go first. repaired is set but never reset,
    // so one flag gathers a whole row.
    m_value.clear();
    if (m_decoder->Append(raw, m_value)) repaired = true;
    if (markup == Markup::HtmlInXml) {
        // HTML first, XML second: a < becomes &lt; and then &amp;lt;, which the XML reader turns
        // back into &lt; and the viewer shows as <.
        m_html.clear();
        AppendHtmlText(m_value, m_html);
        AppendXmlEscaped(m_html, out);
    } else {
        AppendXmlEscaped(m_value, out);
    }
    return true;
}

void CFeatureText::AppendTime(int id, const CAttributeRecord& record, std::string& out) {
    m_begin.clear();
    m_end.clear();
    auto read = [&](int field, FieldKind kind, std::string& iso) {
        return field < 0 ? TimeValue::Null : ReadTimeValue(record.GetValue(static_cast<std::uint32_t>(field)), kind, iso);
    };
    const TimeValue begin = read(m_timeField, m_timeKind, m_begin);
    const TimeValue end = read(m_timeEndField, m_timeEndKind, m_end);
    // One value that is no date drops the whole time, even if the other is good, and logs the
    // feature once.
    if (begin == TimeValue::NotDate || end == TimeValue::NotDate) {
        m_noTime.Add(id, "no date");
        return;
    }
    AppendTimePrimitive(m_begin, m_end, m_timeEndField >= 0, out);
}

void CFeatureText::Build(int id, const CAttributeRecord* record, std::string& before, std::string& data) {
    if (!record) return;
    bool repaired = false;
    auto element = [&](int field, FieldKind kind, const char* tag, Markup markup) {
        if (field < 0) return;
        // The length before the tag, to which a null value cuts the string back.
        const std::size_t mark = before.size();
        before += '<';
        before += tag;
        before += '>';
        if (!AppendValue(record->GetValue(static_cast<std::uint32_t>(field)), kind, markup, before, repaired)) {
            before.resize(mark);
            return;
        }
        before += "</";
        before += tag;
        before += ">\r\n";
    };
    // A name is plain text; a description is HTML to the viewers, which run its scripts, so
    // the table's text in it is HTML text.
    element(m_nameField, m_nameKind, "name", Markup::Xml);
    element(m_descriptionField, m_descriptionKind, "description", Markup::HtmlInXml);
    if (m_timeField >= 0 || m_timeEndField >= 0) AppendTime(id, *record, before);

    if (!m_attributes.empty()) {
        const std::size_t start = data.size();
        data += m_schemaData;
        bool any = false;
        for (const Attribute& attribute : m_attributes) {
            const std::size_t mark = data.size();
            data += "<SimpleData name=\"";
            data += attribute.name;
            data += "\">";
            if (!AppendValue(record->GetValue(static_cast<std::uint32_t>(attribute.field)), attribute.kind,
                             Markup::Xml, data, repaired)) {
                data.resize(mark);
                continue;
            }
            data += "</SimpleData>\r\n";
            any = true;
        }
        // With every value null, the opening from m_schemaData goes too, so no empty ExtendedData
        // is left.
        if (any) {
            data += "</SchemaData></ExtendedData>\r\n";
        } else {
            data.resize(start);
        }
    }
    if (repaired) m_repaired.Add(id, kRepaired);
}
