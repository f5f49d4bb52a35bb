#pragma once
// Reads a binary glTF back for the tests: its header and chunks checked against the
// container's rules, its JSON parsed, its accessors and property-table columns as values.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct Glb {
    nlohmann::json json;
    std::string bin;
    std::string error;  // empty when the container is sound
};

// Parses the bytes: magic, version 2, total length, a JSON chunk padded with blanks and a
// BIN chunk padded with zeros, each a multiple of 4 bytes.
Glb ParseGlb(const std::string& bytes);

// The accessor's values, every component of every element, as doubles (normalised integers
// as 0..1), read through its buffer view's stride.
std::vector<double> AccessorValues(const Glb& glb, int accessor);

// The bytes of a buffer view.
std::string BufferViewBytes(const Glb& glb, int view);

// A column of property table 0: a string column's texts, or a numeric column's numbers
// (as doubles) read from its values as the component type says; enums as their values.
std::vector<std::string> StringColumn(const Glb& glb, const std::string& property);
std::vector<double> NumberColumn(const Glb& glb, const std::string& property, const std::string& componentType);
