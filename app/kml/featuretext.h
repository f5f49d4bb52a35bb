#pragma once
// What a placemark carries from its row besides its geometry: a name, a description and the
// row's values as ExtendedData under one schema for the document. Text from the table is
// decoded from the table's encoding and escaped for XML; values come as the table holds
// them (numbers as stored, dates as YYYY-MM-DD, logicals as true or false), and a null value
// (blank, the '*' of an empty number, the '?' of a logical) is left out.
#include <string>
#include <vector>

#include "app/request.h"
#include "app/settings.h"
#include "platform/textdecoder.h"
#include "spatial/fieldvalue.h"
#include "spatial/leftout.h"

class CAttributeRecord;
class CRecordSet;

// Appends text with &, <, >, " and ' escaped, and a carriage return as a character reference,
// which XML readers keep.
void AppendXmlEscaped(std::string_view text, std::string& out);
// Appends text as HTML text (an element's content, not an attribute's value): &, < and >
// escaped, so that a table's markup shows as the characters it is. What goes into HTML is
// escaped so first, and the whole for XML after.
void AppendHtmlText(std::string_view text, std::string& out);

class CFeatureText {
public:
    // Takes the fields of text, found in records before, and the decoder of their text.
    // schemaId names the schema of the attributes, one per layer of the document.
    void Prepare(const TextSettings& text, const CRecordSet& records, CTextDecoder& decoder,
                 const std::string& schemaId = "attributes");
    // True when placemarks carry anything from their rows.
    bool Active() const {
        return m_nameField >= 0 || m_descriptionField >= 0 || !m_attributes.empty() || m_timeField >= 0 ||
               m_timeEndField >= 0;
    }

    // The document's schema of the attributes, to follow the style; empty without attributes.
    const std::string& Schema() const { return m_schema; }

    // Appends the feature's name, description and time (which come before its style) to before, and
    // its ExtendedData (which follows the style) to data. A feature without a row carries
    // nothing.
    void Build(int id, const CAttributeRecord* record, std::string& before, std::string& data);

    // The values that held bytes the encoding does not know, or characters XML forbids.
    const CLeftOutLog& Repaired() const { return m_repaired; }
    // The features whose time field (or end field) held something that is no date: they
    // carry no time.
    const CLeftOutLog& NoTime() const { return m_noTime; }

private:
    struct Attribute {
        int field;
        FieldKind kind;
        std::string name;  // decoded and escaped
    };
    // What a value is written as: XML text, or HTML text inside XML (a description, which
    // viewers render as HTML).
    enum class Markup { Xml, HtmlInXml };
    // Appends the feature's TimeStamp or TimeSpan; a value that is no date leaves it out.
    void AppendTime(int id, const CAttributeRecord& record, std::string& out);
    // Appends the value, decoded and escaped as its type wants; false for a null value.
    bool AppendValue(const std::string& raw, FieldKind kind, Markup markup, std::string& out, bool& repaired);

    CTextDecoder* m_decoder = nullptr;
    int m_nameField = -1;
    int m_descriptionField = -1;
    FieldKind m_nameKind = FieldKind::Text;
    FieldKind m_descriptionKind = FieldKind::Text;
    int m_timeField = -1;
    int m_timeEndField = -1;
    FieldKind m_timeKind = FieldKind::Text;
    FieldKind m_timeEndKind = FieldKind::Text;
    std::string m_begin, m_end;  // one feature's dates
    CLeftOutLog m_noTime;
    std::vector<Attribute> m_attributes;
    std::string m_schema;
    std::string m_schemaData;  // the start of a placemark's ExtendedData, naming the schema
    std::string m_value;  // one value at a time
    std::string m_html;   // ... and as HTML text
    CLeftOutLog m_repaired;
};
