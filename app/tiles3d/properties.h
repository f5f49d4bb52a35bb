#pragma once
// The attributes of a tile's features as an EXT_structural_metadata property table: one
// typed column per field, one value per feature in feature-id order. A null value (a blank
// text, the '*' or blank of an empty number, the '?' of a logical) is written as the
// column's no-data value, which clients show as missing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class PropertyType {
    String,   // UTF-8 text; dates as YYYY-MM-DD
    Integer,  // INT32
    Double,   // FLOAT64
    Boolean,  // the enum kLogicalEnum (false, true, unknown): BOOLEAN takes no no-data value
};

// The property type of a dBASE column: numbers without decimals that fit 32 bits are
// integers, other numbers doubles, logicals booleans, everything else text.
PropertyType PropertyTypeFor(char letter, int width, int decimals);

// A schema identifier for a field's name (letters, digits and '_', not starting with a
// digit), unique among taken, which it joins.
std::string PropertyIdFor(std::string_view name, std::vector<std::string>& taken);

struct PropertyColumn {
    std::string id;    // the schema's identifier
    std::string name;  // the field's name, UTF-8, as clients show it
    PropertyType type = PropertyType::String;
    std::vector<std::string> values;  // per feature: the value as UTF-8 text
    std::vector<char> present;        // per feature: 0 for a null value

    // Appends one feature's value; a null one when !present.
    void Add(std::string_view text, bool isPresent);
};

struct PropertyTable {
    std::vector<PropertyColumn> columns;
    std::size_t count = 0;  // features
    bool Empty() const { return columns.empty(); }
};

// The column's values as the property table's binary data: the values buffer, and for a
// string column its offsets (UINT32, count + 1 of them) in offsets.
void EncodeColumn(const PropertyColumn& column, std::string& values, std::string& offsets);

// The schema's enum of logical values, which a Boolean column refers to, and its JSON.
constexpr const char* kLogicalEnum = "logical";
std::string LogicalEnumJson();

// The JSON of the column's class property ("type", "componentType", "noData", "name").
std::string ClassPropertyJson(const PropertyColumn& column);
