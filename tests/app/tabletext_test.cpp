// What a hostile table does to the document: its text is data wherever it lands (the legend,
// a description, ExtendedData), never markup a viewer runs, and comes back as stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

// One square per row, the table with the given fields.
void WriteLayer(const TestDir& dir, const std::vector<shapewriter::Field>& fields,
                const std::vector<shapewriter::Row>& rows) {
    std::vector<shapewriter::Shape> squares;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double x = static_cast<double>(i);
        squares.push_back(shapewriter::Shape{{shapewriter::Rectangle(x, 0, x + 1, 1)}});
    }
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, squares));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), fields, rows));
}

ConversionRequest Request(const TestDir& dir) { return FixedHeightRequest(dir.File("f.shp"), dir.File("f.kml"), "1"); }

std::string Convert(const ConversionRequest& r, RecordingSink& sink) {
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << (sink.reasons.empty() ? "" : sink.reasons[0]);
    return ReadFileBytes(r.kmlPath);
}

// The text between the first <description> and its end tag, as the document holds it.
std::string FirstDescription(const std::string& doc) {
    const std::size_t from = doc.find("<description>");
    if (from == std::string::npos) return "";
    const std::size_t start = from + 13;
    return doc.substr(start, doc.find("</description>", start) - start);
}

// The markup a field's text may hold, each as the viewer must show it: escaped for HTML, and
// that for XML. A field name of markup is escaped the same way.
TEST(TableText, MarkupInTheLegendAndDescriptionsIsText) {
    struct Case {
        const char* value;
        const char* inDocument;  // as the HTML-in-XML text of the legend or a description
    };
    const Case cases[] = {
        {"<img src=x onerror=alert(1)>", "&amp;lt;img src=x onerror=alert(1)&amp;gt;"},
        {"<b>bold</b>", "&amp;lt;b&amp;gt;bold&amp;lt;/b&amp;gt;"},
        {"</td></tr></table><h1>X</h1>", "&amp;lt;/td&amp;gt;&amp;lt;/tr&amp;gt;&amp;lt;/table&amp;gt;&amp;lt;h1&amp;gt;X"},
        {"a &lt; b", "a &amp;amp;lt; b"},
    };
    std::vector<shapewriter::Row> rows;
    for (const Case& c : cases) rows.push_back({c.value});
    TestDir dir;
    WriteLayer(dir, {{"<i>U", 'C', 40, 0}}, rows);
    ASSERT_TRUE(shapewriter::WriteText(dir.File("f.cpg"), "UTF-8"));

    ConversionRequest r = Request(dir);
    r.colorBy = "<i>U";
    RecordingSink sink;
    const std::string legend = FirstDescription(Convert(r, sink));
    EXPECT_NE(legend.find("&lt;th colspan=&quot;2&quot;&gt;&amp;lt;i&amp;gt;U&lt;/th&gt;"), std::string::npos)
        << "the field's name is text too: " << legend;
    for (const Case& c : cases) EXPECT_NE(legend.find(c.inDocument), std::string::npos) << c.value << "\n" << legend;
    EXPECT_EQ(legend.find("&lt;img"), std::string::npos) << "no element of the table's own: " << legend;

    r.colorBy.clear();
    r.descriptionField = "<i>U";
    const std::string doc = Convert(r, sink);
    std::size_t at = 0;
    for (const Case& c : cases) {
        at = doc.find("<description>", at);
        ASSERT_NE(at, std::string::npos);
        at += 13;
        EXPECT_EQ(doc.substr(at, doc.find("</description>", at) - at).find(c.inDocument), 0u) << c.value;
    }
}

// A carriage return in a value is a character reference wherever the table's text goes: a
// reader gets it back, where one written as it is would come back a line feed.
TEST(TableText, CarriageReturnsComeBackAsStored) {
    TestDir dir;
    WriteLayer(dir, {{"T", 'C', 20, 0}}, {{"a\rb"}, {"c\r\nd"}});
    ConversionRequest r = Request(dir);
    r.nameField = "T";
    r.descriptionField = "T";
    r.attributes = true;
    RecordingSink sink;
    const std::string doc = Convert(r, sink);
    for (const char* text : {"<name>a&#13;b</name>", "<description>a&#13;b</description>",
                             "<SimpleData name=\"T\">a&#13;b</SimpleData>", "<name>c&#13;\nd</name>"})
        EXPECT_NE(doc.find(text), std::string::npos) << text;
    r.attributes = false;
    r.nameField.clear();
    r.descriptionField.clear();
    r.colorBy = "T";
    EXPECT_NE(FirstDescription(Convert(r, sink)).find("a&#13;b (1)"), std::string::npos);
}

