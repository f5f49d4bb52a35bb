#pragma once
// The few pieces of JSON text the glTF and tileset writers put together by hand.
#include <string>
#include <string_view>

// Appends text (UTF-8) as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);
// Appends a finite number in the shortest form that reads back as the same double; integers
// without a fraction.
void AppendJsonNumber(std::string& out, double value);
