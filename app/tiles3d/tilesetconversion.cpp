#include "app/tiles3d/tilesetconversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/fieldheight.h"
#include "app/kml/styles.h"
#include "app/settings.h"
#include "app/tileplan.h"
#include "app/tiles3d/featureproperties.h"
#include "app/tiles3d/tilefolder.h"
#include "app/tiles3d/tilesetwriter.h"
#include "common/stopflag.h"
#include "platform/window.h"
#include "spatial/records.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// KML's aabbggrr as sRGB RGBA; the default colour for anything else.
Rgba RgbaFromKml(const std::string& kml) {
    Rgba rgba{0x00, 0xaa, 0xff, 0xff};
    if (kml.size() != 8) return rgba;
    auto byte = [&](std::size_t at) {
        unsigned value = 0;
        std::from_chars(kml.data() + at, kml.data() + at + 2, value, 16);
        return static_cast<std::uint8_t>(value);
    };
    return Rgba{byte(6), byte(4), byte(2), byte(0)};
}

std::string ContentName(const Tile& tile) {
    return std::to_string(tile.level) + "_" + std::to_string(tile.x) + "_" + std::to_string(tile.y) + ".glb";
}

}  // namespace

ConversionOutcome WriteTileset(CTilesetFolder& folder, const ConversionSettings& settings,
                               const TilesetSources& sources, unsigned workers, TilesetReport& report) {
    CGeometrySet& set = *sources.set;
    CRecordSet* records = sources.records;
    CPolygonStyles& styles = *sources.styles;
    const bool fieldMode = settings.height.mode == HeightMode::Field;

    CFeatureProperties properties;
    if (records) {
        properties.Prepare(*records, *settings.decoder, settings.text.nameField, settings.text.descriptionField,
                           settings.text.attributes ? settings.text.attributeFields : std::vector<int>());
    }
    const bool byField = styles.ByField();
    const bool rowWanted = properties.Active() || byField;

    // One colour for every building, or a colour per class written per vertex.
    TileLook look;
    Rgba fill = RgbaFromKml(settings.colours.fill);
    if (settings.colours.opacity) fill[3] = static_cast<std::uint8_t>(settings.colours.alpha);
    std::copy(fill.begin(), fill.end(), look.colour);
    look.vertexColours = byField;
    look.translucent = !byField && fill[3] != 0xFF;
    std::vector<Rgba> classColours;
    for (const CPolygonStyles::Entry& entry : styles.Entries()) {
        Rgba rgba = RgbaFromKml(entry.colour);
        for (std::size_t k = 0; k < 3; ++k) rgba[k] = LinearFromSrgb(rgba[k]);
        if (byField && rgba[3] != 0xFF) look.translucent = true;
        classColours.push_back(rgba);
    }
    if (byField) std::fill(std::begin(look.colour), std::end(look.colour), std::uint8_t{0xFF});
    // The class of a feature from the style the KML document would give it ("#style3").
    auto classColour = [&](const CAttributeRecord* record, std::uint8_t out[4]) {
        const std::string_view url = styles.StyleUrlFor(record);
        const std::size_t digits = url.find_first_of("0123456789");
        std::size_t entry = classColours.size();
        if (digits != std::string_view::npos) std::from_chars(url.data() + digits, url.data() + url.size(), entry);
        if (entry < classColours.size()) std::copy(classColours[entry].begin(), classColours[entry].end(), out);
    };

    const TilePlan plan = PlanTiles(set, records, settings.height, kTilesetFeaturesPerTile, RingLayout::Organised,
                                    sources.transform, workers, &report.noNumbers,
                                    settings.progress);
    if (plan.notTransformed) return ConversionOutcome::NotTransformed;
    std::vector<TilesetPlanTile> tiles(plan.tiles.size());
    for (std::size_t t = 0; t < plan.tiles.size(); ++t)
        tiles[t] = TilesetPlanTile{plan.tiles[t].box, plan.tiles[t].children, ContentName(plan.tiles[t])};

    // The writing's progress: the share of the features handed to the tiles, posted as it grows.
    const std::int64_t total = set.GetCount();
    std::int64_t handed = 0, posted = 0;
    auto postProgress = [&](std::int64_t percent) {
        if (percent <= posted) return;
        PostWindowMessage(settings.progress, kWriteProgressMessage, static_cast<std::uintptr_t>(percent), nullptr);
        posted = percent;
    };

    const CFieldHeight heights(records, settings.height.field, settings.height.scale);
    std::vector<std::pair<int, const char*>> grounded;
    bool cancelled = false;
    CTilesetWriter::Result result = CTilesetWriter::Result::Written;
    {
        CTilesetWriter writer(folder, std::move(tiles), sources.transform, look, workers);
        for (std::size_t t = 0; t < plan.tiles.size() && !cancelled; ++t) {
            std::vector<TilesetFeature> features;
            features.reserve(plan.tiles[t].features.size());
            PropertyTable table = properties.EmptyTable();
            for (const int index : plan.tiles[t].features) {
                if (StopRequested(settings.stop)) {
                    cancelled = true;
                    break;
                }
                const std::size_t place = static_cast<std::size_t>(index);
                TilesetFeature feature;
                feature.geometry = plan.features[place];
                const int id = feature.geometry->GetId();
                auto* record = rowWanted && records ? static_cast<CAttributeRecord*>(records->GetById(id)) : nullptr;
                feature.height = settings.height.fixed;
                if (fieldMode) {
                    feature.height = place < plan.heights.size() ? plan.heights[place]
                                     : rowWanted                 ? heights.OfRow(record)
                                                                 : heights.OfFeature(id);
                    if (!std::isfinite(feature.height)) {
                        grounded.emplace_back(id, nullptr);
                        feature.height = 0.0;
                    }
                }
                if (byField) classColour(record, feature.colour);
                if (properties.Active()) properties.Append(record, table);
                features.push_back(feature);
            }
            if (cancelled) break;
            handed += static_cast<std::int64_t>(features.size());
            writer.AddTile(static_cast<int>(t), std::move(features), std::move(table));
            // The last share waits for every tile to be written.
            if (total > 0 && handed < total) postProgress(handed * 100 / total);
        }
        result = writer.Finish();
        if (!cancelled && result == CTilesetWriter::Result::Written) postProgress(100);
        for (const auto& [record, reason] : writer.LeftOut()) report.leftOut.Add(record, reason);
        // With the features the plan left out.
        report.leftOut.Merge(plan.leftOut);
    }
    std::sort(grounded.begin(), grounded.end());
    for (const auto& [record, reason] : grounded) report.grounded.Add(record, reason);
    if (cancelled) {
        folder.Abandon();
        return ConversionOutcome::Cancelled;
    }
    if (result == CTilesetWriter::Result::NotTransformed) {
        folder.Abandon();
        return ConversionOutcome::NotTransformed;
    }
    if (result != CTilesetWriter::Result::Written || !folder.Commit()) {
        report.reason = folder.FailureReason() + "; the older tileset is kept";
        folder.Abandon();
        return ConversionOutcome::NotWritten;
    }
    return ConversionOutcome::Written;
}
