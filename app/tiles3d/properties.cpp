/*
 * Turns a field's texts into a typed binary column and the JSON that describes it. PropertyTypeFor
 * and PropertyIdFor settle a column's type and identifier, Add collects one text per feature, and
 * EncodeColumn converts them in that order. ClassPropertyJson declares the no-data value that
 * EncodeColumn writes for nulls, so the two must change together.
 */
#include "app/tiles3d/properties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/tiles3d/jsontext.h"
#include "common/fileutil.h"

namespace {

constexpr std::int32_t kIntegerNoData = std::numeric_limits<std::int32_t>::min();
constexpr double kDoubleNoData = std::numeric_limits<double>::lowest();
// These bytes are spelled out again in LogicalEnumJson; change both together.
constexpr std::uint8_t kLogicalFalse = 0, kLogicalTrue = 1, kLogicalUnknown = 255;

// Appends the value's bytes in the machine's own order; glTF buffers are little-endian, so the
// host must be too.
template <typename T>
void AppendRaw(std::string& out, T value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

bool IsIdentifierChar(char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// An integer as dBASE stores it: blanks around, digits with an optional sign (a decimal
// part of zeros too). False for anything else, so that the caller writes no data.
bool ParseInteger(std::string_view text, std::int32_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // A number beyond 32 bits, such as 2147483648, is an error here and not cut short.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return false;
    std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        for (char c : rest)
            if (c != '0') return false;
        // "12.00" gives 12, while "12.5" has already returned false, with value left at 12.
        return value != kIntegerNoData;
    }
    return rest.empty() && value != kIntegerNoData;
}

}  // namespace

PropertyType PropertyTypeFor(char letter, int width, int decimals) {
    switch (letter) {
        case 'N':
        case 'F':
            // Nine characters reach 999999999 at most, which fits INT32; ten could hold
            // 9999999999, which does not.
            return decimals == 0 && width <= 9 ? PropertyType::Integer : PropertyType::Double;
        case 'I':
            return PropertyType::Integer;
        case 'O':
        case 'B':
            return PropertyType::Double;
        case 'L':
            return PropertyType::Boolean;
        default:
            return PropertyType::String;
    }
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. "2nd floor" gives
// "_2nd_floor", and if that is taken, "_2nd_floor_2".
std::string PropertyIdFor(std::string_view name, std::vector<std::string>& taken) {
    std::string id;
    for (char c : name) id += IsIdentifierChar(c, false) ? c : '_';
    if (id.empty() || !IsIdentifierChar(id.front(), true)) id.insert(0, "_");
    std::string unique = id;
    for (int n = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++n) unique = id + "_" + std::to_string(n);
    taken.push_back(unique);
    return unique;
}

// Grows both vectors together, as EncodeColumn reads them with one index.
void PropertyColumn::Add(std::string_view text, bool isPresent) {
    values.emplace_back(isPresent ? text : std::string_view());
    present.push_back(isPresent ? 1 : 0);
}

void EncodeColumn(const PropertyColumn& column, std::string& values, std::string& offsets) {
    values.clear();
    offsets.clear();
    const std::size_t count = column.values.size();
    switch (column.type) {
        case PropertyType::String:
            for (std::size_t i = 0; i < count; ++i) {
                // Each offset is where a string starts, so "ab", null, "c" give 0, 2, 2, 3: a null
                // is an empty range. The text of a column must stay within what 32 bits can count.
                AppendRaw(offsets, static_cast<std::uint32_t>(values.size()));
                if (column.present[i]) values += column.values[i];
            }
            // The closing offset marks the last string's end; a column without features still gets
            // this one.
            AppendRaw(offsets, static_cast<std::uint32_t>(values.size()));
            break;
        case PropertyType::Integer:
            for (std::size_t i = 0; i < count; ++i) {
                std::int32_t value = kIntegerNoData;
                // Set again on failure, because ParseInteger may already have stored the digits
                // before a bad ending.
                if (!column.present[i] || !ParseInteger(column.values[i], value)) value = kIntegerNoData;
                AppendRaw(values, value);
            }
            break;
        case PropertyType::Double:
            for (std::size_t i = 0; i < count; ++i) {
                double value = kDoubleNoData;
                if (column.present[i]) {
                    value = TextToNumber(column.values[i]);
                    // Infinity and NaN become no data too.
                    if (!std::isfinite(value)) value = kDoubleNoData;
                }
                AppendRaw(values, value);
            }
            break;
        case PropertyType::Boolean:
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t value = kLogicalUnknown;
                // Only the exact text "true" counts as true; other present text is written as
                // false.
                if (column.present[i]) value = column.values[i] == "true" ? kLogicalTrue : kLogicalFalse;
                AppendRaw(values, value);
            }
            break;
    }
}

std::string LogicalEnumJson() {
    return "{\"valueType\":\"UINT8\",\"values\":[{\"name\":\"false\",\"value\":0},{\"name\":\"true\",\"value\":1},"
           "{\"name\":\"unknown\",\"value\":255}]}";
}

std::string ClassPropertyJson(const PropertyColumn& column) {
    std::string json = "{\"name\":";
    AppendJsonString(json, column.name);
    switch (column.type) {
        case PropertyType::String:
            json += ",\"type\":\"STRING\",\"noData\":\"\"";
            break;
        case PropertyType::Integer:
            json += ",\"type\":\"SCALAR\",\"componentType\":\"INT32\",\"noData\":" + std::to_string(kIntegerNoData);
            break;
        case PropertyType::Double:
            json += ",\"type\":\"SCALAR\",\"componentType\":\"FLOAT64\",\"noData\":";
            // The shortest form reads back as the same double, so the declared value equals the
            // bytes in the column.
            AppendJsonNumber(json, kDoubleNoData);
            break;
        case PropertyType::Boolean:
            json += ",\"type\":\"ENUM\",\"enumType\":\"";
            json += kLogicalEnum;
            // An enum's no-data value is given by its name, here the one that stands for 255.
            json += "\",\"noData\":\"unknown\"";
            break;
    }
    json += '}';
    return json;
}
