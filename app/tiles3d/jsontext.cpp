/*
 * Appends JSON strings and numbers to the caller's text, escaping quotes, backslashes and control
 * characters and passing UTF-8 bytes through unchanged.
 */
#include "app/tiles3d/jsontext.h"

#include <charconv>
#include <cstdio>

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double value) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}
