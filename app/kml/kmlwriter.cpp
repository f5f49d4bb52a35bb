#include "app/kml/kmlwriter.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "spatial/features.h"
#include "spatial/reproject.h"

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
const std::string_view kInnerRingHead = "<innerBoundaryIs>\r\n<LinearRing>\r\n<coordinates>\r\n";
const std::string_view kInnerRingTail = "</coordinates>\r\n</LinearRing>\r\n</innerBoundaryIs>\r\n";
const std::string_view kPlacemarkTail = "</Polygon>\r\n</Placemark>\r\n";
const std::string_view kPlacemarkOpen = "<Placemark>\r\n<styleUrl>#symbolStyle</styleUrl>\r\n";
const std::string_view kMultiGeometryHead = "<MultiGeometry>\r\n";
const std::string_view kPolygonHead =
    "<Polygon>\r\n<extrude>1</extrude>\r\n<altitudeMode>relativeToGround</altitudeMode>\r\n";
const std::string_view kPolygonTail = "</Polygon>\r\n";
const std::string_view kMultiGeometryTail = "</MultiGeometry>\r\n";
const std::string_view kPlacemarkClose = "</Placemark>\r\n";
const std::string_view kPlacemarkStart = "<Placemark>\r\n";
const std::string_view kStyleUrl = "<styleUrl>#symbolStyle</styleUrl>\r\n";
const std::string_view kFooter = "</Document>\r\n</kml>";
}  // namespace kml

void WriteUtf8Text(IByteSink& out, std::string_view text) {
    // Only the document's few fixed pieces come this way.
    std::string utf8;
    AppendAnsiAsUtf8(text, utf8);
    out.Write(utf8);
}

namespace {

// Room for a few placemarks of the usual size; a bigger one goes out in several pieces.
constexpr std::size_t kChunkSize = 64 * 1024;

}  // namespace

CPlacemarkWriter::CPlacemarkWriter(IByteSink& out, RingLayout layout, CWgs84Transform* transform)
    : m_out(out), m_layout(layout), m_transform(transform), m_chunk(kChunkSize) {}

void CPlacemarkWriter::FlushChunk() {
    if (m_used == 0) return;
    m_out.Write(std::string_view(m_chunk.data(), m_used));
    m_used = 0;
}

bool CPlacemarkWriter::TransformRings() {
    // The rings lie one after another from the first one's start, in the geometry's arrays or
    // in m_buffer; they are transformed into m_projected, and stay as they are for a ring that
    // is to be transformed again exactly.
    m_source = m_rings;
    const int parts = m_rings.partCount;
    const int first = parts > 0 ? m_rings.Begin(0) : 0;
    const std::size_t total = parts > 0 ? static_cast<std::size_t>(m_rings.End(parts - 1) - first) : 0;
    m_projected.x.resize(total);
    m_projected.y.resize(total);
    m_projected.starts.resize(static_cast<std::size_t>(parts) + 1);
    for (int r = 0; r <= parts; ++r) m_projected.starts[static_cast<std::size_t>(r)] = m_rings.starts[r] - first;
    double* x = m_projected.x.data();
    double* y = m_projected.y.data();
    // A ring's last vertex is most often its first again, and PROJ gives the same point the
    // same numbers every time: that one is transformed once, ring by ring. (Bit for bit the
    // same, so that a -0 is not taken for a 0.)
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int r = 0; r < parts; ++r) {
        const int from = m_rings.Begin(r), last = m_rings.End(r) - 1;
        const int to = from - first;
        const bool closed =
            last > from && same(m_rings.x[from], m_rings.x[last]) && same(m_rings.y[from], m_rings.y[last]);
        const std::size_t count = static_cast<std::size_t>(last + 1 - from) - (closed ? 1 : 0);
        if (!m_transform->TransformForText(m_rings.x + from, m_rings.y + from, x + to, y + to, count, m_approximate))
            return false;
        if (closed) {
            x[last - first] = x[to];
            y[last - first] = y[to];
        }
    }
    m_rings.x = x;
    m_rings.y = y;
    m_rings.starts = m_projected.starts.data();
    m_rings.inBuffer = true;
    return true;
}

void CPlacemarkWriter::TransformRingExactly(int ring) {
    const int from = m_source.Begin(ring), to = m_rings.Begin(ring);
    const std::size_t count = static_cast<std::size_t>(m_source.End(ring) - from);
    double* x = m_projected.x.data() + to;
    double* y = m_projected.y.data() + to;
    std::copy(m_source.x + from, m_source.x + from + count, x);
    std::copy(m_source.y + from, m_source.y + from + count, y);
    // Every vertex of it transformed before, so none fails now.
    m_transform->Transform(x, y, count);
}

void CPlacemarkWriter::WriteRing(int ring, std::string_view head, std::string_view tail) {
    Put(head);
    const double* x = m_rings.x;
    const double* y = m_rings.y;
    const std::string_view height(m_heightText, m_heightSize);
    char* const chunk = m_chunk.data();
    const std::size_t last = m_chunk.size() - kVertexLineMaxChars;
    for (int i = m_rings.Begin(ring), end = m_rings.End(ring); i < end; ++i) {
        if (m_used > last) FlushChunk();
        m_used = static_cast<std::size_t>(WriteVertexLine(chunk + m_used, x[i], y[i], height) - chunk);
    }
    Put(tail);
}

const char* LeftOutReason(PlacemarkResult result) {
    switch (result) {
        case PlacemarkResult::NotFinite: return "a coordinate is not a finite number";
        case PlacemarkResult::OutOfRange: return "a coordinate is out of range";
        case PlacemarkResult::NoRing: return "no ring has three vertices";
        case PlacemarkResult::Written:
        case PlacemarkResult::NotTransformed: break;
    }
    return nullptr;
}

