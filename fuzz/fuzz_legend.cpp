// The colours by a field and their legend over arbitrary values: every value of a column
// (text, number, date or logical, as the first byte picks) is data in the legend, never
// markup; the legend counts every feature once; a class's bounds are numbers within the data.
//
//   byte 0  the column's type (C, N, D, L) and the breaks (bit 2: equal)
//   byte 1  the number of classes, 2 to 12
//   then    the values, one per line, at most 64
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "app/convert.h"
#include "fuzz/documentcheck.h"
#include "fuzz/fuzzcase.h"
#include "tools/shapewriter.h"

namespace {

class QuietSink : public IMessageSink {
public:
    void ShowMessage(const char*) override {}
    void ShowWarning(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    constexpr char kTypes[4] = {'C', 'N', 'D', 'L'};
    const char type = kTypes[data[0] & 3];
    const bool equal = (data[0] & 4) != 0;
    const int classes = 2 + data[1] % 11;
    std::vector<shapewriter::Row> rows;
    std::vector<shapewriter::Shape> squares;
    const std::string values(reinterpret_cast<const char*>(data + 2), size - 2);
    for (std::size_t start = 0; start <= values.size() && rows.size() < 64;) {
        const std::size_t end = std::min(values.find('\n', start), values.size());
        rows.push_back({values.substr(start, end - start)});
        const double x = static_cast<double>(rows.size());
        squares.push_back({{shapewriter::Rectangle(x, 0, x + 0.5, 0.5)}});
        start = end + 1;
    }

    fuzzcase::Workspace& workspace = fuzzcase::Workspace::Get();
    workspace.Clean();
    const int width = type == 'D' ? 8 : type == 'L' ? 1 : 40;
    if (!shapewriter::WriteShapes(workspace.Shp(), shapewriter::kPolygon, squares) ||
        !shapewriter::WriteTable(workspace.Dbf(), {{"V", type, width, 0}}, rows))
        return 0;

    ConversionRequest request;
    request.shpPath = workspace.Shp();
    request.kmlPath = workspace.File("out.kml");
    request.heightText = "1";
    request.scaleText = "1";
    request.colorBy = "V";
    request.descriptionField = "V";
    request.classes = classes;
    request.breaks = equal ? ClassBreaks::Equal : ClassBreaks::Quantile;
    QuietSink sink;
    if (RunConversion(request, sink) != ConversionOutcome::Written) fuzzcase::Fail("a legend that was not written");
    const std::string document = fuzzcase::ReadFile(request.kmlPath);
    fuzzcase::CheckTableTextIsData(document);
    const std::vector<int> counts = fuzzcase::LegendCounts(document);
    if (std::accumulate(counts.begin(), counts.end(), 0) != static_cast<int>(rows.size()))
        fuzzcase::Fail("a legend that does not count every feature once");
    // A class's bounds come from the values, which are finite.
    if (type == 'N' || type == 'D') {
        const std::size_t at = document.find("</description>");
        const std::string legend = document.substr(0, at);
        for (const char* word : {"inf", "nan"}) {
            const std::size_t bad = legend.find(word);
            if (bad != std::string::npos)
                fuzzcase::Fail("a bound of the legend that is no number: " + legend.substr(bad < 60 ? 0 : bad - 60, 120));
        }
    }
    workspace.Clean();
    return 0;
}
