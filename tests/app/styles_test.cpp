// Colour that means something: one fill and outline, categories of a text or logical field,
// classes of a numeric or date field; shared styles every placemark refers to, and the legend.
#include "app/kml/styles.h"

// GCC 12 warns of a maybe-uninitialized member deep inside <regex> under the sanitizers'
// optimisation; it is that header's, not these tests'.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using Messages = std::vector<std::string>;

// n squares with the table rows given, one field named F of the given type.
void WriteLayer(const TestDir& dir, const shapewriter::Field& field, const std::vector<std::string>& values) {
    std::vector<shapewriter::Shape> squares;
    std::vector<shapewriter::Row> rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Square i runs from x = i to i + 1, so the squares lie side by side and the record order
        // is the order of the values.
        const double x = static_cast<double>(i);
        squares.push_back(shapewriter::Shape{{shapewriter::Rectangle(x, 0, x + 1, 1)}});
        rows.push_back({values[i]});
    }
    // ASSERT_TRUE needs a function that returns void; a failure here leaves this helper, not the
    // test that called it.
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, squares));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {field}, rows));
}

// Uses the layer WriteLayer leaves in the same directory, so that must be called before the
// request is run.
ConversionRequest Request(const TestDir& dir) { return FixedHeightRequest(dir.File("f.shp"), dir.File("f.kml"), "1"); }

std::string Convert(const ConversionRequest& r) {
    RecordingSink sink;
    EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    // The tests look for \r\n in this text, so the line ends must arrive as they were written.
    return ReadFileBytes(r.kmlPath);
}

// The style each placemark refers to, in order.
std::vector<std::string> StyleUrls(const std::string& doc) {
    std::vector<std::string> urls;
    // A named object, because the iterator keeps a pointer to the regex and cannot work on a
    // temporary.
    const std::regex url("<styleUrl>#([A-Za-z0-9]+)</styleUrl>");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), url); it != std::sregex_iterator(); ++it)
        urls.push_back((*it)[1]);
    return urls;
}

// The fill colour of each style of the document, by id.
std::map<std::string, std::string> Fills(const std::string& doc) {
    std::map<std::string, std::string> fills;
    // The lazy match stops at the nearest PolyStyle, and the dot does not match a line end, so a
    // style without a fill cannot borrow the colour of one on a later line.
    const std::regex style("<Style id=\"([A-Za-z0-9]+)\">.*?<PolyStyle><color>([0-9a-fA-F]{8})</color>");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), style); it != std::sregex_iterator(); ++it)
        fills[(*it)[1]] = (*it)[2];
    return fills;
}

TEST(Styling, WebColoursAndOpacityAsKmlWritesThem) {
    struct Case {
        const char* text;
        bool ok;
        const char* kml;
    };
    // The bytes are turned round for KML: #ff800080 is red ff, green 80, blue 00, alpha 80, and
    // comes out as 80, 00, 80, ff. Without an alpha pair, ff is put in front. Hex digits of either
    // case are read and written in lower case.
    for (const Case& c : {Case{"#FF8000", true, "ff0080ff"}, Case{"#ff800080", true, "800080ff"},
                          Case{"#12ab3C", true, "ff3cab12"}, Case{"FF8000", false, ""}, Case{"#FF80", false, ""},
                          Case{"#GG0000", false, ""}, Case{"red", false, ""}}) {
        std::string kml;
        EXPECT_EQ(ParseWebColour(c.text, kml), c.ok) << c.text;
        // What the output holds after a refused text is not part of what is tested.
        if (c.ok) {
            EXPECT_EQ(kml, c.kml) << c.text;
        }
    }
    unsigned alpha = 0;
    EXPECT_TRUE(ParseOpacity("0.5", alpha));
    EXPECT_EQ(alpha, 128u);
    EXPECT_TRUE(ParseOpacity("1", alpha));
    EXPECT_EQ(alpha, 255u);
    // The whole text must be a number from 0 to 1. Unlike a height or a factor, "0,5" is refused
    // and not read up to the comma.
    for (const char* bad : {"1.5", "-0.1", "half", "0,5", ""}) EXPECT_FALSE(ParseOpacity(bad, alpha)) << bad;
}

