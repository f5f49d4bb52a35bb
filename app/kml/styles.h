#pragma once
// The polygons' colours: the one style of old (or its fill and outline as the user sets
// them), or one shared style per category of a text or logical field, or per class of a
// numeric or date field, with the legend in the document's description. Categories take a
// colour-blind-safe qualitative palette (CARTO's "Safe", after Paul Tol), classes the viridis
// ramp from light to dark.
#include <string>
#include <string_view>
#include <vector>

#include "app/classify.h"
#include "app/request.h"
#include "spatial/fieldvalue.h"
#include "app/settings.h"

class CAttributeRecord;
class CRecordSet;
class CDbfTable;
class CTextDecoder;

// "#RRGGBB" or "#RRGGBBAA" as KML's aabbggrr; false for anything else.
bool ParseWebColour(const std::string& text, std::string& kml);
// "0".."1" (the text-to-number rule's numbers) as an alpha byte; false outside 0..1.
bool ParseOpacity(const std::string& text, unsigned& alpha);

// One layer's column that colours its polygons, in a run of one or several layers.
struct StyleColumn {
    CDbfTable* table = nullptr;
    const CRecordSet* records = nullptr;
    int field = -1;        // the field to colour by; -1: none
    int featureCount = 0;  // the layer's features, so those the table has no row for count as nulls
    CTextDecoder* decoder = nullptr;
    FieldKind kind = FieldKind::Text;  // the field's, once prepared
};

class CPolygonStyles {
public:
    // Works out the styles of the run from its colours, read and checked before. With a field
    // to colour by (a field of records, read in table), its values are read in one pass over
    // the table first (categories need their counts, classes their values). featureCount: the
    // layer's features, so those the table has no row for count as nulls.
    void Prepare(const ColourSettings& colours, CDbfTable* table, const CRecordSet* records, int featureCount,
                 CTextDecoder& decoder);
    // The same over several layers, each with its own column of the field: one set of
    // categories or classes over all their values, one legend, one style per entry. The
    // field's kind and name are the first layer's.
    void Prepare(const ColourSettings& colours, std::vector<StyleColumn> layers);

    // The document's pieces between <Document> and the first placemark's schema: the legend
    // (as the document's description) and the styles. The default is the one style of old.
    const std::string& DocumentHead() const { return m_head; }
    // The styles alone, for the tiles of a tiled archive, whose legend is in the root.
    const std::string& Styles() const { return m_styles; }
    // True when placemarks refer to styles of their own.
    bool ByField() const { return m_field >= 0; }
    // True when the categories are a text field's values, read in the table's encoding.
    bool UsesText() const { return m_field >= 0 && m_kind == Kind::Categories && m_fieldKind != FieldKind::Logical; }
    // The style URL a feature refers to ("#class3"); for features of no row, the null one.
    std::string_view StyleUrlFor(const CAttributeRecord* record, std::size_t layer = 0);

    struct Entry {
        std::string label;   // the category's value, or the class's bounds
        std::string colour;  // KML aabbggrr of the fill
        int count = 0;       // features in it
    };
    // The legend's entries in their order; the style of entry k is "#style<k>".
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    enum class Kind { Categories, Classes };

    std::string m_head;
    std::string m_styles;
    int m_field = -1;
    FieldKind m_fieldKind = FieldKind::Text;
    Kind m_kind = Kind::Categories;
    std::vector<StyleColumn> m_columns;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_urls;
    CCategories m_categories;
    CClasses m_classes;
    int m_null = -1;  // the entry of null values
    std::string m_value;
};
