#pragma once
// Path and file helpers, and the one rule by which texts become numbers.
#include <string>
#include <string_view>

// True when something exists at the path (a file or a directory); false for an empty path.
bool FileExists(const std::string& path);

// The four parts of a path as the platform splits it. Directory, file name and extension
// are each at most NAME_MAX bytes per component; when a part breaks the platform's limits
// every part comes out empty.
struct PathParts {
    std::string drive;      // "C:" when the second character is a colon, else empty
    std::string directory;  // up to and including the last '/' or '\'
    std::string fileName;   // the last component without its extension
    std::string extension;  // from the last '.' of the last component, the '.' included
};

// Splits the path; multibyte characters of the process locale are stepped over whole, so a
// trail byte that equals '\' never separates.
PathParts SplitPath(const std::string& path);

// The extension of the path, the '.' included; empty when there is none.
std::string GetPathExtension(const std::string& path);

// Drive, directory and file name joined, without the extension. Empty when the path breaks
// the platform's limits (PATH_MAX for the whole).
std::string GetPathWithoutExtension(const std::string& path);

// The text-to-number rule: leading white space skipped, the longest prefix that forms a
// decimal floating-point number (optional sign, digits, optional '.' and fraction, optional
// exponent) used, 0.0 when there is none. The decimal point is '.' whatever the locale.
double TextToNumber(std::string_view text);
