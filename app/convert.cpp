#include "app/convert.h"

#include <algorithm>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/fieldheight.h"
#include "app/kml/document.h"
#include "app/kml/featuretext.h"
#include "app/kml/kmlwriter.h"
#include "app/nodates.h"
#include "app/kml/tileregions.h"
#include "output/kmzoutput.h"
#include "app/tileplan.h"
#include "app/tiles.h"
#include "app/tiles3d/tilefolder.h"
#include "app/tiles3d/tilesetconversion.h"
#include "app/settings.h"
#include "app/kml/styles.h"
#include "output/outputfile.h"
#include "app/placemarkpipeline.h"
#include "app/progress.h"
#include "app/sourcenames.h"
#include "common/fileutil.h"
#include "common/stopflag.h"
#include "platform/codepage.h"
#include "platform/processors.h"
#include "spatial/backgroundload.h"
#include "spatial/fieldvalue.h"
#include "spatial/records.h"
#include "spatial/reproject.h"
#include "spatial/shapefilepaths.h"
#include "spatial/sources.h"

namespace {

// Past this many placemarks a flat document gets the advice to tile it.
constexpr int kTilesAdvisedFrom = 50000;

// A layer smaller than this is written on the calling thread alone: starting workers would
// cost more than they save.
constexpr int kPipelineFrom = 2048;

// The archive's share of the run's threads: deflating KML text at ISA-L's fastest level takes
// a fraction of the time formatting it does, so one worker keeps up with the rest.
constexpr unsigned kDeflateWorkers = 1;

// The sources of one run. The table goes before the layer, whatever path the run takes.
struct RunSources {
    std::unique_ptr<CShapeLayer> layer;
    std::unique_ptr<CDbfTable> table;
    ~RunSources() {
        table.reset();
        layer.reset();
    }
};

// What the writing left out or changed, for the warnings after it.
struct WritingReport {
    CLeftOutLog leftOut;   // features not in the document
    CLeftOutLog grounded;  // features at height 0 because theirs is no finite number
    CLeftOutLog noNumbers;  // features at height 0 because their field's value is no number
};

// One layer of the run: its files and sources, its transform, the request read against its
// table, what its placemarks carry from their rows, and what its writing left out.
struct RunLayer {
    std::string name;  // its folder's name in a document of several layers
    ShapefilePaths paths;
    RunSources sources;
    CGeometrySet* set = nullptr;
    CRecordSet* records = nullptr;
    CWgs84Transform transform;
    SettingsReading reading;
    CFeatureText featureText;
    CLeftOutLog noDates;
    WritingReport report;
    // The layer's records read while the document is written, when they are; gone before
    // the sources it reads.
    std::unique_ptr<CBackgroundLoad> loading;
    CWgs84Transform* Transform() { return transform.Active() ? &transform : nullptr; }
    // The next feature of the set, waiting for it while the layer is still read.
    CFeature* NextFeature(FeatureCursor& cursor) { return loading ? loading->Next(cursor) : set->Next(cursor); }
    // Ends the reading of the layer: the set is then whole (a reading that memory ran out
    // for throws std::bad_alloc here).
    void FinishLoading() {
        if (loading) loading->Finish();
    }
    // The features the writing is to meet: the set's, or while it is read, the file's records.
    int ExpectedFeatures() const {
        return loading ? sources.layer->GetShapeCount() : set->GetCount();
    }
};
using RunLayers = std::vector<std::unique_ptr<RunLayer>>;

// Writes the whole document into out (the file, or kmz): one, or with a tile plan one per
// tile, each an entry of kmz; with several layers, each layer's placemarks in a folder of
// its name (in every tile that holds any of them). NotTransformed when a vertex does not
// transform (failed names the layer), Cancelled when the run is stopped; the output is then
// incomplete.
ConversionOutcome WriteDocument(IByteSink& out, RunLayers& layers, const ConversionSettings& settings,
                                const std::string& schemas, CPolygonStyles& styles, CKmzOutput* kmz,
                                unsigned workers, unsigned planWorkers, RunLayer*& failed) {
    const bool several = layers.size() > 1;
    const bool fieldMode = settings.height.mode == HeightMode::Field;
    const bool byField = styles.ByField();
    // The organised layout writes only coordinates a reader can parse; the stored one writes
    // the numbers as they come, as it always has.
    const bool finiteOnly = settings.rings == RingLayout::Organised;
    std::string before, data;
    double height = settings.height.fixed;
    int total = 0;
    for (const auto& layer : layers) total += layer->ExpectedFeatures();
    CProgressPoster progress(settings.progress, kWriteProgressMessage, total);

    // The layer being written, and the writers: placemarks are formatted on workers where the
    // run's budget has threads to spare, one pipeline for every layer of the run, whose
    // threads keep a copy of each transformed layer's transform of their own; otherwise on
    // this thread, a writer a layer.
    std::size_t current = 0;
    std::vector<CFieldHeight> heights;
    std::vector<CPlacemarkWriter> placemarks;
    std::vector<const CWgs84Transform*> transforms;
    heights.reserve(layers.size());
    placemarks.reserve(layers.size());
    for (const auto& layer : layers) {
        heights.emplace_back(layer->records, layer->reading.settings->height.field, settings.height.scale,
                             &layer->report.noNumbers);
        placemarks.emplace_back(out, settings.rings, layer->Transform());
        transforms.push_back(layer->Transform());
    }
    std::unique_ptr<CPlacemarkPipeline> pipeline;
    if (workers > 0 && total >= kPipelineFrom)
        pipeline = std::make_unique<CPlacemarkPipeline>(out, settings.rings, workers, transforms);
    auto release = [&] {
        if (!pipeline) return;
        for (std::size_t k = 0; k < layers.size(); ++k)
            layers[k]->report.leftOut.Merge(pipeline->LeftOut(static_cast<int>(k)));
        pipeline.reset();
    };
    // One feature of the current layer, with what it carries from its row; planned, when not
    // null, is its height in field mode as the tile plan read it, and the row is then read
    // only for its text or its style.
    auto writeFeature = [&](CGeometry& geometry, const double* planned) {
        RunLayer& layer = *layers[current];
        const bool withText = layer.featureText.Active();
        // A feature's row is read for its text or its style; its height alone reads one field.
        const bool rowWanted = withText || byField;
        // The table keeps the current row only (it is opened so), as each feature asks for
        // its own row once.
        auto* record = rowWanted && layer.records
                           ? static_cast<CAttributeRecord*>(layer.records->GetById(geometry.GetId()))
                           : nullptr;
        if (fieldMode) {
            const CFieldHeight& field = heights[current];
            height = planned ? *planned : rowWanted ? field.OfRow(record) : field.OfFeature(geometry.GetId());
            if (finiteOnly && !std::isfinite(height)) {
                layer.report.grounded.Add(geometry.GetId(), nullptr);
                height = 0.0;
            }
        }
        PlacemarkText text;
        if (withText) {
            before.clear();
            data.clear();
            layer.featureText.Build(geometry.GetId(), record, before, data);
            text = PlacemarkText{before, data, std::string_view()};
        }
        if (byField) text.styleUrl = styles.StyleUrlFor(record, current);
        if (pipeline) {
            progress.Done(pipeline->Add(geometry, height, text, static_cast<int>(current)));
            return !pipeline->Failed();
        }
        const PlacemarkResult result = placemarks[current].Write(geometry, height, text);
        if (result == PlacemarkResult::NotTransformed) return false;
        if (result != PlacemarkResult::Written) layer.report.leftOut.Add(geometry.GetId(), LeftOutReason(result));
        progress.Done();
        return true;
    };
    // Writes out everything queued; the pipeline takes more after it.
    auto finishPipeline = [&]() {
        if (!pipeline) return true;
        progress.Done(pipeline->Finish());
        return !pipeline->Failed();
    };
    auto notTransformed = [&]() {
        failed = layers[current].get();
        return ConversionOutcome::NotTransformed;
    };

    CKmlDocument document(out, styles, schemas);
    if (!kmz || !settings.tiles) {
        document.Begin();
        for (std::size_t k = 0; k < layers.size(); ++k) {
            current = k;
            if (several) document.BeginFolder(layers[k]->name);
            FeatureCursor cursor = layers[k]->set->Begin();
            while (CFeature* feature = layers[k]->NextFeature(cursor)) {
                if (StopRequested(settings.stop)) return ConversionOutcome::Cancelled;
                if (!writeFeature(static_cast<CGeometry&>(*feature), nullptr)) return notTransformed();
            }
            // A reading stopped before the end leaves the layer short: the run is cancelled.
            if (layers[k]->loading) {
                layers[k]->FinishLoading();
                if (StopRequested(settings.stop)) return ConversionOutcome::Cancelled;
            }
            if (!finishPipeline()) return notTransformed();
            if (several) document.EndFolder();
        }
        release();
        document.End();
        progress.Finished();
        return ConversionOutcome::Written;
    }

    // A tiled archive: the index, then the root, each tile's document after its parent's. The
    // pipeline is emptied at the end of each tile (and of each layer's folder in it), before
    // the next entry begins. The features left out shape no tile; they are named with
    // those the writing leaves out.
    std::vector<PlanLayer> planLayers;
    for (const auto& layer : layers)
        planLayers.push_back({layer->set, layer->records, &layer->reading.settings->height, layer->Transform(),
                              &layer->report.noNumbers});
    const TilePlan plan = PlanTiles(planLayers, settings.tileSize, settings.rings,
                                    total >= kPipelineFrom ? planWorkers : 0, settings.progress);
    if (plan.notTransformed) {
        failed = layers[static_cast<std::size_t>(plan.failedLayer)].get();
        return ConversionOutcome::NotTransformed;
    }
    for (std::size_t k = 0; k < layers.size(); ++k) layers[k]->report.leftOut.Merge(plan.layerLeftOut[k]);
    const std::vector<RegionBox> regions = TileRegions(plan.tiles);
    document.Index(plan.tiles, regions);
    current = 0;
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        const Tile& tile = plan.tiles[t];
        kmz->BeginEntry(TileEntryPath(tile));
        document.BeginTile(t == 0 ? nullptr : &regions[t]);
        bool inFolder = false;
        for (const int index : tile.features) {
            if (StopRequested(settings.stop)) return ConversionOutcome::Cancelled;
            const std::size_t place = static_cast<std::size_t>(index);
            if (several) {
                const std::size_t k = static_cast<std::size_t>(plan.layers[place]);
                if (!inFolder || k != current) {
                    if (!finishPipeline()) return notTransformed();
                    if (inFolder) document.EndFolder();
                    current = k;
                    document.BeginFolder(layers[k]->name);
                    inFolder = true;
                }
            }
            const double* planned = place < plan.heights.size() ? &plan.heights[place] : nullptr;
            if (!writeFeature(*plan.features[place], planned)) return notTransformed();
        }
        if (!finishPipeline()) return notTransformed();
        if (inFolder) document.EndFolder();
        document.End();
    }
    release();
    progress.Finished();
    return ConversionOutcome::Written;
}

