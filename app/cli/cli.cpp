#include "app/cli/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/progressbar.h"
#include "app/convert.h"
#include "app/request.h"
#include "app/fieldlist.h"
#include "output/kmzoutput.h"
#include "app/layerinfo.h"
#include "app/kml/styles.h"
#include "platform/codepage.h"
#include "spatial/tableencoding.h"
#include "vantrel_version.h"

namespace {

constexpr const char* kUsage =
    "Usage: vantrel-cli convert SHP KML|- [OPTION]...\n"
    "  or:  vantrel-cli fields SHP [--all]\n"
    "  or:  vantrel-cli info SHP [--no-reproject]\n"
    "  or:  vantrel-cli --help | --version\n";

constexpr const char* kHelp =
    "vantrel-cli converts a polygon ESRI shapefile (.shp with its .shx and .dbf) into a\n"
    "KML 2.2 document in which every polygon is an extruded placemark.\n"
    "\n"
    "Commands:\n"
    "  convert SHP KML   Write the document for SHP to KML (a KMZ archive when KML ends in\n"
    "                    .kmz). Every polygon stands at the\n"
    "                    fixed height, or with --field at that attribute's value times\n"
    "                    the scale. An existing KML is replaced only when the new\n"
    "                    document has been written completely, and keeps its\n"
    "                    permissions, owner and group. KML '-' writes the document to\n"
    "                    standard output; a device or FIFO is written into as it is.\n"
    "                    A folder, a block device, or one of the shapefile's own files\n"
    "                    is not accessed.\n"
    "                    A polygon's clockwise rings are its outer rings and its\n"
    "                    counter-clockwise rings the holes of the outer ring around them:\n"
    "                    each outer ring becomes a KML Polygon holding its holes, and a\n"
    "                    feature of several outer rings a MultiGeometry of them. Every\n"
    "                    ring is written closed, outer rings counter-clockwise and holes\n"
    "                    clockwise, as KML wants them for viewers to light them. A feature\n"
    "                    with a coordinate that is no finite number, or without a ring of\n"
    "                    three vertices, and a record that cannot be read, are left out and\n"
    "                    named in a warning.\n"
    "                    When a .prj beside SHP names another coordinate system than WGS 84\n"
    "                    longitude/latitude, the coordinates are transformed to that, as KML\n"
    "                    requires (heights stay as they are); without a .prj they are\n"
    "                    written as stored. A .prj that is not understood, or coordinates\n"
    "                    that do not transform, stop the conversion with a message and\n"
    "                    leave an existing KML as it was.\n"
    "      --height TEXT  fixed height (default 0); text that is not a number counts as 0\n"
    "      --field NAME   take each polygon's height from this field of the table beside\n"
    "                     SHP (exact, case-sensitive name)\n"
    "      --scale TEXT   multiply the field's value by this (default 1)\n"
    "      --rings stored\n"
    "                     write every ring as an outer boundary of the feature's one\n"
    "                     Polygon, in stored order, as earlier versions did\n"
    "                     (--rings organised, the default, is described above)\n"
    "      --no-reproject\n"
    "                     write the coordinates as stored, whatever the .prj says\n"
    "      --quiet        no progress bar (it is drawn on standard error only when that\n"
    "                     is a terminal)\n"
    "      --name FIELD   give each placemark a <name> from this field (none when blank)\n"
    "      --description FIELD\n"
    "                     give each placemark a <description> from this field\n"
    "      --attributes [FIELD,...]\n"
    "                     carry every field, or those listed, in this order, as the\n"
    "                     placemark's ExtendedData under one schema; null values are left\n"
    "                     out (the list is the next word unless that begins with --)\n"
    "      --encoding NAME\n"
    "                     read the table's text in this encoding (CP949, UTF-8, 1252,\n"
    "                     GBK, Big5, SJIS, ISO-8859-1, ...). Without it: the .cpg beside\n"
    "                     SHP, else the table's language driver byte, else a legacy\n"
    "                     locale's codeset, else UTF-8 when all the text is UTF-8, else\n"
    "                     Windows-1252, with a warning when it is a guess\n"
    "      --color COLOR  fill every polygon with this colour, #RRGGBB or #RRGGBBAA; the\n"
    "                     outline takes it too, opaque, unless --line-color is given\n"
    "      --line-color COLOR\n"
    "                     outline every polygon in this colour\n"
    "      --opacity X    the fill's opacity, 0 to 1\n"
    "      --color-by FIELD\n"
    "                     colour each polygon by this field: a text or logical field by its\n"
    "                     values (a colour-blind-safe palette of 12; past 11 values the rest\n"
    "                     share \"other values\"), a numeric or date field by classes; one\n"
    "                     style per colour, and the legend as the document's description\n"
    "      --classes N    classes of a numeric or date field, 2 to 12 (default 5)\n"
    "      --breaks quantile|equal\n"
    "                     classes of equal numbers of features (quantile, the default) or\n"
    "                     of equal steps between the least and the greatest value\n"
    "      --tiles        for a .kmz target: cut the document into a quadtree of tiles,\n"
    "                     each a document of at most --tile-size placemarks (the larger and\n"
    "                     taller ones in the coarser tiles) behind a NetworkLink with a\n"
    "                     Region, so a globe loads only what is in view\n"
    "      --tile-size N  placemarks in one tile (default 2000)\n"
    "                     Fields are named by their bytes in the table or by their decoded\n"
    "                     names.\n"
    "  fields SHP        List the non-text fields of the table beside SHP, one per line:\n"
    "                    the names --field is usually given.\n"
    "      --all          every field, decoded, with its type, width and decimals\n"
    "  info SHP          Tell what convert will do with SHP: its shape type, number of\n"
    "                    features, bounds, the coordinate system its .prj names, whether\n"
    "                    the coordinates are transformed (--no-reproject as for convert),\n"
    "                    and the encoding the table is read in, and why.\n"
    "\n"
    "Messages go to standard error, one per line, in the order the conversion gives them.\n"
    "Without a .prj, coordinates outside -180..180 or -90..90 are not longitude and\n"
    "latitude: convert then warns on standard error and writes them as stored.\n"
    "Exit status: 0 the document was written (or the fields listed, the shapefile\n"
    "described), 1 the conversion reported a problem, 2 the command line was not\n"
    "understood.\n"
    "Values may begin with '-' (--height -3); '--' ends the options, so that the paths\n"
    "after it may too (convert -- -roads.shp out.kml).\n"
    "fields and info exit 1 when standard output cannot be written.\n";

constexpr const char* kWarningPrefix = "vantrel-cli: warning: ";

// Prints each message on a line of its own; a progress bar on the same stream is ended for
// good first, since every message of the conversion comes after its progress. A warning
// comes while the conversion goes on, on a line of its own above the bar.
class StreamSink : public IMessageSink {
public:
    StreamSink(std::ostream& err, CProgressDisplay* display) : m_err(err), m_display(display) {}
    void ShowMessage(const char* text) override {
        if (m_display) m_display->Finish();
        m_err << text << '\n' << std::flush;
    }
    void ShowFailure(const char* text, const std::string& reason) override {
        ShowMessage(text);
        if (!reason.empty()) m_err << reason << '\n' << std::flush;
    }
    void ShowWarning(const std::string& text) override {
        if (m_display) {
            m_display->Say(kWarningPrefix + text);
        } else {
            m_err << kWarningPrefix << text << '\n' << std::flush;
        }
    }

private:
    std::ostream& m_err;
    CProgressDisplay* m_display;
};

// "A,B,C" as its fields; empty pieces are dropped.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) fields.push_back(text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

int UsageError(std::ostream& err, const std::string& what) {
    err << "vantrel-cli: " << what << "\n" << kUsage << "Try 'vantrel-cli --help' for the options.\n";
    return 2;
}

int Convert(int argc, const char* const* argv, std::ostream& err, const CliTerminal& terminal) {
    ConversionRequest request;
    request.heightText = "0";
    request.scaleText = "1";
    bool quiet = false;
    bool optionsEnded = false;
    int positional = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            // A path: after "--" whatever it looks like.
            if (positional == 0) {
                request.shpPath = arg;
            } else if (positional == 1) {
                request.kmlPath = arg;
            } else {
                return UsageError(err, "unexpected argument " + arg);
            }
            ++positional;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--height") {
            if (!value(request.heightText)) return UsageError(err, "--height needs a value");
        } else if (arg == "--field") {
            if (!value(request.fieldName)) return UsageError(err, "--field needs a value");
            request.mode = HeightMode::Field;
        } else if (arg == "--scale") {
            if (!value(request.scaleText)) return UsageError(err, "--scale needs a value");
        } else if (arg == "--rings") {
            std::string layout;
            if (!value(layout)) return UsageError(err, "--rings needs a value");
            if (layout == "stored") {
                request.rings = RingLayout::Stored;
            } else if (layout == "organised") {
                request.rings = RingLayout::Organised;
            } else {
                return UsageError(err, "--rings takes stored or organised, not " + layout);
            }
        } else if (arg == "--no-reproject") {
            request.coordinates = CoordinateHandling::AsStored;
        } else if (arg == "--name") {
            if (!value(request.nameField)) return UsageError(err, "--name needs a field");
        } else if (arg == "--description") {
            if (!value(request.descriptionField)) return UsageError(err, "--description needs a field");
        } else if (arg == "--attributes") {
            request.attributes = true;
            // The list is the next word, unless that begins with "--" (or there is none).
            if (i + 1 < argc && std::string(argv[i + 1]).compare(0, 2, "--") != 0) {
                request.attributeFields = SplitList(argv[++i]);
            }
        } else if (arg == "--color") {
            if (!value(request.fillColor)) return UsageError(err, "--color needs a colour");
            std::string kml;
            if (!ParseWebColour(request.fillColor, kml)) return UsageError(err, "--color takes #RRGGBB or #RRGGBBAA");
        } else if (arg == "--line-color") {
            if (!value(request.lineColor)) return UsageError(err, "--line-color needs a colour");
            std::string kml;
            if (!ParseWebColour(request.lineColor, kml))
                return UsageError(err, "--line-color takes #RRGGBB or #RRGGBBAA");
        } else if (arg == "--opacity") {
            if (!value(request.opacity)) return UsageError(err, "--opacity needs a number");
            unsigned alpha = 0;
            if (!ParseOpacity(request.opacity, alpha)) return UsageError(err, "--opacity takes a number from 0 to 1");
        } else if (arg == "--color-by") {
            if (!value(request.colorBy)) return UsageError(err, "--color-by needs a field");
        } else if (arg == "--classes") {
            std::string count;
            if (!value(count)) return UsageError(err, "--classes needs a number");
            int classes = 0;
            const auto parsed = std::from_chars(count.data(), count.data() + count.size(), classes);
            if (parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() || classes < 2 || classes > 12)
                return UsageError(err, "--classes takes a number from 2 to 12");
            request.classes = classes;
        } else if (arg == "--breaks") {
            std::string breaks;
            if (!value(breaks)) return UsageError(err, "--breaks needs quantile or equal");
            if (breaks == "quantile") {
                request.breaks = ClassBreaks::Quantile;
            } else if (breaks == "equal") {
                request.breaks = ClassBreaks::Equal;
            } else {
                return UsageError(err, "--breaks takes quantile or equal, not " + breaks);
            }
        } else if (arg == "--tiles") {
            request.tiles = true;
        } else if (arg == "--tile-size") {
            std::string size;
            if (!value(size)) return UsageError(err, "--tile-size needs a number");
            int count = 0;
            const auto parsed = std::from_chars(size.data(), size.data() + size.size(), count);
            if (parsed.ec != std::errc() || parsed.ptr != size.data() + size.size() || count < 1 || count > 1000000)
                return UsageError(err, "--tile-size takes a number of placemarks from 1 to 1000000");
            request.tileSize = count;
        } else if (arg == "--encoding") {
            if (!value(request.encoding)) return UsageError(err, "--encoding needs a name");
            if (EncodingFromName(request.encoding).empty())
                return UsageError(err, "no encoding named " + request.encoding + " is known");
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            return UsageError(err, (positional < 2 ? "unknown option " : "unexpected argument ") + arg);
        }
    }
    if (positional < 2) return UsageError(err, "convert needs SHP and KML");
    if (request.tiles && !IsKmzPath(request.kmlPath))
        return UsageError(err, "--tiles needs a .kmz target, an archive to hold the tiles");

    std::unique_ptr<CProgressDisplay> display;
    if (terminal.errIsTerminal && !quiet) {
        display = std::make_unique<CProgressDisplay>(err, terminal.columns);
        request.progress = display->Window();
        display->Start();
    }
    StreamSink sink(err, display.get());
    const ConversionOutcome outcome = RunConversion(request, sink);
    if (display) display->Finish();
    return outcome == ConversionOutcome::Written ? 0 : 1;
}

