#include "app/convert.h"

#include <algorithm>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
#include "platform/processors.h"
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

// Writes the whole document into out (the file, or kmz): one, or with a tile plan one per
// tile, each an entry of kmz. NotTransformed when a vertex does not transform, Cancelled when
// the run is stopped; the output is then incomplete.
ConversionOutcome WriteDocument(IByteSink& out, CGeometrySet& set, CRecordSet* records,
                                const ConversionSettings& settings, CWgs84Transform* transform,
                                CFeatureText& featureText, CPolygonStyles& styles, CKmzOutput* kmz,
                                unsigned workers, unsigned planWorkers, WritingReport& report) {
    const bool fieldMode = settings.height.mode == HeightMode::Field;
    const int field = settings.height.field;
    const bool withText = featureText.Active();
    const bool byField = styles.ByField();
    // A feature's row is read for its text or its style; its height alone reads one field.
    const bool rowWanted = withText || byField;
    std::string before, data;

    double height = settings.height.fixed;
    const CFieldHeight heights(records, field, settings.height.scale, &report.noNumbers);
    // The organised layout writes only coordinates a reader can parse; the stored one writes
    // the numbers as they come, as it always has.
    const bool finiteOnly = settings.rings == RingLayout::Organised;
    CPlacemarkWriter placemarks(out, settings.rings, transform);
    CProgressPoster progress(settings.progress, kWriteProgressMessage, set.GetCount());
    // Placemarks are formatted on workers where the run's budget has threads to spare; each
    // thread that formats a transformed layer transforms it through a copy of its own.
    std::unique_ptr<CPlacemarkPipeline> pipeline;
    auto startPipeline = [&](std::size_t features) {
        pipeline.reset();
        if (workers > 0 && features >= static_cast<std::size_t>(kPipelineFrom))
            pipeline = std::make_unique<CPlacemarkPipeline>(out, settings.rings, workers, transform);
    };
    // One feature, with what it carries from its row; planned, when not null, is its height
    // in field mode as the tile plan read it, and the row is then read only for its text or
    // its style.
    auto writeFeature = [&](CGeometry& geometry, const double* planned) {
        // The table keeps the current row only (it is opened so), as each feature asks for
        // its own row once.
        auto* record =
            rowWanted && records ? static_cast<CAttributeRecord*>(records->GetById(geometry.GetId())) : nullptr;
        if (fieldMode) {
            height = planned ? *planned : rowWanted ? heights.OfRow(record) : heights.OfFeature(geometry.GetId());
            if (finiteOnly && !std::isfinite(height)) {
                report.grounded.Add(geometry.GetId(), nullptr);
                height = 0.0;
            }
        }
        PlacemarkText text;
        if (withText) {
            before.clear();
            data.clear();
            featureText.Build(geometry.GetId(), record, before, data);
            text = PlacemarkText{before, data, std::string_view()};
        }
        if (byField) text.styleUrl = styles.StyleUrlFor(record);
        if (pipeline) {
            progress.Done(pipeline->Add(geometry, height, text));
            return !pipeline->Failed();
        }
        const PlacemarkResult result = placemarks.Write(geometry, height, text);
        if (result == PlacemarkResult::NotTransformed) return false;
        if (result != PlacemarkResult::Written) report.leftOut.Add(geometry.GetId(), LeftOutReason(result));
        progress.Done();
        return true;
    };
    // Writes out everything queued; the pipeline takes more after it.
    auto finishPipeline = [&]() {
        if (!pipeline) return true;
        progress.Done(pipeline->Finish());
        return !pipeline->Failed();
    };

    CKmlDocument document(out, styles, featureText.Schema());
    if (!kmz || !settings.tiles) {
        document.Begin();
        startPipeline(static_cast<std::size_t>(set.GetCount()));
        FeatureCursor cursor = set.Begin();
        while (CFeature* feature = set.Next(cursor)) {
            if (StopRequested(settings.stop)) return ConversionOutcome::Cancelled;
            if (!writeFeature(static_cast<CGeometry&>(*feature), nullptr)) return ConversionOutcome::NotTransformed;
        }
        if (!finishPipeline()) return ConversionOutcome::NotTransformed;
        if (pipeline) report.leftOut.Merge(pipeline->LeftOut());
        document.End();
        progress.Finished();
        return ConversionOutcome::Written;
    }

    // A tiled archive: the index, then the root, each tile's document after its parent's. One pipeline
    // for all of them, emptied at the end of each tile, before the next entry begins.
    // The features left out shape no tile; they are named with those the writing leaves out.
    TilePlan plan = PlanTiles(set, records, settings.height, settings.tileSize, settings.rings, transform,
                              set.GetCount() >= kPipelineFrom ? planWorkers : 0, &report.noNumbers,
                              settings.progress);
    if (plan.notTransformed) return ConversionOutcome::NotTransformed;
    report.leftOut.Merge(plan.leftOut);
    const std::vector<RegionBox> regions = TileRegions(plan.tiles);
    document.Index(plan.tiles, regions);
    startPipeline(static_cast<std::size_t>(set.GetCount()));
    for (std::size_t t = 0; t < plan.tiles.size(); ++t) {
        const Tile& tile = plan.tiles[t];
        kmz->BeginEntry(TileEntryPath(tile));
        document.BeginTile(t == 0 ? nullptr : &regions[t]);
        for (const int index : tile.features) {
            if (StopRequested(settings.stop)) return ConversionOutcome::Cancelled;
            const std::size_t place = static_cast<std::size_t>(index);
            const double* planned = place < plan.heights.size() ? &plan.heights[place] : nullptr;
            if (!writeFeature(*plan.features[place], planned)) return ConversionOutcome::NotTransformed;
        }
        if (!finishPipeline()) return ConversionOutcome::NotTransformed;
        document.End();
    }
    if (pipeline) report.leftOut.Merge(pipeline->LeftOut());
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

ConversionOutcome Convert(const ConversionRequest& request, IMessageSink& sink) {
    // The numbers as they will be used; a text that reads as something else is named before
    // anything is converted.
    const NumberReading numbers = ReadNumbers(request);
    if (!numbers.warning.empty()) sink.ShowWarning(numbers.warning);

    const ShapefilePaths paths = ShapefilePaths::For(request.shpPath);
    bool never = false;
    bool* stop = request.stop ? request.stop : &never;
    RunSources sources;
    sources.layer = std::make_unique<CShapeLayer>(kShapeLayerName, paths.shp);
    sources.layer->Open(stop, request.progress, true);
    // The whole layer is read: Load takes no extent, so it gets an all-zero one.
    const GeoRect noExtent;
    sources.layer->Load(&noExtent, stop, request.progress, true);
    if (StopRequested(stop)) return Refuse(Cancelled(request.kmlPath), sink);

    // The writing asks for each feature's row once, in turn: the table keeps the current row
    // only, so a city-wide layer does not keep every row in memory.
    sources.table = std::make_unique<CDbfTable>(kAttributeTableName, paths.table, RowCache::CurrentRow);
    sources.table->Open(stop, nullptr);
    sources.layer->SetAttributeSource(sources.table.get());
    // A layer that memory ran out for holds less than its file: it is not written.
    if (sources.layer->OutOfMemory() || sources.table->OutOfMemory())
        return Refuse({ConversionOutcome::NoMemory, NoMemoryReason(paths.shp)}, sink);

    auto* set = static_cast<CGeometrySet*>(sources.layer->GetContent());
    if (set == nullptr && !sources.layer->HeaderRead()) {
        return Refuse({ConversionOutcome::NotOpened,
                       paths.shp + ": not a shapefile that can be read, or its .shx index is missing"},
                      sink);
    }
    if (set == nullptr || set->GetGeometryKind() != kGeometryPolygon) {
        return Refuse({ConversionOutcome::NotPolygon, paths.shp + ": holds " + sources.layer->GetShapeTypeName() +
                                                          " shapes; only polygons are converted"},
                      sink);
    }

    // Without a .prj nothing says where the coordinates are; most likely they land off the map.
    if (paths.prj.empty()) {
        GeoRect bounds;
        sources.layer->GetBounds(bounds);
        if (!LooksLikeLongitudeLatitude(bounds)) sink.ShowWarning(warning::kUnplaced);
    }

    // The .prj is read before the output is touched, so a bad one leaves any older document.
    CWgs84Transform transform;
    if (request.coordinates == CoordinateHandling::ToWgs84) {
        switch (transform.Open(paths.prj)) {
            case PrjVerdict::NotUnderstood:
                return Refuse({ConversionOutcome::PrjNotUnderstood, paths.prj + ": not a coordinate system PROJ reads"},
                              sink);
            case PrjVerdict::NoTransformation:
                return Refuse({ConversionOutcome::NotTransformed, NoTransformationReason(paths.prj, transform)}, sink);
            case PrjVerdict::None:
            case PrjVerdict::Wgs84:
            case PrjVerdict::Transformed:
                break;
        }
    }

    // The request read against the table, before the output is touched.
    auto* records = static_cast<CRecordSet*>(sources.table->GetContent());
    SettingsReading reading =
        ReadSettings(request, numbers, SettingsSources{sources.table.get(), records, paths.table, paths.cpg}, sink);
    if (reading.refusal && !MessageRowFor(reading.refusal->outcome).late) return Refuse(*reading.refusal, sink);

    // What the placemarks carry from their rows, in the table's own encoding, and their
    // colours: fixed, or from a field's values read in one pass over the table.
    CFeatureText featureText;
    CPolygonStyles styles;
    CLeftOutLog noDates;
    if (reading.settings) {
        const ConversionSettings& settings = *reading.settings;
        if (records) featureText.Prepare(settings.text, *records, *settings.decoder);
        // A field's classes and a tile plan are steps of their own before the writing: the
        // window hears of them from their start (the plan says how far it is).
        const bool tiled = settings.tiles || IsTilesetPath(request.kmlPath);
        const bool preparing = settings.progress && (settings.colours.colorByField >= 0 || tiled);
        if (preparing) PostWindowMessage(settings.progress, kPrepareProgressMessage, 0, nullptr);
        styles.Prepare(settings.colours, sources.table.get(), records, set->GetCount(), *settings.decoder);
        if (preparing && !tiled) PostWindowMessage(settings.progress, kPrepareProgressMessage, 100, nullptr);
        if (records) noDates = RecordsOfNoDate(*sources.table, *records, DateReadingFields(settings));
    }

    // A target ending in tileset.json is a 3D Tiles folder, written on a road of its own.
    if (IsTilesetPath(request.kmlPath)) {
        CTilesetFolder folder;
        if (!folder.Open(request.kmlPath)) return Refuse({ConversionOutcome::NotAccessed, folder.FailureReason()}, sink);
        if (reading.refusal) return Refuse(*reading.refusal, sink);
        const ConversionSettings& settings = *reading.settings;
        TilesetReport report;
        const ConversionOutcome written = WriteTileset(
            folder, settings, TilesetSources{set, records, transform.Active() ? &transform : nullptr, &styles},
            CThreadBudget::ForThisProcess().Workers(), report);
        switch (written) {
            case ConversionOutcome::Written: break;
            case ConversionOutcome::Cancelled: return Refuse(Cancelled(settings.outputPath), sink);
            case ConversionOutcome::NotTransformed:
                return Refuse({written, paths.prj + ": a vertex has no longitude and latitude in WGS 84 (" +
                                            transform.SystemName() + ")"},
                              sink);
            default: return Refuse({written, report.reason}, sink);
        }
        CLeftOutLog leftOut = sources.layer->GetLeftOut();
        leftOut.Merge(report.leftOut);
        if (leftOut.Count() > 0) sink.ShowWarning(LeftOutWarning(leftOut));
        if (set->GetCount() == 0 && leftOut.Count() == 0) sink.ShowWarning(warning::kNoFeatures);
        if (report.noNumbers.Count() > 0) sink.ShowWarning(NoNumberWarning(report.noNumbers, request.fieldName));
    if (report.grounded.Count() > 0) sink.ShowWarning(GroundedWarning(report.grounded));
        return ConversionOutcome::Written;
    }

    COutputFile out;
    if (!out.Open(request.kmlPath, paths.Inputs()))
        return Refuse({ConversionOutcome::NotAccessed, out.FailureReason()}, sink);
    if (reading.refusal) {
        out.Abandon();
        return Refuse(*reading.refusal, sink);
    }
    const ConversionSettings& settings = *reading.settings;
    // One budget for the run's threads. The tile plan runs alone, before anything is written,
    // and may have all of it; the archive's deflating and the placemarks' formatting run at
    // the same time and share it.
    CThreadBudget budget = CThreadBudget::ForThisProcess();
    // A .kmz target is an archive around the document, deflated on its share of the budget:
    // the document goes into the archive, the archive into the file.
    std::unique_ptr<CKmzOutput> kmz;
    if (settings.kmz) kmz = std::make_unique<CKmzOutput>(out, budget.Take(kDeflateWorkers));
    IByteSink& document = kmz ? static_cast<IByteSink&>(*kmz) : out;
    WritingReport report;
    const ConversionOutcome written =
        WriteDocument(document, *set, records, settings, transform.Active() ? &transform : nullptr, featureText,
                      styles, kmz.get(), budget.Left(), budget.Workers(), report);
    if (written != ConversionOutcome::Written) {
        // Nothing writes into the file once the archive is let go.
        kmz.reset();
        out.Abandon();
        if (written == ConversionOutcome::Cancelled) return Refuse(Cancelled(settings.outputPath), sink);
        return Refuse({ConversionOutcome::NotTransformed, paths.prj + ": a vertex has no longitude and latitude in WGS 84 (" +
                                                              transform.SystemName() + ")"},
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
    if (!settings.tiles && set->GetCount() > kTilesAdvisedFrom) {
        sink.ShowWarning(std::to_string(set->GetCount()) +
                         " placemarks in one document are more than globe viewers draw smoothly; a .kmz target "
                         "with --tiles cuts it into tiles that load as they come into view");
    }
    // Nothing left out in silence: what the layer could not read and what the writer could
    // not draw, in record order.
    CLeftOutLog leftOut = sources.layer->GetLeftOut();
    leftOut.Merge(report.leftOut);
    if (leftOut.Count() > 0) sink.ShowWarning(LeftOutWarning(leftOut));
    // A layer of no records gives a document of no placemarks: valid, but most likely not
    // what was meant.
    if (set->GetCount() == 0 && leftOut.Count() == 0) sink.ShowWarning(warning::kNoFeatures);
    if (report.noNumbers.Count() > 0) sink.ShowWarning(NoNumberWarning(report.noNumbers, request.fieldName));
    if (report.grounded.Count() > 0) sink.ShowWarning(GroundedWarning(report.grounded));
    if (noDates.Count() > 0) sink.ShowWarning(NoDateWarning(noDates));
    const CLeftOutLog& noTime = featureText.NoTime();
    if (noTime.Count() > 0) sink.ShowWarning(NoTimeWarning(noTime, request));
    const CLeftOutLog& repaired = featureText.Repaired();
    if (repaired.Count() > 0) {
        sink.ShowWarning(std::to_string(repaired.Count()) + (repaired.Count() == 1 ? " value" : " values") +
                         " held bytes that are no character in " + settings.encoding.name +
                         ", or characters XML forbids, written as U+FFFD (the first in record " +
                         std::to_string(repaired.First().front().record) + ")");
    }
    return ConversionOutcome::Written;
}

}  // namespace

ConversionOutcome RunConversion(const ConversionRequest& request, IMessageSink& sink) {
    if (!FileExists(request.shpPath)) {
        return Refuse({ConversionOutcome::NotFound,
                       request.shpPath.empty() ? std::string("no shapefile named") : request.shpPath + ": no such file"},
                      sink);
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