// "record 5 (why), record 9 (why) and 1 more": the log's first records, with their reasons
// when withReasons, and how many more there are.
std::string RecordList(const CLeftOutLog& log, bool withReasons) {
    std::string text;
    const std::vector<LeftOutRecord>& first = log.First();
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (i > 0) text += ", ";
        text += "record " + std::to_string(first[i].record);
        if (withReasons) text += std::string(" (") + first[i].reason + ")";
    }
    const int more = log.Count() - static_cast<int>(first.size());
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text;
}

// "3 features are left out of the document: record 5 (why), record 9 (why) and 1 more".
std::string LeftOutWarning(const CLeftOutLog& log) {
    return std::to_string(log.Count()) + (log.Count() == 1 ? " feature is" : " features are") +
           " left out of the document: " + RecordList(log, true);
}

// "2 features stand at height 0, as ... not a finite number: record 3, record 8".
std::string GroundedWarning(const CLeftOutLog& log) {
    return std::to_string(log.Count()) + (log.Count() == 1 ? " feature stands" : " features stand") +
           " at height 0, as the field's value times the factor is not a finite number: " + RecordList(log, false);
}

// The fields whose dates the run reads: for text, attributes or colour.
std::vector<int> DateReadingFields(const ConversionSettings& settings) {
    std::vector<int> fields = settings.text.attributeFields;
    fields.push_back(settings.text.nameField);
    fields.push_back(settings.text.descriptionField);
    fields.push_back(settings.colours.colorByField);
    return fields;
}

