#pragma once
// One conversion as its callers ask for it: the request with its options, what came of it,
// and the messages the user sees, exactly as they read.
#include <string>
#include <vector>

#include "platform/window.h"

enum class HeightMode { Fixed, Field };

// Where the classes of a numeric field break: at equal numbers of features, or equal steps.
enum class ClassBreaks { Quantile, Equal };

// How the rings of a feature of several rings are written.
enum class RingLayout {
    Organised,  // one Polygon per outer ring, holding its holes as inner boundaries
    Stored,     // every ring an outer boundary of the feature's one Polygon, in stored order
};

// What happens to the coordinates of a shapefile whose .prj names another system than WGS84
// longitude/latitude.
enum class CoordinateHandling {
    ToWgs84,   // transformed to WGS84 longitude/latitude, as KML defines its coordinates
    AsStored,  // written as stored, whatever the .prj says
};

// WM_USER + 1002: the document's writing progress, posted to the request's progress window.
// wParam: percent of the features written; lParam: null. About a hundred per run, the last
// one 100.
constexpr unsigned kWriteProgressMessage = 2026;

// WM_USER + 1003: the steps between the layer's reading and the document's writing (a field's
// values read for its classes, a tile plan's boxes and order), posted to the request's
// progress window. wParam: percent of those steps done; lParam: null. Only runs that take such
// steps post it, before the first writing progress; the last one is 100.
constexpr unsigned kPrepareProgressMessage = 2027;

// The texts the command reads, as the dialog's controls hold them, and the options.
struct ConversionRequest {
    std::string shpPath;     // path of the .shp file, or of a folder of them (each a layer)
    // Several layers, in this order, each a Folder of the document; empty: shpPath alone.
    std::vector<std::string> layerPaths;
    std::string kmlPath;     // path of the KML document to write
    std::string heightText;  // fixed height
    std::string fieldName;   // height field (field mode)
    std::string scaleText;   // scale factor (field mode)
    HeightMode mode = HeightMode::Fixed;
    RingLayout rings = RingLayout::Organised;
    CoordinateHandling coordinates = CoordinateHandling::ToWgs84;
    // What each placemark carries from its row. Fields are named by their bytes in the
    // table or by their decoded names, in the locale's codeset.
    std::string nameField;         // its <name>; empty: none
    std::string descriptionField;  // its <description>; empty: none
    bool attributes = false;       // its values as ExtendedData: of these fields, in this
    std::vector<std::string> attributeFields;  // order, or of every field when empty
    std::string encoding;          // the table's encoding; empty: worked out from the table
    // Each placemark's time from its row: a TimeStamp of timeField's date, or with
    // timeEndField a TimeSpan from the one to the other. Empty: none.
    std::string timeField;
    std::string timeEndField;
    // The polygons' colours: one fill and outline ("#RRGGBB" or "#RRGGBBAA"; empty: the
    // default), the fill's opacity ("0".."1"; empty: the colour's own), or colours by a field.
    std::string fillColor;
    std::string lineColor;
    std::string opacity;
    std::string colorBy;           // a field: its categories or classes; empty: none
    int classes = 5;               // classes of a numeric or date field, 2 to 12
    ClassBreaks breaks = ClassBreaks::Quantile;
    // A target ending in .kmz (any case) is a ZIP archive with doc.kml; with tiles, doc.kml is
    // the root of a quadtree of documents of at most tileSize placemarks each.
    bool tiles = false;
    int tileSize = 500;
    // Receives the layer's load progress and the writing progress; null shows none.
    WindowHandle progress = nullptr;
    // Set by another thread (common/stopflag.h) to stop the run: the load stops at the next
    // record, the writing before the next feature. Null: the run never stops.
    bool* stop = nullptr;
};