TEST(Styling, OneColourForEveryPolygon) {
    TestDir dir;
    WriteLayer(dir, {"F", 'C', 4, 0}, {"a", "b"});
    ConversionRequest r = Request(dir);
    r.fillColor = "#FF0000";
    std::string doc = Convert(r);
    // No line colour is set, so the outline takes the colour of the fill.
    EXPECT_NE(doc.find("<Style id=\"symbolStyle\"><LineStyle><color>ff0000ff</color><width>1</width></LineStyle>"
                       "<PolyStyle><color>ff0000ff</color></PolyStyle></Style>\r\n"),
              std::string::npos);
    r.lineColor = "#000000";
    // The opacity reaches the fill only: its alpha becomes 128, which is 80 in hex, while the
    // outline keeps ff.
    r.opacity = "0.5";
    doc = Convert(r);
    EXPECT_NE(doc.find("<LineStyle><color>ff000000</color><width>1</width></LineStyle>"
                       "<PolyStyle><color>800000ff</color></PolyStyle>"),
              std::string::npos);
    EXPECT_EQ(StyleUrls(doc), (std::vector<std::string>{"symbolStyle", "symbolStyle"}));
}

// One style per value, ranked by how many features have it; the null value its own; each
// placemark refers to its value's style, and the legend names every value.
TEST(Styling, CategoriesOfATextFieldMapOneToOneToStyles) {
    TestDir dir;
    // Three a, two b, one c and one empty, which is the null value. The first value is not the
    // most frequent, so ranking by first appearance would give other styles.
    const std::vector<std::string> values = {"b", "a", "a", "", "c", "a", "b"};
    WriteLayer(dir, {"USE", 'C', 8, 0}, values);
    ConversionRequest r = Request(dir);
    r.colorBy = "USE";
    const std::string doc = Convert(r);
    const std::vector<std::string> urls = StyleUrls(doc);
    ASSERT_EQ(urls.size(), values.size());
    std::map<std::string, std::string> styleOf;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Emplace adds a value only when it is new and otherwise gives back the entry it has, so a
        // later feature is compared with the style of the first one of its value.
        auto [it, fresh] = styleOf.emplace(values[i], urls[i]);
        EXPECT_EQ(it->second, urls[i]) << "one style for one value: " << values[i];
    }
    EXPECT_EQ(styleOf["a"], "style0") << "the most frequent value first";
    EXPECT_EQ(styleOf["b"], "style1");
    const std::map<std::string, std::string> fills = Fills(doc);
    EXPECT_EQ(fills.size(), 4u) << "a, b, c and the null value";
    std::set<std::string> distinct;
    for (const auto& [id, fill] : fills) distinct.insert(fill);
    EXPECT_EQ(distinct.size(), 4u) << "each its own colour";
    // The legend is HTML held as XML text, so its tags appear escaped. The &gt; before and &lt;
    // after a label make it match a whole cell.
    for (const char* label : {"&gt;a (3)&lt;", "&gt;b (2)&lt;", "&gt;c (1)&lt;", "&gt;(no value) (1)&lt;"})
        EXPECT_NE(doc.find(label), std::string::npos) << label;
}

TEST(Styling, PastElevenValuesTheRestShareOther) {
    TestDir dir;
    std::vector<std::string> values;
    for (int v = 0; v < 15; ++v) {
        // Value v gets 16 - v features: 16 of v0 down to 2 of v14. No two counts are equal, so the
        // ranking has no ties.
        for (int k = 0; k <= 15 - v; ++k) values.push_back("v" + std::to_string(v));  // v0 most frequent
    }
    WriteLayer(dir, {"KIND", 'C', 4, 0}, values);
    ConversionRequest r = Request(dir);
    r.colorBy = "KIND";
    const std::string doc = Convert(r);
    // Eleven values keep styles of their own, style0 to style10, and v11 to v14 share style11. No
    // value is empty, so there is no style for null.
    EXPECT_EQ(Fills(doc).size(), 12u);
    const std::vector<std::string> urls = StyleUrls(doc);
    EXPECT_EQ(urls.front(), "style0");
    EXPECT_EQ(urls.back(), "style11") << "v14, the rarest, is one of the other values";
    EXPECT_NE(doc.find("(other values) ("), std::string::npos);
}

TEST(Styling, LogicalFieldGivesTrueFalseAndNull) {
    TestDir dir;
    WriteLayer(dir, {"OK", 'L', 1, 0}, {"T", "F", "F", "?", "t", "Y"});
    ConversionRequest r = Request(dir);
    r.colorBy = "OK";
    const std::string doc = Convert(r);
    // T, t and Y are all read as true, which makes the three counted below; the question mark is
    // the null value and takes the style after false.
    EXPECT_EQ(StyleUrls(doc), (std::vector<std::string>{"style0", "style1", "style1", "style2", "style0", "style0"}));
    EXPECT_NE(doc.find("&gt;true (3)&lt;"), std::string::npos);
}

