/*
 * Writes the text around the placemarks to one byte sink, in the order of the calls. A document
 * starts with Begin or BeginTile, takes its placemarks, in folders or not, and finishes with End;
 * Index writes a complete document by itself, its end included.
 */
#include "app/kml/document.h"

#include "app/kml/featuretext.h"
#include "app/kml/kmlwriter.h"
#include "app/kml/styles.h"
#include "output/bytesink.h"
#include "platform/codepage.h"

namespace {

// The folder of every tile's document but the root's.
constexpr std::string_view kTileFolder = "tiles/";

}  // namespace

std::string TileEntryPath(const Tile& tile) { return std::string(kTileFolder) + tile.Name() + ".kml"; }

std::string NetworkLinkXml(const RegionBox* box, std::string_view href) {
    return "<NetworkLink>\r\n" + (box ? RegionXml(*box, kTileMinLodPixels) : std::string()) + "<Link><href>" +
           std::string(href) + "</href>" + (box ? "<viewRefreshMode>onRegion</viewRefreshMode>" : "") +
           "</Link>\r\n</NetworkLink>\r\n";
}

// All three are kept as references and must outlive this object; a temporary schema string would
// dangle.
CKmlDocument::CKmlDocument(IByteSink& out, const CPolygonStyles& styles, const std::string& schema)
    : m_out(out), m_styles(styles), m_schema(schema) {}

void CKmlDocument::Head(bool legend, const RegionBox* region) {
    WriteUtf8Text(m_out, kml::kHeader);
    m_out.Write(legend ? m_styles.DocumentHead() : m_styles.Styles());
    if (region) m_out.Write(RegionXml(*region, kTileMinLodPixels));
    if (!m_schema.empty()) m_out.Write(m_schema);
}

void CKmlDocument::Begin() { Head(true, nullptr); }

void CKmlDocument::Index(const std::vector<Tile>& tiles, const std::vector<RegionBox>& regions) {
    Head(true, nullptr);
    // The two lists are read in step: the root tile has to be tiles[0], and regions needs an entry
    // for each later tile at the same index.
    for (std::size_t t = 0; t < tiles.size(); ++t)
        m_out.Write(NetworkLinkXml(t == 0 ? nullptr : &regions[t], TileEntryPath(tiles[t])));
    End();
}

void CKmlDocument::BeginTile(const RegionBox* region) { Head(false, region); }

void CKmlDocument::BeginFolder(const std::string& name) {
    std::string utf8, text = "<Folder>\r\n<name>";
    // Converted first, then escaped, so the escaping sees the name as the document will hold it.
    AppendAnsiAsUtf8(name, utf8);
    AppendXmlEscaped(utf8, text);
    text += "</name>\r\n";
    m_out.Write(text);
}

void CKmlDocument::EndFolder() { m_out.Write(std::string_view("</Folder>\r\n")); }

void CKmlDocument::End() { WriteUtf8Text(m_out, kml::kFooter); }
