/*
 * Turns a conversion request into the settings a run works from, or into the first refusal that
 * stops it. The height and factor are parsed from the request alone; their reading is then handed
 * to ReadSettings, which copies the plain options and checks the rest against the table step by
 * step. The steps fill one settings object and share its decoder, made by the first step that
 * needs it, while the reader gathers renamed columns for a single warning at the end. Advice goes
 * to the sink along the way without stopping the reading; a refusal is only returned, and Refuse
 * is what shows one.
 */
#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/fieldlist.h"
#include "app/fieldnames.h"
#include "app/kml/featuretext.h"
#include "output/kmzoutput.h"
#include "app/numbertext.h"
#include "app/kml/styles.h"
#include "common/fileutil.h"
#include "platform/codepage.h"
#include "platform/messagebox.h"
#include "spatial/fieldvalue.h"
#include "spatial/records.h"

// Looks the message up by outcome and passes the reason separately. The row's late mark is not
// consulted here, so when to call this is the caller's decision. An outcome without a row would be
// shown as "Completed", so pass refusals only.
ConversionOutcome Refuse(const Refusal& refusal, IMessageSink& sink) {
    sink.ShowFailure(MessageRowFor(refusal.outcome).message, refusal.reason);
    return refusal.outcome;
}

// Both texts are converted whatever the mode, but only the number the mode uses can give a
// warning: an odd factor goes unmentioned in a fixed-height run.
NumberReading ReadNumbers(const ConversionRequest& request) {
    NumberReading numbers;
    numbers.fixed = TextToNumber(request.heightText);
    numbers.scale = TextToNumber(request.scaleText);
    // The number that is used, read as it will be.
    numbers.warning = request.mode == HeightMode::Field
                          ? NumberReadingWarning("factor", request.scaleText, numbers.scale)
                          : NumberReadingWarning("height", request.heightText, numbers.fixed);
    return numbers;
}

namespace {

// Reads one request against its table, check by check.
class CSettingsReader {
public:
    // Keeps references, not copies: the request, the sources and the sink must outlive the reader.
    CSettingsReader(const ConversionRequest& request, const SettingsSources& sources, IMessageSink& sink)
        : m_request(request), m_sources(sources), m_sink(sink) {}

    // Each step gives the refusal that ends the reading, or nothing.
    std::optional<Refusal> HeightRange(const ConversionSettings& s) const {
        // A height no reader can parse stops the organised layout.
        if (s.rings != RingLayout::Organised) return std::nullopt;
        // Only the number of the mode in use is tested, so an unreadable factor does not refuse a
        // fixed-height run.
        if (s.height.mode == HeightMode::Fixed && !std::isfinite(s.height.fixed))
            return Refusal{ConversionOutcome::HeightOutOfRange, "the height " + m_request.heightText + " is not a finite number"};
        if (s.height.mode == HeightMode::Field && !std::isfinite(s.height.scale))
            return Refusal{ConversionOutcome::HeightOutOfRange, "the factor " + m_request.scaleText + " is not a finite number"};
        return std::nullopt;
    }

    std::optional<Refusal> Encoding(ConversionSettings& s) {
        // With no encoding asked for, the first test fails and the table's encoding stays
        // unresolved until a later step needs it. With one, it is resolved here, and an empty name
        // afterwards means it is not known.
        if (!m_request.encoding.empty() && Resolved(s).name.empty())
            return Refusal{ConversionOutcome::EncodingNotKnown, m_request.encoding + ": no encoding of that name is known"};
        return std::nullopt;
    }

