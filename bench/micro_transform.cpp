// Vertices of a UTM city to WGS84 longitude and latitude: PROJ point by point, and the
// answers for six-decimal text from cells of PROJ's own answers.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "bench/city.h"
#include "spatial/reproject.h"

namespace {

// The UTM city's .prj, opened once; null when PROJ is not there.
CWgs84Transform* UtmTransform() {
    static const std::unique_ptr<CWgs84Transform> transform = []() -> std::unique_ptr<CWgs84Transform> {
        std::error_code ec;
        const std::string base = (std::filesystem::temp_directory_path(ec) / "vantrel-micro-utm").string();
        if (!WriteCity(1, base, 1, CityCoordinates::Utm)) return nullptr;
        auto opened = std::make_unique<CWgs84Transform>();
        const bool active = opened->Open(base + ".prj") == PrjVerdict::Transformed;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) std::filesystem::remove(base + ext, ec);
        return active ? std::move(opened) : nullptr;
    }();
    return transform.get();
}

// Buildings of five vertices a few metres apart, spread over 30 km of zone 32N.
void Buildings(std::vector<double>& x, std::vector<double>& y) {
    std::mt19937_64 rng(11);
    auto unit = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
    for (int b = 0; b < 4096 / 5; ++b) {
        const double e = 550000.0 + 30000.0 * unit(), n = 5920000.0 + 30000.0 * unit();
        for (double d : {0.0, 12.5, 25.0, 12.5, 0.0}) {
            x.push_back(e + d);
            y.push_back(n + (d == 12.5 ? 9.5 : 0.0));
        }
    }
}

template <bool ForText>
void TransformCity(benchmark::State& state) {
    CWgs84Transform* transform = UtmTransform();
    if (!transform) {
        state.SkipWithError("PROJ is not installed");
        return;
    }
    std::vector<double> sourceX, sourceY;
    Buildings(sourceX, sourceY);
    std::vector<double> x, y;
    for (auto _ : state) {
        x = sourceX;
        y = sourceY;
        for (std::size_t at = 0; at < x.size(); at += 5) {
            bool approximate = false;
            const bool done = ForText ? transform->TransformForText(&x[at], &y[at], &x[at], &y[at], 5, approximate)
                                      : transform->Transform(&x[at], &y[at], 5);
            benchmark::DoNotOptimize(done);
        }
        benchmark::DoNotOptimize(x.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sourceX.size()));
}

void BM_Transform_Proj(benchmark::State& state) { TransformCity<false>(state); }
BENCHMARK(BM_Transform_Proj);

void BM_Transform_ForText(benchmark::State& state) { TransformCity<true>(state); }
BENCHMARK(BM_Transform_ForText);

}  // namespace