// Quantile classes hold equal numbers of features, equal classes equal steps; the bounds cover
// every value, the ramp runs light to dark, and height and colour may share the field.
TEST(Styling, ClassesOfANumericField) {
    TestDir dir;
    std::vector<std::string> values;
    for (int v = 1; v <= 10; ++v) values.push_back(std::to_string(v * v));  // 1 .. 100
    // An empty cell is null: it belongs to no class, and takes style5, the one after the five
    // classes.
    values.push_back("");
    WriteLayer(dir, {"H", 'N', 6, 0}, values);
    ConversionRequest r = Request(dir);
    r.colorBy = "H";
    r.mode = HeightMode::Field;
    r.fieldName = "H";
    r.classes = 5;
    std::string doc = Convert(r);
    // Ten values in five classes make two each: 1 and 4, 9 and 16, up to 81 and 100.
    EXPECT_EQ(StyleUrls(doc), (std::vector<std::string>{"style0", "style0", "style1", "style1", "style2", "style2",
                                                        "style3", "style3", "style4", "style4", "style5"}));
    // A class ends where the next begins, so its upper bound is the next one's lowest value, 9,
    // and not its own greatest, 4. Only the last class includes its upper bound.
    EXPECT_NE(doc.find("1 to below 9 (2)"), std::string::npos);
    EXPECT_NE(doc.find("81 to 100 (2)"), std::string::npos) << "the last class holds the greatest value";
    EXPECT_NE(doc.find("(no value) (1)"), std::string::npos);
    EXPECT_NE(doc.find(",100.000000\r\n"), std::string::npos) << "the same field still gives the height";

    r.breaks = ClassBreaks::Equal;
    doc = Convert(r);
    // Steps of 19.8 from 1: 1, 4, 9, 16 in the first class; 100 in the last.
    const std::vector<std::string> urls = StyleUrls(doc);
    // The first bound is 1 + 19.8 = 20.8, so 16 is still inside and 25 is the first value beyond
    // it.
    EXPECT_EQ(std::vector<std::string>(urls.begin(), urls.begin() + 4), std::vector<std::string>(4, "style0"));
    // Index 9 is the value 100; the null record follows it at index 10.
    EXPECT_EQ(urls[9], "style4");
    const std::map<std::string, std::string> fills = Fills(doc);
    // In KML's order this is blue 25, green e7, red fd, a yellow.
    EXPECT_EQ(fills.at("style0"), "ff25e7fd") << "the lightest end of viridis";
    EXPECT_EQ(fills.at("style4"), "ff540144") << "the darkest";
}

TEST(Styling, DateClassesBreakOnDays) {
    TestDir dir;
    WriteLayer(dir, {"BUILT", 'D', 8, 0}, {"19000101", "19500101", "20000101", "20200615"});
    ConversionRequest r = Request(dir);
    r.colorBy = "BUILT";
    r.classes = 2;
    const std::string doc = Convert(r);
    // The breaks are left unset, and the bound is a date from the data, as quantiles give. Equal
    // steps would also put two dates in each class, but would break in 1960.
    EXPECT_NE(doc.find("1900-01-01 to below 2000-01-01 (2)"), std::string::npos) << doc.substr(0, 600);
    EXPECT_NE(doc.find("2000-01-01 to 2020-06-15 (2)"), std::string::npos);
}

TEST(Styling, ColoursAndFieldsThatAreNoneStopTheRun) {
    struct Case {
        const char* what;
        void (*set)(ConversionRequest&);
        const char* message;
    };
    const Case cases[] = {
        {"a colour that is none", [](ConversionRequest& r) { r.fillColor = "blue"; }, "Colour is not understood."},
        {"an opacity past 1", [](ConversionRequest& r) { r.opacity = "2"; }, "Colour is not understood."},
        {"one class", [](ConversionRequest& r) {
             // The field exists, so it is the count of one that stops the run; the least is two.
             // It shares the message of the colours.
             r.colorBy = "F";
             r.classes = 1;
         }, "Colour is not understood."},
        {"a field that is not there", [](ConversionRequest& r) { r.colorBy = "NOPE"; }, "Attribute field is not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory and sink for each case keep one case's files and messages out of the
        // next.
        TestDir dir;
        WriteLayer(dir, {"F", 'N', 4, 0}, {"1", "2"});
        ConversionRequest r = Request(dir);
        c.set(r);
        RecordingSink sink;
        EXPECT_NE(RunConversion(r, sink), ConversionOutcome::Written);
        // Comparing the whole list also shows that the run stops with a single message.
        EXPECT_EQ(sink.messages, (Messages{c.message}));
    }
}

}  // namespace