    std::optional<Refusal> Text(ConversionSettings& s) {
        const ConversionRequest& r = m_request;
        // This comes before the test for a table, so a shapefile without a readable one still
        // converts when no text is asked for.
        if (r.nameField.empty() && r.descriptionField.empty() && !r.attributes) return std::nullopt;
        if (!m_sources.records) return NoTable(ConversionOutcome::AttributeFieldNotFound);
        TextSettings& text = s.text;
        // Find writes straight into the settings, even on failure. That does no harm, because
        // ReadSettings drops the half-filled settings on a refusal.
        if (!r.nameField.empty() && !Find(s, r.nameField, text.nameField)) return NoField(r.nameField);
        if (!r.descriptionField.empty() && !Find(s, r.descriptionField, text.descriptionField))
            return NoField(r.descriptionField);
        text.attributes = r.attributes;
        // Attributes without a list mean every column in table order: a table of three columns
        // gives 0, 1, 2.
        if (r.attributes && r.attributeFields.empty()) {
            for (int i = 0; i < m_sources.records->GetFieldCount(); ++i) text.attributeFields.push_back(i);
        }
        // A list given without the attributes option is skipped, and its names are not even looked
        // up. A field listed twice is kept twice.
        for (std::size_t i = 0; r.attributes && i < r.attributeFields.size(); ++i) {
            int field = -1;
            if (!Find(s, r.attributeFields[i], field)) return NoField(r.attributeFields[i]);
            text.attributeFields.push_back(field);
        }
        // Fills the names in step with the fields: entry i of attributeNames belongs to entry i of
        // attributeFields.
        for (const int field : text.attributeFields) text.attributeNames.push_back(DocumentName(s, field));
        WarnOfGuess(s);
        return std::nullopt;
    }

    // Either field alone is enough to go on, the other staying -1. There is no warning about a
    // guessed encoding here, as only dates are read from these fields.
    std::optional<Refusal> Time(ConversionSettings& s) {
        const ConversionRequest& r = m_request;
        if (r.timeField.empty() && r.timeEndField.empty()) return std::nullopt;
        if (!m_sources.records) return NoTable(ConversionOutcome::AttributeFieldNotFound);
        if (!r.timeField.empty() && !Find(s, r.timeField, s.text.timeField)) return NoField(r.timeField);
        if (!r.timeEndField.empty() && !Find(s, r.timeEndField, s.text.timeEndField)) return NoField(r.timeEndField);
        return std::nullopt;
    }

    std::optional<Refusal> Colours(ConversionSettings& s) {
        const ConversionRequest& r = m_request;
        ColourSettings& colours = s.colours;
        if (!r.fillColor.empty() && !ParseWebColour(r.fillColor, colours.fill))
            return Refusal{ConversionOutcome::ColourNotUnderstood, r.fillColor + ": a colour is #RRGGBB or #RRGGBBAA"};
        if (!r.lineColor.empty() && !ParseWebColour(r.lineColor, colours.line))
            return Refusal{ConversionOutcome::ColourNotUnderstood, r.lineColor + ": a colour is #RRGGBB or #RRGGBBAA"};
        // The flag records that an opacity text was given, not its value, so "0" counts as given
        // and is parsed like any other.
        colours.opacity = !r.opacity.empty();
        if (colours.opacity && !ParseOpacity(r.opacity, colours.alpha))
            return Refusal{ConversionOutcome::ColourNotUnderstood, r.opacity + ": the opacity is a number from 0 to 1"};
        colours.classes = r.classes;
        colours.breaks = r.breaks;
        if (r.colorBy.empty()) return std::nullopt;
        // The range matters only when colouring by a field: a request for 40 classes without one
        // passes, as the step has already returned.
        if (r.classes < 2 || r.classes > 12)
            return Refusal{ConversionOutcome::ColourNotUnderstood, std::to_string(r.classes) + ": the number of classes is 2 to 12"};
        if (!m_sources.records) return NoTable(ConversionOutcome::AttributeFieldNotFound);
        if (!Find(s, r.colorBy, colours.colorByField)) return NoField(r.colorBy);
        colours.colorByName = DocumentName(s, colours.colorByField);
        // The categories of a text field are read in the table's encoding.
        const CFieldDef* def = m_sources.records->GetFields()->GetAt(static_cast<std::uint32_t>(colours.colorByField));
        const bool text = !IsNumericKind(def->GetKind()) && def->GetKind() != FieldKind::Logical;
        // When placemarks carry text, the Text step has already given this warning. Testing Wanted
        // keeps it from appearing twice, and relies on Text running before this step.
        if (text && !s.text.Wanted()) WarnOfGuess(s);
        return std::nullopt;
    }

