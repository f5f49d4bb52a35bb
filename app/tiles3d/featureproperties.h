#pragma once
// What a picked building shows: the fields of its row that the run asks for (--name,
// --description, --attributes), typed as the table types them and decoded from the table's
// encoding, as the columns of its tile's property table.
#include <string>
#include <vector>

#include "app/tiles3d/properties.h"

class CAttributeRecord;
class CRecordSet;
class CTextDecoder;

class CFeatureProperties {
public:
    // The columns: the fields nameField and descriptionField (-1: none) under the labels
    // "name" and "description", then attributeFields, each under its name decoded. The
    // fields are the table's: indexes below records.GetFieldCount().
    void Prepare(const CRecordSet& records, CTextDecoder& decoder, int nameField, int descriptionField,
                 const std::vector<int>& attributeFields);
    bool Active() const { return !m_fields.empty(); }

    // A table with the columns and no rows.
    PropertyTable EmptyTable() const;
    // Appends the row of record (null: a feature without a row, all no data) to table.
    void Append(const CAttributeRecord* record, PropertyTable& table);
    // The records, in the order appended, of which a value held bytes the encoding does not
    // know (written as U+FFFD).
    const std::vector<int>& RepairedRecords() const { return m_repairedRecords; }

private:
    struct Field {
        int index;
        char letter;
        PropertyColumn header;  // id, name and type, no values
    };
    // The value as clients show it; false for a null one.
    bool ValueOf(const std::string& raw, char letter, std::string& out);

    CTextDecoder* m_decoder = nullptr;
    std::vector<Field> m_fields;
    std::string m_value;
    int m_repaired = 0;  // values
    std::vector<int> m_repairedRecords;
};