// "2 records hold a date that is no day of the calendar, ...: record 1, record 4".
std::string NoDateWarning(const CLeftOutLog& log) {
    return std::to_string(log.Count()) + (log.Count() == 1 ? " record holds" : " records hold") +
           " a date that is no day of the calendar, read as no date (an attribute keeps its stored text): " +
           RecordList(log, false);
}

// "2 placemarks carry no time, as their BUILT or GONE is no date (YYYY, YYYY-MM or
// YYYY-MM-DD): record 3, record 8".
std::string NoTimeWarning(const CLeftOutLog& log, const ConversionRequest& request) {
    std::string fields = request.timeField;
    if (!request.timeEndField.empty()) fields += (fields.empty() ? "" : " or ") + request.timeEndField;
    return std::to_string(log.Count()) + (log.Count() == 1 ? " placemark carries" : " placemarks carry") +
           " no time, as " + (log.Count() == 1 ? "its " : "their ") + fields +
           " is no date (YYYY, YYYY-MM or YYYY-MM-DD): " + RecordList(log, false);
}

// "2 features stand at height 0, as the field HEIGHT holds no number for them: record 3, record 8".
std::string NoNumberWarning(const CLeftOutLog& log, const std::string& field) {
    const bool one = log.Count() == 1;
    return std::to_string(log.Count()) + (one ? " feature stands" : " features stand") + " at height 0, as the field " +
           field + " holds no number for " + (one ? "it" : "them") + ": " + RecordList(log, false);
}

