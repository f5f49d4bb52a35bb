/*
 * Chooses the style of each placemark and builds the styles and legend for the document's head.
 * Without a colour column, Prepare makes a single style; with one, it reads the column of every
 * layer, groups the values into categories or numeric classes, and makes one entry per group.
 * Entry k, style k and URL k belong together, and StyleUrlFor finds a row's entry with the same
 * value functions that did the grouping. Prepare therefore comes first, and the layers' decoders
 * must live as long as StyleUrlFor is called.
 */
#include "app/kml/styles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/classify.h"
#include "app/kml/featuretext.h"
#include "app/kml/kmlwriter.h"
#include "common/fileutil.h"
#include "platform/textdecoder.h"
#include "spatial/records.h"
#include "spatial/sources.h"

namespace {

// CARTO's qualitative "Safe" palette (after Paul Tol), colour-blind safe; its last, grey,
// colours the values past the first eleven.
constexpr const char* kSafe[12] = {"88CCEE", "CC6677", "DDCC77", "117733", "332288", "AA4499",
                                   "44AA99", "999933", "882255", "661100", "6699CC", "888888"};
// The size of kSafe and the limit given to Rank, whose entries index that array; change them
// together.
constexpr int kPalette = 12;
// The viridis ramp at eleven even steps, dark to light.
constexpr unsigned kViridis[11] = {0x440154, 0x482475, 0x414487, 0x355F8D, 0x2A788E, 0x21918C,
                                   0x22A884, 0x44BF70, 0x7AD151, 0xBDDF26, 0xFDE725};
constexpr const char* kNullLabel = "(no value)";
constexpr const char* kOtherLabel = "(other values)";
constexpr const char* kNullColour = "BBBBBB";
// Already in KML's order, alpha first, unlike the RRGGBB of kNullColour and kSafe.
constexpr const char* kDefaultColour = "FFffaa00";

// The -1 lets ParseWebColour refuse a character before any digit is used in arithmetic.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBB" and an alpha as KML's aabbggrr.
std::string KmlColour(const std::string& rrggbb, unsigned alpha) {
    // rrggbb needs six characters at least. "FF8000" with alpha 0x80 gives "800080ff": alpha,
    // blue, green, red. The cast is there because tolower is undefined for a negative char.
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    char text[9];
    std::snprintf(text, sizeof text, "%02x%c%c%c%c%c%c", alpha & 0xFF, lower(rrggbb[4]), lower(rrggbb[5]),
                  lower(rrggbb[2]), lower(rrggbb[3]), lower(rrggbb[0]), lower(rrggbb[1]));
    return text;
}

// KML's aabbggrr as the web's #rrggbb, for the legend's swatches.
std::string WebColour(const std::string& kml) {
    // The alpha is dropped, so swatches are opaque: "800080ff" gives "#FF8000".
    std::string web = std::string("#") + kml.substr(6, 2) + kml.substr(4, 2) + kml.substr(2, 2);
    for (char& c : web) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return web;
}

std::string Viridis(double t) {
    t = std::clamp(t, 0.0, 1.0) * 10.0;
    // Held to 9 so that i + 1 stays in the ramp: t = 1 gives i = 9 and f = 1, exactly the last
    // colour. t = 0.25 gives i = 2 and f = 0.5, halfway from 414487 to 355F8D, which is 3B528A.
    const int i = std::min(static_cast<int>(t), 9);
    const double f = t - i;
    unsigned rgb = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double a = (kViridis[i] >> shift) & 0xFF, b = (kViridis[i + 1] >> shift) & 0xFF;
        rgb |= static_cast<unsigned>(std::lround(a + (b - a) * f)) << shift;
    }
    char text[7];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// The arguments go in unescaped, so they must hold no character that XML reserves.
std::string Style(const std::string& id, const std::string& line, const std::string& fill) {
    return "<Style id=\"" + id + "\"><LineStyle><color>" + line + "</color><width>1</width></LineStyle><PolyStyle><color>" +
           fill + "</color></PolyStyle></Style>\r\n";
}

std::string Shortest(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

bool ParseWebColour(const std::string& text, std::string& kml) {
    // Six digits, or eight with the alpha last; the short three-digit form is refused. kml is
    // untouched on failure.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (HexDigit(text[i]) < 0) return false;
    }
    const unsigned alpha =
        text.size() == 9 ? static_cast<unsigned>(HexDigit(text[7]) * 16 + HexDigit(text[8])) : 0xFFu;
    kml = KmlColour(text.substr(1, 6), alpha);
    return true;
}

bool ParseOpacity(const std::string& text, unsigned& alpha) {
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "50%" fails, as does an empty text. The negated range
    // test also refuses a NaN, which from_chars can read.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(value >= 0.0 && value <= 1.0))
        return false;
    // 0.5 gives 127.5, rounded to 128.
    alpha = static_cast<unsigned>(std::lround(value * 255.0));
    return true;
}

void CPolygonStyles::Prepare(const ColourSettings& colours, CDbfTable* table, const CRecordSet* records,
                             int featureCount, CTextDecoder& decoder) {
    StyleColumn column;
    column.table = table;
    column.records = records;
    column.field = colours.colorByField;
    column.featureCount = featureCount;
    column.decoder = &decoder;
    Prepare(colours, std::vector<StyleColumn>{column});
}

void CPolygonStyles::Prepare(const ColourSettings& colours, std::vector<StyleColumn> layers) {
    // Everything gathered by an earlier call goes, so the object can be prepared again; this also
    // ends the views StyleUrlFor has handed out.
    m_columns.clear();
    m_head.clear();
    m_styles.clear();
    m_entries.clear();
    m_urls.clear();
    m_categories = CCategories();
    m_classes = CClasses();
    m_field = -1;
    m_null = -1;

    const std::string fill = colours.fill.empty() ? kDefaultColour : colours.fill;
    const std::string& line = colours.line;
    const unsigned alpha = colours.alpha;
    const bool opacity = colours.opacity;
    auto withAlpha = [&](const std::string& kml) {
        // Without an opacity setting the fill keeps its own alpha; with one, only the first two
        // digits change: "ff00aaff" at alpha 0x80 becomes "8000aaff".
        char text[3];
        std::snprintf(text, sizeof text, "%02x", alpha);
        return opacity ? std::string(text) + kml.substr(2) : kml;
    };

    if (layers.empty() || layers[0].field < 0 || !layers[0].table || !layers[0].records) {
        // The outline takes the fill's colour, opaque, unless it has one of its own.
        if (colours.fill.empty() && colours.line.empty() && !opacity) {
            m_head = std::string(kml::kStyle);
        } else {
            const std::string outline = line.empty() ? "ff" + fill.substr(2) : line;
            m_head = Style("symbolStyle", outline, withAlpha(fill));
        }
        m_styles = m_head;
        return;
    }

    const StyleColumn& first = layers[0];
    m_field = first.field;
    const CFieldDef* def = first.records->GetFields()->GetAt(static_cast<std::uint32_t>(m_field));
    m_fieldKind = def->GetKind();
    // The first layer's column decides between classes and categories for all layers, though each
    // value is read by its own column's kind.
    m_kind = IsNumericKind(m_fieldKind) ? Kind::Classes : Kind::Categories;

    // One pass over each table's column before anything is written.
    std::vector<double> values;
    int nulls = 0;
    std::string key;
    for (StyleColumn& column : layers) {
        column.kind = column.records->GetFields()->GetAt(static_cast<std::uint32_t>(column.field))->GetKind();
        column.table->VisitColumn(column.field, [&](int, const char* raw) {
            const std::string_view text = raw ? raw : "";
            if (m_kind == Kind::Classes) {
                double value;
                if (ClassValueOf(text, column.kind, value)) {
                    values.push_back(value);
                } else {
                    ++nulls;
                }
            } else if (CategoryKeyOf(text, column.kind, *column.decoder, key)) {
                m_categories.Add(key);
            } else {
                ++nulls;
            }
        });
        // Features the table has no row for are null ones too.
        int rows = 0;
        // A second visit, for no field, only counts rows. With 10 features and 7 rows, 3 more
        // nulls are counted, matching the null entry StyleUrlFor gives a feature without a record.
        column.table->VisitColumn(-1, [&](int, const char*) { ++rows; });
        if (column.featureCount > rows) nulls += column.featureCount - rows;
    }
    m_columns = std::move(layers);
    auto add = [&](const std::string& label, const std::string& rrggbb, int count) {
        Entry entry;
        entry.label = label;
        entry.colour = KmlColour(rrggbb, alpha);
        entry.count = count;
        m_entries.push_back(entry);
    };
    if (m_kind == Kind::Categories) {
        // Nulls are added before ranking because they take a place among the ranked entries.
        m_categories.AddNulls(nulls);
        m_categories.Rank(kPalette);
        const std::vector<CCategories::Entry>& ranked = m_categories.Entries();
        for (std::size_t r = 0; r < ranked.size(); ++r) {
            switch (ranked[r].kind) {
                case CCategories::Kind::Value: add(ranked[r].key, kSafe[r], ranked[r].count); break;
                case CCategories::Kind::Null: add(kNullLabel, kSafe[r], ranked[r].count); break;
                // The grouped rest takes the last colour, grey, whatever its rank.
                case CCategories::Kind::Other: add(kOtherLabel, kSafe[kPalette - 1], ranked[r].count); break;
            }
        }
        m_null = m_categories.NullEntry();
    } else {
        m_classes.Make(values, colours.classes, colours.breaks);
        const int made = m_classes.Count();
        // Dates are classed as day numbers and turned back into dates for the label.
        auto shown = [&](double v) { return m_fieldKind == FieldKind::Date ? DateOfDay(std::lround(v)) : Shortest(v); };
        for (int k = 0; k < made; ++k) {
            // The first class is lightest and the last darkest: five classes take 1, 0.75, 0.5,
            // 0.25 and 0. A single class is set apart to avoid dividing by zero.
            const double t = made == 1 ? 1.0 : 1.0 - static_cast<double>(k) / (made - 1);
            const std::string label =
                shown(m_classes.Break(k)) + " to " + (k + 1 < made ? "below " : "") + shown(m_classes.Break(k + 1));
            add(label, Viridis(t), m_classes.Counts()[static_cast<std::size_t>(k)]);
        }
        // Added after the classes, so that a class number is also its entry number, as StyleUrlFor
        // assumes.
        if (nulls > 0) {
            m_null = static_cast<int>(m_entries.size());
            add(kNullLabel, kNullColour, nulls);
        }
    }

    // The legend as the document's description, then a style per entry. The field's name and
    // its values are the table's text: HTML text in the legend, never markup.
    std::string html = "<table><tr><th colspan=\"2\">";
    AppendHtmlText(colours.colorByName, html);
    html += "</th></tr>";
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& entry = m_entries[k];
        html += "<tr><td style=\"background:" + WebColour(entry.colour) + ";width:2em\">&#160;</td><td>";
        AppendHtmlText(entry.label, html);
        html += " (" + std::to_string(entry.count) + ")</td></tr>";
    }
    html += "</table>";
    m_head = "<description>";
    // The finished HTML is escaped as a whole, so its tags reach the viewer as markup while table
    // text, escaped once more above, stays text.
    AppendXmlEscaped(html, m_head);
    m_head += "</description>\r\n";
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        const std::string id = "style" + std::to_string(k);
        const std::string outline = line.empty() ? "ff" + m_entries[k].colour.substr(2) : line;
        m_styles += Style(id, outline, m_entries[k].colour);
        m_urls.push_back("#" + id);
    }
    m_head += m_styles;
}

// Uses m_value as scratch, so calls must not overlap. The view points into m_urls or at a literal.
std::string_view CPolygonStyles::StyleUrlFor(const CAttributeRecord* record, std::size_t layer) {
    int entry = m_null;
    if (record && layer < m_columns.size()) {
        const StyleColumn& column = m_columns[layer];
        const std::string& raw = record->GetValue(static_cast<std::uint32_t>(column.field));
        if (m_kind == Kind::Classes) {
            double value;
            if (ClassValueOf(raw, column.kind, value) && m_classes.Count() > 0) entry = m_classes.ClassOf(value);
        } else if (CategoryKeyOf(raw, column.kind, *column.decoder, m_value)) {
            entry = m_categories.EntryOf(m_value);
        }
    }
    // A value that found no entry takes the null entry, or the first when there is none.
    if (entry < 0) entry = m_null >= 0 ? m_null : 0;
    // m_urls is empty when the column gave neither values nor nulls; the fixed name then stands
    // in.
    return entry < static_cast<int>(m_urls.size()) ? std::string_view(m_urls[static_cast<std::size_t>(entry)])
                                                   : std::string_view("#style0");
}
