// zip-bench DOCUMENT [--level L] [--workers W] [--chunk BYTES] [--runs N] [--out ARCHIVE]
//
// Times the archive writer alone: DOCUMENT (a KML document from vantrel-cli, say) is read
// into memory first, then written as an archive's doc.kml in pieces of 256 KiB, the size
// of the placemark pipeline's batches, into a sink that only counts the bytes (or into
// ARCHIVE, to look at it). Prints the best and the median of N runs (default 5) in MB/s of
// the document, and the archive's size against the document's. L is ISA-L's level, 0 to 3
// (default 1, as conversions use).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/zipwriter.h"

namespace {

class CCountingSink : public IByteSink {
public:
    void Write(std::string_view bytes) override { size += bytes.size(); }
    std::size_t size = 0;
};

class CFileSink : public IByteSink {
public:
    explicit CFileSink(std::FILE* file) : m_file(file) {}
    void Write(std::string_view bytes) override {
        m_ok = m_ok && std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
    }
    bool Ok() const { return m_ok; }

private:
    std::FILE* m_file;
    bool m_ok = true;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: zip-bench DOCUMENT [--level L] [--workers W] [--chunk BYTES] [--runs N] [--out ARCHIVE]\n");
    return 2;
}

void WriteArchive(IByteSink& sink, const std::string& document, const ZipOptions& options) {
    constexpr std::size_t kPiece = 256u << 10;
    CZipWriter zip(sink, options);
    zip.BeginEntry("doc.kml");
    for (std::size_t at = 0; at < document.size(); at += kPiece) {
        zip.Write(std::string_view(document).substr(at, kPiece));
    }
    zip.Finish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) return Usage();
    ZipOptions options;
    int runs = 5;
    const char* out = nullptr;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--level") {
            options.level = static_cast<int>(value);
        } else if (option == "--workers") {
            options.workers = static_cast<unsigned>(value);
        } else if (option == "--chunk") {
            options.chunkSize = static_cast<std::size_t>(value);
        } else if (option == "--runs" && value > 0) {
            runs = static_cast<int>(value);
        } else if (option == "--out") {
            out = argv[i + 1];
        } else {
            return Usage();
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in.good()) {
        std::fprintf(stderr, "zip-bench: cannot read %s\n", argv[1]);
        return 1;
    }

    if (out) {
        std::FILE* file = std::fopen(out, "wb");
        if (!file) {
            std::fprintf(stderr, "zip-bench: cannot write %s\n", out);
            return 1;
        }
        CFileSink sink(file);
        WriteArchive(sink, document, options);
        if (std::fclose(file) != 0 || !sink.Ok()) {
            std::fprintf(stderr, "zip-bench: cannot write %s\n", out);
            return 1;
        }
    }

    std::vector<double> seconds;
    std::size_t archive = 0;
    for (int run = 0; run < runs; ++run) {
        CCountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        WriteArchive(sink, document, options);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        archive = sink.size;
    }
    std::sort(seconds.begin(), seconds.end());
    const double megabytes = static_cast<double>(document.size()) / 1e6;
    std::printf(
        "level %d workers %u chunk %zu: %.1f MB -> %.1f MB (%.4f), best %.3f s %.0f MB/s, median %.3f s %.0f MB/s\n",
        options.level, options.workers, options.chunkSize, megabytes, static_cast<double>(archive) / 1e6,
        static_cast<double>(archive) / static_cast<double>(document.size()), seconds.front(),
        megabytes / seconds.front(), seconds[seconds.size() / 2], megabytes / seconds[seconds.size() / 2]);
    return 0;
}
