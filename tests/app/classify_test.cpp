// The classifier without a table: the values it classes, the ranking of categories and the
// breaks of classes.
#include "app/classify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/textdecoder.h"

namespace {

TEST(Classify, ClassValuesOfNumbersAndDates) {
    const struct {
        const char* raw;
        FieldKind kind;
        bool read;
        double value;
    } cases[] = {
        {"12.5", FieldKind::Real, true, 12.5},     {"-3", FieldKind::Integer, true, -3.0},
        {"", FieldKind::Real, false, 0},           {"*****", FieldKind::Integer, false, 0},
        {"1e400", FieldKind::Real, false, 0},      {"19700102", FieldKind::Date, true, 1.0},
        {"19691231", FieldKind::Date, true, -1.0}, {"00000000", FieldKind::Date, false, 0},
        {"20241301", FieldKind::Date, false, 0},   {"20240100", FieldKind::Date, false, 0},
        {"2024", FieldKind::Date, false, 0},
    };
    for (const auto& c : cases) {
        double value = 99.0;
        EXPECT_EQ(ClassValueOf(c.raw, c.kind, value), c.read) << c.raw;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.raw;
        }
    }
    EXPECT_EQ(DateOfDay(0), "1970-01-01");
    EXPECT_EQ(DateOfDay(19782), "2024-02-29");
    double day = 0;
    ASSERT_TRUE(ClassValueOf("20240229", FieldKind::Date, day));
    EXPECT_EQ(DateOfDay(static_cast<long>(day)), "2024-02-29");
}

TEST(Classify, CategoryKeysOfLogicalsAndText) {
    CTextDecoder decoder("UTF-8");
    std::string key;
    EXPECT_TRUE(CategoryKeyOf("y", FieldKind::Logical, decoder, key));
    EXPECT_EQ(key, "true");
    EXPECT_TRUE(CategoryKeyOf("N", FieldKind::Logical, decoder, key));
    EXPECT_EQ(key, "false");
    EXPECT_FALSE(CategoryKeyOf("?", FieldKind::Logical, decoder, key));
    EXPECT_TRUE(CategoryKeyOf("park", FieldKind::Text, decoder, key));
    EXPECT_EQ(key, "park");
    EXPECT_FALSE(CategoryKeyOf("", FieldKind::Text, decoder, key));
}

// Keys and counts of the ranked entries, "(null)" and "(other)" for those entries.
std::vector<std::pair<std::string, int>> Ranked(const CCategories& categories) {
    std::vector<std::pair<std::string, int>> out;
    for (const CCategories::Entry& e : categories.Entries()) {
        const std::string key = e.kind == CCategories::Kind::Null    ? "(null)"
                                : e.kind == CCategories::Kind::Other ? "(other)"
                                                                     : e.key;
        out.emplace_back(key, e.count);
    }
    return out;
}

TEST(Classify, CategoriesRankByCountThenKeyWithTheNullAmongThem) {
    CCategories categories;
    for (const char* key : {"b", "a", "c", "c", "c", "b"}) categories.Add(key);
    categories.AddNulls(2);
    categories.Rank(12);
    const std::vector<std::pair<std::string, int>> expected = {{"c", 3}, {"(null)", 2}, {"b", 2}, {"a", 1}};
    EXPECT_EQ(Ranked(categories), expected);
    EXPECT_EQ(categories.EntryOf("a"), 3);
    EXPECT_EQ(categories.EntryOf("zzz"), -1);  // no other entry
    EXPECT_EQ(categories.NullEntry(), 1);
}

TEST(Classify, PastThePaletteTheRestAreOther) {
    CCategories categories;
    // Fourteen keys, key k held k + 1 times; the null category least of all.
    for (int k = 0; k < 14; ++k) {
        for (int i = 0; i <= k; ++i) categories.Add("v" + std::to_string(k + 10));
    }
    categories.AddNulls(1);
    categories.Rank(12);
    const auto ranked = Ranked(categories);
    ASSERT_EQ(ranked.size(), 12u);
    EXPECT_EQ(ranked[0], std::make_pair(std::string("v23"), 14));
    EXPECT_EQ(ranked[10], std::make_pair(std::string("v13"), 4));
    // v12 (3), v11 (2), v10 (1) and the null (1) share the last place.
    EXPECT_EQ(ranked[11], std::make_pair(std::string("(other)"), 7));
    EXPECT_EQ(categories.EntryOf("v10"), 11);
    EXPECT_EQ(categories.EntryOf("never seen"), 11);
    EXPECT_EQ(categories.NullEntry(), 11);
}

