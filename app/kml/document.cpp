#include "app/kml/document.h"

#include <charconv>

#include "app/kml/kmlwriter.h"
#include "app/kml/styles.h"
#include "output/bytesink.h"

namespace {

// A tile's region and the links to it show from this many pixels on.
constexpr int kMinLodPixels = 128;
// The folder of every tile's document but the root's.
constexpr std::string_view kTileFolder = "tiles/";

std::string Number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7);
    return std::string(text, result.ptr);
}

// A tile's document, in the folder of tiles.
std::string TileFile(const Tile& tile) { return tile.Name() + ".kml"; }

}  // namespace

std::string TileEntryPath(const Tile& tile) {
    return tile.level == 0 ? std::string("doc.kml") : std::string(kTileFolder) + TileFile(tile);
}

std::string TileHref(const Tile& parent, const Tile& child) {
    return parent.level == 0 ? TileEntryPath(child) : TileFile(child);
}

std::string RegionXml(const GeoRect& box, int minLodPixels) {
    return "<Region><LatLonAltBox><north>" + Number(box.maxY) + "</north><south>" + Number(box.minY) +
           "</south><east>" + Number(box.maxX) + "</east><west>" + Number(box.minX) +
           "</west></LatLonAltBox><Lod><minLodPixels>" + std::to_string(minLodPixels) +
           "</minLodPixels><maxLodPixels>-1</maxLodPixels></Lod></Region>\r\n";
}

std::string NetworkLinkXml(const GeoRect& box, std::string_view href) {
    return "<NetworkLink>\r\n" + RegionXml(box, kMinLodPixels) + "<Link><href>" + std::string(href) +
           "</href><viewRefreshMode>onRegion</viewRefreshMode></Link>\r\n</NetworkLink>\r\n";
}

CKmlDocument::CKmlDocument(IByteSink& out, const CPolygonStyles& styles, const std::string& schema)
    : m_out(out), m_styles(styles), m_schema(schema) {}

void CKmlDocument::Head(bool legend, const GeoRect* region) {
    WriteUtf8Text(m_out, kml::kHeader);
    m_out.Write(legend ? m_styles.DocumentHead() : m_styles.Styles());
    if (region) m_out.Write(RegionXml(*region, kMinLodPixels));
    if (!m_schema.empty()) m_out.Write(m_schema);
}

void CKmlDocument::Begin() { Head(true, nullptr); }

void CKmlDocument::Begin(const std::vector<Tile>& tiles, std::size_t t) {
    const Tile& tile = tiles[t];
    Head(t == 0, t == 0 ? nullptr : &tile.box);
    for (const int child : tile.children) {
        const Tile& c = tiles[static_cast<std::size_t>(child)];
        m_out.Write(NetworkLinkXml(c.box, TileHref(tile, c)));
    }
}

void CKmlDocument::End() { WriteUtf8Text(m_out, kml::kFooter); }
