// Nothing left out in silence, and nothing written that a reader cannot parse: records the
// layer cannot read and features the organised layout cannot draw (a coordinate that is no
// finite number, no ring of three vertices) are named in one warning before "Completed";
// heights that are no finite number stop the run (a fixed height or factor) or put the
// feature on the ground with a warning (a field's value). The stored layout writes as it
// always has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

using shapewriter::Rectangle;
using shapewriter::Ring;
using shapewriter::Shape;
using Messages = std::vector<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ConversionRequest Request(const TestDir& dir, RingLayout layout = RingLayout::Organised) {
    ConversionRequest r = FixedHeightRequest(dir.File("f.shp"), dir.File("f.kml"), "5");
    r.rings = layout;
    return r;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Five features: a square, one with a NaN, a line of two vertices, a null shape, one with an
// infinity, and another square.
void WriteMixedLayer(const TestDir& dir) {
    std::vector<Shape> shapes(6);
    shapes[0].parts = {Rectangle(0, 0, 1, 1)};
    shapes[1].parts = {Ring{{2, 0}, {2, kNaN}, {3, 1}, {3, 0}, {2, 0}}};
    shapes[2].parts = {Ring{{4, 0}, {5, 1}}};
    shapes[4].parts = {Ring{{6, 0}, {6, 1}, {kInf, 1}, {7, 0}, {6, 0}}};
    shapes[5].parts = {Rectangle(8, 0, 9, 1)};
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
    // The infinity is in the header's bounds too; the .prj says the rest is longitude/latitude.
    ASSERT_TRUE(shapewriter::WriteText(dir.File("f.prj"),
                                       "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                                       "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]"));
}

TEST(ConvertLeftOut, FeaturesTheOrganisedLayoutCannotDrawAreNamedInOneWarning) {
    TestDir dir;
    WriteMixedLayer(dir);
    RecordingSink sink;
    ASSERT_EQ(RunConversion(Request(dir), sink), ConversionOutcome::Written);
    EXPECT_EQ(sink.messages, Messages{"Completed"});
    EXPECT_EQ(sink.warnings,
              Messages{"4 features are left out of the document: record 1 (a coordinate is not a finite number), "
                       "record 2 (no ring has three vertices), record 3 (no ring has three vertices), "
                       "record 4 (a coordinate is not a finite number)"});
    const std::string doc = ReadFileBytes(dir.File("f.kml"));
    EXPECT_EQ(Count(doc, "<Placemark>"), 2);
    EXPECT_EQ(doc.find("nan"), std::string::npos);
    EXPECT_EQ(doc.find("inf"), std::string::npos);
}

// Finite coordinates are written whatever their size, unless they lie so far apart that a
// ring's area overflows and its direction cannot be told: then the feature is left out as out
// of range, not as no finite number.
TEST(ConvertLeftOut, CoordinatesTooFarApartAreOutOfRange) {
    TestDir dir;
    std::vector<Shape> shapes(4);
    shapes[0].parts = {Rectangle(0, 0, 1, 1)};
    shapes[1].parts = {Rectangle(0, 0, 1e299, 1e299)};
    shapes[2].parts = {Rectangle(0, 0, 1, 1), Rectangle(-1e299, -1e299, 1e299, 1e299)};
    shapes[3].parts = {Rectangle(1e299, 0, 1e299 + 1e284, 1)};
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
    RecordingSink sink;
    ASSERT_EQ(RunConversion(Request(dir), sink), ConversionOutcome::Written);
    ASSERT_EQ(sink.warnings.size(), 2u);
    EXPECT_EQ(sink.warnings[1], "2 features are left out of the document: record 1 (a coordinate is out of range), "
                                "record 2 (a coordinate is out of range)");
    const std::string doc = ReadFileBytes(dir.File("f.kml"));
    EXPECT_EQ(Count(doc, "<Placemark>"), 2);
    char x[400];
    std::snprintf(x, sizeof x, "%.6f", 1e299);
    EXPECT_NE(doc.find("\r\n" + std::string(x) + ",0.000000,5.000000\r\n"), std::string::npos)
        << "a coordinate of 1e299 is written in full";
}

TEST(ConvertLeftOut, StoredLayoutWritesEveryFeatureAsItAlwaysHas) {
    TestDir dir;
    WriteMixedLayer(dir);
    RecordingSink sink;
    ASSERT_EQ(RunConversion(Request(dir, RingLayout::Stored), sink), ConversionOutcome::Written);
    EXPECT_TRUE(sink.warnings.empty());
    const std::string doc = ReadFileBytes(dir.File("f.kml"));
    EXPECT_EQ(Count(doc, "<Placemark>"), 6);
    EXPECT_NE(doc.find("2.000000,nan,5.000000"), std::string::npos);
}

// Records shapelib is not let read: the reason each gives, in both layouts, and past the first
// five only how many more.
TEST(ConvertLeftOut, UnreadableRecordsAreNamedWithTheirReason) {
    TestDir dir;
    std::vector<Shape> squares;
    for (int i = 0; i < 10; ++i) squares.push_back(Shape{{Rectangle(i, 0, i + 1, 1)}});
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, squares));
    {
        // Every record of a five-point square is 136 bytes; a huge part count does not fit it.
        std::fstream file(dir.File("f.shp"), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.is_open());
        const unsigned char hugeParts[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        for (int record : {1, 3, 4, 6, 7, 9}) {
            file.seekp(100 + 136 * static_cast<std::streamoff>(record) + 44);
            file.write(reinterpret_cast<const char*>(hugeParts), 4);
        }
    }
    for (RingLayout layout : {RingLayout::Organised, RingLayout::Stored}) {
        RecordingSink sink;
        ASSERT_EQ(RunConversion(Request(dir, layout), sink), ConversionOutcome::Written);
        EXPECT_EQ(sink.messages, Messages{"Completed"});
        const std::string why = " (its counts do not fit its size)";
        EXPECT_EQ(sink.warnings, Messages{"6 features are left out of the document: record 1" + why + ", record 3" +
                                          why + ", record 4" + why + ", record 6" + why + ", record 7" + why +
                                          " and 1 more"});
        EXPECT_EQ(sink.messagesBeforeWarning, std::vector<std::size_t>{0}) << "before Completed";
    }
}

// A field's value times the factor that is no finite number: that feature on the ground, and
// a warning naming it.
TEST(ConvertLeftOut, FieldHeightThatIsNoFiniteNumberStandsOnTheGround) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon,
                                         {Shape{{Rectangle(0, 0, 1, 1)}}, Shape{{Rectangle(1, 0, 2, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"H", 'N', 19, 0}}, {{"1e300"}, {"12"}}));
    ConversionRequest r = Request(dir);
    r.mode = HeightMode::Field;
    r.fieldName = "H";
    r.scaleText = "1e10";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_EQ(sink.warnings, Messages{"1 feature stands at height 0, as the field's value times the factor is not a "
                                      "finite number: record 0"});
    const std::string doc = ReadFileBytes(dir.File("f.kml"));
    EXPECT_EQ(Count(doc, ",0.000000\r\n"), 5);
    EXPECT_EQ(Count(doc, ",120000000000.000000\r\n"), 5);
}

