#pragma once
// The conversion command behind the dialog's OK button and `vantrel-cli convert`: one
// polygon shapefile into one KML document of extruded placemarks.
#include <string>

#include "platform/messagebox.h"

enum class HeightMode { Fixed, Field };

// The texts the command reads, as the dialog's controls hold them.
struct ConversionRequest {
    std::string shpPath;     // path of the .shp file
    std::string kmlPath;     // path of the KML document to write
    std::string heightText;  // fixed height
    std::string fieldName;   // height field (field mode)
    std::string scaleText;   // scale factor (field mode)
    HeightMode mode = HeightMode::Fixed;
};

// What the command did, for callers that need more than the messages.
enum class ConversionOutcome {
    Written,        // the document was written and renamed into place
    NotFound,       // no shapefile at the path
    NotOpened,      // the shapefile could not be opened
    NotPolygon,     // the layer holds no polygons
    NotAccessed,    // the output could not be opened
    NotWritten,     // a write or close failed; the older document is untouched
    FieldNotFound,  // field mode and the field is not in the table
};

// The messages, exactly as the user sees them.
namespace msg {
constexpr const char* kShpNotFound = "Shp file is not found.";
constexpr const char* kShpNotOpened = "Shp file is not opened.";
constexpr const char* kShpNotPolygon = "Shp type is not polygon.";
constexpr const char* kKmlNotAccessed = "Kml file is not accessed.";
constexpr const char* kKmlNotWritten = "Kml file is not written.";
constexpr const char* kFieldNotFound = "Height field is not found.";
constexpr const char* kCompleted = "Completed";
}  // namespace msg

// Runs one conversion, showing every message through sink in order.
ConversionOutcome RunConversion(const ConversionRequest& request, IMessageSink& sink);

// The table path beside a shapefile: the path without its extension, then ".dbf".
std::string TablePathFor(const std::string& shpPath);
