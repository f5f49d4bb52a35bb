// What users click on: names, descriptions and attributes from the table, in the table's own
// encoding whichever way it is told (the user, a .cpg, the language driver byte, a guess),
// decoded to UTF-8, escaped, with null values left out and broken bytes repaired with a
// warning; and with none of it asked for, the document as it always was.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using Messages = std::vector<std::string>;

// UTF-8 text in another encoding, through iconv.
std::string Encode(const std::string& utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "";
    out.resize(out.size() - outLeft);
    return out;
}

void SetLanguageDriver(const std::string& dbf, unsigned char id) {
    std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(29);
    file.put(static_cast<char>(id));
}

// One square, its table with a text field whose name and value are the given bytes.
void WriteNamedSquare(const TestDir& dir, const std::string& fieldName, const std::string& value) {
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon,
                                         {shapewriter::Shape{{shapewriter::Rectangle(0, 0, 1, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{fieldName, 'C', 40, 0}, {"H", 'N', 10, 2}},
                                        {{value, "7.50"}}));
}

ConversionRequest Request(const TestDir& dir) { return FixedHeightRequest(dir.File("f.shp"), dir.File("f.kml"), "1"); }

// True when python3's XML parser reads the file; skipped where python3 is not installed.
bool ParsesAsXml(const std::string& path) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) return true;
    const std::string command = "python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" +
                                path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

struct EncodingCase {
    const char* what;
    const char* encoding;  // iconv's name for the bytes written
    const char* cpg;       // the .cpg's text; null: none
    int languageDriver;    // the header byte; 0: none
    const char* option;    // --encoding; null: none
    const char* text;      // UTF-8
    bool guessed;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.what; }

class ConvertEncodings : public ::testing::TestWithParam<EncodingCase> {};

