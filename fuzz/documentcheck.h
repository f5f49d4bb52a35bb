#pragma once
// Checks on a written document that the table's text stayed data, for the fuzz targets.
#include <string>
#include <vector>

namespace fuzzcase {

// Fails (Fail) when the table's text changed what the document is: a carriage return written
// as it is (a reader gets a line feed back), or a description, which viewers render as HTML,
// holding an element the writer did not put there: the legend (the document's description,
// before the first placemark) holds its table alone, a placemark's description nothing.
void CheckTableTextIsData(const std::string& document);

// The legend's counts, one per entry, as the document's description gives them; empty when
// there is no legend.
std::vector<int> LegendCounts(const std::string& document);

}  // namespace fuzzcase