int Fields(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::string shpPath;
    bool all = false;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            // SHP is then taken whatever it begins with.
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--all") {
            all = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && shpPath.empty()) {
            return UsageError(err, "unknown option " + arg);
        } else if (shpPath.empty()) {
            shpPath = arg;
        } else {
            return UsageError(err, "fields needs exactly one SHP");
        }
    }
    if (shpPath.empty()) return UsageError(err, "fields needs exactly one SHP");
    if (all) {
        const std::vector<FieldDescription> fields = DescribeFields(shpPath);
        if (fields.empty() && !TableBeside(shpPath)) {
            err << "vantrel-cli: no attribute table beside " << shpPath << "\n";
            return 1;
        }
        for (const FieldDescription& f : fields) {
            out << Utf8ToAnsi(f.name) << '\t' << TypeText(f) << '\t' << f.width << '\t' << f.decimals << '\n';
        }
        return 0;
    }
    const FieldListing listing = ListHeightFields(shpPath);
    if (!listing.tableFound) {
        err << "vantrel-cli: no attribute table beside " << shpPath << "\n";
        return 1;
    }
    for (const std::string& name : listing.names) out << name << '\n';
    return 0;
}

std::string Fixed6(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// What convert does with the coordinates, in the words of the info command.
std::string CoordinatesLine(const LayerInfo& info) {
    if (info.handling == CoordinateHandling::AsStored) return "written as stored (--no-reproject)";
    switch (info.prj) {
        case PrjVerdict::None:
            return info.BoundsLookLikeLonLat()
                       ? "written as stored (no .prj)"
                       : "written as stored (no .prj; they do not look like longitude and latitude)";
        case PrjVerdict::Wgs84: return "written as stored (already WGS 84 longitude/latitude)";
        case PrjVerdict::Transformed: return "transformed to WGS 84 longitude/latitude";
        case PrjVerdict::NotUnderstood:
            return std::string("none written: convert stops with \"") + msg::kPrjNotUnderstood + "\"";
        case PrjVerdict::NoTransformation:
            return std::string("none written: convert stops with \"") + msg::kNotTransformed + "\"";
    }
    return std::string();
}

int Info(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::string shpPath;
    CoordinateHandling handling = CoordinateHandling::ToWgs84;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--no-reproject") {
            handling = CoordinateHandling::AsStored;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && shpPath.empty()) {
            return UsageError(err, "unknown option " + arg);
        } else if (shpPath.empty()) {
            shpPath = arg;
        } else {
            return UsageError(err, "unexpected argument " + arg);
        }
    }
    if (shpPath.empty()) return UsageError(err, "info needs one SHP");

    const LayerInfo info = DescribeLayer(shpPath, handling);
    if (!info.opened) {
        err << (info.found ? msg::kShpNotOpened : msg::kShpNotFound) << '\n';
        return 1;
    }
    out << "Shape type: " << info.shapeTypeName;
    if (!info.polygon) out << " (not converted: convert stops with \"" << msg::kShpNotPolygon << "\")";
    out << '\n';
    out << "Features: " << info.featureCount << '\n';
    out << "Bounds: " << Fixed6(info.bounds.minX) << ", " << Fixed6(info.bounds.minY) << " to "
        << Fixed6(info.bounds.maxX) << ", " << Fixed6(info.bounds.maxY) << '\n';
    out << "Coordinate system: ";
    switch (info.prj) {
        case PrjVerdict::None: out << "none (no .prj)"; break;
        case PrjVerdict::NotUnderstood: out << "not understood (" << info.prjPath << ")"; break;
        default: out << info.systemName << " (" << info.prjPath << ")"; break;
    }
    out << '\n';
    out << "Coordinates: " << CoordinatesLine(info) << '\n';
    if (!info.tableEncoding.empty())
        out << "Table encoding: " << info.tableEncoding << " (" << info.tableEncodingSource << ")\n";
    return 0;
}

