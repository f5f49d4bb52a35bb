// What the document is written to: a regular file (or a new name) through a temporary file
// that takes the older document's permissions and owner from the start; a device, a FIFO or
// standard output directly, as they stand; links followed, dangling ones too; folders, block
// devices, sockets and the conversion's own inputs refused; names and paths as long as the
// system allows; and no temporary file left behind by a signal, or for long by a run killed
// outright.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli.h"
#include "app/convert.h"
#include "output/outputfile.h"
#include "platform/signals.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using Messages = std::vector<std::string>;

const Messages kNotAccessed{"Kml file is not accessed."};

// city.shp, .shx, .dbf and .prj in the folder; the request converts it to kml.
void WriteCity(const TestDir& dir) {
    ASSERT_TRUE(
        shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon,
                                 {{{shapewriter::Rectangle(0, 0, 1, 1)}}, {{shapewriter::Rectangle(2, 0, 3, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("city.dbf"), {{"HEIGHT", 'N', 10, 2}}, {{"12"}, {"30"}}));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("city.prj"), shapewriter::kWgs84Prj));
}

ConversionRequest Request(const TestDir& dir, const std::string& kml) {
    return FixedHeightRequest(dir.File("city.shp"), kml, "5");
}

// The document the city gives, as written to a new regular file.
std::string CityDocument() {
    TestDir dir;
    WriteCity(dir);
    RecordingSink sink;
    EXPECT_EQ(RunConversion(Request(dir, dir.File("city.kml")), sink), ConversionOutcome::Written);
    return ReadFileBytes(dir.File("city.kml"));
}

// Everything that comes out of fd until it is closed, read on a thread of its own.
class Drain {
public:
    explicit Drain(int fd)
        : m_thread([this, fd] {
              char buffer[65536];
              ssize_t n;
              while ((n = read(fd, buffer, sizeof buffer)) > 0) m_bytes.append(buffer, static_cast<std::size_t>(n));
              close(fd);
          }) {}
    // Waits for the end of the bytes.
    const std::string& Bytes() {
        if (m_thread.joinable()) m_thread.join();
        return m_bytes;
    }
    ~Drain() { Bytes(); }

private:
    std::string m_bytes;
    std::thread m_thread;
};

struct NodeId {
    mode_t type;
    dev_t rdev;
    ino_t ino;
};

NodeId Node(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return {static_cast<mode_t>(st.st_mode & S_IFMT), st.st_rdev, st.st_ino};
}

bool operator==(const NodeId& a, const NodeId& b) { return a.type == b.type && a.rdev == b.rdev && a.ino == b.ino; }

// Each of these was replaced by a regular file holding the document.
TEST(OutputTargets, DevicesAndFifosAreWrittenIntoAndStayWhatTheyAre) {
    const std::string document = CityDocument();
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "through a symbolic link" : "by its own name");
        TestDir dir;
        WriteCity(dir);
        const std::string link = dir.File("link.kml");
        auto target = [&](const std::string& node) {
            if (!throughALink) return node;
            unlink(link.c_str());
            EXPECT_EQ(symlink(node.c_str(), link.c_str()), 0);
            return link;
        };

        // A node with the numbers of /dev/null: everything written vanishes.
        const std::string null = dir.File("null");
        if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            const NodeId before = Node(null);
            RecordingSink sink;
            EXPECT_EQ(RunConversion(Request(dir, target(null)), sink), ConversionOutcome::Written);
            EXPECT_EQ(sink.messages, Messages{"Completed"});
            EXPECT_TRUE(Node(null) == before) << "still the device";
        } else {
            ADD_FAILURE() << "cannot make a device node here (the tests run as root)";
        }

        // A FIFO that is read gets the whole document.
        const std::string fifo = dir.File("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        {
            const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            fcntl(reader, F_SETFL, 0);
            // A writer of the test's own until the conversion is done, so the reader does not
            // see the end of the bytes before the conversion's writer comes.
            const int holder = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(holder, 0);
            Drain drained(reader);
            RecordingSink sink;
            EXPECT_EQ(RunConversion(Request(dir, target(fifo)), sink), ConversionOutcome::Written);
            close(holder);
            EXPECT_EQ(drained.Bytes(), document);
        }
        EXPECT_EQ(Node(fifo).type, static_cast<mode_t>(S_IFIFO));

        // A pipe, as /dev/stdout names it when standard output is one.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        {
            Drain drained(fds[0]);
            RecordingSink sink;
            EXPECT_EQ(RunConversion(Request(dir, target("/proc/self/fd/" + std::to_string(fds[1]))), sink),
                      ConversionOutcome::Written);
            close(fds[1]);
            EXPECT_EQ(drained.Bytes(), document);
        }
        if (throughALink) {
            EXPECT_EQ(Node(link).type, static_cast<mode_t>(S_IFLNK)) << "the link stays a link";
        }
        std::vector<std::string> expected = {"city.dbf", "city.prj", "city.shp", "city.shx", "fifo", "null"};
        if (throughALink) expected.insert(expected.begin() + 5, "link.kml");
        EXPECT_EQ(ListFolder(dir.Path()), expected) << "nothing else made";
    }
}

