#include "app/cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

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

void WriteCity(const TestDir& dir) {
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("city.shp"), shapewriter::kPolygon,
                                         {{{shapewriter::Rectangle(0, 0, 1, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(
        dir.File("city.dbf"),
        {{"NAME", 'C', 10, 0}, {"HEIGHT", 'N', 10, 2}, {"BUILT", 'D', 8, 0}, {"FLAG", 'L', 1, 0},
         {"CODE", 'C', 4, 0}, {"FLOORS", 'N', 3, 0}},
        {{"a", "12", "20200101", "T", "x", "3"}}));
}

struct UsageCase {
    const char* what;
    std::vector<std::string> args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, UsageErrorsExitTwoWithTheUsage) {
    const CliRun r = RunCli(GetParam().args);
    EXPECT_EQ(r.status, 2) << GetParam().what;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(UsageCase{"no command", {}}, UsageCase{"unknown command", {"paint"}},
                      UsageCase{"convert without paths", {"convert"}},
                      UsageCase{"convert with one path", {"convert", "a.shp"}},
                      UsageCase{"missing option value", {"convert", "a.shp", "a.kml", "--height"}},
                      UsageCase{"unknown option", {"convert", "a.shp", "a.kml", "--colour", "red"}},
                      UsageCase{"a third path", {"convert", "a.shp", "a.kml", "b.kml"}},
                      UsageCase{"fields without a path", {"fields"}}));

TEST(Cli, HelpAndVersionExitZero) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"convert", "fields", "--height", "--field", "--scale", "Exit status"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vantrel-cli 1.0.0\n");
}

TEST(Cli, ConvertPrintsMessagesOnStandardErrorAndExitsZero) {
    TestDir dir;
    WriteCity(dir);
    const CliRun r = RunCli({"convert", dir.File("city.shp"), dir.File("city.kml"), "--height", "-3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Completed\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(ReadFileBytes(dir.File("city.kml")).find("0.000000,0.000000,-3.000000\r\n"), std::string::npos);
}

TEST(Cli, ConvertWithFieldAndNegativeScale) {
    TestDir dir;
    WriteCity(dir);
    const CliRun r = RunCli({"convert", dir.File("city.shp"), dir.File("city.kml"), "--field", "HEIGHT",
                          "--scale", "-0.5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(ReadFileBytes(dir.File("city.kml")).find("0.000000,0.000000,-6.000000\r\n"), std::string::npos);
}

TEST(Cli, ConvertProblemsExitOneWithTheMessagesInOrder) {
    TestDir dir;
    WriteCity(dir);
    const CliRun missing = RunCli({"convert", dir.File("none.shp"), dir.File("x.kml")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Shp file is not found.\n");
    const CliRun field = RunCli({"convert", dir.File("city.shp"), dir.File("x.kml"), "--field", "NOPE"});
    EXPECT_EQ(field.status, 1);
    EXPECT_EQ(field.err, "Height field is not found.\nCompleted\n");
    EXPECT_FALSE(PathExists(dir.File("x.kml")));
}

TEST(Cli, FieldsListsNonTextFieldsInTableOrder) {
    TestDir dir;
    WriteCity(dir);
    const CliRun r = RunCli({"fields", dir.File("city.shp")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "HEIGHT\nBUILT\nFLAG\nFLOORS\n");
}

TEST(Cli, FieldsWithoutATableExitsOne) {
    TestDir dir;
    const CliRun r = RunCli({"fields", dir.File("city.shp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("no attribute table"), std::string::npos);
}

}  // namespace