// Values whose bytes were no character of the table's encoding (or, in XML, characters it
// forbids), written as U+FFFD; repaired holds the records.
std::string RepairedWarning(const CLeftOutLog& repaired, const std::string& encoding, bool xml) {
    return std::to_string(repaired.Count()) + (repaired.Count() == 1 ? " value" : " values") +
           " held bytes that are no character in " + encoding + (xml ? ", or characters XML forbids," : ",") +
           " written as U+FFFD (the first in record " + std::to_string(repaired.First().front().record) + ")";
}

// Why the conversion stopped for want of memory.
std::string NoMemoryReason(const std::string& shpPath) {
    return shpPath + ": " + std::strerror(ENOMEM) + " to convert it; no document is written";
}

// Why a .prj that PROJ reads gives no way to WGS84 longitude and latitude.
std::string NoTransformationReason(const std::string& prjPath, const CWgs84Transform& transform) {
    if (transform.SystemName().empty()) return prjPath + ": PROJ is not installed, so it cannot be transformed";
    return prjPath + ": PROJ knows no way from " + transform.SystemName() + " to WGS 84 longitude and latitude";
}

// What a cancelled run leaves behind, as the user reads it: an older document is named only
// where there is one (a file at the path, or through its link); a new name had nothing, and a
// device or standard output keeps whatever reached it.
Refusal Cancelled(const std::string& outputPath) {
    struct stat st;
    std::string left = ": not written";
    if (outputPath != COutputFile::kStandardOutput && ::stat(outputPath.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) left += "; an older document there is kept";
    } else if (outputPath != COutputFile::kStandardOutput && errno == ENOENT) {
        left += "; nothing was there before";
    }
    return Refusal{ConversionOutcome::Cancelled, outputPath + left};
}

// Shows warnings through another sink, each beginning with a layer's name when the run has
// several; messages and failures go through as they are.
class CLayerSink : public IMessageSink {
public:
    CLayerSink(IMessageSink& sink, std::string prefix) : m_sink(sink), m_prefix(std::move(prefix)) {}
    void ShowMessage(const char* text) override { m_sink.ShowMessage(text); }
    void ShowFailure(const char* text, const std::string& reason) override { m_sink.ShowFailure(text, reason); }
    void ShowWarning(const std::string& text) override { m_sink.ShowWarning(m_prefix + text); }

private:
    IMessageSink& m_sink;
    std::string m_prefix;
};

// The name of a layer's folder: its file's name without the extension.
std::string LayerName(const std::string& shpPath) {
    const PathParts parts = SplitPath(shpPath);
    return parts.fileName.empty() ? std::filesystem::path(shpPath).stem().string() : parts.fileName;
}

// True for a name ending in .shp, in any case.
bool IsShpName(const std::string& name) {
    if (name.size() < 5) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".shp";
}

