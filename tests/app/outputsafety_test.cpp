// A document's older version survives a conversion whose output cannot be written whole.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/convert.h"
#include "platform/signals.h"
#include "tests/support/messages.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

// A polygon layer big enough that its document exceeds a few kilobytes.
void WriteLargeLayer(const std::string& shp) {
    std::vector<shapewriter::Shape> shapes;
    // Both tests leave 64 KiB for the document. Spread over 2000 records that is about 33 bytes
    // each, so the document has to outgrow it; keep the two numbers in step.
    for (int i = 0; i < 2000; ++i) {
        shapes.push_back({{shapewriter::Rectangle(i, i, i + 0.5, i + 0.5)}});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(shp, shapewriter::kPolygon, shapes));
}

// Runs a conversion in a child process under a file-size limit and returns its messages
// through a pipe, one per line.
std::string ConvertUnderFileSizeLimit(const std::string& shp, const std::string& kml, rlim_t limit) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    // The limit and the ignored signal belong to a process, so setting them in a child leaves the
    // other tests as they were.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        rlimit rl{limit, limit};
        // The limit counts for regular files and not for pipes, so the messages still get through.
        // Passing it raises SIGXFSZ, which by default ends the process; once that is ignored, the
        // write fails with an error that the conversion can report.
        setrlimit(RLIMIT_FSIZE, &rl);
        // As the programs' main does.
        IgnoreFileSizeSignal();
        struct PipeSink : IMessageSink {
            int fd;
            void ShowMessage(const char* text) override {
                std::string line = std::string(text) + "\n";
                (void)!write(fd, line.data(), line.size());
            }
        } sink;
        sink.fd = fds[1];
        ConversionRequest r;
        r.shpPath = shp;
        r.kmlPath = kml;
        r.heightText = "1";
        r.scaleText = "1";
        RunConversion(r, sink);
        // Leaves without running exit handlers or flushing stdio buffers inherited from the test
        // process. The status is 0 whatever the outcome, so the messages and the files decide the
        // test.
        _exit(0);
    }
    // As long as this copy of the write end is open, the read loop below would never see the end
    // of the messages.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Comes after the reading, so a child that fills the pipe is not left blocked while its parent
    // waits for it.
    waitpid(pid, &status, 0);
    // A killed child adds text that no expected message contains, so the comparison fails and
    // names the signal.
    if (!WIFEXITED(status)) out += "child killed by signal " + std::to_string(WTERMSIG(status));
    return out;
}

TEST(OutputSafety, FileSizeLimitKeepsTheOlderDocumentAndSaysSo) {
    TestDir dir;
    WriteLargeLayer(dir.File("big.shp"));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("big.kml"), "older document"));
    // The layer and the older document were written by the test process, outside the limit, which
    // therefore meets only what the conversion writes.
    EXPECT_EQ(ConvertUnderFileSizeLimit(dir.File("big.shp"), dir.File("big.kml"), 64 * 1024),
              "Kml file is not written.\n");
    EXPECT_EQ(ReadFileBytes(dir.File("big.kml")), "older document");
    // A temporary file left behind would be a fourth entry.
    EXPECT_EQ(ListFolder(dir.Path()).size(), 3u) << "only big.shp, big.shx and big.kml remain";
}

TEST(OutputSafety, FullFilesystemKeepsTheOlderDocumentAndSaysSo) {
    TestDir dir;
    const std::string mnt = dir.File("small");
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    // A file system of its own, 64 KiB in size, can be filled without touching the disk that holds
    // the test folder.
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights)";
    }
    // The layer stays outside the small mount, so that the space there is left to the older
    // document and the new one.
    WriteLargeLayer(dir.File("big.shp"));
    const std::string target = mnt + "/big.kml";
    ASSERT_TRUE(shapewriter::WriteText(target, "older document"));
    ConversionRequest r;
    r.shpPath = dir.File("big.shp");
    r.kmlPath = target;
    RecordingSink sink;
    const ConversionOutcome outcome = RunConversion(r, sink);
    // The contents of a tmpfs vanish when it is unmounted, so the results are gathered first and
    // compared afterwards. Unmounting before the checks also frees the folder before TestDir goes
    // out of scope.
    const std::string after = ReadFileBytes(target);
    const std::vector<std::string> left = ListFolder(mnt);
    umount(mnt.c_str());
    EXPECT_EQ(outcome, ConversionOutcome::NotWritten);
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Kml file is not written."}));
    EXPECT_EQ(after, "older document");
    EXPECT_EQ(left, std::vector<std::string>{"big.kml"});
}

}  // namespace