// A FIFO whose reader goes away while the document is written: with SIGPIPE ignored, as the
// dialog has it, the write fails and says so instead of ending the program.
TEST(OutputTargets, AFifoWhoseReaderLeavesIsNotWritten) {
    TestDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        IgnoreBrokenPipeSignal();
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        COutputFile out;
        if (reader < 0 || !out.Open(fifo)) _exit(3);
        close(reader);
        out.Write(std::string(3u << 20, 'x'));
        if (out.Commit()) _exit(4);
        _exit(out.FailureReason() == fifo + ": Broken pipe" ? 0 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Node(fifo).type, static_cast<mode_t>(S_IFIFO));
}

struct Refusal {
    const char* what;
    // Makes the node at path; false when this system cannot.
    std::function<bool(const std::string& path)> make;
    const char* reason;  // after the path and ": "
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class RefusedTargets : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedTargets, AreNotAccessedAndStayAsTheyWere) {
    const Refusal& c = GetParam();
    TestDir dir;
    WriteCity(dir);
    const std::string node = dir.File("target");
    if (!c.make(node)) GTEST_SKIP() << "cannot make " << c.what << " here";
    for (const bool throughALink : {false, true}) {
        const std::string path = throughALink ? dir.File("link.kml") : node;
        if (throughALink) {
            ASSERT_EQ(symlink("target", path.c_str()), 0);
        }
        const NodeId before = Node(node);
        const std::vector<std::string> listing = ListFolder(dir.Path());
        RecordingSink sink;
        EXPECT_EQ(RunConversion(Request(dir, path), sink), ConversionOutcome::NotAccessed);
        EXPECT_EQ(sink.messages, kNotAccessed);
        ASSERT_EQ(sink.reasons.size(), 1u);
        EXPECT_EQ(sink.reasons[0], path + ": " + c.reason);
        EXPECT_TRUE(Node(node) == before);
        EXPECT_EQ(ListFolder(dir.Path()), listing);
    }
}

bool MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTargets,
    ::testing::Values(
        Refusal{"a block device",
                [](const std::string& p) { return mknod(p.c_str(), S_IFBLK | 0660, makedev(7, 0)) == 0; },
                "is a block device"},
        Refusal{"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, "is a folder"},
        Refusal{"a FIFO that nothing reads", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; },
                "is a FIFO that nothing reads"},
        Refusal{"a socket", MakeSocket, "is a socket, not a file that can be written"}));

TEST(OutputTargets, DanglingLinksAreWrittenThroughNotReplaced) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        std::string written;                                     // the file that gets the document
    };
    const std::vector<Case> cases = {
        {"to a new name", {{"out.kml", "new.kml"}}, "new.kml"},
        {"to a new name in a folder, by a chain",
         {{"out.kml", "hop.kml"}, {"hop.kml", "sub/../sub/new.kml"}},
         "sub/new.kml"},
    };
    const std::string document = CityDocument();
    for (const Case& c : cases) {
        TestDir dir;
        WriteCity(dir);
        ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
        for (const auto& [name, to] : c.links) ASSERT_EQ(symlink(to.c_str(), dir.File(name).c_str()), 0);
        RecordingSink sink;
        EXPECT_EQ(RunConversion(Request(dir, dir.File("out.kml")), sink), ConversionOutcome::Written) << c.what;
        EXPECT_EQ(ReadFileBytes(dir.File(c.written)), document) << c.what;
        for (const auto& link : c.links) EXPECT_EQ(Node(dir.File(link.first)).type, static_cast<mode_t>(S_IFLNK));
    }
    TestDir dir;
    WriteCity(dir);
    ASSERT_EQ(symlink("b.kml", dir.File("a.kml").c_str()), 0);
    ASSERT_EQ(symlink("a.kml", dir.File("b.kml").c_str()), 0);
    RecordingSink sink;
    EXPECT_EQ(RunConversion(Request(dir, dir.File("a.kml")), sink), ConversionOutcome::NotAccessed);
    EXPECT_EQ(sink.reasons, Messages{dir.File("a.kml") + ": Too many levels of symbolic links"});
}