// The shapefiles of a folder, by name.
std::vector<std::string> FolderLayers(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsShpName(name) && entry.is_regular_file(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((std::filesystem::path(folder) / name).string());
    return paths;
}

// Opens and loads one layer, reads its .prj and the request against its table, and prepares
// what its placemarks carry. The refusal that ends the run, or nothing; a late one stays in
// the layer's reading, to be shown once the output is known to open.
std::optional<Refusal> OpenLayer(RunLayer& layer, const ConversionRequest& request, const NumberReading& numbers,
                                 bool* stop, const std::string& schemaId, bool inBackground, IMessageSink& sink) {
    const ShapefilePaths& paths = layer.paths;
    RunSources& sources = layer.sources;
    sources.layer = std::make_unique<CShapeLayer>(kShapeLayerName, paths.shp);
    sources.layer->Open(stop, request.progress, true);
    // A polygon layer of many records written as one document is read while the writing goes
    // on: the writer waits for each feature that is not read yet, and reading and writing
    // share the processors (the reading takes a quarter of the threads, its own among them,
    // which keeps up with the writing and leaves it the rest; the writing starts its own
    // beside them). With one processor there is nothing to overlap, and a small layer is read
    // in less time than a thread takes to start: the whole layer is read here then (Load
    // takes no extent, so it gets an all-zero one).
    const auto* opened = static_cast<const CGeometrySet*>(sources.layer->GetContent());
    const unsigned workers = CThreadBudget::ForThisProcess().Workers();
    if (inBackground && workers > 0 && opened && opened->GetGeometryKind() == kGeometryPolygon &&
        sources.layer->GetShapeCount() >= kPipelineFrom) {
        layer.loading = std::make_unique<CBackgroundLoad>(*sources.layer, stop, std::max(1u, (workers + 1) / 4));
    } else {
        const GeoRect noExtent;
        sources.layer->Load(&noExtent, stop, request.progress, true);
    }
    if (StopRequested(stop)) return Cancelled(request.kmlPath);

    // The writing asks for each feature's row once, in turn: the table keeps the current row
    // only, so a city-wide layer does not keep every row in memory.
    sources.table = std::make_unique<CDbfTable>(kAttributeTableName, paths.table, RowCache::CurrentRow);
    sources.table->Open(stop, nullptr);
    sources.layer->SetAttributeSource(sources.table.get());
    // A layer that memory ran out for holds less than its file: it is not written (one read
    // while writing is looked at once it is read).
    if ((!layer.loading && sources.layer->OutOfMemory()) || sources.table->OutOfMemory())
        return Refusal{ConversionOutcome::NoMemory, NoMemoryReason(paths.shp)};

    layer.set = static_cast<CGeometrySet*>(sources.layer->GetContent());
    if (layer.set == nullptr && !sources.layer->HeaderRead()) {
        return Refusal{ConversionOutcome::NotOpened,
                       paths.shp + ": not a shapefile that can be read, or its .shx index is missing"};
    }
    if (layer.set == nullptr || layer.set->GetGeometryKind() != kGeometryPolygon) {
        return Refusal{ConversionOutcome::NotPolygon,
                       paths.shp + ": holds " + sources.layer->GetShapeTypeName() + " shapes; only polygons are converted"};
    }

    // Without a .prj nothing says where the coordinates are; most likely they land off the map.
    if (paths.prj.empty()) {
        GeoRect bounds;
        sources.layer->GetBounds(bounds);
        if (!LooksLikeLongitudeLatitude(bounds)) sink.ShowWarning(warning::kUnplaced);
    }

    // The .prj is read before the output is touched, so a bad one leaves any older document.
    if (request.coordinates == CoordinateHandling::ToWgs84) {
        switch (layer.transform.Open(paths.prj)) {
            case PrjVerdict::NotUnderstood:
                return Refusal{ConversionOutcome::PrjNotUnderstood, paths.prj + ": not a coordinate system PROJ reads"};
            case PrjVerdict::NoTransformation:
                return Refusal{ConversionOutcome::NotTransformed, NoTransformationReason(paths.prj, layer.transform)};
            case PrjVerdict::None:
            case PrjVerdict::Wgs84:
            case PrjVerdict::Transformed:
                break;
        }
    }

    // Tiles are boxes of longitude and latitude: a layer written as stored that lies wholly
    // outside their range would have every feature left out of them.
    const bool tiled = (request.tiles && IsKmzPath(request.kmlPath)) || IsTilesetPath(request.kmlPath);
    if (tiled && !layer.transform.Active()) {
        GeoRect bounds;
        sources.layer->GetBounds(bounds);
        const bool outside = bounds.minX > 180.0 || bounds.maxX < -180.0 || bounds.minY > 90.0 || bounds.maxY < -90.0;
        if (layer.set->GetCount() > 0 && outside) {
            return Refusal{ConversionOutcome::NotTransformed,
                           paths.shp + ": its coordinates, written as stored, lie outside longitude and latitude, " +
                               "by which tiles are placed"};
        }
    }

    // The request read against the table, before the output is touched.
    layer.records = static_cast<CRecordSet*>(sources.table->GetContent());
    layer.reading = ReadSettings(request, numbers,
                                 SettingsSources{sources.table.get(), layer.records, paths.table, paths.cpg}, sink);
    if (layer.reading.refusal && !MessageRowFor(layer.reading.refusal->outcome).late) return layer.reading.refusal;

    // What the placemarks carry from their rows, in the table's own encoding.
    if (layer.reading.settings && layer.records) {
        const ConversionSettings& settings = *layer.reading.settings;
        layer.featureText.Prepare(settings.text, *layer.records, *settings.decoder, schemaId);
        layer.noDates = RecordsOfNoDate(*sources.table, *layer.records, DateReadingFields(settings));
    }
    return std::nullopt;
}

// What a colour field holds, as its legend classes or counts it: numbers (of an integer or a
// real column alike), dates, logical values or text.
const char* ColourValuesOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::Integer:
        case FieldKind::Real: return "numbers";
        case FieldKind::Date: return "dates";
        case FieldKind::Logical: return "logical values";
        case FieldKind::Text:
        case FieldKind::Other: break;
    }
    return "text";
}