    std::optional<Refusal> HeightField(ConversionSettings& s) {
        if (s.height.mode != HeightMode::Field) return std::nullopt;
        if (!m_sources.records) return NoTable(ConversionOutcome::FieldNotFound);
        // By its bytes first: the decoder is worked out only for a name found no other way.
        s.height.field = m_sources.records->GetFieldIndex(m_request.fieldName);
        // Find is reached only when the bytes gave no match, so a name found directly leaves the
        // decoder unmade.
        if (s.height.field < 0 && !Find(s, m_request.fieldName, s.height.field))
            return Refusal{ConversionOutcome::FieldNotFound, m_sources.tablePath + ": no field named " + m_request.fieldName};
        // Heights from a date or a logical field are what the number rule reads from them.
        const CFieldDef* def = m_sources.records->GetFields()->GetAt(static_cast<std::uint32_t>(s.height.field));
        // A missing definition counts as Other, which gives no warning and lets the run go on.
        const FieldKind kind = def ? def->GetKind() : FieldKind::Other;
        if (kind == FieldKind::Date) {
            m_sink.ShowWarning("the field " + m_request.fieldName +
                               " is a date field; its heights are read as the number YYYYMMDD (2020-01-01 as "
                               "20200101) times the factor");
        } else if (kind == FieldKind::Logical) {
            m_sink.ShowWarning("the field " + m_request.fieldName +
                               " is a logical field; its values (T, F, Y, N) are no numbers, so every feature "
                               "stands at height 0");
        }
        return std::nullopt;
    }

    // The table's encoding, worked out on first use.
    const TableEncoding& Resolved(ConversionSettings& s) {
        // The decoder doubles as the mark that the encoding has been worked out, so the two must
        // be set together. The reference returned points into s and is good only as long as s is.
        if (!s.decoder) {
            s.encoding = ResolveTableEncoding(m_request.encoding, m_sources.cpgPath, m_sources.table, LocaleCodeset(), LocaleName());
            // An unknown encoding leaves the name empty; the decoder then reads UTF-8, so callers
            // can dereference it after this call in either case.
            s.decoder = std::make_unique<CTextDecoder>(s.encoding.name.empty() ? "UTF-8" : s.encoding.name);
        }
        return s.encoding;
    }

    // Says once which columns the document names apart from an earlier one of their name.
    void WarnOfNamesApart() const {
        if (m_apart.empty()) return;
        m_sink.ShowWarning(std::to_string(m_apart.size()) + (m_apart.size() == 1 ? " column has" : " columns have") +
                           " the name of a column before it and " + (m_apart.size() == 1 ? "is" : "are") +
                           " named apart in the document: " + m_apartText +
                           "; --name, --field, --color-by and --attributes take that name too");
    }

private:
    // Resolves first because the lookup dereferences the decoder. On failure field holds a
    // negative number; the caller must have checked that there are records.
    bool Find(ConversionSettings& s, const std::string& name, int& field) {
        Resolved(s);
        field = FindField(*m_sources.records, name, *s.decoder);
        return field >= 0;
    }
    Refusal NoTable(ConversionOutcome outcome) const {
        return Refusal{outcome, m_sources.tablePath + ": no attribute table that can be read"};
    }
    Refusal NoField(const std::string& name) const {
        return Refusal{ConversionOutcome::AttributeFieldNotFound, m_sources.tablePath + ": no field named " + name};
    }
    // The name of a column in the document; one named apart from an earlier column of its name
    // is noted for the warning.
    std::string DocumentName(ConversionSettings& s, int field) {
        // The field must be a valid column index, from Find or from counting the columns. The
        // names are worked out for the whole table once and kept, as whether a column is renamed
        // depends on those before it.
        Resolved(s);
        if (m_names.empty()) m_names = DocumentFieldNames(*m_sources.records, *s.decoder);
        const std::string& name = m_names[static_cast<std::size_t>(field)];
        std::string decoded;
        s.decoder->Append(m_sources.records->GetFieldName(field), decoded);
        // With two columns POP, the second is written as POP_2 but decodes to POP, so it is noted
        // as "POP as POP_2". The search through m_apart keeps a column used both as an attribute
        // and for colours from being counted twice.
        if (name != decoded && std::find(m_apart.begin(), m_apart.end(), field) == m_apart.end()) {
            m_apart.push_back(field);
            m_apartText += (m_apartText.empty() ? "" : ", ") + decoded + " as " + name;
        }
        return name;
    }

