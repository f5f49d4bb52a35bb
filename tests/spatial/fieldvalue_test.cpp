// The kinds of dBASE columns and the rules their values read by: nulls, logical letters and
// dates.
#include <gtest/gtest.h>

#include <string>

#include "spatial/fieldvalue.h"
#include "spatial/records.h"

namespace {

TEST(FieldValue, KindFollowsTheLetterAndTheDecimals) {
    const struct {
        char letter;
        int decimals;
        FieldKind kind;
    } cases[] = {
        {'C', 0, FieldKind::Text},    {'N', 0, FieldKind::Integer}, {'N', 2, FieldKind::Real},
        {'F', 0, FieldKind::Integer}, {'F', 3, FieldKind::Real},    {'D', 0, FieldKind::Date},
        {'L', 0, FieldKind::Logical}, {'M', 0, FieldKind::Other},   {0, 0, FieldKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldKindOf(c.letter, c.decimals), c.kind) << c.letter << c.decimals;
        EXPECT_EQ(CFieldDef("F", 0, c.letter, 10, c.decimals).GetKind(), c.kind) << c.letter;
    }
    EXPECT_TRUE(IsHeightKind(FieldKind::Logical));
    EXPECT_FALSE(IsNumericKind(FieldKind::Logical));
    EXPECT_FALSE(IsHeightKind(FieldKind::Other));
    // A definition from a type code alone takes that code's kind.
    EXPECT_EQ(CFieldDef("F", kFieldReal).GetKind(), FieldKind::Real);
    EXPECT_EQ(CFieldDef("F", kFieldText).GetKind(), FieldKind::Text);
}

TEST(FieldValue, LogicalLettersAndTheirNull) {
    for (const char* yes : {"T", "t", "Y", "y"}) EXPECT_EQ(LogicalOf(yes), Logical::True) << yes;
    for (const char* no : {"F", "f", "N", "n"}) EXPECT_EQ(LogicalOf(no), Logical::False) << no;
    for (const char* null : {"", "?", " ", "TT", "1", "x"}) EXPECT_EQ(LogicalOf(null), Logical::Null) << null;
}

TEST(FieldValue, NullNumbersAndDates) {
    EXPECT_TRUE(IsNullNumber(""));
    EXPECT_TRUE(IsNullNumber("**********"));
    EXPECT_FALSE(IsNullNumber("0"));
    EXPECT_FALSE(IsNullNumber("*1"));
    EXPECT_TRUE(IsNullDate(""));
    EXPECT_TRUE(IsNullDate("00000000"));
    EXPECT_TRUE(IsNullDate("0"));
    EXPECT_FALSE(IsNullDate("20240101"));
}

TEST(FieldValue, EightDigitDatesAreWrittenWithDashes) {
    EXPECT_TRUE(IsEightDigitDate("20240229"));
    // The month and day are not checked here.
    EXPECT_TRUE(IsEightDigitDate("20241399"));
    for (const char* no : {"2024022", "202402290", "2024-2-2", "2024022x", ""})
        EXPECT_FALSE(IsEightDigitDate(no)) << no;
    std::string out = "at ";
    AppendIsoDate("19991231", out);
    EXPECT_EQ(out, "at 1999-12-31");
}

// A date is a day of the calendar or no date: one rule for every reader of a date value.
TEST(FieldValue, ADateIsADayOfTheCalendarOrNone) {
    struct Case {
        const char* raw;
        bool date;
        long day;  // from 1970-01-01
    };
    const Case cases[] = {
        {"19700101", true, 0},     {"20240229", true, 19782},  {"20000229", true, 11016}, {"19691231", true, -1},
        {"20241231", true, 20088}, {"20240230", false, 0},     {"20240431", false, 0},    {"20231340", false, 0},
        {"20230229", false, 0},    {"19000229", false, 0},     {"20240100", false, 0},    {"20240001", false, 0},
        {"00000000", false, 0},    {"", false, 0},             {"2024-1-1", false, 0},    {"2024013x", false, 0},
    };
    for (const Case& c : cases) {
        long day = 12345;
        EXPECT_EQ(DayOfDate(c.raw, day), c.date) << c.raw;
        EXPECT_EQ(day, c.date ? c.day : 12345) << c.raw;
        EXPECT_EQ(IsCalendarDate(c.raw), c.date) << c.raw;
    }
}

// Every writer reads a value as text by one rule: null numbers, dates, logicals and blank
// text are none; logicals and days of the calendar are made; the rest is the table's text.
TEST(FieldValue, AValueReadsAsNoneAMadeTextOrItsStoredText) {
    struct Case {
        const char* raw;
        FieldKind kind;
        ValueText want;
        const char* made;
    };
    const Case cases[] = {
        {"  12", FieldKind::Integer, ValueText::Stored, ""}, {"***", FieldKind::Real, ValueText::None, ""},
        {"", FieldKind::Integer, ValueText::None, ""},       {"19991231", FieldKind::Date, ValueText::Made, "1999-12-31"},
        {"20240230", FieldKind::Date, ValueText::Stored, ""}, {"00000000", FieldKind::Date, ValueText::None, ""},
        {"Y", FieldKind::Logical, ValueText::Made, "true"},  {"n", FieldKind::Logical, ValueText::Made, "false"},
        {"?", FieldKind::Logical, ValueText::None, ""},      {"Hall", FieldKind::Text, ValueText::Stored, ""},
        {"", FieldKind::Text, ValueText::None, ""},          {"memo", FieldKind::Other, ValueText::Stored, ""},
    };
    for (const Case& c : cases) {
        std::string out = "<";
        EXPECT_EQ(ReadValueText(c.raw, c.kind, out), c.want) << c.raw;
        EXPECT_EQ(out, std::string("<") + c.made) << c.raw;
    }
}

}  // namespace