// One legend over several layers needs their colour fields to hold one kind of value: numbers
// are classed together whatever their columns' types, but text, dates or logical values beside
// them would be read as numbers they are not. The refusal names the first layer whose field
// holds another kind than the first layer's; nothing when every layer's field is alike.
std::optional<Refusal> MixedColourField(const RunLayers& layers, const std::string& fieldName) {
    const RunLayer& first = *layers.front();
    auto kindOf = [](const RunLayer& layer) {
        const int field = layer.reading.settings->colours.colorByField;
        return layer.records->GetFields()->GetAt(static_cast<std::uint32_t>(field))->GetKind();
    };
    if (first.reading.settings->colours.colorByField < 0 || !first.records) return std::nullopt;
    const char* const firstValues = ColourValuesOf(kindOf(first));
    for (const auto& layer : layers) {
        if (layer->reading.settings->colours.colorByField < 0 || !layer->records) continue;
        const char* const values = ColourValuesOf(kindOf(*layer));
        if (std::strcmp(values, firstValues) == 0) continue;
        return Refusal{ConversionOutcome::ColourNotUnderstood,
                       layer->paths.table + ": " + fieldName + " holds " + values + ", but " + firstValues + " in " +
                           first.paths.table + "; one legend colours the layers by one kind of value"};
    }
    return std::nullopt;
}

// The shapefiles the request names: its one, its several, or those of the folder it names.
std::vector<std::string> RequestedLayers(const ConversionRequest& request, bool& folder) {
    // A folder named like a shapefile is taken for one, which does not open, as always.
    std::error_code error;
    folder = request.layerPaths.empty() && !IsShpName(request.shpPath) &&
             std::filesystem::is_directory(request.shpPath, error);
    if (folder) return FolderLayers(request.shpPath);
    return request.layerPaths.empty() ? std::vector<std::string>{request.shpPath} : request.layerPaths;
}

