#pragma once
// The one iconv loop of the platform layer, for the locale's code page and for a table's
// encoding alike.
#include <iconv.h>

#include <string>
#include <string_view>

// Converts text through cd and appends the result to out. A byte that starts an invalid or
// cut-short sequence becomes replacement and the conversion goes on after it. cd is reset
// first and flushed at the end. True when anything was replaced.
bool IconvAppend(iconv_t cd, std::string_view text, std::string& out, const char* replacement);
