/*
 * Turns the layers already read into a 3D Tiles tileset. WriteTileset settles the colours and
 * attribute tables, has PlanTiles cut the features into a quadtree, then walks the tiles and hands
 * a CTilesetWriter one content for each layer's run of features in a tile. After the writer
 * finishes, the report gathers what was left out, grounded or repaired, and the folder is
 * committed or abandoned. Features are addressed by their place in the plan, which also leads to
 * their height and layer.
 */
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

constexpr const char* kRepairedValue = "a value held bytes of no character";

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
    // The pairs are read from the back: "7f0000ff" gives red ff, green 00, blue 00 and alpha 7f.
    return Rgba{byte(6), byte(4), byte(2), byte(0)};
}

// "L_X_Y.glb", or with several layers "L_X_Y-K.glb" for layer K's buildings in the tile.
std::string ContentName(const Tile& tile, int layer) {
    // Tile 3, 5, 2 gives "3_5_2.glb", and for layer 1 "3_5_2-1.glb"; a negative layer means there
    // is just one. The layer number keeps the contents of one tile from overwriting each other.
    std::string name = std::to_string(tile.level) + "_" + std::to_string(tile.x) + "_" + std::to_string(tile.y);
    if (layer >= 0) name += "-" + std::to_string(layer);
    return name + ".glb";
}

}  // namespace

