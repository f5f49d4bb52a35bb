#include "app/cli/cli.h"

#include <cstring>
#include <ostream>
#include <string>

#include "app/convert.h"
#include "app/fieldlist.h"

namespace {

constexpr const char* kVersion = "1.0.0";

constexpr const char* kUsage =
    "Usage:\n"
    "  vantrel-cli convert SHP KML [--height TEXT] [--field NAME] [--scale TEXT]\n"
    "  vantrel-cli fields SHP\n"
    "  vantrel-cli --help | --version\n";

constexpr const char* kHelp =
    "vantrel-cli converts a polygon ESRI shapefile (.shp with its .shx and .dbf) into a\n"
    "KML 2.2 document in which every polygon is an extruded placemark.\n"
    "\n"
    "Commands:\n"
    "  convert SHP KML   Write the document for SHP to KML. Every polygon stands at the\n"
    "                    fixed height, or with --field at that attribute's value times\n"
    "                    the scale. An existing KML is replaced only when the new\n"
    "                    document has been written completely.\n"
    "      --height TEXT  fixed height (default 0); text that is not a number counts as 0\n"
    "      --field NAME   take each polygon's height from this field of the table beside\n"
    "                     SHP (exact, case-sensitive name)\n"
    "      --scale TEXT   multiply the field's value by this (default 1)\n"
    "  fields SHP        List the non-text fields of the table beside SHP, one per line:\n"
    "                    the names --field is usually given.\n"
    "\n"
    "Messages go to standard error, one per line, in the order the conversion gives them.\n"
    "Exit status: 0 the document was written (or the fields listed), 1 the conversion\n"
    "reported a problem, 2 the command line was not understood.\n"
    "Values may begin with '-' (--height -3).\n";

class StreamSink : public IMessageSink {
public:
    explicit StreamSink(std::ostream& err) : m_err(err) {}
    void ShowMessage(const char* text) override { m_err << text << '\n' << std::flush; }

private:
    std::ostream& m_err;
};

int UsageError(std::ostream& err, const std::string& what) {
    err << "vantrel-cli: " << what << "\n" << kUsage;
    return 2;
}

int Convert(int argc, const char* const* argv, std::ostream& err) {
    ConversionRequest request;
    request.heightText = "0";
    request.scaleText = "1";
    int positional = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--height") {
            if (!value(request.heightText)) return UsageError(err, "--height needs a value");
        } else if (arg == "--field") {
            if (!value(request.fieldName)) return UsageError(err, "--field needs a value");
            request.mode = HeightMode::Field;
        } else if (arg == "--scale") {
            if (!value(request.scaleText)) return UsageError(err, "--scale needs a value");
        } else if (arg.size() > 1 && arg[0] == '-' && positional < 2 && arg != "-") {
            return UsageError(err, "unknown option " + arg);
        } else if (positional == 0) {
            request.shpPath = arg;
            ++positional;
        } else if (positional == 1) {
            request.kmlPath = arg;
            ++positional;
        } else {
            return UsageError(err, "unexpected argument " + arg);
        }
    }
    if (positional < 2) return UsageError(err, "convert needs SHP and KML");
    StreamSink sink(err);
    return RunConversion(request, sink) == ConversionOutcome::Written ? 0 : 1;
}

int Fields(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc != 3) return UsageError(err, "fields needs exactly one SHP");
    const FieldListing listing = ListHeightFields(argv[2]);
    if (!listing.tableFound) {
        err << "vantrel-cli: no attribute table beside " << argv[2] << "\n";
        return 1;
    }
    for (const std::string& name : listing.names) out << name << '\n';
    return 0;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc < 2) return UsageError(err, "no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kHelp << "\n" << kUsage;
        return 0;
    }
    if (command == "--version") {
        out << "vantrel-cli " << kVersion << "\n";
        return 0;
    }
    if (command == "convert") return Convert(argc, argv, err);
    if (command == "fields") return Fields(argc, argv, out, err);
    return UsageError(err, "unknown command " + command);
}
