#pragma once
// The classes a field's values fall into, whatever draws them: the categories of a text or
// logical field, ranked by how many features hold each, and the classes of a numeric or date
// field between breaks at quantiles or at equal steps.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/request.h"
#include "spatial/fieldvalue.h"

class CTextDecoder;

// A numeric or date value as a number to class (a date as its day from 1970-01-01); false for
// a null value: blank or unknown ('*'), no finite number, or a date that is no day of the
// calendar (DayOfDate).
bool ClassValueOf(std::string_view raw, FieldKind kind, double& value);
// The date of a day from 1970-01-01 as YYYY-MM-DD.
std::string DateOfDay(long day);

// A category's key: a logical as "true" or "false", anything else decoded from the table's
// encoding; false for a null value (blank, or a logical that is neither).
bool CategoryKeyOf(std::string_view raw, FieldKind kind, CTextDecoder& decoder, std::string& key);

// The categories of a field, counted and then ranked: the most frequent first (ties in the
// order of their keys), the null category ranked with the rest. Past `palette` categories
// the last place goes to the other values together.
class CCategories {
public:
    enum class Kind { Value, Null, Other };
    struct Entry {
        Kind kind = Kind::Value;
        std::string key;  // the value's key; empty for the null and the other entry
        int count = 0;    // features in it
    };

    void Add(const std::string& key) { ++m_counts[key]; }
    void AddNulls(int count) { m_nulls += count; }
    void Rank(int palette);

    // The ranked entries, in palette order.
    const std::vector<Entry>& Entries() const { return m_entries; }
    // The entry of a key: its own, else the other values' entry; -1 when it has neither.
    int EntryOf(const std::string& key) const;
    // The entry of the null values (the other values' one when the null category is past the
    // palette); -1 when nothing is null.
    int NullEntry() const { return m_null; }

private:
    std::unordered_map<std::string, int> m_counts;
    int m_nulls = 0;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, int> m_entryOf;
    int m_other = -1;
    int m_null = -1;
};

// The classes of a set of values: class k holds [Break(k), Break(k + 1)), the last its upper
// bound too. Breaks that would repeat one before are dropped, so there may be fewer classes
// than asked for; at least one when there are values, none when there are not.
class CClasses {
public:
    // Reorders values.
    void Make(std::vector<double>& values, int classes, ClassBreaks method);

    int Count() const { return m_breaks.size() < 2 ? 0 : static_cast<int>(m_breaks.size()) - 1; }
    double Break(int k) const { return m_breaks[static_cast<std::size_t>(k)]; }
    // The values in each class.
    const std::vector<int>& Counts() const { return m_counts; }
    // The class of a value; only for a set with classes.
    int ClassOf(double value) const;

private:
    std::vector<double> m_breaks;
    std::vector<int> m_counts;
};
