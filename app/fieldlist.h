#pragma once
// The height fields offered for a shapefile: the non-text fields of the table beside it.
#include <string>
#include <vector>

#include "spatial/fieldvalue.h"

class CRecordSet;
class CTextDecoder;

struct FieldListing {
    bool tableFound = false;  // a .dbf lies beside the shapefile and opened as a table
    std::vector<std::string> names;  // its non-text fields, in table order
};

// Opens the table beside shpPath (the path without its extension, then ".dbf"), lists the
// names of its fields a height can be read from (numbers, dates and logicals), and closes it again.
FieldListing ListHeightFields(const std::string& shpPath);

// One field of a table as `fields --all` lists it.
struct FieldDescription {
    std::string name;  // decoded to UTF-8 from the table's encoding
    std::string raw;   // the name's bytes as the table holds them
    FieldKind kind = FieldKind::Text;
    char letter = 0;  // the dBASE type letter; 0 when not known
    int width = 0;
    int decimals = 0;
};

// The field's type as `fields --all` names it: "text", "integer", "real", "date", "logical",
// or else the dBASE letter ('?' when not known).
std::string TypeText(const FieldDescription& field);

// Every field of the table beside shpPath, in table order; empty when there is no table.
// Names are decoded in the encoding the conversion would read the table in (encoding, when
// given, as --encoding).
std::vector<FieldDescription> DescribeFields(const std::string& shpPath, const std::string& encoding = "");

// True when a table beside shpPath opens.
bool TableBeside(const std::string& shpPath);

// The index of the field named name: by its bytes as the table holds them, else by its name
// decoded (so a UTF-8 terminal can name a field stored in CP949), else by the name the
// document gives it (POP_2 for a second POP, see app/fieldnames.h). name is in the locale's
// codeset. -1 when no field has that name.
int FindField(const CRecordSet& records, const std::string& name, CTextDecoder& decoder);
