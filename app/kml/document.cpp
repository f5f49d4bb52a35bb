#include "app/kml/document.h"

#include "app/kml/kmlwriter.h"
#include "app/kml/styles.h"
#include "output/bytesink.h"

namespace {

// The folder of every tile's document but the root's.
constexpr std::string_view kTileFolder = "tiles/";

}  // namespace

std::string TileEntryPath(const Tile& tile) {
    return tile.level == 0 ? std::string("doc.kml") : std::string(kTileFolder) + tile.Name() + ".kml";
}

std::string NetworkLinkXml(const RegionBox& box, std::string_view href) {
    return "<NetworkLink>\r\n" + RegionXml(box, kTileMinLodPixels) + "<Link><href>" + std::string(href) +
           "</href><viewRefreshMode>onRegion</viewRefreshMode></Link>\r\n</NetworkLink>\r\n";
}

CKmlDocument::CKmlDocument(IByteSink& out, const CPolygonStyles& styles, const std::string& schema)
    : m_out(out), m_styles(styles), m_schema(schema) {}

void CKmlDocument::Head(bool legend, const RegionBox* region) {
    WriteUtf8Text(m_out, kml::kHeader);
    m_out.Write(legend ? m_styles.DocumentHead() : m_styles.Styles());
    if (region) m_out.Write(RegionXml(*region, kTileMinLodPixels));
    if (!m_schema.empty()) m_out.Write(m_schema);
}

void CKmlDocument::Begin() { Head(true, nullptr); }

void CKmlDocument::Begin(const std::vector<Tile>& tiles, const std::vector<RegionBox>& regions, std::size_t t) {
    Head(t == 0, t == 0 ? nullptr : &regions[t]);
    if (t != 0) return;
    for (std::size_t c = 1; c < tiles.size(); ++c) m_out.Write(NetworkLinkXml(regions[c], TileEntryPath(tiles[c])));
}

void CKmlDocument::End() { WriteUtf8Text(m_out, kml::kFooter); }
