#pragma once
// The pieces of the KML document and the writer through which every piece passes. The
// document is UTF-8 without a byte-order mark; every line ends in CR LF except the last,
// which ends with "</kml>".
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "output/bytesink.h"
#include "app/request.h"
#include "app/kml/vertexformat.h"
#include "spatial/features.h"
#include "spatial/rings.h"

class CWgs84Transform;

namespace kml {
extern const std::string_view kHeader;
extern const std::string_view kStyle;
// A placemark of one Polygon: kPlacemarkHead, its rings, kPlacemarkTail.
extern const std::string_view kPlacemarkHead;
extern const std::string_view kRingHead;  // an outer boundary
extern const std::string_view kRingTail;
extern const std::string_view kInnerRingHead;  // a hole
extern const std::string_view kInnerRingTail;
extern const std::string_view kPlacemarkTail;
// A placemark of several Polygons: kPlacemarkOpen, kMultiGeometryHead, then per polygon
// kPolygonHead, its rings and kPolygonTail, then kMultiGeometryTail and kPlacemarkClose.
extern const std::string_view kPlacemarkOpen;
extern const std::string_view kMultiGeometryHead;
extern const std::string_view kPolygonHead;
extern const std::string_view kPolygonTail;
extern const std::string_view kMultiGeometryTail;
extern const std::string_view kPlacemarkClose;
// The pieces of kPlacemarkOpen, between which a placemark's name, description and data go.
extern const std::string_view kPlacemarkStart;
extern const std::string_view kStyleUrl;
extern const std::string_view kFooter;
}  // namespace kml

// Writes text, taken to be in the process locale's codeset, to out as UTF-8. Pure ASCII
// goes straight through; a '%' is written as it stands.
void WriteUtf8Text(IByteSink& out, std::string_view text);

// What became of one feature.
enum class PlacemarkResult {
    Written,
    NotFinite,       // left out: a coordinate is not a finite number
    OutOfRange,      // left out: finite coordinates so far apart that the rings cannot be told
                     // (and, in a tiled archive, a box beyond longitude/latitude's range)
    NoRing,          // left out: no ring has the three vertices a LinearRing needs
    NotTransformed,  // a vertex does not transform: the run cannot go on
};

// What a placemark carries besides its geometry, as ready XML: its name and description
// (written before its style) and its ExtendedData (after it). Empty: nothing.
struct PlacemarkText {
    std::string_view before;
    std::string_view data;
    std::string_view styleUrl;  // the style it refers to ("#style3"); empty: #symbolStyle
    bool Empty() const { return before.empty() && data.empty() && styleUrl.empty(); }
};

// Why a feature was left out, as a user reads it; null for Written and NotTransformed.
const char* LeftOutReason(PlacemarkResult result);

// Writes the placemarks of one run. Keeps its buffers from feature to feature, so the run
// allocates only while it meets features bigger than any before.
//
// The organised layout writes one Polygon per outer ring, its holes as inner boundaries,
// several Polygons inside one MultiGeometry, and writes every ring as a valid LinearRing that
// viewers light from outside: an outer ring counter-clockwise and a hole clockwise (the
// vertices of a ring stored the other way round are written in reverse, from the same first
// vertex), closed (the first vertex repeated at the end when the file does not), of four
// coordinates at least. A ring of fewer than three vertices is left out, with its holes when it
// heads a polygon; a feature with nothing left to draw, or with a coordinate that is no finite
// number, is left out whole. The stored layout writes every ring as an outer boundary of the
// feature's one Polygon, vertices exactly as stored, none added, dropped or reordered.
// Coordinates go through transform when one is given; a ring's direction is then told from
// the transformed coordinates.
class CPlacemarkWriter {
public:
    // Writes the placemarks to out (the file, an archive's entry, or a string on another
    // thread, with a transform of that thread's own). transform: null writes the coordinates
    // as stored; otherwise it must outlive the writer, as out must.
    CPlacemarkWriter(IByteSink& out, RingLayout layout, CWgs84Transform* transform = nullptr);

    // Writes one placemark with every vertex at height. Nothing of the placemark is written
    // unless the result is Written.
    PlacemarkResult Write(CGeometry& geometry, double height, const PlacemarkText& text = PlacemarkText());

private:
    // Transforms the rings into m_projected and views them there.
    bool TransformRings();
    // Transforms ring again from its stored coordinates, with PROJ's own numbers.
    void TransformRingExactly(int ring);
    void WriteRing(int ring, std::string_view head, std::string_view tail);
    // The organised layout's ring: closed, in the direction its role wants.
    void WriteLinearRing(int ring, std::string_view head, std::string_view tail);
    void WriteVertex(int i);
    PlacemarkResult WriteStored(double height, const PlacemarkText& text);
    PlacemarkResult WriteOrganised(double height, const PlacemarkText& text);
    // The placemark's start up to its geometry: with a Polygon to follow, or a MultiGeometry.
    void PutPlacemarkStart(const PlacemarkText& text, bool polygon);
    // The placemark is put together in m_chunk and goes to the file in few large pieces.
    // The document's pieces and vertex lines are ASCII, so they need no conversion.
    void Put(std::string_view text) {
        if (text.empty()) return;
        if (m_used + text.size() > m_chunk.size()) FlushChunk();
        if (text.size() > m_chunk.size()) {
            m_out.Write(text);
            return;
        }
        std::memcpy(m_chunk.data() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    void FlushChunk();

    IByteSink& m_out;
    RingLayout m_layout;
    CWgs84Transform* m_transform;
    CoordinateView m_rings;  // the placemark's coordinates: in the geometry, m_buffer or m_projected
    CoordinateBuffer m_buffer;
    CoordinateView m_source;       // the stored coordinates, once m_rings views m_projected
    CoordinateBuffer m_projected;  // the transformed coordinates
    bool m_approximate = false;    // the transform may have answered within a hair of PROJ
    CRingOrganiser m_organiser;
    std::vector<char> m_chunk;
    std::size_t m_used = 0;
    char m_heightText[kFixed6MaxChars];
    std::size_t m_heightSize = 0;
};
