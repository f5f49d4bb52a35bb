// The encoding a table is read in: only names of the known list, by their usual spellings;
// a .cpg that names none of them is passed over, and the reason says so.
#include "spatial/tableencoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "spatial/sources.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

TEST(TableEncoding, OnlyKnownNamesByTheirUsualSpellings) {
    struct Case {
        const char* text;
        const char* encoding;  // empty: not known
    };
    const Case cases[] = {
        {"UTF-8", "UTF-8"},       {"utf8", "UTF-8"},         {"65001", "UTF-8"},      {"949", "CP949"},
        {"EUC-KR", "CP949"},      {"ANSI 1252", "CP1252"},   {"Windows-1250", "CP1250"}, {"cp1258", "CP1258"},
        {"88591", "ISO-8859-1"},  {"ISO-8859-15", "ISO-8859-15"}, {"GBK", "GBK"},     {"936", "GBK"},
        {"Big5", "CP950"},        {"Shift_JIS", "CP932"},    {"SJIS", "CP932"},       {"EUC-JP", "EUC-JP"},
        {"KOI8-R", "KOI8-R"},     {"CP874", "CP874"},        {"CP866", "CP866"},      {"IBM437", "CP437"},
        {"MACINTOSH", "MACINTOSH"}, {" UTF-8\r\n", "UTF-8"},
        // iconv takes a name without letters or digits for the locale's own codeset.
        {"?\?\?", ""}, {"!!", ""}, {"@", ""}, {"//", ""}, {"", ""}, {" - ", ""},
        {"NOPE-9", ""}, {"UTF-16", ""}, {"CP1259", ""}, {"8859-12", ""}, {"UTF-8//TRANSLIT", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodingFromName(c.text), c.encoding) << "[" << c.text << "]";
}

// A .cpg of a name not known is no .cpg: the encoding is worked out as without it, the same
// under every locale, and the reason names what the .cpg holds.
TEST(TableEncoding, ACpgOfAnUnknownNameIsPassedOverAndSaidSo) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("t.dbf"), {{"T", 'C', 4, 0}}, {{"a"}}));
    // The language driver byte 0x57: Windows-1252.
    std::FILE* file = std::fopen(dir.File("t.dbf").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 29, SEEK_SET);
    std::fputc(0x57, file);
    std::fclose(file);
    bool stop = false;
    CDbfTable table("t", dir.File("t.dbf"));
    ASSERT_TRUE(table.Open(&stop, nullptr));

    struct Case {
        const char* cpg;
        CDbfTable* table;
        const char* locale;
        const char* name;
        bool guessed;
        const char* shown;
        const char* source;
    };
    const Case cases[] = {
        {"?\?\?", nullptr, "UTF-8", "UTF-8", true, "?\?\?",
         "as every text value is valid UTF-8 and the .cpg names an encoding that is not known (?\?\?)"},
        {"?\?\?", nullptr, "ANSI_X3.4-1968", "UTF-8", true, "?\?\?",
         "as every text value is valid UTF-8 and the .cpg names an encoding that is not known (?\?\?)"},
        {"//\n", &table, "UTF-8", "CP1252", false, "//",
         "from the table's language driver byte 0x57, as the .cpg names an encoding that is not known (//)"},
        {"\x01<b>\xFF", nullptr, "UTF-8", "UTF-8", true, "?<b>?",
         "as every text value is valid UTF-8 and the .cpg names an encoding that is not known (?<b>?)"},
        {"  \n", nullptr, "UTF-8", "UTF-8", true, "",
         "as every text value is valid UTF-8 and nothing in or beside the table names one"},
        {"949", nullptr, "UTF-8", "CP949", false, "", "from the .cpg (949)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpg);
        ASSERT_TRUE(shapewriter::WriteText(dir.File("t.cpg"), c.cpg));
        const TableEncoding encoding = ResolveTableEncoding("", dir.File("t.cpg"), c.table, c.locale);
        EXPECT_EQ(encoding.name, c.name);
        EXPECT_EQ(encoding.guessed, c.guessed);
        EXPECT_EQ(encoding.unknownCpg, c.shown);
        EXPECT_EQ(encoding.source, c.source);
    }
    EXPECT_EQ(ResolveTableEncoding("?\?\?", "", nullptr, "UTF-8").name, "") << "asked for, it is not known";
}

}  // namespace