void CPlacemarkWriter::WriteVertex(int i) {
    if (m_used > m_chunk.size() - kVertexLineMaxChars) FlushChunk();
    char* const chunk = m_chunk.data();
    m_used = static_cast<std::size_t>(
        WriteVertexLine(chunk + m_used, m_rings.x[i], m_rings.y[i], std::string_view(m_heightText, m_heightSize)) -
        chunk);
}

void CPlacemarkWriter::WriteLinearRing(int ring, std::string_view head, std::string_view tail) {
    const int begin = m_rings.Begin(ring);
    const int open = m_organiser.OpenCount(ring);
    // Told from what is written: the transform may turn a ring over.
    bool reverse = m_organiser.RunsAgainst(ring);
    if (m_transform) {
        double area = 0.0;
        // Numbers within a hair of PROJ's write PROJ's text, but a ring of next to no area
        // could turn the other way on them: such a ring is told from PROJ's own numbers. The
        // area and whether its sign is settled come from one pass over the ring.
        if (!m_approximate) {
            area = TwiceSignedArea(m_rings, ring, open);
        } else if (!AreaSignIsSettled(m_rings, ring, open, CWgs84Transform::kTextTolerance, &area)) {
            TransformRingExactly(ring);
            area = TwiceSignedArea(m_rings, ring, open);
        }
        reverse = m_organiser.Heads(ring) ? area < 0.0 : area > 0.0;
    }
    Put(head);
    WriteVertex(begin);
    if (reverse) {
        for (int i = begin + open - 1; i > begin; --i) WriteVertex(i);
    } else {
        for (int i = begin + 1; i < begin + open; ++i) WriteVertex(i);
    }
    WriteVertex(begin);
    Put(tail);
}

PlacemarkResult CPlacemarkWriter::Write(CGeometry& geometry, double height, const PlacemarkText& text) {
    m_rings = geometry.ViewCoordinates(m_buffer);
    return m_layout == RingLayout::Organised ? WriteOrganised(height, text) : WriteStored(height, text);
}

void CPlacemarkWriter::PutPlacemarkStart(const PlacemarkText& text, bool polygon) {
    if (text.Empty()) {
        Put(polygon ? kml::kPlacemarkHead : kml::kPlacemarkOpen);
        return;
    }
    Put(kml::kPlacemarkStart);
    Put(text.before);
    if (text.styleUrl.empty()) {
        Put(kml::kStyleUrl);
    } else {
        Put("<styleUrl>");
        Put(text.styleUrl);
        Put("</styleUrl>\r\n");
    }
    Put(text.data);
    if (polygon) Put(kml::kPolygonHead);
}

PlacemarkResult CPlacemarkWriter::WriteStored(double height, const PlacemarkText& text) {
    const int rings = m_rings.partCount;
    if (m_transform && rings > 0 && !TransformRings()) return PlacemarkResult::NotTransformed;
    // Every vertex of the placemark stands at the same height: its text is made once.
    m_heightSize = static_cast<std::size_t>(FormatFixed6(m_heightText, height) - m_heightText);
    PutPlacemarkStart(text, true);
    for (int r = 0; r < rings; ++r) WriteRing(r, kml::kRingHead, kml::kRingTail);
    Put(kml::kPlacemarkTail);
    FlushChunk();
    return PlacemarkResult::Written;
}

PlacemarkResult CPlacemarkWriter::WriteOrganised(double height, const PlacemarkText& text) {
    // Orientation is the stored coordinates' own, so rings are organised before transforming.
    m_organiser.Organise(m_rings);
    // Every finite number can be written (FormatFixed6 has room for DBL_MAX); what stops
    // finite ones is an area that overflows, whose sign says nothing.
    if (!m_organiser.Finite()) return AllFinite(m_rings) ? PlacemarkResult::OutOfRange : PlacemarkResult::NotFinite;
    int drawn = 0;
    for (int k = 0; k < m_organiser.PolygonCount(); ++k) {
        if (m_organiser.Drawable(m_organiser.PolygonRings(k)[0])) ++drawn;
    }
    if (drawn == 0) return PlacemarkResult::NoRing;
    if (m_transform && !TransformRings()) return PlacemarkResult::NotTransformed;
    m_heightSize = static_cast<std::size_t>(FormatFixed6(m_heightText, height) - m_heightText);

    auto writePolygonRings = [&](int k) {
        const int* order = m_organiser.PolygonRings(k);
        const int count = m_organiser.PolygonRingCount(k);
        WriteLinearRing(order[0], kml::kRingHead, kml::kRingTail);
        for (int i = 1; i < count; ++i) {
            if (m_organiser.Drawable(order[i])) WriteLinearRing(order[i], kml::kInnerRingHead, kml::kInnerRingTail);
        }
    };
    const int polygons = m_organiser.PolygonCount();
    if (drawn == 1) {
        PutPlacemarkStart(text, true);
        for (int k = 0; k < polygons; ++k) {
            if (m_organiser.Drawable(m_organiser.PolygonRings(k)[0])) writePolygonRings(k);
        }
        Put(kml::kPlacemarkTail);
        FlushChunk();
        return PlacemarkResult::Written;
    }
    PutPlacemarkStart(text, false);
    Put(kml::kMultiGeometryHead);
    for (int k = 0; k < polygons; ++k) {
        if (!m_organiser.Drawable(m_organiser.PolygonRings(k)[0])) continue;
        Put(kml::kPolygonHead);
        writePolygonRings(k);
        Put(kml::kPolygonTail);
    }
    Put(kml::kMultiGeometryTail);
    Put(kml::kPlacemarkClose);
    FlushChunk();
    return PlacemarkResult::Written;
}
