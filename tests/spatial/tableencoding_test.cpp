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
        const TableEncoding encoding = ResolveTableEncoding("", dir.File("t.cpg"), c.table, c.locale, "C");
        EXPECT_EQ(encoding.name, c.name);
        EXPECT_EQ(encoding.guessed, c.guessed);
        EXPECT_EQ(encoding.unknownCpg, c.shown);
        EXPECT_EQ(encoding.source, c.source);
    }
    EXPECT_EQ(ResolveTableEncoding("?\?\?", "", nullptr, "UTF-8", "C").name, "") << "asked for, it is not known";
}

TEST(TableEncoding, TheLocalesLanguageNamesItsWindowsCodePage) {
    struct Case {
        const char* locale;
        const char* encoding;  // empty: none
    };
    const Case cases[] = {
        {"ko_KR.UTF-8", "CP949"}, {"ko_KR", "CP949"},      {"ja_JP.UTF-8", "CP932"},  {"zh_CN.UTF-8", "GBK"},
        {"zh_SG", "GBK"},         {"zh_TW.UTF-8", "CP950"}, {"zh_HK.UTF-8", "CP950"}, {"ru_RU.UTF-8", "CP1251"},
        {"uk_UA", "CP1251"},      {"sr_RS.UTF-8", "CP1251"}, {"sr_RS.UTF-8@latin", "CP1250"},
        {"pl_PL.UTF-8", "CP1250"}, {"cs_CZ", "CP1250"},    {"el_GR.UTF-8", "CP1253"}, {"tr_TR.UTF-8", "CP1254"},
        {"he_IL.UTF-8", "CP1255"}, {"ar_EG.UTF-8", "CP1256"}, {"lt_LT", "CP1257"},    {"vi_VN", "CP1258"},
        {"th_TH.UTF-8", "CP874"},
        // Windows-1252 is the last rule's answer for these anyway; nothing for C and POSIX.
        {"de_DE.UTF-8", ""},      {"en_US.UTF-8", ""},      {"C.UTF-8", ""},          {"C", ""},
        {"POSIX", ""},            {"", ""},                 {"kok_IN", ""},           {"zhx", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodingFromLocaleLanguage(c.locale), c.encoding) << "[" << c.locale << "]";
}

// A table with no .cpg and no language driver byte whose text is not UTF-8 is read in the
// code page of the locale's language, after a legacy codeset and UTF-8 text, before the last
// rule; the reason says which rule decided.
TEST(TableEncoding, TextThatIsNotUtf8IsReadInTheLocalesLanguageCodePage) {
    TestDir dir;
    // "서울" in CP949: not UTF-8.
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("k.dbf"), {{"NAME", 'C', 8, 0}}, {{"\xBC\xAD\xBF\xEF"}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("u.dbf"), {{"NAME", 'C', 8, 0}}, {{"\xEC\x84\x9C"}}));
    // No language driver byte.
    for (const char* name : {"k.dbf", "u.dbf"}) {
        std::FILE* file = std::fopen(dir.File(name).c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 29, SEEK_SET);
        std::fputc(0, file);
        std::fclose(file);
    }
    bool stop = false;
    CDbfTable korean("k", dir.File("k.dbf"));
    CDbfTable utf8("u", dir.File("u.dbf"));
    ASSERT_TRUE(korean.Open(&stop, nullptr));
    ASSERT_TRUE(utf8.Open(&stop, nullptr));
    struct Case {
        CDbfTable* table;
        const char* codeset;
        const char* locale;
        const char* name;
        const char* source;
    };
    const Case cases[] = {
        {&korean, "UTF-8", "ko_KR.UTF-8", "CP949",
         "the Windows code page of the locale's language (ko_KR.UTF-8), as nothing in or beside the table names one "
         "and its text is not UTF-8"},
        {&korean, "UTF-8", "ru_RU.UTF-8", "CP1251",
         "the Windows code page of the locale's language (ru_RU.UTF-8), as nothing in or beside the table names one "
         "and its text is not UTF-8"},
        {&korean, "UTF-8", "C.UTF-8", "CP1252", "as nothing in or beside the table names one and its text is not UTF-8"},
        {&korean, "EUC-KR", "ja_JP.EUC-KR", "EUC-KR", "the locale's codeset, as nothing in or beside the table names one"},
        {&utf8, "UTF-8", "ko_KR.UTF-8", "UTF-8",
         "as every text value is valid UTF-8 and nothing in or beside the table names one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const TableEncoding encoding = ResolveTableEncoding("", "", c.table, c.codeset, c.locale);
        EXPECT_EQ(encoding.name, c.name);
        EXPECT_TRUE(encoding.guessed);
        EXPECT_EQ(encoding.source, c.source);
    }
}

}  // namespace