// Naming an input as the document's target would have replaced the shapefile.
TEST(OutputTargets, NoInputIsATarget) {
    struct Case {
        const char* target;
        const char* reason;
    };
    const Case cases[] = {
        {"city.shp", "is the shapefile being converted"}, {"city.shx", "is the shapefile's own .shx"},
        {"city.dbf", "is the shapefile's own .dbf"},      {"city.prj", "is the shapefile's own .prj"},
        {"link.kml", "is the shapefile's own .dbf"},      {"hard.kml", "is the shapefile's own .dbf"},
        {"city.cpg", "is the shapefile's own .cpg"},
    };
    for (const Case& c : cases) {
        TestDir dir;
        WriteCity(dir);
        ASSERT_TRUE(shapewriter::WriteText(dir.File("city.cpg"), "UTF-8"));
        ASSERT_EQ(symlink("city.dbf", dir.File("link.kml").c_str()), 0);
        ASSERT_EQ(link(dir.File("city.dbf").c_str(), dir.File("hard.kml").c_str()), 0);
        std::vector<std::string> bytes;
        for (const std::string& name : ListFolder(dir.Path())) bytes.push_back(ReadFileBytes(dir.File(name)));
        RecordingSink sink;
        EXPECT_EQ(RunConversion(Request(dir, dir.File(c.target)), sink), ConversionOutcome::NotAccessed) << c.target;
        EXPECT_EQ(sink.messages, kNotAccessed) << c.target;
        EXPECT_EQ(sink.reasons, Messages{dir.File(c.target) + ": " + c.reason});
        std::vector<std::string> after;
        for (const std::string& name : ListFolder(dir.Path())) after.push_back(ReadFileBytes(dir.File(name)));
        EXPECT_EQ(after, bytes) << c.target << ": every file as it was";
    }
    // An upper-case set, whose table the conversion finds in its own spelling.
    TestDir dir;
    WriteCity(dir);
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        ASSERT_EQ(std::rename(dir.File(std::string("city") + extension).c_str(),
                              dir.File(std::string("CITY") + extension).c_str()),
                  0);
    }
    ASSERT_EQ(std::rename(dir.File("CITY.shp").c_str(), dir.File("CITY.SHP").c_str()), 0);
    ASSERT_EQ(std::rename(dir.File("CITY.dbf").c_str(), dir.File("CITY.DBF").c_str()), 0);
    ConversionRequest r = Request(dir, dir.File("CITY.DBF"));
    r.shpPath = dir.File("CITY.SHP");
    RecordingSink sink;
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::NotAccessed);
    EXPECT_EQ(sink.reasons, Messages{dir.File("CITY.DBF") + ": is the shapefile's own .DBF"});
}

// The temporary name used to embed the target's, so a name near NAME_MAX, or a path near
// PATH_MAX, could not have one beside it.
TEST(OutputTargets, NamesAndPathsAsLongAsTheSystemAllows) {
    const std::string document = CityDocument();
    for (const std::size_t nameLength : {std::size_t{243}, std::size_t{255}}) {
        TestDir dir;
        WriteCity(dir);
        const std::string name = std::string(nameLength - 4, 'n') + ".kml";
        RecordingSink sink;
        EXPECT_EQ(RunConversion(Request(dir, dir.File(name)), sink), ConversionOutcome::Written) << nameLength;
        EXPECT_EQ(ReadFileBytes(dir.File(name)), document) << nameLength;
        EXPECT_EQ(ListFolder(dir.Path()).size(), 5u) << "the document and the city's four files";
    }
    for (const std::size_t pathLength : {std::size_t{4082}, std::size_t{4095}}) {
        TestDir dir;
        WriteCity(dir);
        std::string folder = dir.Path();
        // Folders of up to 200 bytes until a name of 50 to 250 bytes fills the path.
        while (pathLength - folder.size() > 250) {
            folder += "/" + std::string(std::min<std::size_t>(200, pathLength - folder.size() - 51), 'd');
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
        }
        const std::string target = folder + "/" + std::string(pathLength - folder.size() - 5, 'k') + ".kml";
        ASSERT_EQ(target.size(), pathLength);
        ASSERT_TRUE(shapewriter::WriteText(target, "older document"));
        RecordingSink sink;
        EXPECT_EQ(RunConversion(Request(dir, target), sink), ConversionOutcome::Written) << pathLength;
        EXPECT_EQ(ReadFileBytes(target), document) << pathLength;
        EXPECT_EQ(ListFolder(folder).size(), 1u) << "the document alone";
    }
}