ConversionOutcome Convert(const ConversionRequest& request, IMessageSink& sink) {
    // The numbers as they will be used; a text that reads as something else is named before
    // anything is converted.
    const NumberReading numbers = ReadNumbers(request);
    if (!numbers.warning.empty()) sink.ShowWarning(numbers.warning);

    bool never = false;
    bool* stop = request.stop ? request.stop : &never;
    bool folder = false;
    const std::vector<std::string> shpPaths = RequestedLayers(request, folder);
    const bool several = shpPaths.size() > 1 || folder;
    // One layer into one document is written while it is read; a tile plan, a tileset, a
    // field's classes and several layers need every feature first.
    const bool inBackground = !several && !(request.tiles && IsKmzPath(request.kmlPath)) &&
                              !IsTilesetPath(request.kmlPath) && request.colorBy.empty();
    // PROJ is loaded while the layers are opened, where there are processors to spare; the
    // first layer's .prj tells whether it is needed.
    std::optional<CProjPreload> preload;
    if (request.coordinates == CoordinateHandling::ToWgs84 && !shpPaths.empty() &&
        CThreadBudget::ForThisProcess().Workers() > 0)
        preload.emplace(ShapefilePaths::For(shpPaths.front()).prj);
    // Every layer is opened and read against the request before anything is written; in a
    // folder, a layer that holds no polygons is left out.
    RunLayers layers;
    std::vector<std::string> notPolygons;
    for (const std::string& shpPath : shpPaths) {
        auto layer = std::make_unique<RunLayer>();
        layer->name = LayerName(shpPath);
        layer->paths = ShapefilePaths::For(shpPath);
        CLayerSink layerSink(sink, several ? layer->name + ": " : std::string());
        const std::string schemaId = several ? "attributes_" + std::to_string(layers.size() + 1) : "attributes";
        std::optional<Refusal> refusal = OpenLayer(*layer, request, numbers, stop, schemaId, inBackground, layerSink);
        if (folder && refusal && refusal->outcome == ConversionOutcome::NotPolygon) {
            notPolygons.push_back(layer->name);
            continue;
        }
        if (refusal) return Refuse(*refusal, sink);
        layers.push_back(std::move(layer));
    }
    if (folder) {
        if (layers.empty())
            return Refuse({ConversionOutcome::NotPolygon, request.shpPath + ": holds no polygon shapefile"}, sink);
        if (!notPolygons.empty()) {
            std::string names;
            for (const std::string& name : notPolygons) names += (names.empty() ? "" : ", ") + name;
            sink.ShowWarning(names + (notPolygons.size() == 1 ? " holds" : " hold") +
                             " no polygons and is left out of the document");
        }
    }
    RunLayer& first = *layers.front();
    // The first refusal of a layer that is shown once the output is known to open.
    std::optional<Refusal> late;
    for (const auto& layer : layers) {
        if (!late && layer->reading.refusal) late = layer->reading.refusal;
    }

    // The polygons' colours: fixed, or from a field's values read in one pass over each table,
    // one legend over all of them.
    CPolygonStyles styles;
    std::string schemas;
    if (!late) {
        if (std::optional<Refusal> mixed = MixedColourField(layers, request.colorBy)) return Refuse(*mixed, sink);
        std::vector<StyleColumn> columns;
        for (const auto& layer : layers) {
            const ConversionSettings& settings = *layer->reading.settings;
            // Classes by a field count the features the table has no row for: the set is whole first.
            int features = 0;
            if (settings.colours.colorByField >= 0) {
                layer->FinishLoading();
                features = layer->set->GetCount();
            }
            columns.push_back(StyleColumn{layer->sources.table.get(), layer->records, settings.colours.colorByField,
                                          features, settings.decoder.get()});
            schemas += layer->featureText.Schema();
        }
        // A field's classes and a tile plan are steps of their own before the writing: the
        // window hears of them from their start (the plan says how far it is).
        const ConversionSettings& settings = *first.reading.settings;
        const bool tiled = settings.tiles || IsTilesetPath(request.kmlPath);
        const bool preparing = settings.progress && (settings.colours.colorByField >= 0 || tiled);
        if (preparing) PostWindowMessage(settings.progress, kPrepareProgressMessage, 0, nullptr);
        styles.Prepare(settings.colours, std::move(columns));
        if (preparing && !tiled) PostWindowMessage(settings.progress, kPrepareProgressMessage, 100, nullptr);
    }

    // A target ending in tileset.json is a 3D Tiles folder, written on a road of its own; several
    // layers are its groups, named as their folders would be.
    if (IsTilesetPath(request.kmlPath)) {
        CTilesetFolder tileset;
        if (!tileset.Open(request.kmlPath))
            return Refuse({ConversionOutcome::NotAccessed, tileset.FailureReason()}, sink);
        if (late) return Refuse(*late, sink);
        const ConversionSettings& settings = *first.reading.settings;
        TilesetSources sources;
        sources.styles = &styles;
        for (const auto& layer : layers) {
            std::string name;
            if (several) AppendAnsiAsUtf8(layer->name, name);
            sources.layers.push_back(
                TilesetLayer{name, &*layer->reading.settings, layer->set, layer->records, layer->Transform()});
        }
        TilesetReport report;
        const ConversionOutcome written =
            WriteTileset(tileset, settings, sources, CThreadBudget::ForThisProcess().Workers(), report);
        switch (written) {
            case ConversionOutcome::Written: break;
            case ConversionOutcome::Cancelled: return Refuse(Cancelled(settings.outputPath), sink);
            case ConversionOutcome::NotTransformed: {
                const RunLayer& failed = *layers[static_cast<std::size_t>(std::max(report.failedLayer, 0))];
                return Refuse({written, failed.paths.prj + ": a vertex has no longitude and latitude in WGS 84 (" +
                                            failed.transform.SystemName() + ")"},
                              sink);
            }
            default: return Refuse({written, report.reason}, sink);
        }
        for (std::size_t k = 0; k < layers.size(); ++k) {
            const RunLayer& layer = *layers[k];
            const TilesetLayerReport& own = report.layers[k];
            CLayerSink layerSink(sink, several ? layer.name + ": " : std::string());
            CLeftOutLog leftOut = layer.sources.layer->GetLeftOut();
            leftOut.Merge(own.leftOut);
            if (leftOut.Count() > 0) layerSink.ShowWarning(LeftOutWarning(leftOut));
            if (layer.set->GetCount() == 0 && leftOut.Count() == 0) layerSink.ShowWarning(warning::kNoFeatures);
            if (own.noNumbers.Count() > 0) layerSink.ShowWarning(NoNumberWarning(own.noNumbers, request.fieldName));
            if (own.grounded.Count() > 0) layerSink.ShowWarning(GroundedWarning(own.grounded));
            if (own.repaired.Count() > 0)
                layerSink.ShowWarning(RepairedWarning(own.repaired, layer.reading.settings->encoding.name, false));
        }
        return ConversionOutcome::Written;
    }

    // The output may be none of the files any layer reads.
    std::vector<std::string> inputs;
    for (const auto& layer : layers) {
        const std::vector<std::string> own = layer->paths.Inputs();
        inputs.insert(inputs.end(), own.begin(), own.end());
    }
    COutputFile out;
    if (!out.Open(request.kmlPath, inputs)) return Refuse({ConversionOutcome::NotAccessed, out.FailureReason()}, sink);
    if (late) {
        out.Abandon();
        return Refuse(*late, sink);
    }
    const ConversionSettings& settings = *first.reading.settings;
    // One budget for the run's threads. The tile plan runs alone, before anything is written,
    // and may have all of it; the archive's deflating and the placemarks' formatting run at
    // the same time and share it.
    CThreadBudget budget = CThreadBudget::ForThisProcess();
    // A .kmz target is an archive around the document, deflated on its share of the budget:
    // the document goes into the archive, the archive into the file.
    std::unique_ptr<CKmzOutput> kmz;
    if (settings.kmz) kmz = std::make_unique<CKmzOutput>(out, budget.Take(kDeflateWorkers));
    IByteSink& document = kmz ? static_cast<IByteSink&>(*kmz) : out;
    RunLayer* failed = nullptr;
    const ConversionOutcome written =
        WriteDocument(document, layers, settings, schemas, styles, kmz.get(), budget.Left(), budget.Workers(), failed);
    // A layer read while it was written, that memory ran out for, holds less than its file.
    for (const auto& layer : layers) {
        if (written != ConversionOutcome::Written || !layer->loading) continue;
        layer->FinishLoading();
        if (layer->sources.layer->OutOfMemory()) {
            kmz.reset();
            out.Abandon();
            return Refuse({ConversionOutcome::NoMemory, NoMemoryReason(layer->paths.shp)}, sink);
        }
    }
    if (written != ConversionOutcome::Written) {
        // Nothing writes into the file once the archive is let go.
        kmz.reset();
        out.Abandon();
        if (written == ConversionOutcome::Cancelled) return Refuse(Cancelled(settings.outputPath), sink);
        return Refuse({ConversionOutcome::NotTransformed, failed->paths.prj +
                                                              ": a vertex has no longitude and latitude in WGS 84 (" +
                                                              failed->transform.SystemName() + ")"},
                      sink);
    }
    if (kmz) {
        kmz->Finish();
        kmz.reset();
    }
    if (!out.Commit()) {
        return Refuse({ConversionOutcome::NotWritten,
                       out.FailureReason() + (out.WritesDirectly() ? "" : "; the older document is kept")},
                      sink);
    }
    // One document of more placemarks than a globe draws smoothly: tiles would let it load
    // what is in view.
    int total = 0;
    for (const auto& layer : layers) total += layer->set->GetCount();
    if (!settings.tiles && total > kTilesAdvisedFrom) {
        sink.ShowWarning(std::to_string(total) +
                         " placemarks in one document are more than globe viewers draw smoothly; a .kmz target "
                         "with --tiles cuts it into tiles that load as they come into view");
    }
    // Nothing left out in silence, layer by layer: what the layer could not read and what the
    // writer could not draw, in record order.
    for (const auto& layer : layers) {
        CLayerSink layerSink(sink, several ? layer->name + ": " : std::string());
        CLeftOutLog leftOut = layer->sources.layer->GetLeftOut();
        leftOut.Merge(layer->report.leftOut);
        if (leftOut.Count() > 0) layerSink.ShowWarning(LeftOutWarning(leftOut));
        // A layer of no records gives no placemarks: valid, but most likely not what was meant.
        if (layer->set->GetCount() == 0 && leftOut.Count() == 0) layerSink.ShowWarning(warning::kNoFeatures);
        if (layer->report.noNumbers.Count() > 0)
            layerSink.ShowWarning(NoNumberWarning(layer->report.noNumbers, request.fieldName));
        if (layer->report.grounded.Count() > 0) layerSink.ShowWarning(GroundedWarning(layer->report.grounded));
        if (layer->noDates.Count() > 0) layerSink.ShowWarning(NoDateWarning(layer->noDates));
        const CLeftOutLog& noTime = layer->featureText.NoTime();
        if (noTime.Count() > 0) layerSink.ShowWarning(NoTimeWarning(noTime, request));
        const CLeftOutLog& repaired = layer->featureText.Repaired();
        if (repaired.Count() > 0)
            layerSink.ShowWarning(RepairedWarning(repaired, layer->reading.settings->encoding.name, true));
    }
    return ConversionOutcome::Written;
}

}  // namespace

ConversionOutcome RunConversion(const ConversionRequest& request, IMessageSink& sink) {
    // Every shapefile named is there, or the first that is not is named.
    const std::vector<std::string> named =
        request.layerPaths.empty() ? std::vector<std::string>{request.shpPath} : request.layerPaths;
    for (const std::string& shpPath : named) {
        if (!FileExists(shpPath)) {
            return Refuse({ConversionOutcome::NotFound,
                           shpPath.empty() ? std::string("no shapefile named") : shpPath + ": no such file"},
                          sink);
        }
    }
    // Memory that runs out anywhere else in the conversion (the library, the writer, a worker
    // thread) ends it here, every source and the output file gone and the temporary file
    // with it.
    ConversionOutcome outcome = ConversionOutcome::NoMemory;
    try {
        outcome = Convert(request, sink);
    } catch (const std::bad_alloc&) {
        Refuse({ConversionOutcome::NoMemory, NoMemoryReason(request.shpPath)}, sink);
    }
    // Only a document written is "Completed": a failure's message and its reason are the
    // run's last word.
    if (outcome == ConversionOutcome::Written) sink.ShowMessage(msg::kCompleted);
    return outcome;
}