    // Says so when the table's encoding is a guess, or when a .cpg names one that is not known.
    void WarnOfGuess(ConversionSettings& s) {
        const TableEncoding& encoding = Resolved(s);
        if (!encoding.guessed && encoding.unknownCpg.empty()) return;
        m_sink.ShowWarning("the table's text is read as " + encoding.name + ", " + encoding.source +
                           "; name its encoding with --encoding if that is wrong");
    }

    const ConversionRequest& m_request;
    const SettingsSources& m_sources;
    IMessageSink& m_sink;
    std::vector<std::string> m_names;  // every column's name in the document, once asked for
    std::vector<int> m_apart;          // the columns written under a name apart
    std::string m_apartText;           // "POP as POP_2, ..."
};

}  // namespace

// Exactly one of the two members of the result is set. The numbers should be those ReadNumbers
// gave for the same request.
SettingsReading ReadSettings(const ConversionRequest& request, const NumberReading& numbers,
                             const SettingsSources& sources, IMessageSink& sink) {
    ConversionSettings s;
    s.shpPath = request.shpPath;
    s.outputPath = request.kmlPath;
    s.kmz = IsKmzPath(request.kmlPath);
    // Tiles need an archive to hold them: asked for with a plain .kml target, they are dropped
    // without a message.
    s.tiles = s.kmz && request.tiles;
    // Zero or a negative size becomes 1, so a tile can hold at least one placemark.
    s.tileSize = request.tileSize > 0 ? request.tileSize : 1;
    s.height.mode = request.mode;
    s.height.fixed = numbers.fixed;
    s.height.scale = numbers.scale;
    s.rings = request.rings;
    s.coordinates = request.coordinates;
    s.progress = request.progress;
    s.stop = request.stop;

    SettingsReading reading;
    CSettingsReader reader(request, sources, sink);
    // Once a step refuses, the later ones are skipped, so this order decides which refusal the
    // user sees. HeightRange reads the mode, numbers and ring layout copied above.
    std::optional<Refusal> refusal = reader.HeightRange(s);
    if (!refusal) refusal = reader.Encoding(s);
    if (!refusal) refusal = reader.Text(s);
    if (!refusal) refusal = reader.Time(s);
    if (!refusal) refusal = reader.Colours(s);
    if (!refusal) refusal = reader.HeightField(s);
    if (refusal) {
        reading.refusal = std::move(refusal);
        return reading;
    }
    // Waits until every check has passed, so columns renamed for attributes and for colours share
    // one warning, and a refused request does not show it.
    reader.WarnOfNamesApart();
    // A run that reads no text still has a decoder: UTF-8, with no encoding named.
    if (!s.decoder) s.decoder = std::make_unique<CTextDecoder>("UTF-8");
    // The settings own the decoder through a unique_ptr and can only be moved; s must not be used
    // after this.
    reading.settings = std::move(s);
    return reading;
}
