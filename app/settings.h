#pragma once
// What a conversion request means once it has been read: its numbers and colours parsed,
// every field it names found in the table, the table's encoding worked out. The request is
// read once, before the output opens; everything after reads only these settings.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/request.h"
#include "platform/textdecoder.h"
#include "platform/window.h"
#include "spatial/tableencoding.h"

class CDbfTable;
class CRecordSet;
class IMessageSink;

// The height each placemark stands at.
struct HeightSettings {
    HeightMode mode = HeightMode::Fixed;
    double fixed = 0.0;  // the fixed height, in either mode (a tile plan without rows uses it)
    double scale = 0.0;  // field mode's factor
    int field = -1;      // field mode's field in the table; -1 otherwise
};

// What each placemark carries from its row: fields of the table, -1 for none.
struct TextSettings {
    int nameField = -1;
    int descriptionField = -1;
    bool attributes = false;
    std::vector<int> attributeFields;  // with attributes: the fields, in order (every field when none was named)
    std::vector<std::string> attributeNames;  // ... and their names in the document, UTF-8
    // The placemark's time: a TimeStamp from timeField, a TimeSpan with timeEndField too.
    int timeField = -1;
    int timeEndField = -1;
    // True when placemarks carry text of the table (the time is dates only).
    bool Wanted() const { return nameField >= 0 || descriptionField >= 0 || attributes; }
};

// The polygons' colours, as KML writes them.
struct ColourSettings {
    std::string fill;     // aabbggrr; empty: the default
    std::string line;     // aabbggrr; empty: the fill's, opaque
    bool opacity = false;  // alpha replaces the fill's own
    unsigned alpha = 0xFF;
    int colorByField = -1;  // colours by this field's categories or classes; -1: none
    std::string colorByName;  // ... named so in the legend, UTF-8
    int classes = 5;
    ClassBreaks breaks = ClassBreaks::Quantile;
};

struct ConversionSettings {
    std::string shpPath;
    std::string outputPath;
    bool kmz = false;    // the output is a KMZ archive
    bool tiles = false;  // ... cut into tiles of at most tileSize placemarks
    int tileSize = 500;
    HeightSettings height;
    RingLayout rings = RingLayout::Organised;
    CoordinateHandling coordinates = CoordinateHandling::ToWgs84;
    TextSettings text;
    ColourSettings colours;
    // The table's encoding and its decoder: worked out when the run reads the table's text
    // or names a field that is found only by its decoded name; else the encoding's name is
    // empty and the decoder reads UTF-8.
    TableEncoding encoding;
    std::unique_ptr<CTextDecoder> decoder;
    // The run's controls, as the request gave them.
    WindowHandle progress = nullptr;
    bool* stop = nullptr;
};

// Why a request is not converted: the outcome, whose message MessageFor gives, and the reason
// (the path and the system's words) shown on the line after it.
struct Refusal {
    ConversionOutcome outcome;
    std::string reason;
};

// Shows a refusal through the sink and gives its outcome.
ConversionOutcome Refuse(const Refusal& refusal, IMessageSink& sink);

// The height and factor as they are read, and how a text that is no plain number reads;
// taken from the request alone, before any file is opened.
struct NumberReading {
    double fixed = 0.0;
    double scale = 0.0;
    std::string warning;  // empty when the number used is a plain one
};
NumberReading ReadNumbers(const ConversionRequest& request);

// What the reading had to look at besides the request: the table beside the shapefile (its
// record set null when it is no table), its .cpg, and the layer's number of features.
struct SettingsSources {
    CDbfTable* table = nullptr;
    CRecordSet* records = nullptr;
    std::string tablePath;
    std::string cpgPath;
};

// The settings, or the first refusal of the request in the order the checks are made: the
// height's range, the encoding, the fields of the text, of the time, the colours, and last
// the height field. Advice met on the way (an encoding that is a guess) goes to sink as a warning.
struct SettingsReading {
    std::optional<ConversionSettings> settings;
    std::optional<Refusal> refusal;
};
SettingsReading ReadSettings(const ConversionRequest& request, const NumberReading& numbers,
                             const SettingsSources& sources, IMessageSink& sink);