TEST(Classify, QuantileAndEqualBreaks) {
    const struct {
        std::vector<double> values;
        int classes;
        ClassBreaks method;
        std::vector<double> breaks;
        std::vector<int> counts;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, ClassBreaks::Quantile, {1, 3, 5, 7, 9, 10}, {2, 2, 2, 2, 2}},
        {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 2, ClassBreaks::Quantile, {1, 6, 10}, {5, 5}},
        {{0, 1, 2, 100}, 4, ClassBreaks::Equal, {0, 25, 50, 75, 100}, {3, 0, 0, 1}},
        // Repeated values give fewer classes; the last holds its upper bound.
        {{1, 1, 1, 1, 2}, 4, ClassBreaks::Quantile, {1, 2}, {5}},
        {{1, 1, 2, 2, 3, 3}, 3, ClassBreaks::Quantile, {1, 2, 3}, {2, 4}},
        // One value is one class from it to itself.
        {{7, 7, 7}, 3, ClassBreaks::Equal, {7, 7}, {3}},
        {{}, 3, ClassBreaks::Quantile, {}, {}},
        // A range wider than a double holds: equal steps between the two ends all the same.
        {{-1e308, 0, 99, 1e308}, 4, ClassBreaks::Equal, {-1e308, -5e307, 0, 5e307, 1e308}, {1, 0, 2, 1}},
        {{-1.5e308, 1.5e308}, 2, ClassBreaks::Equal, {-1.5e308, 0, 1.5e308}, {1, 1}},
        // ... and one whose span is finite but not twice it.
        {{0, 1e308}, 4, ClassBreaks::Equal, {0, 2.5e307, 5e307, 7.5e307, 1e308}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<double> values = c.values;
        CClasses classes;
        classes.Make(values, c.classes, c.method);
        std::vector<double> breaks;
        for (int k = 0; k <= classes.Count() && classes.Count() > 0; ++k) breaks.push_back(classes.Break(k));
        EXPECT_EQ(breaks, c.breaks) << c.values.size() << " values, " << c.classes;
        EXPECT_EQ(classes.Counts(), c.counts) << c.values.size() << " values, " << c.classes;
    }
    // Every bound lies within the values, whatever their range and the number of classes.
    for (const double most : {1e308, 1.7976931348623157e308}) {
        for (int n = 2; n <= 12; ++n) {
            std::vector<double> wide = {-most, 0, 1, 99, most};
            std::vector<double> half = {0, 1, 99, most};
            CClasses classes;
            classes.Make(wide, n, ClassBreaks::Equal);
            ASSERT_EQ(classes.Count(), n);
            CClasses halfClasses;
            halfClasses.Make(half, n, ClassBreaks::Equal);
            ASSERT_EQ(halfClasses.Count(), n);
            for (int k = 0; k <= n; ++k) {
                EXPECT_TRUE(classes.Break(k) >= -most && classes.Break(k) <= most) << n << " classes, bound " << k;
                EXPECT_TRUE(halfClasses.Break(k) >= 0 && halfClasses.Break(k) <= most) << n << " classes, bound " << k;
                if (k > 0) {
                    EXPECT_LT(classes.Break(k - 1), classes.Break(k));
                    EXPECT_LT(halfClasses.Break(k - 1), halfClasses.Break(k));
                }
            }
        }
    }
    std::vector<double> values = {0, 10, 20, 30};
    CClasses classes;
    classes.Make(values, 3, ClassBreaks::Equal);
    EXPECT_EQ(classes.ClassOf(-5), 0);  // below the least: the first class
    EXPECT_EQ(classes.ClassOf(10), 1);  // a break opens its class
    EXPECT_EQ(classes.ClassOf(30), 2);  // the greatest closes the last
    EXPECT_EQ(classes.ClassOf(99), 2);
}

}  // namespace