// What a command that wrote its answer to out gives: its own status when every byte reached
// out, 1 with a line on err when a write failed (a full disk, a closed standard output). The
// system's words come with it when the last write, the flush, is the one that failed.
int Delivered(int status, std::ostream& out, std::ostream& err) {
    const bool failedBefore = !out;
    // A write that failed before left its errno (the command line clears it before a command).
    const int earlier = errno;
    errno = 0;
    out.flush();
    if (out) return status;
    const int error = failedBefore ? earlier : errno;
    err << "vantrel-cli: standard output is not written" << (error ? std::string(": ") + std::strerror(error) : "")
        << "\n";
    return 1;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const CliTerminal& terminal) {
    if (argc < 2) return UsageError(err, "no command given");
    errno = 0;
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage << "\n" << kHelp;
        return Delivered(0, out, err);
    }
    if (command == "--version") {
        out << "vantrel-cli " << kVantrelVersion << "\n";
        return Delivered(0, out, err);
    }
    if (command == "convert") return Convert(argc, argv, err, terminal);
    // The conversion says itself when memory runs out; these say it here.
    try {
        if (command == "fields") return Delivered(Fields(argc, argv, out, err), out, err);
        if (command == "info") return Delivered(Info(argc, argv, out, err), out, err);
    } catch (const std::bad_alloc&) {
        err << msg::kNoMemory << '\n';
        return 1;
    }
    return UsageError(err, "unknown command " + command);
}

void ReserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below are taken.
        const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}
