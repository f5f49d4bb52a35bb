// Vertex lines: the number formatters side by side, and whole lines formatted and written
// through the document's output file.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "app/kml/kmlwriter.h"
#include "output/outputfile.h"
#include "app/kml/vertexformat.h"
#include "bench/vertexline.h"
#include "common/fixed6.h"

namespace {

// Longitudes and latitudes of a city, with every bit of the mantissa in use, and building
// heights, one per run of eight vertices as in a placemark; a few thousand, so they stay in
// the cache as one placemark's vertices do.
struct Vertex {
    double x, y, h;
};

const std::vector<Vertex>& Vertices() {
    static const std::vector<Vertex> vertices = [] {
        std::mt19937_64 rng(7);
        auto unit = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
        std::vector<Vertex> v(4096);
        double height = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i % 8 == 0) height = 3.2 + 40.0 * unit();
            v[i] = {9.8 + 0.4 * unit(), 53.4 + 0.3 * unit(), height};
        }
        return v;
    }();
    return vertices;
}

template <typename Format>
void FormatNumbers(benchmark::State& state, Format format) {
    const std::vector<Vertex>& vertices = Vertices();
    char buffer[kFixed6MaxChars + 8];
    std::size_t i = 0;
    for (auto _ : state) {
        char* end = format(buffer, vertices[i].x);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
        i = (i + 1) % vertices.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Number_FormatFixed6(benchmark::State& state) {
    FormatNumbers(state, [](char* out, double v) { return FormatFixed6(out, v); });
}
BENCHMARK(BM_Number_FormatFixed6);

void BM_Number_ToChars(benchmark::State& state) {
    FormatNumbers(state, [](char* out, double v) {
        return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
    });
}
BENCHMARK(BM_Number_ToChars);

void BM_Number_Snprintf(benchmark::State& state) {
    FormatNumbers(state, [](char* out, double v) {
        return out + std::snprintf(out, kFixed6MaxChars + 8, "%.6f", v);
    });
}
BENCHMARK(BM_Number_Snprintf);

// Lines formatted into a string that is emptied now and then, as a writer's buffer is.
void BM_VertexLine_Format(benchmark::State& state) {
    const std::vector<Vertex>& vertices = Vertices();
    std::string out;
    out.reserve(1 << 16);
    std::size_t i = 0;
    for (auto _ : state) {
        const Vertex& v = vertices[i];
        AppendVertexLine(out, v.x, v.y, v.h);
        if (out.size() > 60000) out.clear();
        i = (i + 1) % vertices.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VertexLine_Format);

// Lines formatted into a chunk of the writer's own, handed to the output file whenever it
// fills, as the placemark writer does, and written to disk (a temporary file that is dropped
// at the end), write system calls included.
void BM_VertexLine_FormatAndWrite(benchmark::State& state) {
    const std::vector<Vertex>& vertices = Vertices();
    std::error_code ec;
    const std::string path =
        (std::filesystem::temp_directory_path(ec) / "vantrel-micro-lines.kml").string();
    COutputFile file;
    if (!file.Open(path)) {
        state.SkipWithError("cannot open a temporary output file");
        return;
    }
    std::string chunk;
    constexpr std::size_t kChunk = 64 * 1024;
    chunk.reserve(kChunk);
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const Vertex& v = vertices[i];
        const std::size_t before = chunk.size();
        AppendVertexLine(chunk, v.x, v.y, v.h);
        bytes += static_cast<std::int64_t>(chunk.size() - before);
        if (chunk.size() >= kChunk - 128) {
            file.Write(chunk);
            chunk.clear();
        }
        i = (i + 1) % vertices.size();
    }
    file.Write(chunk);
    file.Abandon();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_VertexLine_FormatAndWrite);

// The other pieces of the document (a placemark head here) pass through the UTF-8 writer,
// which must let ASCII through untouched.
void BM_Piece_WriteUtf8Text(benchmark::State& state) {
    std::error_code ec;
    const std::string path =
        (std::filesystem::temp_directory_path(ec) / "vantrel-micro-pieces.kml").string();
    COutputFile file;
    if (!file.Open(path)) {
        state.SkipWithError("cannot open a temporary output file");
        return;
    }
    for (auto _ : state) WriteUtf8Text(file, kml::kPlacemarkHead);
    file.Abandon();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kml::kPlacemarkHead.size()));
}
BENCHMARK(BM_Piece_WriteUtf8Text);

}  // namespace
