#pragma once
// The pieces of the KML document and the writer through which every piece passes. The
// document is UTF-8 without a byte-order mark; every line ends in CR LF except the last,
// which ends with "</kml>".
#include <string_view>

#include "app/outputfile.h"
#include "app/vertexformat.h"

class CGeometry;

namespace kml {
extern const std::string_view kHeader;
extern const std::string_view kStyle;
extern const std::string_view kPlacemarkHead;
extern const std::string_view kRingHead;
extern const std::string_view kRingTail;
extern const std::string_view kPlacemarkTail;
extern const std::string_view kFooter;
}  // namespace kml

// Writes text, taken to be in the process locale's codeset, to the file as UTF-8. Pure ASCII
// goes straight through; a '%' is written as it stands.
void WriteUtf8Text(COutputFile& file, std::string_view text);

// Writes one placemark: every part as its own outer ring, every vertex at height.
void WritePlacemark(COutputFile& file, CGeometry& geometry, double height);