// A fixed height or a factor that reads as no finite number stops the run before the output
// is touched; the stored layout writes it as it always has.
TEST(ConvertLeftOut, FixedHeightOrFactorThatIsNoFiniteNumberIsRefused) {
    struct Case {
        const char* what;
        HeightMode mode;
        const char* height;
        const char* scale;
        const char* reason;
    };
    const Case cases[] = {
        {"a fixed height past the largest double", HeightMode::Fixed, "1e400", "1", "the height 1e400 is not a finite number"},
        {"a factor past the largest double", HeightMode::Field, "0", "-1e999", "the factor -1e999 is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, {Shape{{Rectangle(0, 0, 1, 1)}}}));
        ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"H", 'N', 10, 0}}, {{"3"}}));
        ASSERT_TRUE(shapewriter::WriteText(dir.File("f.kml"), "older"));
        ConversionRequest r = Request(dir);
        r.mode = c.mode;
        r.fieldName = "H";
        r.heightText = c.height;
        r.scaleText = c.scale;
        RecordingSink sink;
        EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::HeightOutOfRange);
        EXPECT_EQ(sink.messages, (Messages{"Height value is out of range."}));
        EXPECT_EQ(sink.reasons, Messages{c.reason});
        EXPECT_EQ(ReadFileBytes(dir.File("f.kml")), "older");

        r.rings = RingLayout::Stored;
        RecordingSink stored;
        EXPECT_EQ(RunConversion(r, stored), ConversionOutcome::Written);
        EXPECT_NE(ReadFileBytes(dir.File("f.kml")).find("inf"), std::string::npos);
    }
}