// The field's name and value come back as the text they stand for, found by their decoded
// name, whichever way the encoding is known.
TEST_P(ConvertEncodings, NamesAndValuesComeOutAsTheTextTheyStandFor) {
    const EncodingCase& c = GetParam();
    TestDir dir;
    // The field is named in the same script as its value: its first two characters.
    const std::string text(c.text);
    std::size_t cut = 0;
    for (int chars = 0; chars < 2 && cut < text.size(); ++chars) {
        ++cut;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    }
    const std::string utf8Name = text.substr(0, cut);
    const std::string value = Encode(text, c.encoding);
    const std::string fieldName = Encode(utf8Name, c.encoding);
    ASSERT_FALSE(value.empty() || fieldName.empty()) << c.encoding;
    WriteNamedSquare(dir, fieldName, value);
    if (c.cpg) {
        ASSERT_TRUE(shapewriter::WriteText(dir.File("f.cpg"), c.cpg));
    }
    // shapelib writes 0x57 into every table it makes; 0 says nothing.
    SetLanguageDriver(dir.File("f.dbf"), static_cast<unsigned char>(c.languageDriver));

    ConversionRequest r = Request(dir);
    // Named as a UTF-8 terminal types it.
    r.nameField = utf8Name;
    r.attributes = true;
    if (c.option) r.encoding = c.option;
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << (sink.reasons.empty() ? "" : sink.reasons[0]);
    const std::string doc = ReadFileBytes(dir.File("f.kml"));
    EXPECT_NE(doc.find(std::string("<name>") + c.text + "</name>\r\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find(std::string("<SimpleData name=\"") + r.nameField + "\">" + c.text + "</SimpleData>"),
              std::string::npos);
    EXPECT_NE(doc.find("<SimpleData name=\"H\">7.50</SimpleData>"), std::string::npos);
    EXPECT_EQ(sink.warnings.size(), c.guessed ? 1u : 0u);
    if (c.guessed && !sink.warnings.empty()) {
        EXPECT_NE(sink.warnings[0].find("--encoding"), std::string::npos) << sink.warnings[0];
    }
    EXPECT_TRUE(ParsesAsXml(dir.File("f.kml")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertEncodings,
    ::testing::Values(
        EncodingCase{"CP949 named by the .cpg as 949", "CP949", "949", 0, nullptr, "서울특별시 중구", false},
        EncodingCase{"EUC-KR named by the .cpg", "EUC-KR", "EUC-KR", 0, nullptr, "부산광역시", false},
        EncodingCase{"CP949 told by the language driver byte 0x4E", "CP949", nullptr, 0x4E, nullptr, "인천", false},
        EncodingCase{"GBK told by the language driver byte 0x4D", "GBK", nullptr, 0x4D, nullptr, "北京市朝阳区", false},
        EncodingCase{"Big5 named by the .cpg", "BIG5", "BIG5", 0, nullptr, "臺北市", false},
        EncodingCase{"Shift_JIS told by the language driver byte 0x7B", "CP932", nullptr, 0x7B, nullptr, "東京都",
                     false},
        EncodingCase{"Windows-1252 named by the .cpg as ANSI 1252", "CP1252", "ANSI 1252", 0, nullptr,
                     "Zürich – Straße", false},
        EncodingCase{"Latin-1 behind the language driver byte 0x57", "ISO-8859-1", nullptr, 0x57, nullptr,
                     "Café Genève", false},
        EncodingCase{"the user's --encoding over a wrong .cpg", "CP949", "UTF-8", 0, "cp949", "대구", false},
        EncodingCase{"UTF-8 named by the .cpg", "UTF-8", "UTF-8", 0, nullptr, "Ελλάδα 東京", false},
        EncodingCase{"UTF-8 without a word, guessed with a warning", "UTF-8", nullptr, 0, nullptr, "Ελλάδα", true},
        EncodingCase{"Windows-1252 without a word, guessed with a warning", "CP1252", nullptr, 0, nullptr, "Øre",
                     true}));

// Values as the table holds them; a null value of any type left out; XML's specials escaped;
// bytes of no character and characters XML forbids made U+FFFD, with one warning.
TEST(ConvertAttributes, ValuesAsStoredNullsLeftOutTextEscapedAndRepaired) {
    TestDir dir;
    std::vector<shapewriter::Shape> squares;
    for (int i = 0; i < 3; ++i) squares.push_back(shapewriter::Shape{{shapewriter::Rectangle(i, 0, i + 1, 1)}});
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, squares));
    ASSERT_TRUE(shapewriter::WriteTable(
        dir.File("f.dbf"),
        {{"NAME", 'C', 20, 0}, {"FLOORS", 'N', 3, 0}, {"AREA", 'N', 12, 3}, {"BUILT", 'D', 8, 0}, {"LISTED", 'L', 1, 0}},
        {{"A & <B> \"c\" 'd'", "012", "1234.500", "19991231", "T"},
         {"", "", "", "", "?"},
         {std::string("bad\x01\xC3(") + "end", "***", "*******", "00000000", "f"}}));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("f.cpg"), "UTF-8"));
    ConversionRequest r = Request(dir);
    r.nameField = "NAME";
    r.descriptionField = "BUILT";
    r.attributes = true;
    r.attributeFields = {"LISTED", "NAME", "FLOORS", "AREA", "BUILT"};
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    const std::string doc = ReadFileBytes(dir.File("f.kml"));

    EXPECT_NE(doc.find("<Schema name=\"attributes\" id=\"attributes\">\r\n"
                       "<SimpleField type=\"bool\" name=\"LISTED\"></SimpleField>\r\n"
                       "<SimpleField type=\"string\" name=\"NAME\"></SimpleField>\r\n"
                       "<SimpleField type=\"int\" name=\"FLOORS\"></SimpleField>\r\n"
                       "<SimpleField type=\"double\" name=\"AREA\"></SimpleField>\r\n"
                       "<SimpleField type=\"string\" name=\"BUILT\"></SimpleField>\r\n"
                       "</Schema>\r\n<Placemark>"),
              std::string::npos)
        << "the schema follows the style, in the order asked for";
    EXPECT_NE(doc.find("<Placemark>\r\n<name>A &amp; &lt;B&gt; &quot;c&quot; &apos;d&apos;</name>\r\n"
                       "<description>1999-12-31</description>\r\n<styleUrl>#symbolStyle</styleUrl>\r\n"
                       "<ExtendedData><SchemaData schemaUrl=\"#attributes\">\r\n"
                       "<SimpleData name=\"LISTED\">true</SimpleData>\r\n"
                       "<SimpleData name=\"NAME\">A &amp; &lt;B&gt; &quot;c&quot; &apos;d&apos;</SimpleData>\r\n"
                       "<SimpleData name=\"FLOORS\">012</SimpleData>\r\n"
                       "<SimpleData name=\"AREA\">1234.500</SimpleData>\r\n"
                       "<SimpleData name=\"BUILT\">1999-12-31</SimpleData>\r\n"
                       "</SchemaData></ExtendedData>\r\n<Polygon>"),
              std::string::npos)
        << doc;
    // Every value of the second row is null: no name, no description, no data.
    EXPECT_NE(doc.find("</Placemark>\r\n<Placemark>\r\n<styleUrl>#symbolStyle</styleUrl>\r\n<Polygon>"),
              std::string::npos);
    EXPECT_NE(doc.find("<name>bad\xEF\xBF\xBD\xEF\xBF\xBD(end</name>"), std::string::npos);
    EXPECT_NE(doc.find("<SimpleData name=\"LISTED\">false</SimpleData>\r\n<SimpleData name=\"NAME\">"),
              std::string::npos);
    EXPECT_EQ(doc.find("***"), std::string::npos);
    EXPECT_EQ(doc.find("0000-00-00"), std::string::npos);
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_NE(sink.warnings[0].find("record 2"), std::string::npos);
    EXPECT_TRUE(ParsesAsXml(dir.File("f.kml")));
}

