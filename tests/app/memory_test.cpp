// Memory that runs out during a conversion: one message, no document, the older one kept and
// no temporary file, wherever it ran out (the layer's store, shapelib, the writer, a worker
// thread, PROJ). Each run is a child process under an address-space limit a little above what
// it already has.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/prjtexts.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZED 1
#endif
#endif

namespace {

using Messages = std::vector<std::string>;


constexpr std::size_t kMiB = std::size_t{1} << 20;

// 40 rings of 25,000 vertices: 16 MB of coordinates, which the layer holds in memory of its own.
void WriteHeavyLayer(const std::string& shp) {
    std::vector<shapewriter::Shape> shapes;
    for (int i = 0; i < 40; ++i) {
        shapewriter::Ring ring;
        for (int v = 0; v < 24999; ++v) ring.push_back({500000.0 + i * 100 + v * 1e-3, 5000000.0 - v * 1e-3});
        ring.push_back(ring.front());
        shapes.push_back({{ring}});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(shp, shapewriter::kPolygon, shapes));
}

// 20,000 squares: enough that two threads load the layer and workers write it.
void WriteManyFeatures(const std::string& shp) {
    std::vector<shapewriter::Shape> shapes;
    for (int i = 0; i < 20000; ++i) {
        shapes.push_back({{shapewriter::Rectangle(500000.0 + i, 5000000.0, 500000.5 + i, 5000000.5)}});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(shp, shapewriter::kPolygon, shapes));
}

// The bytes of the address space the process has mapped.
std::size_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

struct LimitedRun {
    int outcome = -1;        // the ConversionOutcome, or -1 when the child did not exit
    Messages messages;       // what the sink was shown, in order
    std::string reasons;     // the failures' reasons
    std::string stderrText;  // what reached standard error
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Converts in a child allowed `margin` more bytes of address space than it has at the start.
// Unused in a sanitizer's build, where no such limit can be set.
[[maybe_unused]] LimitedRun ConvertUnderAddressLimit(const ConversionRequest& request, std::size_t margin) {
    int messages[2], errors[2];
    if (pipe(messages) != 0 || pipe(errors) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(messages[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        struct PipeSink : IMessageSink {
            int fd;
            void ShowMessage(const char* text) override {
                const std::string line = std::string("M ") + text + "\n";
                (void)!write(fd, line.data(), line.size());
            }
            void ShowFailure(const char* text, const std::string& reason) override {
                ShowMessage(text);
                const std::string line = "R " + reason + "\n";
                (void)!write(fd, line.data(), line.size());
            }
        } sink;
        sink.fd = messages[1];
        const rlim_t limit = static_cast<rlim_t>(MappedBytes() + margin);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        const ConversionOutcome outcome = RunConversion(request, sink);
        _exit(static_cast<int>(outcome));
    }
    close(messages[1]);
    close(errors[1]);
    LimitedRun run;
    const std::string lines = ReadAll(messages[0]);
    run.stderrText = ReadAll(errors[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.outcome = WEXITSTATUS(status);
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        if (line.rfind("M ", 0) == 0) run.messages.push_back(line.substr(2));
        if (line.rfind("R ", 0) == 0) run.reasons += line.substr(2);
        at = end + 1;
    }
    return run;
}

struct MemoryCase {
    const char* what;
    void (*write)(const std::string& shp);
    bool prj;
    std::size_t mustFailBelow;  // a margin below this cannot hold the layer
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.what; }

class OutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

// Whatever the limit, the run writes the whole document or none: never a document short of
// records with "Completed", never a crash, never a temporary file left, nothing on standard
// error; and below what the layer needs, it says that memory ran out.
TEST_P(OutOfMemory, WholeDocumentOrOneMessage) {
#ifdef VANTREL_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than any limit allows";
#else
    const MemoryCase& c = GetParam();
    TestDir dir;
    c.write(dir.File("city.shp"));
    if (c.prj) {
        ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), kUtm33nPrj));
    }
    ConversionRequest r;
    r.shpPath = dir.File("city.shp");
    r.kmlPath = dir.File("city.kml");
    r.heightText = "3";
    r.scaleText = "1";

    const LimitedRun unlimited = ConvertUnderAddressLimit(r, std::size_t{4} << 30);
    ASSERT_EQ(unlimited.outcome, static_cast<int>(ConversionOutcome::Written));
    const std::string document = ReadFileBytes(r.kmlPath);
    ASSERT_FALSE(document.empty());
    const std::vector<std::string> listing = ListFolder(dir.Path());

    for (const std::size_t margin :
         {1 * kMiB, 4 * kMiB, 8 * kMiB, 12 * kMiB, 16 * kMiB, 24 * kMiB, 32 * kMiB, 48 * kMiB, 64 * kMiB, 96 * kMiB}) {
        SCOPED_TRACE("margin " + std::to_string(margin / kMiB) + " MiB");
        ASSERT_TRUE(shapewriter::WriteText(r.kmlPath, "older document"));
        const LimitedRun run = ConvertUnderAddressLimit(r, margin);
        std::fprintf(stderr, "DEBUG margin %zu outcome %d\n", margin / kMiB, run.outcome);
        EXPECT_EQ(run.stderrText, "");
        EXPECT_EQ(ListFolder(dir.Path()), listing) << "no temporary file left";
        if (run.outcome == static_cast<int>(ConversionOutcome::Written)) {
            EXPECT_GE(margin, c.mustFailBelow) << "too little memory to hold the layer, and yet written";
            EXPECT_EQ(run.messages, Messages{"Completed"});
            EXPECT_TRUE(ReadFileBytes(r.kmlPath) == document) << "the whole document";
            continue;
        }
        ASSERT_EQ(run.outcome, static_cast<int>(ConversionOutcome::NoMemory)) << run.stderrText;
        EXPECT_EQ(run.messages, (Messages{"Memory is not enough."}));
        EXPECT_EQ(run.reasons, r.shpPath + ": Cannot allocate memory to convert it; no document is written");
        EXPECT_EQ(ReadFileBytes(r.kmlPath), "older document");
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfMemory,
    ::testing::Values(MemoryCase{"a layer of heavy rings", WriteHeavyLayer, false, 16 * kMiB},
                      MemoryCase{"a layer of heavy rings with a .prj", WriteHeavyLayer, true, 16 * kMiB},
                      MemoryCase{"many features, on several threads", WriteManyFeatures, false, 4 * kMiB}));

}  // namespace
