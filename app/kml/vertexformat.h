#pragma once
// The vertex lines of the document: three numbers in fixed notation with six decimals.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/fixed6.h"

// The longest line WriteVertexLine writes: three numbers, two commas, CR LF.
constexpr std::size_t kVertexLineMaxChars = 3 * kFixed6MaxChars + 4;

// Writes "x,y," then heightText (the height as FormatFixed6 writes it) and CR LF at out,
// which needs room for kVertexLineMaxChars. Returns the end.
inline char* WriteVertexLine(char* out, double x, double y, std::string_view heightText) {
    char* end = FormatFixed6(out, x);
    *end++ = ',';
    end = FormatFixed6(end, y);
    *end++ = ',';
    std::memcpy(end, heightText.data(), heightText.size());
    end += heightText.size();
    *end++ = '\r';
    *end++ = '\n';
    return end;
}
