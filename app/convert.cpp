#include "app/convert.h"

#include <memory>

#include "app/kmlwriter.h"
#include "app/outputfile.h"
#include "common/fileutil.h"
#include "spatial/records.h"
#include "spatial/sources.h"

std::string TablePathFor(const std::string& shpPath) {
    return GetPathWithoutExtension(shpPath) + ".dbf";
}

namespace {

// The sources of one run. The table goes before the layer, whatever path the run takes.
struct RunSources {
    std::unique_ptr<CShapeLayer> layer;
    std::unique_ptr<CDbfTable> table;
    ~RunSources() {
        table.reset();
        layer.reset();
    }
};

// Writes the whole document; false when the field of field mode is not in the table.
bool WriteDocument(COutputFile& out, CGeometrySet& set, CDbfRecordSet* records,
                   const ConversionRequest& request) {
    WriteUtf8Text(out, kml::kHeader);
    WriteUtf8Text(out, kml::kStyle);
    FeatureCursor cursor = set.Begin();

    const bool fieldMode = request.mode == HeightMode::Field;
    const int field = records ? records->GetFieldIndex(request.fieldName) : -1;
    if (fieldMode && field < 0) return false;

    double height = TextToNumber(request.heightText);
    const double scale = TextToNumber(request.scaleText);
    while (CFeature* feature = set.Next(cursor)) {
        auto& geometry = static_cast<CGeometry&>(*feature);
        CRecord* record = records ? records->GetById(geometry.GetId()) : nullptr;
        if (fieldMode) {
            // A feature the table has no row for stands on the ground.
            auto* attributes = static_cast<CAttributeRecord*>(record);
            height = attributes ? attributes->GetValueAsNumber(static_cast<std::uint32_t>(field)) * scale
                                : 0.0;
        }
        WritePlacemark(out, geometry, height);
    }
    WriteUtf8Text(out, kml::kFooter);
    return true;
}

ConversionOutcome Convert(const ConversionRequest& request, IMessageSink& sink) {
    bool stop = false;
    GeoRect extent;
    RunSources sources;
    sources.layer = std::make_unique<CShapeLayer>("shp", request.shpPath);
    sources.layer->Open(&stop, nullptr, true);
    sources.layer->Load(&extent, &stop, nullptr, true);

    sources.table = std::make_unique<CDbfTable>("map_attr", TablePathFor(request.shpPath));
    sources.table->Open(&stop, nullptr);
    sources.layer->SetAttributeSource(sources.table.get());

    auto* set = static_cast<CGeometrySet*>(sources.layer->GetContent());
    if (set == nullptr && !sources.layer->HeaderRead()) {
        sink.ShowMessage(msg::kShpNotOpened);
        return ConversionOutcome::NotOpened;
    }
    if (set == nullptr || set->GetGeometryKind() != kGeometryPolygon) {
        sink.ShowMessage(msg::kShpNotPolygon);
        return ConversionOutcome::NotPolygon;
    }

    COutputFile out;
    if (!out.Open(request.kmlPath)) {
        sink.ShowMessage(msg::kKmlNotAccessed);
        return ConversionOutcome::NotAccessed;
    }
    auto* records = static_cast<CDbfRecordSet*>(sources.table->GetContent());
    if (!WriteDocument(out, *set, records, request)) {
        out.Abandon();
        sink.ShowMessage(msg::kFieldNotFound);
        return ConversionOutcome::FieldNotFound;
    }
    if (!out.Commit()) {
        sink.ShowMessage(msg::kKmlNotWritten);
        return ConversionOutcome::NotWritten;
    }
    return ConversionOutcome::Written;
}

}  // namespace

ConversionOutcome RunConversion(const ConversionRequest& request, IMessageSink& sink) {
    if (!FileExists(request.shpPath)) {
        sink.ShowMessage(msg::kShpNotFound);
        return ConversionOutcome::NotFound;
    }
    const ConversionOutcome outcome = Convert(request, sink);
    sink.ShowMessage(msg::kCompleted);
    return outcome;
}
