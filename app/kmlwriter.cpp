#include "app/kmlwriter.h"

#include "platform/codepage.h"
#include "spatial/features.h"

namespace kml {
const std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n";
const std::string_view kStyle =
    "<Style id=\"symbolStyle\"><LineStyle><color>FFffaa00</color><width>1</width></LineStyle>"
    "<PolyStyle><color>FFffaa00</color></PolyStyle></Style>\r\n";
const std::string_view kPlacemarkHead =
    "<Placemark>\r\n<styleUrl>#symbolStyle</styleUrl>\r\n<Polygon>\r\n<extrude>1</extrude>\r\n"
    "<altitudeMode>relativeToGround</altitudeMode>\r\n";
const std::string_view kRingHead = "<outerBoundaryIs>\r\n<LinearRing>\r\n<coordinates>\r\n";
const std::string_view kRingTail = "</coordinates>\r\n</LinearRing>\r\n</outerBoundaryIs>\r\n";
const std::string_view kPlacemarkTail = "</Polygon>\r\n</Placemark>\r\n";
const std::string_view kFooter = "</Document>\r\n</kml>";
}  // namespace kml

void WriteUtf8Text(COutputFile& file, std::string_view text) {
    AppendAnsiAsUtf8(text, file.Buffer());
    file.Written();
}

void WritePlacemark(COutputFile& file, CGeometry& geometry, double height) {
    WriteUtf8Text(file, kml::kPlacemarkHead);
    const int parts = geometry.GetPartCount();
    std::string line;
    for (int p = 0; p < parts; ++p) {
        WriteUtf8Text(file, kml::kRingHead);
        const int n = geometry.GetPartVertexCount(p);
        for (int v = 0; v < n; ++v) {
            GeoPoint point;
            geometry.GetPartVertex(p, v, point);
            line.clear();
            AppendVertexLine(line, point.x, point.y, height);
            WriteUtf8Text(file, line);
        }
        WriteUtf8Text(file, kml::kRingTail);
    }
    WriteUtf8Text(file, kml::kPlacemarkTail);
}