// Needs at least one layer and a styles object, as both are used unchecked. When the plan itself
// fails, the function returns without abandoning the folder, which is then left to the folder's
// destructor or the caller.
ConversionOutcome WriteTileset(CTilesetFolder& folder, const ConversionSettings& settings,
                               const TilesetSources& sources, unsigned workers, TilesetReport& report) {
    const std::vector<TilesetLayer>& layers = sources.layers;
    const bool several = layers.size() > 1;
    CPolygonStyles& styles = *sources.styles;
    const bool fieldMode = settings.height.mode == HeightMode::Field;
    // Sized once here, because the plan layers below keep pointers to the noNumbers logs inside;
    // growing the vector later would leave them dangling.
    report.layers.assign(layers.size(), TilesetLayerReport());

    // What a picked building shows, from its own layer's table (layers may have other fields).
    std::vector<CFeatureProperties> properties(layers.size());
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const TilesetLayer& layer = layers[k];
        // A layer without a table has no attributes to prepare. The other layers each use their
        // own decoder and fields.
        if (!layer.records) continue;
        const ConversionSettings& own = *layer.settings;
        properties[k].Prepare(*layer.records, *own.decoder, own.text.nameField, own.text.descriptionField,
                              own.text.attributes ? own.text.attributeFields : std::vector<int>());
    }
    const bool byField = styles.ByField();

    // One colour for every building, or a colour per class written per vertex.
    TileLook look;
    Rgba fill = RgbaFromKml(settings.colours.fill);
    // An opacity set on its own replaces the alpha that came with the fill colour.
    if (settings.colours.opacity) fill[3] = static_cast<std::uint8_t>(settings.colours.alpha);
    std::copy(fill.begin(), fill.end(), look.colour);
    look.vertexColours = byField;
    // With colours by field, translucency is decided by the class colours in the loop below: one
    // that is not opaque is enough.
    look.translucent = !byField && fill[3] != 0xFF;
    std::vector<Rgba> classColours;
    for (const CPolygonStyles::Entry& entry : styles.Entries()) {
        Rgba rgba = RgbaFromKml(entry.colour);
        // glTF takes vertex colours as linear values, so red, green and blue are converted; alpha,
        // at index 3, is linear already.
        for (std::size_t k = 0; k < 3; ++k) rgba[k] = LinearFromSrgb(rgba[k]);
        if (byField && rgba[3] != 0xFF) look.translucent = true;
        classColours.push_back(rgba);
    }
    // White, because glTF multiplies the vertex colour by the material's colour and the class
    // colours should come out unchanged.
    if (byField) std::fill(std::begin(look.colour), std::end(look.colour), std::uint8_t{0xFF});
    // The class of a feature of a layer from the style the KML document would give it ("#style3").
    auto classColour = [&](const CAttributeRecord* record, std::size_t layer, std::uint8_t out[4]) {
        const std::string_view url = styles.StyleUrlFor(record, layer);
        const std::size_t digits = url.find_first_of("0123456789");
        // Starts one past the last class, so a style without a number, or with one out of range,
        // leaves out untouched. "#style3" picks classColours[3], which relies on the colours
        // standing in the order of styles.Entries().
        std::size_t entry = classColours.size();
        if (digits != std::string_view::npos) std::from_chars(url.data() + digits, url.data() + url.size(), entry);
        if (entry < classColours.size()) std::copy(classColours[entry].begin(), classColours[entry].end(), out);
    };

    // One quadtree over every layer's features; one layer's plan keeps no layer for each of
    // them (a million features' four bytes each).
    std::vector<PlanLayer> planLayers;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const TilesetLayer& layer = layers[k];
        planLayers.push_back(
            {layer.set, layer.records, &layer.settings->height, layer.transform, &report.layers[k].noNumbers});
    }
    const PlanLayer& only = planLayers.front();
    const TilePlan plan =
        several ? PlanTiles(planLayers, kTilesetFeaturesPerTile, RingLayout::Organised, workers, settings.progress)
                : PlanTiles(*only.set, only.records, *only.height, kTilesetFeaturesPerTile, RingLayout::Organised,
                            only.transform, workers, only.noNumbers, settings.progress);
    // Nothing has been handed to a writer yet, so only the layer at fault is reported; a single
    // layer is always number 0.
    if (plan.notTransformed) {
        report.failedLayer = several ? plan.failedLayer : 0;
        return ConversionOutcome::NotTransformed;
    }
    // The place is a feature's index in the plan, not its record number. With one layer the plan
    // keeps no layer list, so 0 is returned without looking.
    auto layerOf = [&](int place) {
        return several ? static_cast<std::size_t>(plan.layers[static_cast<std::size_t>(place)]) : std::size_t{0};
    };
    // Keeps the plan's order, so index t means the same tile to the plan and to the writer.
    std::vector<TilesetPlanTile> tiles(plan.tiles.size());
    for (std::size_t t = 0; t < plan.tiles.size(); ++t)
        tiles[t] = TilesetPlanTile{plan.tiles[t].box, plan.tiles[t].children};

    // The writing's progress: the share of the features handed to the tiles, posted as it grows.
    std::int64_t total = 0;
    // Counts the features the plan left out too, so the share handed over may stop short of the
    // total. The loop posts nothing once it reaches the total: 999 of 1000 gives 99, and 100 is
    // sent only after Finish reports success.
    for (const TilesetLayer& layer : layers) total += layer.set->GetCount();
    std::int64_t handed = 0, posted = 0;
    auto postProgress = [&](std::int64_t percent) {
        // Posts only when the whole percentage has grown, which keeps a run of many small tiles
        // from flooding the window with messages.
        if (percent <= posted) return;
        PostWindowMessage(settings.progress, kWriteProgressMessage, static_cast<std::uintptr_t>(percent), nullptr);
        posted = percent;
    };

    std::vector<CFieldHeight> heights;
    std::vector<const CWgs84Transform*> transforms;
    std::vector<std::string> groups;
    for (const TilesetLayer& layer : layers) {
        // The height field is the layer's own, as tables differ, while the scale is shared by all
        // layers.
        heights.emplace_back(layer.records, layer.settings->height.field, settings.height.scale);
        transforms.push_back(layer.transform);
        if (several) groups.push_back(layer.name);
    }
    // Record numbers by layer, collected in tile order and sorted before they go into the report.
    std::vector<std::vector<std::pair<int, const char*>>> grounded(layers.size());
    bool cancelled = false;
    CTilesetWriter::Result result = CTilesetWriter::Result::Written;
    {
        CTilesetWriter writer(folder, std::move(tiles), std::move(transforms), look, workers, std::move(groups));
        for (std::size_t t = 0; t < plan.tiles.size() && !cancelled; ++t) {
            // A tile's features come layer by layer: one content for each layer's run of them.
            const std::vector<int>& indexes = plan.tiles[t].features;
            std::size_t i = 0;
            while (i < indexes.size() && !cancelled) {
                const std::size_t k = layerOf(indexes[i]);
                const TilesetLayer& layer = layers[k];
                CRecordSet* records = layer.records;
                // The table row is looked up only when attributes or class colours need it;
                // otherwise the height is found by record number alone.
                const bool rowWanted = properties[k].Active() || byField;
                std::vector<TilesetFeature> features;
                features.reserve(indexes.size() - i);
                PropertyTable table = properties[k].EmptyTable();
                for (; i < indexes.size(); ++i) {
                    const std::size_t place = static_cast<std::size_t>(indexes[i]);
                    // Leaves i on the first feature of the next layer, so the outer loop begins a
                    // new content there. Features of layers 0, 0, 1 give one content of two and
                    // one of one.
                    if (layerOf(indexes[i]) != k) break;
                    // Checked for every feature, so a stop takes effect within a tile; the content
                    // begun is dropped, not handed to the writer.
                    if (StopRequested(settings.stop)) {
                        cancelled = true;
                        break;
                    }
                    TilesetFeature feature;
                    feature.geometry = plan.features[place];
                    // The id only where it is needed: reading it from the geometry costs a miss
                    // of the cache for every feature, which the writer's thread pays anyway.
                    const auto id = [&feature] { return feature.geometry->GetId(); };
                    // Stays null when no row is wanted or the layer has no table, so the calls
                    // below may receive a null record.
                    auto* record =
                        rowWanted && records ? static_cast<CAttributeRecord*>(records->GetById(id())) : nullptr;
                    feature.height = settings.height.fixed;
                    if (fieldMode) {
                        // A height the plan already worked out is taken first. The size check
                        // covers a plan that kept none, where the row or the record number serves
                        // instead.
                        feature.height = place < plan.heights.size() ? plan.heights[place]
                                         : rowWanted                 ? heights[k].OfRow(record)
                                                                     : heights[k].OfFeature(id());
                        // A NaN or infinite height would spoil the geometry and the tile's bounds,
                        // so the building is set at 0 and noted.
                        if (!std::isfinite(feature.height)) {
                            grounded[k].emplace_back(id(), nullptr);
                            feature.height = 0.0;
                        }
                    }
                    if (byField) classColour(record, k, feature.colour);
                    // One row per feature, added in the same pass as the feature, keeps row n of
                    // the table belonging to feature n. A feature skipped after this point would
                    // shift the rows behind it.
                    if (properties[k].Active()) properties[k].Append(record, table);
                    features.push_back(feature);
                }
                if (cancelled) break;
                // Counted before the features are moved into the writer, which leaves the vector
                // unspecified.
                handed += static_cast<std::int64_t>(features.size());
                const int group = several ? static_cast<int>(k) : -1;
                writer.AddTile(static_cast<int>(t), ContentName(plan.tiles[t], group), group, std::move(features),
                               std::move(table));
                // The last share waits for every tile to be written.
                if (total > 0 && handed < total) postProgress(handed * 100 / total);
            }
        }
        // Called after a cancel too, before the writer's results are read.
        result = writer.Finish();
        if (!cancelled && result == CTilesetWriter::Result::Written) postProgress(100);
        if (result == CTilesetWriter::Result::NotTransformed) report.failedLayer = writer.FailedLayer();
        // With the features the plan left out.
        for (std::size_t k = 0; k < layers.size(); ++k) {
            for (const auto& [record, reason] : writer.LeftOut(k)) report.layers[k].leftOut.Add(record, reason);
            report.layers[k].leftOut.Merge(several ? plan.layerLeftOut[k] : plan.leftOut);
        }
    }
    // Runs before the outcomes are told apart, so the warnings are filled in for a cancelled or
    // failed run as well.
    for (std::size_t k = 0; k < layers.size(); ++k) {
        std::sort(grounded[k].begin(), grounded[k].end());
        for (const auto& [record, reason] : grounded[k]) report.layers[k].grounded.Add(record, reason);
        // The tiles meet the features out of record order.
        std::vector<int> repaired = properties[k].RepairedRecords();
        std::sort(repaired.begin(), repaired.end());
        for (const int record : repaired) report.layers[k].repaired.Add(record, kRepairedValue);
    }
    // Tested first, so a run that was stopped counts as cancelled whatever the writer returned.
    if (cancelled) {
        folder.Abandon();
        return ConversionOutcome::Cancelled;
    }
    if (result == CTilesetWriter::Result::NotTransformed) {
        folder.Abandon();
        return ConversionOutcome::NotTransformed;
    }
    // Commit runs only after every content was written, as the || stops at a failed result.
    if (result != CTilesetWriter::Result::Written || !folder.Commit()) {
        report.reason = folder.FailureReason() + "; the older tileset is kept";
        folder.Abandon();
        return ConversionOutcome::NotWritten;
    }
    return ConversionOutcome::Written;
}
