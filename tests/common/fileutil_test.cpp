/*
 * Checks path splitting, number parsing and file existence from common/fileutil.h, mostly through
 * tables of named cases run as parameterised tests. Separate tests cover what depends on the
 * process locale: they switch it, skip when it is not installed, and set it back to "C" so that
 * later tests are unaffected. FileExists is tried on a temporary folder.
 */
#include "common/fileutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "tests/support/testdir.h"

namespace {

struct SplitCase {
    const char* what;
    std::string path;
    std::string extension;
    std::string withoutExtension;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, SplitsLikeThePlatform) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(GetPathExtension(c.path), c.extension) << c.what;
    EXPECT_EQ(GetPathWithoutExtension(c.path), c.withoutExtension) << c.what;
}

const std::string kLongFolder(300, 'd');  // longer than the old 255-character limit

// The limits apply in different ways. The deep path has folders of 300 characters and still
// splits, while a file name of 304 characters, or a path of more than 5000, gives an empty string
// for both parts.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTest,
    ::testing::Values(
        SplitCase{"plain", "/data/city.shp", ".shp", "/data/city"},
        SplitCase{"upper case", "/data/CITY.SHP", ".SHP", "/data/CITY"},
        SplitCase{"two dots", "/data/a.b.shp", ".shp", "/data/a.b"},
        SplitCase{"no extension", "/data/city", "", "/data/city"},
        SplitCase{"dot in folder only", "/da.ta/city", "", "/da.ta/city"},
        SplitCase{"backslash separates", "C:\\maps\\city.shp", ".shp", "C:\\maps\\city"},
        SplitCase{"drive only", "C:city.shp", ".shp", "C:city"},
        SplitCase{"trailing dot", "/data/city.", ".", "/data/city"},
        SplitCase{"backup name", "roads.shp.bak", ".bak", "roads.shp"},
        SplitCase{"empty", "", "", ""},
        SplitCase{"deep folder still splits", "/" + kLongFolder + "/" + kLongFolder + "/x.shp",
                  ".shp", "/" + kLongFolder + "/" + kLongFolder + "/x"},
        SplitCase{"file name over NAME_MAX", "/data/" + std::string(300, 'n') + ".shp", "", ""},
        SplitCase{"path over PATH_MAX", "/" + std::string(5000, 'p') + "/x.shp", "", ""}));

TEST(SplitPathDoubleByte, TrailByteEqualToBackslashDoesNotSeparate) {
    // In EUC-KR no trail byte is '\', but in Big5 0xA5 0x5C is one character.
    if (!std::setlocale(LC_CTYPE, "zh_TW.BIG5") && !std::setlocale(LC_CTYPE, "zh_TW.Big5")) {
        GTEST_SKIP() << "no Big5 locale on this machine";
    }
    // A scan byte by byte would take the 0x5C for a separator and leave an empty file name.
    const std::string path = "/data/\xA5\x5C.shp";
    EXPECT_EQ(GetPathWithoutExtension(path), "/data/\xA5\x5C");
    EXPECT_EQ(SplitPath(path).fileName, "\xA5\x5C");
    // Reached even when a check above fails, since EXPECT does not leave the test.
    std::setlocale(LC_CTYPE, "C");
}

TEST(SplitPathKorean, KoreanFolderKeepsEveryByte) {
    const std::string folder = "/\xEC\xA7\x80\xEB\x8F\x84";  // "지도" in UTF-8
    EXPECT_EQ(GetPathWithoutExtension(folder + "/city.shp"), folder + "/city");
}

struct NumberCase {
    const char* text;
    double value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TextToNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToNumberTest, TakesTheLongestDecimalPrefix) {
    EXPECT_DOUBLE_EQ(TextToNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// An exponent counts only if digits follow, so "1e+" stays 1. "0x10" stops at the x and gives 0,
// and words such as inf and nan are not numbers here. Too small a value becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToNumberTest,
    ::testing::Values(NumberCase{"12.5", 12.5}, NumberCase{"12.5 m", 12.5}, NumberCase{"12.5m", 12.5},
                      NumberCase{"3,25", 3.0}, NumberCase{"1e3", 1000.0}, NumberCase{"1e", 1.0},
                      NumberCase{"1e+", 1.0}, NumberCase{"2E-2", 0.02}, NumberCase{"", 0.0},
                      NumberCase{"abc", 0.0}, NumberCase{"-3", -3.0}, NumberCase{"+4", 4.0},
                      NumberCase{"  \t7", 7.0}, NumberCase{".5", 0.5}, NumberCase{"5.", 5.0},
                      NumberCase{".", 0.0}, NumberCase{"-", 0.0}, NumberCase{"0x10", 0.0},
                      NumberCase{"inf", 0.0}, NumberCase{"nan", 0.0}, NumberCase{"- 3", 0.0},
                      NumberCase{"1e-400", 0.0}));

TEST(TextToNumberLocale, FullStopIsTheDecimalPointUnderAGermanLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // The C library's strtod would stop at the full stop under this locale and give 12.
    EXPECT_DOUBLE_EQ(TextToNumber("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(TextToNumber("3,25"), 3.0);
    // Overflow gives infinity, not a clamped or zero value.
    EXPECT_DOUBLE_EQ(TextToNumber("1e999"), HUGE_VAL);
    std::setlocale(LC_ALL, "C");
}

TEST(FileExistsTest, TellsFilesAndFoldersFromNothing) {
    TestDir dir;
    const std::string file = dir.File("a.txt");
    EXPECT_FALSE(FileExists(file));
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(FileExists(file));
    // A folder counts as existing too, so a true result does not mean the path can be read as a
    // file.
    EXPECT_TRUE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(""));
}

}  // namespace
