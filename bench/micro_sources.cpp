// The data library's reading paths on generated files: loading a shape layer, lazy row
// lookups in a dBASE record set, and the dialog's field list rebuilt on a keystroke.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/convert.h"
#include "app/fieldlist.h"
#include "app/sourcenames.h"
#include "bench/micro_data.h"
#include "spatial/detail/dbfrecordset.h"
#include "spatial/records.h"
#include "spatial/shapefilepaths.h"
#include "spatial/sources.h"

namespace {

// Open and Load of a CShapeLayer over a city of range(0) buildings; only Load is timed.
void BM_ShapeLayer_Load(benchmark::State& state) {
    const std::string& shp = MicroCity(static_cast<int>(state.range(0)));
    bool stop = false;
    std::int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto layer = std::make_unique<CShapeLayer>(kShapeLayerName, shp);
        if (!layer->Open(&stop, nullptr, true)) {
            state.SkipWithError("the city does not open");
            break;
        }
        state.ResumeTiming();
        records += layer->Load(nullptr, &stop, nullptr, true);
        state.PauseTiming();
        layer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(records);
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ShapeLayer_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The record set of the benchmark city's table, opened in table; null, and the benchmark
// skipped, when it does not open.
CDbfRecordSet* OpenCityRecords(benchmark::State& state, std::unique_ptr<CDbfTable>& table) {
    const std::string& shp = MicroCity(static_cast<int>(state.range(0)));
    bool stop = false;
    table = std::make_unique<CDbfTable>(kAttributeTableName, ShapefilePaths::For(shp).table);
    if (!table->Open(&stop, nullptr)) {
        state.SkipWithError("the table does not open");
        return nullptr;
    }
    return static_cast<CDbfRecordSet*>(table->GetContent());
}

// GetById of every row in order from an empty cache; the cache is emptied between passes,
// untimed.
void BM_DbfRecordSet_GetById(benchmark::State& state) {
    std::unique_ptr<CDbfTable> table;
    CDbfRecordSet* records = OpenCityRecords(state, table);
    if (!records) return;
    const int rows = static_cast<int>(state.range(0));
    std::int64_t read = 0;
    for (auto _ : state) {
        for (int id = 0; id < rows; ++id) {
            CRecord* record = records->GetById(id);
            benchmark::DoNotOptimize(record);
        }
        read += rows;
        state.PauseTiming();
        records->Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(read);
}
BENCHMARK(BM_DbfRecordSet_GetById)->Arg(100000)->Unit(benchmark::kMillisecond);

// The conversion's pattern: GetById of every row in order, the cache emptied before each
// lookup so that it holds the current row only, timed with the emptying.
void BM_DbfRecordSet_GetByIdAsConverted(benchmark::State& state) {
    std::unique_ptr<CDbfTable> table;
    CDbfRecordSet* records = OpenCityRecords(state, table);
    if (!records) return;
    const int rows = static_cast<int>(state.range(0));
    std::int64_t read = 0;
    for (auto _ : state) {
        for (int id = 0; id < rows; ++id) {
            if (records->GetCount() > 0) records->Clear();
            CRecord* record = records->GetById(id);
            benchmark::DoNotOptimize(record);
        }
        records->Clear();
        read += rows;
    }
    state.SetItemsProcessed(read);
}
BENCHMARK(BM_DbfRecordSet_GetByIdAsConverted)->Arg(100000)->Unit(benchmark::kMillisecond);

// One keystroke in the shapefile path box: the table beside the path opened, its non-text
// fields listed, the table closed. 200 N columns, as wide attribute exports have.
void BM_FieldList_PerKeystroke(benchmark::State& state) {
    const std::string& shp = MicroWideTable(200, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FieldListing listing = ListHeightFields(shp);
        if (listing.names.size() != 200) {
            state.SkipWithError("the wide table does not list 200 fields");
            break;
        }
        benchmark::DoNotOptimize(listing);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldList_PerKeystroke)->Arg(1000)->Arg(100000);

}  // namespace