TEST(ConvertAttributes, FieldsThatAreNotThereOrAnUnknownEncodingStopTheRun) {
    struct Case {
        const char* what;
        void (*set)(ConversionRequest&);
        ConversionOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"a name field that is not there", [](ConversionRequest& r) { r.nameField = "NOPE"; },
         ConversionOutcome::AttributeFieldNotFound, "Attribute field is not found."},
        {"an attribute that is not there",
         [](ConversionRequest& r) {
             r.attributes = true;
             r.attributeFields = {"LABEL", "NOPE"};
         },
         ConversionOutcome::AttributeFieldNotFound, "Attribute field is not found."},
        {"an encoding of no name", [](ConversionRequest& r) { r.encoding = "KLINGON-8"; },
         ConversionOutcome::EncodingNotKnown, "Encoding is not known."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        WriteNamedSquare(dir, "LABEL", "x");
        ASSERT_TRUE(shapewriter::WriteText(dir.File("f.kml"), "older"));
        ConversionRequest r = Request(dir);
        c.set(r);
        RecordingSink sink;
        EXPECT_EQ(RunConversion(r, sink), c.outcome);
        EXPECT_EQ(sink.messages, (Messages{c.message}));
        EXPECT_EQ(ReadFileBytes(dir.File("f.kml")), "older");
    }
}

// The height field too is found by its decoded name.
TEST(ConvertAttributes, HeightFieldFoundByItsDecodedName) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon,
                                         {shapewriter::Shape{{shapewriter::Rectangle(0, 0, 1, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{Encode("높이", "CP949"), 'N', 10, 1}}, {{"25.5"}}));
    ASSERT_TRUE(shapewriter::WriteText(dir.File("f.cpg"), "CP949"));
    ConversionRequest r = Request(dir);
    r.mode = HeightMode::Field;
    r.fieldName = "높이";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_NE(ReadFileBytes(dir.File("f.kml")).find(",25.500000\r\n"), std::string::npos);
}

}  // namespace
