// The whole conversion over arbitrary files, in fixed and in field mode, with the promises a
// user relies on checked after every run: one of the command's message sequences, a whole
// document or none, an older document untouched when none is written, nothing left behind,
// and one placemark per geometry the layer could read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/convert.h"
#include "app/fieldlist.h"
#include "app/kml/kmlwriter.h"
#include "app/sourcenames.h"
#include "fuzz/documentcheck.h"
#include "fuzz/fuzzcase.h"
#include "spatial/sources.h"

namespace {

constexpr const char* kOlderDocument = "older document";

class RecordingSink : public IMessageSink {
public:
    void ShowMessage(const char* text) override { messages.emplace_back(text); }
    void ShowWarning(const std::string& text) override {
        if (text.find(" left out of the document: ") != std::string::npos) leftOutWarnings.push_back(text);
    }
    std::vector<std::string> messages;
    std::vector<std::string> leftOutWarnings;
};

using Messages = std::vector<std::string>;

Messages ExpectedMessages(ConversionOutcome outcome) {
    switch (outcome) {
        case ConversionOutcome::Written:
            return {msg::kCompleted};
        case ConversionOutcome::NotOpened:
            return {msg::kShpNotOpened};
        case ConversionOutcome::NotPolygon:
            return {msg::kShpNotPolygon};
        case ConversionOutcome::FieldNotFound:
            return {msg::kFieldNotFound};
        case ConversionOutcome::AttributeFieldNotFound:
            return {msg::kAttributeFieldNotFound};
        default:
            fuzzcase::Fail("an outcome a writable folder and an existing file never give");
    }
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The number of geometries the layer reads from the case, as the conversion sees them.
int ReadableGeometries(const std::string& shp) {
    bool stop = false;
    CShapeLayer layer(kShapeLayerName, shp);
    layer.Open(&stop, nullptr, true);
    return layer.Load(nullptr, &stop, nullptr, true);
}

bool StartsWith(const std::string& text, std::string_view head) {
    return text.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzcase::Case c = fuzzcase::Unpack(data, size);
    fuzzcase::Workspace& workspace = fuzzcase::Workspace::Get();
    workspace.Write(c);
    const std::string kml = workspace.File("out.kml");
    if (!fuzzcase::WriteFile(kml, kOlderDocument)) fuzzcase::Fail("cannot write " + kml);
    const std::string before = workspace.Listing();

    ConversionRequest request;
    request.shpPath = workspace.Shp();
    request.kmlPath = kml;
    request.heightText = "12.5";
    request.scaleText = "2";
    if (c.flags & fuzzcase::kFieldMode) {
        request.mode = HeightMode::Field;
        const FieldListing listing = ListHeightFields(request.shpPath);
        // The high bit asks for a name the table may lack; the others pick a listed field.
        if (!listing.names.empty() && !(c.field & 0x80))
            request.fieldName = listing.names[c.field % listing.names.size()];
        else
            request.fieldName = "HEIGHT";
    }

    // Styled: every field as attributes, and a field of the table (any kind) as the description
    // and the colours, with its legend.
    if (c.flags & fuzzcase::kStyled) {
        request.attributes = true;
        const std::vector<FieldDescription> fields = DescribeFields(request.shpPath);
        if (!fields.empty()) {
            request.colorBy = fields[c.field % fields.size()].raw;
            request.descriptionField = request.colorBy;
        }
    }

    RecordingSink sink;
    const ConversionOutcome outcome = RunConversion(request, sink);
    if (sink.messages != ExpectedMessages(outcome))
        fuzzcase::Fail("an unexpected message sequence");
    if (workspace.Listing() != before) fuzzcase::Fail("left behind: " + workspace.Listing());

    const std::string document = fuzzcase::ReadFile(kml);
    if (outcome == ConversionOutcome::Written) {
        // Colours by a field begin with the legend and their styles instead of the one style.
        const std::string head =
            std::string(kml::kHeader) + (request.colorBy.empty() ? std::string(kml::kStyle) : "<description>");
        if (!StartsWith(document, head) ||
            !EndsWith(document, kml::kFooter))
            fuzzcase::Fail("a document that is not whole");
        fuzzcase::CheckTableTextIsData(document);
        const std::size_t placemarks = Count(document, "<Placemark>");
        if (placemarks != Count(document, "</Placemark>")) fuzzcase::Fail("a placemark cut short");
        // Every readable record is a placemark, but for those the organised layout cannot draw
        // (a coordinate that is no number, no ring of three vertices), which a warning names.
        const std::size_t readable = static_cast<std::size_t>(ReadableGeometries(request.shpPath));
        if (placemarks > readable) fuzzcase::Fail("placemarks that no readable record gave");
        if (placemarks < readable && sink.leftOutWarnings.empty())
            fuzzcase::Fail("readable records left out in silence");
    } else if (document != kOlderDocument) {
        fuzzcase::Fail("the older document was touched");
    }
    workspace.Clean();
    return 0;
}
