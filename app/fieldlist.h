#pragma once
// The height fields offered for a shapefile: the non-text fields of the table beside it.
#include <string>
#include <vector>

struct FieldListing {
    bool tableFound = false;  // a .dbf lies beside the shapefile and opened as a table
    std::vector<std::string> names;  // its non-text fields, in table order
};

// Opens the table beside shpPath (the path without its extension, then ".dbf"), lists the
// names of its fields whose type is not text, and closes it again.
FieldListing ListHeightFields(const std::string& shpPath);
