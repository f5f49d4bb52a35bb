#pragma once
// Stand-in for the ANSI code page: the codeset of the process locale (LC_CTYPE).
#include <string>
#include <string_view>

// Converts 8-bit text in the locale's codeset to UTF-8 and appends it to out. Pure ASCII is
// appended as it is without any conversion. Bytes the codeset cannot decode are written as
// U+FFFD. Thread-safe.
void AppendAnsiAsUtf8(std::string_view text, std::string& out);

// Converts UTF-8 text to the locale's codeset (for paths typed into the dialog). Characters
// the codeset lacks become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

// True when the locale's codeset is UTF-8 (the usual case on Linux).
bool LocaleIsUtf8();

// The locale's codeset as the C library names it ("UTF-8", "EUC-KR", "ANSI_X3.4-1968").
std::string LocaleCodeset();

// The name of the locale's LC_CTYPE as the C library gives it ("ko_KR.UTF-8", "C").
std::string LocaleName();