// What the command did, for callers that need more than the messages.
enum class ConversionOutcome {
    Written,           // the document was written and renamed into place
    NotFound,          // no shapefile at the path
    NotOpened,         // the shapefile could not be opened
    NotPolygon,        // the layer holds no polygons
    NotAccessed,       // the output could not be opened
    NotWritten,        // a write or close failed; the older document is untouched
    FieldNotFound,     // field mode and the field is not in the table
    PrjNotUnderstood,  // the .prj beside the shapefile is no coordinate system PROJ reads
    NotTransformed,    // the coordinates have no WGS84 lon/lat: the older document stays
    HeightOutOfRange,  // the height or factor reads as no finite number
    EncodingNotKnown,  // the encoding asked for is none iconv knows
    AttributeFieldNotFound,  // a field for names, descriptions, attributes or colours is not in the table
    ColourNotUnderstood,     // a colour, opacity or class count that is none
    Cancelled,         // stopped through the request's stop flag; the older document stays
    NoMemory,          // memory ran out: no document, the older one stays
};

// The messages, exactly as the user sees them.
namespace msg {
constexpr const char* kShpNotFound = "Shp file is not found.";
constexpr const char* kShpNotOpened = "Shp file is not opened.";
constexpr const char* kShpNotPolygon = "Shp type is not polygon.";
constexpr const char* kKmlNotAccessed = "Kml file is not accessed.";
constexpr const char* kKmlNotWritten = "Kml file is not written.";
constexpr const char* kFieldNotFound = "Height field is not found.";
constexpr const char* kPrjNotUnderstood = "Prj file is not understood.";
constexpr const char* kNotTransformed = "Coordinates are not transformed.";
constexpr const char* kHeightOutOfRange = "Height value is out of range.";
constexpr const char* kEncodingNotKnown = "Encoding is not known.";
constexpr const char* kAttributeFieldNotFound = "Attribute field is not found.";
constexpr const char* kColourNotUnderstood = "Colour is not understood.";
constexpr const char* kCancelled = "Conversion is cancelled.";
constexpr const char* kNoMemory = "Memory is not enough.";
constexpr const char* kCompleted = "Completed";
}  // namespace msg

// Each outcome of a run that wrote no document, with the message that says so. A refusal
// marked late is reported only once the output is known to open: an output that cannot be
// opened is named first, as it always has been.
struct OutcomeMessage {
    ConversionOutcome outcome;
    const char* message;
    bool late;
};
inline constexpr OutcomeMessage kOutcomeMessages[] = {
    {ConversionOutcome::NotFound, msg::kShpNotFound, false},
    {ConversionOutcome::NotOpened, msg::kShpNotOpened, false},
    {ConversionOutcome::NotPolygon, msg::kShpNotPolygon, false},
    {ConversionOutcome::NotAccessed, msg::kKmlNotAccessed, false},
    {ConversionOutcome::NotWritten, msg::kKmlNotWritten, false},
    {ConversionOutcome::FieldNotFound, msg::kFieldNotFound, true},
    {ConversionOutcome::PrjNotUnderstood, msg::kPrjNotUnderstood, false},
    {ConversionOutcome::NotTransformed, msg::kNotTransformed, false},
    {ConversionOutcome::HeightOutOfRange, msg::kHeightOutOfRange, false},
    {ConversionOutcome::EncodingNotKnown, msg::kEncodingNotKnown, false},
    {ConversionOutcome::AttributeFieldNotFound, msg::kAttributeFieldNotFound, false},
    {ConversionOutcome::ColourNotUnderstood, msg::kColourNotUnderstood, false},
    {ConversionOutcome::Cancelled, msg::kCancelled, false},
    {ConversionOutcome::NoMemory, msg::kNoMemory, false},
};

// The row of an outcome; the written document's is "Completed", never late.
constexpr OutcomeMessage MessageRowFor(ConversionOutcome outcome) {
    for (const OutcomeMessage& row : kOutcomeMessages) {
        if (row.outcome == outcome) return row;
    }
    return {outcome, msg::kCompleted, false};
}

// Advice the conversion gives on the way, through the sink's ShowWarning; the document is
// written all the same.
namespace warning {
constexpr const char* kUnplaced =
    "the coordinates do not look like longitude and latitude and there is no .prj; they are "
    "written as stored";
constexpr const char* kNoFeatures = "the layer holds no features; the document has no placemarks";
}  // namespace warning
