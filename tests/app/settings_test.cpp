/*
 * Checks how a conversion request is turned into settings or into a refusal. Table writes a
 * one-row dbf into a test directory and opens it, Plain gives a request that reads without
 * complaint, and Read passes the request, its parsed numbers and the table's sources to
 * ReadSettings. A test changes some members of the plain request and looks at which half of the
 * reading is filled. Parameterised cases break two or more things at once to fix the order of the
 * checks. Messages go to a RecordingSink, so a test can also see that none were sent.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "spatial/records.h"
#include "spatial/sources.h"
#include "tests/support/messages.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

// The table beside a shapefile, opened as the conversion opens it.
struct Table {
    explicit Table(const TestDir& dir) : path(dir.File("city.dbf")), table("map_attr", path) {
        // The column order is what the tests count by: NAME is 0, HEIGHT 1, FLAG 2 and FLOORS 3.
        // The file has to be written before Open below reads it.
        EXPECT_TRUE(shapewriter::WriteTable(path,
                                            {{"NAME", 'C', 10, 0}, {"HEIGHT", 'N', 10, 2}, {"FLAG", 'L', 1, 0},
                                             {"FLOORS", 'N', 3, 0}},
                                            {{"a", "12", "T", "3"}}));
        bool stop = false;
        table.Open(&stop, nullptr);
    }
    // The result holds a pointer to this object's table and to its content, so the Table must
    // outlive what is read through it.
    SettingsSources Sources() {
        return SettingsSources{&table, static_cast<CRecordSet*>(table.GetContent()), path, std::string()};
    }
    // Declared before the table because members are initialised in order of declaration, and the
    // table's initialiser uses the path.
    std::string path;
    CDbfTable table;
};

SettingsReading Read(const ConversionRequest& request, Table& table, RecordingSink& sink) {
    return ReadSettings(request, ReadNumbers(request), table.Sources(), sink);
}

// A valid starting point: a test that changes one member of it knows that a refusal comes from
// that change. The .kmz ending matters to the tiles, which need an archive.
ConversionRequest Plain() {
    ConversionRequest r;
    r.shpPath = "city.shp";
    r.kmlPath = "city.kmz";
    r.heightText = "0";
    r.scaleText = "1";
    return r;
}

TEST(Settings, HoldWhatTheRequestMeansWithItsFieldsFoundAndItsColoursParsed) {
    TestDir dir;
    Table table(dir);
    ConversionRequest r = Plain();
    r.mode = HeightMode::Field;
    r.fieldName = "FLOORS";
    // A comma is no decimal point here, so reading stops at it and the factor becomes 2, not 2.5.
    r.scaleText = "2,5";
    r.nameField = "NAME";
    r.attributes = true;
    r.attributeFields = {"FLOORS", "NAME"};
    r.fillColor = "#FF8800";
    r.opacity = "0.5";
    r.colorBy = "HEIGHT";
    r.classes = 7;
    r.breaks = ClassBreaks::Equal;
    r.tiles = true;
    r.tileSize = 300;
    RecordingSink sink;
    const SettingsReading reading = Read(r, table, sink);
    // An assertion and not an expectation, because the settings are dereferenced below and a
    // failure must leave the test first.
    ASSERT_TRUE(reading.settings);
    ASSERT_FALSE(reading.refusal);
    const ConversionSettings& s = *reading.settings;
    EXPECT_EQ(s.height.field, 3);
    EXPECT_EQ(s.height.scale, 2.0);
    EXPECT_EQ(s.text.nameField, 0);
    // No description field was requested, and -1 is the index that says so.
    EXPECT_EQ(s.text.descriptionField, -1);
    // The indices follow the order of the request, FLOORS then NAME, and not the order of the
    // table.
    EXPECT_EQ(s.text.attributeFields, (std::vector<int>{3, 0}));
    // KML writes alpha, blue, green, red: #FF8800 becomes ff, 00, 88, ff. The opacity is kept
    // apart from this text, so the alpha here is still ff.
    EXPECT_EQ(s.colours.fill, "ff0088ff");
    EXPECT_TRUE(s.colours.opacity);
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(s.colours.alpha, 128u);
    EXPECT_EQ(s.colours.colorByField, 1);
    EXPECT_EQ(s.colours.classes, 7);
    EXPECT_TRUE(s.kmz && s.tiles);
    EXPECT_EQ(s.tileSize, 300);
    ASSERT_NE(s.decoder, nullptr);

    // Every field, in table order, when none is named; tiles only in an archive.
    r.attributeFields.clear();
    // The request still asks for tiles; the .kml ending alone turns them off.
    r.kmlPath = "city.kml";
    const SettingsReading every = Read(r, table, sink);
    ASSERT_TRUE(every.settings);
    EXPECT_EQ(every.settings->text.attributeFields, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(every.settings->tiles);
}

// Both texts are only partly numbers, yet one warning comes back: that of the height in fixed
// mode, and that of the factor in field mode. A number the mode does not use is not complained of.
TEST(Settings, NumbersAreReadOnceWithTheWarningOfTheOneUsed) {
    ConversionRequest r = Plain();
    r.heightText = "12m";
    r.scaleText = "0,5";
    NumberReading fixed = ReadNumbers(r);
    EXPECT_EQ(fixed.fixed, 12.0);
    EXPECT_EQ(fixed.warning, "the height 12m is read as 12");
    r.mode = HeightMode::Field;
    NumberReading field = ReadNumbers(r);
    EXPECT_EQ(field.scale, 0.0);
    EXPECT_EQ(field.warning, "the factor 0,5 is read as 0; use a full stop for decimals");
}

// Where several things are wrong, the first check to fail is the one reported.
struct RefusalCase {
    const char* what;
    // A plain function pointer, which a lambda without captures converts to.
    void (*change)(ConversionRequest& r);
    ConversionOutcome outcome;
    const char* reason;  // after the table's path when it begins with ':'
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its words instead of
// its bytes, so it must stay in the namespace of RefusalCase.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class SettingsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SettingsRefusal, FirstFailingCheckWins) {
    TestDir dir;
    Table table(dir);
    ConversionRequest r = Plain();
    GetParam().change(r);
    RecordingSink sink;
    const SettingsReading reading = Read(r, table, sink);
    ASSERT_TRUE(reading.refusal);
    EXPECT_FALSE(reading.settings);
    EXPECT_EQ(reading.refusal->outcome, GetParam().outcome);
    const std::string reason = GetParam().reason;
    // The directory is known only at run time, so a reason such as ": no field named NOPE" gets
    // the table's path put before it here.
    EXPECT_EQ(reading.refusal->reason, reason[0] == ':' ? table.path + reason : reason);
    EXPECT_TRUE(sink.messages.empty()) << "the reading shows no failure itself";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRefusal,
    ::testing::Values(
        RefusalCase{"a height of no finite number before an unknown encoding",
                    [](ConversionRequest& r) {
                        // Past the greatest double, about 1.8e308, so it has no finite value.
                        r.heightText = "1e400";
                        r.encoding = "KLINGON";
                    },
                    ConversionOutcome::HeightOutOfRange, "the height 1e400 is not a finite number"},
        RefusalCase{"a factor of no finite number in field mode",
                    [](ConversionRequest& r) {
                        r.mode = HeightMode::Field;
                        // This field is missing too, but the numbers are checked before any field
                        // is looked up.
                        r.fieldName = "NOPE";
                        r.scaleText = "-1e999";
                    },
                    ConversionOutcome::HeightOutOfRange, "the factor -1e999 is not a finite number"},
        RefusalCase{"an unknown encoding before a missing name field",
                    [](ConversionRequest& r) {
                        r.encoding = "KLINGON";
                        r.nameField = "NOPE";
                    },
                    ConversionOutcome::EncodingNotKnown, "KLINGON: no encoding of that name is known"},
        RefusalCase{"a missing attribute before a bad colour",
                    [](ConversionRequest& r) {
                        r.attributes = true;
                        r.attributeFields = {"NAME", "NOPE"};
                        r.fillColor = "red";
                    },
                    ConversionOutcome::AttributeFieldNotFound, ": no field named NOPE"},
        RefusalCase{"a bad line colour before a missing height field",
                    [](ConversionRequest& r) {
                        r.lineColor = "#12345";
                        r.mode = HeightMode::Field;
                        r.fieldName = "NOPE";
                    },
                    ConversionOutcome::ColourNotUnderstood, "#12345: a colour is #RRGGBB or #RRGGBBAA"},
        RefusalCase{"an opacity past 1", [](ConversionRequest& r) { r.opacity = "1.5"; },
                    ConversionOutcome::ColourNotUnderstood, "1.5: the opacity is a number from 0 to 1"},
        RefusalCase{"classes past twelve before the field to colour by",
                    [](ConversionRequest& r) {
                        // Both the field and the count are wrong; the count is reported, so it is
                        // checked before the field is looked up.
                        r.colorBy = "NOPE";
                        r.classes = 13;
                    },
                    ConversionOutcome::ColourNotUnderstood, "13: the number of classes is 2 to 12"},
        RefusalCase{"a missing field to colour by", [](ConversionRequest& r) { r.colorBy = "NOPE"; },
                    ConversionOutcome::AttributeFieldNotFound, ": no field named NOPE"},
        RefusalCase{"a missing height field, last",
                    [](ConversionRequest& r) {
                        r.mode = HeightMode::Field;
                        // The table has HEIGHT; the lower-case name is not found because case
                        // counts.
                        r.fieldName = "height";
                    },
                    ConversionOutcome::FieldNotFound, ": no field named height"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        std::string name;
        // A test name may hold only letters, digits and underscores, so "an opacity past 1"
        // becomes an_opacity_past_1. The descriptions must still differ after this. The cast is
        // needed because isalnum is undefined for negative char values.
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Settings, WithoutATableOnlyWhatNeedsNoFieldIsRead) {
    TestDir dir;
    bool stop = false;
    CDbfTable missing("map_attr", dir.File("none.dbf"));
    missing.Open(&stop, nullptr);
    // The null record set stands for a table that gave no content; a fill colour is still read,
    // while a request that names a field is refused.
    const SettingsSources sources{&missing, nullptr, dir.File("none.dbf"), std::string()};
    RecordingSink sink;
    ConversionRequest r = Plain();
    r.fillColor = "#112233";
    EXPECT_TRUE(ReadSettings(r, ReadNumbers(r), sources, sink).settings);
    // The unary plus turns each lambda into a function pointer; without it the lambdas have
    // different types and the list could not be deduced.
    for (auto change : {+[](ConversionRequest& q) { q.nameField = "NAME"; },
                        +[](ConversionRequest& q) { q.colorBy = "NAME"; },
                        +[](ConversionRequest& q) {
                            q.mode = HeightMode::Field;
                            q.fieldName = "HEIGHT";
                        }}) {
        ConversionRequest q = Plain();
        change(q);
        const SettingsReading reading = ReadSettings(q, ReadNumbers(q), sources, sink);
        ASSERT_TRUE(reading.refusal);
        EXPECT_EQ(reading.refusal->reason, dir.File("none.dbf") + ": no attribute table that can be read");
    }
}

TEST(Settings, EveryRefusalHasItsMessageAndOnlyTheHeightFieldWaitsForTheOutput) {
    for (const OutcomeMessage& row : kOutcomeMessages) {
        // The std::string makes this compare the text and not the pointers.
        EXPECT_NE(std::string(row.message), msg::kCompleted);
        EXPECT_EQ(row.late, row.outcome == ConversionOutcome::FieldNotFound);
    }
    EXPECT_EQ(std::string(MessageRowFor(ConversionOutcome::ColourNotUnderstood).message), "Colour is not understood.");
    EXPECT_EQ(std::string(MessageRowFor(ConversionOutcome::Written).message), "Completed");
    RecordingSink sink;
    // Refuse hands back the outcome it was given, so a caller can return it directly, and sends
    // one message and one reason to the sink.
    EXPECT_EQ(Refuse({ConversionOutcome::NotAccessed, "out.kml: why"}, sink), ConversionOutcome::NotAccessed);
    EXPECT_EQ(sink.messages, (std::vector<std::string>{"Kml file is not accessed."}));
    EXPECT_EQ(sink.reasons, (std::vector<std::string>{"out.kml: why"}));
}

}  // namespace