// A value of a number field that is no number (abc) puts its feature on the ground, and one
// warning names the features as the warning for left-out ones does; a blank, the stars of an
// unknown number, a plain number and a text that starts with one (7m, read as 7) say nothing.
// A flat document, a tiled archive (whose plan reads the heights) and a run that reads each
// row whole for its text all say the same.
TEST(ConvertHeights, AValueOfANumberFieldThatIsNoNumberIsNamed) {
    TestDir dir;
    std::vector<Shape> shapes;
    for (int i = 0; i < 8; ++i) shapes.push_back(Shape{{Rectangle(i, 0, i + 1, 1)}});
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"H", 'N', 10, 2}, {"NAME", 'C', 8, 0}},
                                        {{"abc", "a"}, {"12", "b"}, {"", "c"}, {"x1", "d"}, {"0", "e"},
                                         {"**********", "f"}, {"-", "g"}, {"7m", "h"}}));
    struct Case {
        const char* what;
        const char* target;
        bool tiles;
        const char* name;
    };
    for (const Case& c : {Case{"a flat document", "f.kml", false, ""}, Case{"a tiled archive", "f.kmz", true, ""},
                          Case{"rows read whole", "f.kml", false, "NAME"},
                          Case{"a 3D Tiles tileset", "out/tileset.json", false, ""}}) {
        ConversionRequest r = Request(dir);
        r.kmlPath = dir.File(c.target);
        r.tiles = c.tiles;
        r.tileSize = 3;
        r.nameField = c.name;
        r.mode = HeightMode::Field;
        r.fieldName = "H";
        RecordingSink sink;
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << c.what;
        EXPECT_EQ(sink.warnings, Messages{"3 features stand at height 0, as the field H holds no number for them: "
                                          "record 0, record 3, record 6"})
            << c.what;
        EXPECT_EQ(sink.messages, Messages{"Completed"}) << c.what;
    }
    // A field of plain numbers says nothing.
    ConversionRequest clean = Request(dir);
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"H", 'N', 10, 2}},
                                        {{"1"}, {"2"}, {"0"}, {""}, {"5"}, {"6"}, {"7"}, {"8"}}));
    clean.mode = HeightMode::Field;
    clean.fieldName = "H";
    RecordingSink quiet;
    ASSERT_EQ(RunConversion(clean, quiet), ConversionOutcome::Written);
    EXPECT_TRUE(quiet.warnings.empty());
}

// Heights from a date field are the number YYYYMMDD, from a logical field 0 (T and F are no
// numbers): the run says so once, and names no record.
TEST(ConvertHeights, ADateOrLogicalFieldSaysWhatItsHeightsAreReadAs) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("f.shp"), shapewriter::kPolygon,
                                         {Shape{{Rectangle(0, 0, 1, 1)}}, Shape{{Rectangle(1, 0, 2, 1)}}}));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("f.dbf"), {{"BUILT", 'D', 8, 0}, {"DONE", 'L', 1, 0}},
                                        {{"20200101", "T"}, {"", "F"}}));
    struct Case {
        const char* field;
        const char* warning;
        const char* height;  // of the first feature's vertex lines
    };
    for (const Case& c :
         {Case{"BUILT",
               "the field BUILT is a date field; its heights are read as the number YYYYMMDD (2020-01-01 as "
               "20200101) times the factor",
               ",20200101.000000\r\n"},
          Case{"DONE",
               "the field DONE is a logical field; its values (T, F, Y, N) are no numbers, so every feature stands "
               "at height 0",
               ",0.000000\r\n"}}) {
        ConversionRequest r = Request(dir);
        r.mode = HeightMode::Field;
        r.fieldName = c.field;
        RecordingSink sink;
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written) << c.field;
        EXPECT_EQ(sink.warnings, Messages{c.warning});
        EXPECT_EQ(Count(ReadFileBytes(dir.File("f.kml")), c.height), c.height[1] == '2' ? 5 : 10) << c.field;
    }
}

}  // namespace