// Two columns of one name, as a truncating exporter leaves them: each keeps its values under
// a name of its own in the document, with a warning, and either can be named.
TEST(TableText, ColumnsOfOneNameAreNamedApart) {
    TestDir dir;
    WriteLayer(dir, {{"POP", 'N', 6, 0}, {"POP", 'N', 6, 0}, {"POP_2", 'C', 4, 0}},
               {{"1", "20", "x"}, {"3", "40", "y"}});
    ConversionRequest r = Request(dir);
    r.attributes = true;
    RecordingSink sink;
    std::string doc = Convert(r, sink);
    EXPECT_NE(doc.find("<SimpleField type=\"int\" name=\"POP\"></SimpleField>\r\n"
                       "<SimpleField type=\"int\" name=\"POP_3\"></SimpleField>\r\n"
                       "<SimpleField type=\"string\" name=\"POP_2\"></SimpleField>\r\n"),
              std::string::npos)
        << "a name the table has is not given to another column";
    EXPECT_NE(doc.find("<SimpleData name=\"POP\">1</SimpleData>\r\n<SimpleData name=\"POP_3\">20</SimpleData>\r\n"
                       "<SimpleData name=\"POP_2\">x</SimpleData>"),
              std::string::npos);
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_EQ(sink.warnings[0],
              "1 column has the name of a column before it and is named apart in the document: POP as POP_3; "
              "--name, --field, --color-by and --attributes take that name too");

    // Each option finds the second column by its name apart.
    r.attributeFields = {"POP_3", "POP"};
    r.colorBy = "POP_3";
    r.nameField = "POP_3";
    r.mode = HeightMode::Field;
    r.fieldName = "POP_3";
    RecordingSink named;
    doc = Convert(r, named);
    EXPECT_NE(doc.find("<name>40</name>"), std::string::npos);
    EXPECT_NE(doc.find(",40.000000\r\n"), std::string::npos) << "the height from the second column";
    EXPECT_NE(doc.find("&lt;th colspan=&quot;2&quot;&gt;POP_3&lt;/th&gt;"), std::string::npos);
    EXPECT_NE(doc.find("&gt;20 to 40 ("), std::string::npos) << "the classes of the second column";
    EXPECT_NE(doc.find("<SimpleData name=\"POP_3\">40</SimpleData>\r\n<SimpleData name=\"POP\">3</SimpleData>"),
              std::string::npos);
    EXPECT_EQ(named.warnings.size(), 1u);
}

// Equal steps over a range as wide as a double: as many classes as asked for, every bound a
// number within the data.
TEST(TableText, EqualBreaksOverTheWidestRangeStayWithinIt) {
    std::vector<shapewriter::Row> rows = {{"-1e308"}, {"1e308"}};
    for (int v = 0; v < 100; ++v) rows.push_back({std::to_string(v)});
    TestDir dir;
    WriteLayer(dir, {{"V", 'N', 20, 0}}, rows);
    ConversionRequest r = Request(dir);
    r.colorBy = "V";
    r.breaks = ClassBreaks::Equal;
    RecordingSink sink;
    const std::string legend = FirstDescription(Convert(r, sink));
    EXPECT_EQ(legend.find("inf"), std::string::npos) << legend;
    for (const char* row : {"&lt;td&gt;-1e+308 to below -6.0", "e+307 (100)&lt;", "e+307 to 1e+308 (1)&lt;"})
        EXPECT_NE(legend.find(row), std::string::npos) << row << "\n" << legend;
    std::size_t classes = 0;
    for (std::size_t at = legend.find(" to "); at != std::string::npos; at = legend.find(" to ", at + 1)) ++classes;
    EXPECT_EQ(classes, 5u) << legend;
}

// A date that is no day of the calendar is no date everywhere: no class (it is "no value"),
// its stored text as an attribute, and one warning that names the records.
TEST(TableText, ImpossibleDatesAreNoDates) {
    TestDir dir;
    WriteLayer(dir, {{"BUILT", 'D', 8, 0}},
               {{"20240230"}, {"20240229"}, {"20240431"}, {"20231340"}, {"20240301"}});
    ConversionRequest r = Request(dir);
    r.colorBy = "BUILT";
    r.classes = 2;
    r.attributes = true;
    RecordingSink sink;
    const std::string doc = Convert(r, sink);
    const std::string legend = FirstDescription(doc);
    EXPECT_NE(legend.find("2024-02-29 to 2024-03-01 (2)"), std::string::npos) << legend;
    EXPECT_NE(legend.find("(no value) (3)"), std::string::npos) << legend;
    for (const char* value : {">20240230<", ">2024-02-29<", ">20240431<", ">20231340<", ">2024-03-01<"})
        EXPECT_NE(doc.find(std::string("<SimpleData name=\"BUILT\"") + value), std::string::npos) << value;
    EXPECT_EQ(sink.warnings, (std::vector<std::string>{
                                 "3 records hold a date that is no day of the calendar, read as no date (an "
                                 "attribute keeps its stored text): record 0, record 2, record 3"}));
}

}  // namespace