struct Ownership {
    mode_t mode;
    uid_t uid;
    gid_t gid;
};

Ownership OwnershipOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// The document that replaces another was readable by everyone while it was written, and
// belonged to whoever wrote it.
TEST(OutputTargets, TheReplacementHasTheOlderDocumentsModeAndOwnerFromTheStart) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to others needs root";
    struct Case {
        mode_t mode;
        mode_t umask;
    };
    for (const Case& c : {Case{0600, 022}, Case{0640, 077}, Case{0604, 022}}) {
        const mode_t mode = c.mode;
        TestDir dir;
        const std::string target = dir.File("doc.kml");
        ASSERT_TRUE(shapewriter::WriteText(target, "older document"));
        ASSERT_EQ(chown(target.c_str(), 1234, 5678), 0);
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        const mode_t umaskBefore = umask(c.umask);
        COutputFile out;
        const bool opened = out.Open(target);
        umask(umaskBefore);
        ASSERT_TRUE(opened);
        const Ownership writing = OwnershipOf(out.TemporaryPath());
        EXPECT_EQ(writing.mode, mode) << "while it is written";
        EXPECT_EQ(writing.uid, 1234u);
        EXPECT_EQ(writing.gid, 5678u);
        out.Write("new");
        ASSERT_TRUE(out.Commit());
        const Ownership after = OwnershipOf(target);
        EXPECT_EQ(after.mode, mode);
        EXPECT_EQ(after.uid, 1234u);
        EXPECT_EQ(after.gid, 5678u);
        EXPECT_EQ(ReadFileBytes(target), "new");
    }

    // A user who may not give the file its group still replaces it, with its own group. The
    // folder is made under the system's temporary folder: the tests' own may sit in a tree that
    // other users cannot enter.
    TestDir dir(std::filesystem::temp_directory_path());
    chmod(dir.Path().c_str(), 0777);
    const std::string target = dir.File("doc.kml");
    ASSERT_TRUE(shapewriter::WriteText(target, "older document"));
    ASSERT_EQ(chown(target.c_str(), 65534, 0), 0);
    ASSERT_EQ(chmod(target.c_str(), 0660), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        if (access(dir.Path().c_str(), W_OK | X_OK) != 0) _exit(6);
        COutputFile out;
        if (!out.Open(target)) _exit(4);
        out.Write("new");
        _exit(out.Commit() ? 0 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 6) GTEST_SKIP() << "other users cannot enter " << dir.Path();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(OwnershipOf(target).mode, 0660u);
    EXPECT_EQ(OwnershipOf(target).uid, 65534u);
}

