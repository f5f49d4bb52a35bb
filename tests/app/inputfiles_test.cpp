// The files a conversion reads: only regular files, opened without waiting, so a FIFO or a
// device named like one of a shapefile's files gives the message its kind of file gives when
// it does not open; and the files beside a shapefile in whichever case their extensions are
// spelled, the very files named and no others.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/prjtexts.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using Messages = std::vector<std::string>;


// Two squares, with heights 12 and 30 in the table.
void WriteCity(const std::string& base, double x = 0) {
    ASSERT_TRUE(shapewriter::WriteShapes(
        base + ".shp", shapewriter::kPolygon,
        {{{shapewriter::Rectangle(x, 0, x + 1, 1)}}, {{shapewriter::Rectangle(x + 2, 0, x + 3, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(base + ".dbf", {{"HEIGHT", 'N', 10, 2}}, {{"12"}, {"30"}}));
}

ConversionRequest Request(const std::string& shp, const std::string& kml, bool fieldMode) {
    ConversionRequest r = FixedHeightRequest(shp, kml, "1");
    if (fieldMode) {
        r.mode = HeightMode::Field;
        r.fieldName = "HEIGHT";
    }
    return r;
}

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "vantrel-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

const Messages kNotOpened{"Shp file is not opened."};
const Messages kCompleted{"Completed"};
const Messages kNoField{"Height field is not found."};
const Messages kPrjNotUnderstood{"Prj file is not understood."};

struct SpecialInput {
    const char* what;
    const char* name;  // the file of city that is replaced
    bool fifo;         // by a FIFO, else by a character device (/dev/zero's numbers)
    ConversionOutcome fixedOutcome;
    Messages fixed;    // the messages of a conversion at a fixed height
    Messages field;    // and of one with heights from the table
    int infoStatus;    // vantrel-cli info
    int fieldsStatus;  // vantrel-cli fields
};

void PrintTo(const SpecialInput& c, std::ostream* os) { *os << c.what; }

class SpecialInputs : public ::testing::TestWithParam<SpecialInput> {};

// Every one of these blocked the conversion, info and fields for ever, or read a device.
TEST_P(SpecialInputs, AreRefusedAtOnceWithTheirKindsMessage) {
    const SpecialInput& c = GetParam();
    TestDir dir;
    const std::string base = dir.File("city");
    WriteCity(base);
    ASSERT_TRUE(shapewriter::WriteText(base + ".prj", kUtm33nPrj));
    ASSERT_TRUE(shapewriter::WriteText(base + ".cpg", "UTF-8"));
    const std::string special = dir.File(c.name);
    std::remove(special.c_str());
    if (c.fifo) {
        ASSERT_EQ(mkfifo(special.c_str(), 0644), 0);
    } else if (mknod(special.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    }
    const std::string kml = dir.File("city.kml");
    ASSERT_TRUE(shapewriter::WriteText(kml, "older document"));

    RecordingSink fixed;
    EXPECT_EQ(RunConversion(Request(base + ".shp", kml, false), fixed), c.fixedOutcome);
    EXPECT_EQ(fixed.messages, c.fixed);
    if (c.fixedOutcome != ConversionOutcome::Written) {
        EXPECT_EQ(ReadFileBytes(kml), "older document");
    }
    RecordingSink field;
    RunConversion(Request(base + ".shp", kml, true), field);
    EXPECT_EQ(field.messages, c.field);

    EXPECT_EQ(RunCli({"info", base + ".shp"}).status, c.infoStatus);
    EXPECT_EQ(RunCli({"fields", base + ".shp"}).status, c.fieldsStatus);
    struct stat st;
    ASSERT_EQ(lstat(special.c_str(), &st), 0);
    EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode), true) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialInputs,
                         ::testing::Values(SpecialInput{"a FIFO as the shapefile", "city.shp", true,
                                                        ConversionOutcome::NotOpened, kNotOpened, kNotOpened, 1, 0},
                                           SpecialInput{"a FIFO as the index", "city.shx", true,
                                                        ConversionOutcome::NotOpened, kNotOpened, kNotOpened, 1, 0},
                                           SpecialInput{"a FIFO as the table", "city.dbf", true,
                                                        ConversionOutcome::Written, kCompleted, kNoField, 0, 1},
                                           SpecialInput{"a FIFO as the .prj", "city.prj", true,
                                                        ConversionOutcome::PrjNotUnderstood, kPrjNotUnderstood,
                                                        kPrjNotUnderstood, 0, 0},
                                           SpecialInput{"a FIFO as the code page", "city.cpg", true,
                                                        ConversionOutcome::Written, kCompleted, kCompleted, 0, 0},
                                           SpecialInput{"a device as the shapefile", "city.shp", false,
                                                        ConversionOutcome::NotOpened, kNotOpened, kNotOpened, 1, 0},
                                           SpecialInput{"a device as the table", "city.dbf", false,
                                                        ConversionOutcome::Written, kCompleted, kNoField, 0, 1}));

// Writes city's files, then gives each the name asked for.
void WriteCityAs(const TestDir& dir, const std::vector<std::string>& names, double x = 0) {
    const std::string base = dir.File("written");
    WriteCity(base, x);
    ASSERT_TRUE(shapewriter::WriteText(base + ".prj", kUtm33nPrj));
    const char* extensions[] = {".shp", ".shx", ".dbf", ".prj"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(std::rename((base + extensions[i]).c_str(), dir.File(names[i]).c_str()), 0);
    }
}

TEST(SidecarFiles, FoundWhicheverCaseTheirExtensionsHave) {
    const std::vector<std::vector<std::string>> sets = {
        {"B.SHP", "B.SHX", "B.DBF", "B.PRJ"},
        {"B.shp", "B.Shx", "B.Dbf", "B.pRJ"},
        {"B.SHP", "B.shx", "B.dbf", "B.prj"},
    };
    for (const std::vector<std::string>& names : sets) {
        TestDir dir;
        WriteCityAs(dir, names);
        RecordingSink sink;
        const ConversionRequest r = Request(dir.File(names[0]), dir.File("b.kml"), true);
        EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << names[0] << " " << names[2];
        EXPECT_EQ(sink.messages, kCompleted) << names[2];
        const std::string doc = ReadFileBytes(r.kmlPath);
        EXPECT_NE(doc.find(",12.000000\r\n"), std::string::npos) << names[2] << ": the table's heights";
        EXPECT_NE(doc.find(",30.000000\r\n"), std::string::npos) << names[2];
        EXPECT_EQ(doc.find("\r\n0.000000,0.000000,"), std::string::npos) << names[3] << ": transformed";
        EXPECT_EQ(RunCli({"fields", dir.File(names[0])}).out, "HEIGHT\n") << names[2];
        EXPECT_NE(RunCli({"info", dir.File(names[0])}).out.find("UTM zone 33N"), std::string::npos) << names[3];
    }
}

// shapelib, given B.SHP, opens B.shp when there is one, and B.shx before B.SHX: the layer
// reads the file it was given, and the index beside it spelled as the table is looked for.
TEST(SidecarFiles, TheFileGivenIsTheFileRead) {
    TestDir dir;
    WriteCityAs(dir, {"B.SHP", "B.SHX", "B.DBF"}, 100);
    WriteCity(dir.File("B"), 0);  // B.shp, B.shx, B.dbf: another layer
    RecordingSink sink;
    const ConversionRequest r = Request(dir.File("B.SHP"), dir.File("b.kml"), false);
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    const std::string doc = ReadFileBytes(r.kmlPath);
    EXPECT_NE(doc.find("\r\n100.000000,0.000000,1.000000\r\n"), std::string::npos) << "B.SHP's own squares";
    EXPECT_EQ(doc.find("\r\n0.000000,0.000000,"), std::string::npos) << "nothing of B.shp";
}

}  // namespace