// A child that opens the document, writes part of it and then meets the signal.
int InterruptedWrite(const std::string& target, int signal, bool removalInstalled) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (removalInstalled) RemoveTemporaryFilesOnSignals();
        COutputFile out;
        if (!out.Open(target)) _exit(3);
        out.Write(std::string(3u << 20, 'x'));
        raise(signal);
        _exit(0);  // a signal that does not end the program
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(OutputTargets, SignalsThatEndTheProgramRemoveTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TestDir dir;
        const std::string target = dir.File("doc.kml");
        ASSERT_TRUE(shapewriter::WriteText(target, "older document"));
        const int status = InterruptedWrite(target, signal, true);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended by signal " << signal;
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"doc.kml"}) << signal;
        EXPECT_EQ(ReadFileBytes(target), "older document") << signal;
    }
    // An ignored signal stays ignored: the run goes on.
    TestDir dir;
    const std::string target = dir.File("doc.kml");
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGHUP, SIG_IGN);
        _exit(WEXITSTATUS(InterruptedWrite(target, SIGHUP, true)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(OutputTargets, ARunKilledOutrightLeavesAFileTheNextRunRemoves) {
    TestDir dir;
    const std::string target = dir.File("doc.kml");
    ASSERT_TRUE(shapewriter::WriteText(target, "older document"));

    // A run to the same target that is still going, whose file stays.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t live = fork();
    if (live == 0) {
        close(ready[0]);
        close(release[1]);
        COutputFile out;
        if (!out.Open(target)) _exit(3);
        const std::string name = out.TemporaryPath().substr(dir.Path().size() + 1) + "\n";
        (void)!write(ready[1], name.data(), name.size());
        char byte;
        (void)!read(release[0], &byte, 1);
        _exit(0);  // leaves its file: it never gets to remove it
    }
    close(ready[1]);
    close(release[0]);
    char buffer[256] = {};
    ASSERT_GT(read(ready[0], buffer, sizeof buffer - 1), 0);
    const std::string liveName = std::string(buffer).substr(0, std::string(buffer).find('\n'));

    // Two runs killed outright, one to the same target and one to another beside it.
    const int killed = InterruptedWrite(target, SIGKILL, true);
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);
    ASSERT_EQ(InterruptedWrite(dir.File("other.kml"), SIGKILL, true), killed);
    const std::vector<std::string> before = ListFolder(dir.Path());
    ASSERT_EQ(before.size(), 4u) << "the older document and three temporary files";

    // The next run to doc.kml removes the killed run's file; other.kml's and the live run's stay.
    {
        COutputFile out;
        ASSERT_TRUE(out.Open(target));
        out.Write("new");
        ASSERT_TRUE(out.Commit());
    }
    const std::vector<std::string> after = ListFolder(dir.Path());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(std::find(after.begin(), after.end(), liveName), after.end()) << "the live run's file";
    // The one removed has the live run's prefix, which names the target and the machine.
    const std::string prefix = liveName.substr(0, liveName.rfind('.', liveName.find('-', 10)) + 1);
    for (const std::string& name : before) {
        if (std::find(after.begin(), after.end(), name) != after.end()) continue;
        EXPECT_EQ(name.substr(0, prefix.size()), prefix) << name;
        EXPECT_NE(name, liveName);
    }
    close(release[1]);
    close(ready[0]);
    int status = 0;
    waitpid(live, &status, 0);
    EXPECT_EQ(ReadFileBytes(target), "new");
}

// Runs body in a child whose standard output is fd (closed when fd is -1); the child's exit
// status, and the reasons the conversion gave, through a pipe.
int WithStandardOutput(int fd, const std::function<int(RecordingSink&)>& body, std::string* reasons) {
    int report[2];
    if (pipe(report) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
        } else {
            // As the command line starts with standard output closed.
            close(STDOUT_FILENO);
            ReserveStandardStreams();
        }
        RecordingSink sink;
        const int status = body(sink);
        std::string text;
        for (const std::string& m : sink.messages) text += m + "\n";
        for (const std::string& r : sink.reasons) text += r + "\n";
        (void)!write(report[1], text.data(), text.size());
        _exit(status);
    }
    close(report[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0) reasons->append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(OutputTargets, DashIsStandardOutput) {
    const std::string document = CityDocument();
    TestDir dir;
    WriteCity(dir);
    auto convert = [&](RecordingSink& sink) { return static_cast<int>(RunConversion(Request(dir, "-"), sink)); };
    const int written = static_cast<int>(ConversionOutcome::Written);

    // The document is smaller than a pipe holds: it is read once the child is done.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string report;
    EXPECT_EQ(WithStandardOutput(fds[1], convert, &report), written);
    close(fds[1]);
    Drain drained(fds[0]);
    EXPECT_EQ(drained.Bytes(), document);
    EXPECT_EQ(report, "Completed\n");

    // Appended to a file as the shell opened it: the file is not replaced.
    const std::string appended = dir.File("out.kml");
    ASSERT_TRUE(shapewriter::WriteText(appended, "before\n"));
    int fd = open(appended.c_str(), O_WRONLY | O_APPEND);
    report.clear();
    EXPECT_EQ(WithStandardOutput(fd, convert, &report), written);
    close(fd);
    EXPECT_EQ(ReadFileBytes(appended), "before\n" + document);

    // A full device, a closed standard output, and a table opened for appending.
    fd = open("/dev/full", O_WRONLY);
    report.clear();
    EXPECT_EQ(WithStandardOutput(fd, convert, &report), static_cast<int>(ConversionOutcome::NotWritten));
    close(fd);
    EXPECT_EQ(report, "Kml file is not written.\nstandard output: No space left on device\n");
    report.clear();
    EXPECT_EQ(WithStandardOutput(-1, convert, &report), static_cast<int>(ConversionOutcome::NotAccessed));
    EXPECT_EQ(report, "Kml file is not accessed.\nstandard output: is not open for writing\n");
    const std::string table = ReadFileBytes(dir.File("city.dbf"));
    fd = open(dir.File("city.dbf").c_str(), O_WRONLY | O_APPEND);
    report.clear();
    EXPECT_EQ(WithStandardOutput(fd, convert, &report), static_cast<int>(ConversionOutcome::NotAccessed));
    close(fd);
    EXPECT_EQ(report, "Kml file is not accessed.\nstandard output: is the shapefile's own .dbf\n");
    EXPECT_EQ(ReadFileBytes(dir.File("city.dbf")), table);
    EXPECT_FALSE(PathExists(dir.File("-")));
    EXPECT_FALSE(PathExists("-"));
}

}  // namespace
