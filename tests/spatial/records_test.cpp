// Attribute records, field definition lists and the in-memory record sets: values and their
// numbers, ownership and order of a record map, its walk, field lookup by name and search by
// value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spatial/features.h"
#include "spatial/records.h"

namespace {

// A record that counts its own destruction, to see what a set deletes.
class CountedRecord : public CAttributeRecord {
public:
    // The counter is held by reference, so it must outlive the record. The tests declare it before
    // the map or set, which is therefore destroyed first and can still count its last deletions.
    CountedRecord(int id, int& deaths) : CAttributeRecord(id), m_deaths(deaths) {}
    // A set deletes its records through a base pointer, so the count depends on the base
    // destructor being virtual; override makes the compiler insist on that.
    ~CountedRecord() override { ++m_deaths; }

private:
    int& m_deaths;
};

// The caller owns the result until it passes it to Add. The place of a text in the list becomes
// its value index, and so the field number that FindByValue compares.
CAttributeRecord* MakeRecord(int id, const std::vector<std::string>& values) {
    CAttributeRecord* record = new CAttributeRecord(id);
    // Passing c_str() ends a value at its first zero byte, so texts given to this helper should
    // hold none.
    for (const std::string& value : values) record->AddValue(value.c_str());
    return record;
}

// A field list of the names given, each with type code 1.
CFieldDefList* MakeFields(const std::vector<std::string>& names) {
    // Nothing here deletes the list: each test hands it straight to a CRecordSet constructor.
    CFieldDefList* fields = new CFieldDefList;
    for (const std::string& name : names) fields->Add(new CFieldDef(name, kFieldInteger));
    return fields;
}

// The ids a Reset and Next walk yields, stopping at the first null (at most limit steps).
std::vector<int> WalkIds(CRecordMap& map, int limit = 100) {
    std::vector<int> ids;
    // Starting with Reset makes the result independent of where an earlier walk left the cursor.
    map.Reset();
    // The limit turns a walk that never ends into a wrong list instead of a hang. A map of more
    // than 100 records needs a larger limit, or its list is cut short.
    for (int i = 0; i < limit; ++i) {
        CRecord* record = map.Next();
        if (!record) break;
        ids.push_back(record->GetId());
    }
    return ids;
}

TEST(AttributeRecord, KeepsCopiesOfValuesInOrder) {
    std::string text = "first";
    CAttributeRecord record(4);
    record.AddValue(text.c_str());
    // Changing the source after the call shows that the record made its own copy; a kept pointer
    // would now read other text.
    text = "changed";
    // An empty text still takes up an index, which is why "third" is expected at 2 and the count
    // is 3.
    record.AddValue("");
    record.AddValue("third");

    EXPECT_EQ(record.GetId(), 4);
    ASSERT_EQ(record.GetValueCount(), 3);
    EXPECT_EQ(record.GetValue(0), "first");
    EXPECT_EQ(record.GetValue(1), "");
    EXPECT_EQ(record.GetValue(2), "third");
}

TEST(AttributeRecord, ManyValuesKeepTheirOrderAndLengths) {
    CAttributeRecord record(9);
    record.ReserveValues(7);
    // Empty, short and long texts are mixed so that a wrong start or length for one of them would
    // show in its neighbours too.
    const std::vector<std::string> values = {"0", "one", "", "three 3", "4.5",
                                             "a value well past any short-text size", "6"};
    for (const std::string& value : values) record.AddValue(value.c_str());
    ASSERT_EQ(record.GetValueCount(), 7);
    for (std::uint32_t i = 0; i < values.size(); ++i) EXPECT_EQ(record.GetValue(i), values[i]) << i;
    EXPECT_EQ(record.GetValue(7), "");
    EXPECT_DOUBLE_EQ(record.GetValueAsNumber(4), 4.5);
    EXPECT_DOUBLE_EQ(record.GetValueAsNumber(6), 6.0);
    EXPECT_DOUBLE_EQ(record.GetValueAsNumber(7), 0.0);
}

// Rows of every size a table can have: few short values, many values, long texts, and
// texts with zero bytes, filled with and without a reservation of the value count.
TEST(AttributeRecord, RowsOfEverySizeKeepEveryValue) {
    struct Case {
        const char* name;
        int values;
        std::size_t longest;
        bool reserve;
    };
    const Case cases[] = {
        {"a few short values", 3, 8, false},
        {"many short values", 200, 4, false},
        {"a few long texts", 5, 3000, false},
        {"many values of every length, reserved", 255, 254, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> values;
        for (int i = 0; i < c.values; ++i) {
            // The step of 37 scatters the lengths. With longest 4 they repeat as 0, 2, 4, 1, 3. In
            // the reserved case the modulus is 255, which shares no factor with 37, so the 255
            // values take every length from 0 to 254 once.
            std::string value(static_cast<std::size_t>(i * 37) % (c.longest + 1), static_cast<char>('a' + i % 26));
            // A text of three or more characters gets a zero byte in second place, with at least
            // one character after it, so code that treats it as a C string would keep one
            // character only.
            if (value.size() > 2) value[1] = '\0';
            values.push_back(value);
        }
        CAttributeRecord record(1);
        if (c.reserve) record.ReserveValues(values.size());
        // The view carries its length, so the bytes after an embedded zero reach the record;
        // c_str() would lose them here.
        for (const std::string& value : values) record.AddValue(std::string_view(value));
        ASSERT_EQ(record.GetValueCount(), c.values);
        for (std::uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(record.GetValue(i), values[i]) << i;
    }
}

TEST(AttributeRecord, ValueAsNumberReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double expected;
    };
    // Reading stops at the first character that cannot continue the number: "12.5 m" gives 12.5,
    // and "3,25" gives 3 because a comma is no decimal mark. Leading blanks are skipped, an
    // exponent counts, and text with no number at its start gives 0.
    const std::vector<Case> cases = {
        {"12.5", 12.5},  {"12.5 m", 12.5}, {"3,25", 3.0},  {"1e3", 1000.0},
        {"", 0.0},       {"abc", 0.0},     {"  -7.25", -7.25}, {"42", 42.0},
    };
    for (const Case& c : cases) {
        CAttributeRecord record(0);
        // The text under test sits at index 1, so a read that ignored the index would get 0 from
        // "unused".
        record.AddValue("unused");
        record.AddValue(c.text);
        EXPECT_DOUBLE_EQ(record.GetValueAsNumber(1), c.expected) << "text '" << c.text << "'";
    }
}

TEST(AttributeRecord, IndexPastTheValuesGivesEmptyTextAndZero) {
    CAttributeRecord record(0);
    record.AddValue("5");
    EXPECT_EQ(record.GetValue(1), "");
    // The largest index is asked for because a range check that adds 1 to it would wrap to 0 and
    // let it through.
    EXPECT_EQ(record.GetValue(UINT32_MAX), "");
    EXPECT_DOUBLE_EQ(record.GetValueAsNumber(1), 0.0);
    EXPECT_DOUBLE_EQ(record.GetValueAsNumber(UINT32_MAX), 0.0);
}

TEST(FieldDefList, HoldsDefinitionsInOrderAndNullPastTheEnd) {
    CFieldDefList fields;
    EXPECT_EQ(fields.GetCount(), 0);
    EXPECT_EQ(fields.GetAt(0), nullptr);

    fields.Add(new CFieldDef("ID", kFieldInteger));
    fields.Add(new CFieldDef("NAME", kFieldText));
    ASSERT_EQ(fields.GetCount(), 2);
    EXPECT_EQ(fields.GetAt(0)->GetName(), "ID");
    EXPECT_EQ(fields.GetAt(0)->GetType(), kFieldInteger);
    EXPECT_EQ(fields.GetAt(1)->GetName(), "NAME");
    EXPECT_EQ(fields.GetAt(1)->GetType(), kFieldText);
    EXPECT_EQ(fields.GetAt(2), nullptr);
    // A negative index taken as unsigned lies far past the end.
    EXPECT_EQ(fields.GetAt(static_cast<std::uint32_t>(-1)), nullptr);
}

// Ids are ordered by their value as unsigned 32-bit numbers: -1 counts as 4294967295, and
// INT32_MIN as 2147483648, just after INT32_MAX at 2147483647. Adding 5, -1, 2, 9 therefore walks
// as 2, 5, 9, -1.
TEST(RecordMap, WalksInAscendingIdOrderWithNegativeIdsLast) {
    struct Case {
        const char* description;
        std::vector<int> added;
        std::vector<int> walked;
    };
    const std::vector<Case> cases = {
        {"empty map ends at once", {}, {}},
        {"ids added 5, 2, 9", {5, 2, 9}, {2, 5, 9}},
        {"a negative id reads as a large unsigned key", {5, -1, 2, 9}, {2, 5, 9, -1}},
        {"the most negative id after the largest positive one", {INT32_MIN, INT32_MAX, 0},
         {0, INT32_MAX, INT32_MIN}},
    };
    for (const Case& c : cases) {
        CRecordMap map(kCategoryAttribute);
        for (int id : c.added) map.Add(new CAttributeRecord(id));
        // The two sizes agree only because no case repeats an id; a second record under a held id
        // replaces the first and leaves the count as it was.
        EXPECT_EQ(map.GetCount(), static_cast<int>(c.added.size())) << c.description;
        EXPECT_EQ(WalkIds(map), c.walked) << c.description;
    }
}

TEST(RecordMap, NextStaysNullAtTheEndUntilReset) {
    CRecordMap map(kCategoryAttribute);
    EXPECT_EQ(map.Next(), nullptr) << "before the first Reset";
    map.Add(new CAttributeRecord(5));
    map.Add(new CAttributeRecord(2));

    map.Reset();
    ASSERT_NE(map.Next(), nullptr);
    ASSERT_NE(map.Next(), nullptr);
    EXPECT_EQ(map.Next(), nullptr);
    // The second call past the end checks that the finished state holds, and that the cursor
    // neither moves on nor starts over.
    EXPECT_EQ(map.Next(), nullptr);

    map.Reset();
    CRecord* first = map.Next();
    ASSERT_NE(first, nullptr);
    // Id 2 was added last but comes first, since the walk follows ids and not the order of adding.
    EXPECT_EQ(first->GetId(), 2);
}

TEST(RecordMap, KeepsTheCategoryItIsGiven) {
    EXPECT_EQ(CRecordMap(kCategoryGeometry).GetCategory(), kCategoryGeometry);
    EXPECT_EQ(CRecordMap(kCategoryAttribute).GetCategory(), kCategoryAttribute);
    // A record set is given no category and reports the attribute one.
    EXPECT_EQ(CRecordSet(new CFieldDefList).GetCategory(), kCategoryAttribute);
}

TEST(RecordMap, AddUnderAHeldIdReplacesWithoutDeleting) {
    int deaths = 0;
    CRecordSet set(new CFieldDefList);
    // Both pointers are kept, because after the second Add the test is the only one left that can
    // free the first record.
    CountedRecord* first = new CountedRecord(3, deaths);
    CountedRecord* second = new CountedRecord(3, deaths);
    set.Add(first);
    set.Add(second);

    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetById(3), second);
    EXPECT_EQ(deaths, 0) << "the replaced record is let go, not deleted";

    // The set no longer holds the first record: clearing deletes the second only.
    set.Clear();
    EXPECT_EQ(deaths, 1);
    // The replaced record belongs to the test again and would leak without this. Its destructor
    // raises the counter to 2, so the check for 1 has to come before.
    delete first;
}

TEST(RecordMap, ClearDeletesEveryRecordAndNextIsNullUntilReset) {
    int deaths = 0;
    CRecordMap map(kCategoryAttribute);
    for (int id : {1, 2, 3}) map.Add(new CountedRecord(id, deaths));
    map.Reset();
    // This leaves the cursor in the middle of the map, so that a position kept across Clear would
    // refer to a deleted record.
    ASSERT_NE(map.Next(), nullptr);

    map.Clear();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.Next(), nullptr);

    // A cleared map can be filled again; the walk over the new record works because WalkIds calls
    // Reset first.
    map.Add(new CountedRecord(7, deaths));
    EXPECT_EQ(WalkIds(map), std::vector<int>{7});
}

TEST(RecordMap, DestructionDeletesEveryHeldRecord) {
    int deaths = 0;
    {
        // The inner block ends the life of the set before the counter is read.
        CRecordSet set(new CFieldDefList);
        for (int id : {4, 8}) set.Add(new CountedRecord(id, deaths));
    }
    EXPECT_EQ(deaths, 2);
}

TEST(RecordMap, AddTakesOverAFeatureThatIsNotARecord) {
    CRecordMap map(kCategoryAttribute);
    // Null is accepted and files nothing, as the count of 0 at the end shows.
    map.Add(nullptr);
    // Only records can be filed; anything else is deleted at once (the leak checker would
    // see it otherwise).
    map.Add(new CFeature(1));
    EXPECT_EQ(map.GetCount(), 0);
}

TEST(RecordSet, GetByIdFindsHeldRecordsOnly) {
    CRecordSet set(new CFieldDefList);
    CAttributeRecord* record = MakeRecord(6, {"a"});
    set.Add(record);
    // A negative id must be found under the same unsigned key it was filed under, while -1, which
    // was never added, must not be.
    CAttributeRecord* negative = MakeRecord(-2, {"b"});
    set.Add(negative);

    EXPECT_EQ(set.GetById(6), record);
    EXPECT_EQ(set.GetById(-2), negative);
    EXPECT_EQ(set.GetById(5), nullptr);
    EXPECT_EQ(set.GetById(-1), nullptr);
}

TEST(RecordSet, FieldLookupsFollowTheFieldList) {
    CFieldDefList* fields = new CFieldDefList;
    fields->Add(new CFieldDef("ID", kFieldInteger));
    fields->Add(new CFieldDef("NAME", kFieldText));
    fields->Add(new CFieldDef("OK", kFieldOther));
    CRecordSet set(fields);

    EXPECT_EQ(set.GetFields(), fields);
    EXPECT_EQ(set.GetFieldCount(), 3);
    EXPECT_EQ(set.GetFieldName(1), "NAME");
    EXPECT_EQ(set.GetFieldType(0), kFieldInteger);
    EXPECT_EQ(set.GetFieldType(1), kFieldText);
    // Field 2 really has the other type, and the index 3 below gives the same code for no field at
    // all. The code alone cannot tell the two apart; compare the index with GetFieldCount for
    // that.
    EXPECT_EQ(set.GetFieldType(2), kFieldOther);
    // Outside the fields: the other type code and an empty name.
    EXPECT_EQ(set.GetFieldType(3), kFieldOther);
    EXPECT_EQ(set.GetFieldType(-1), kFieldOther);
    EXPECT_EQ(set.GetFieldName(3), "");
    EXPECT_EQ(set.GetFieldName(-1), "");
}

// A missing name gives -1, since 0 is the index of a real field. The empty name is no wildcard: it
// matches only a field whose name is empty.
TEST(RecordSet, GetFieldIndexMatchesExactlyAndFirst) {
    struct Case {
        const char* description;
        std::vector<std::string> fields;
        std::string name;
        int expected;
    };
    const std::vector<Case> cases = {
        {"exact name", {"ID", "HEIGHT"}, "HEIGHT", 1},
        {"first field", {"ID", "HEIGHT"}, "ID", 0},
        {"case is significant", {"ID", "HEIGHT"}, "height", -1},
        {"a prefix is not the name", {"ID", "HEIGHT"}, "HEIGH", -1},
        {"a longer text is not the name", {"ID", "HEIGHT"}, "HEIGHTS", -1},
        {"empty name without an empty field", {"ID", "HEIGHT"}, "", -1},
        {"empty name with an empty field", {"ID", ""}, "", 1},
        {"of two equal names the lower index", {"A", "H", "B", "H"}, "H", 1},
        {"no fields", {}, "ID", -1},
    };
    for (const Case& c : cases) {
        CRecordSet set(MakeFields(c.fields));
        EXPECT_EQ(set.GetFieldIndex(c.name), c.expected) << c.description;
    }
}

TEST(RecordSet, FindByValueGivesTheFirstEqualRecordInIdOrder) {
    CRecordSet set(MakeFields({"NAME", "KIND"}));
    CAttributeRecord* nine = MakeRecord(9, {"x", "roof"});
    CAttributeRecord* two = MakeRecord(2, {"y", "roof"});
    CAttributeRecord* five = MakeRecord(5, {"z", "Roof"});
    // This record has one value although the list names two fields, and its id puts it first in
    // the search. GetValue(1) on it gives an empty text, so comparing without checking the value
    // count would wrongly match a search for "" in field 1.
    CAttributeRecord* one = MakeRecord(1, {"short"});
    // The order of adding differs from the id order: a search that took the first record added
    // would return nine for "roof" instead of two.
    for (CAttributeRecord* r : {nine, two, five, one}) set.Add(r);

    struct Case {
        const char* description;
        int field;
        std::string value;
        CRecord* expected;
    };
    const std::vector<Case> cases = {
        {"lowest id of two equal values", 1, "roof", two},
        {"case is significant", 1, "Roof", five},
        {"a prefix is not equal", 1, "roo", nullptr},
        {"first field", 0, "z", five},
        {"no equal value", 0, "w", nullptr},
        {"a record without the field does not match", 1, "", nullptr},
        {"field past every record's values", 2, "x", nullptr},
        {"negative field", -1, "x", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set.FindByValue(c.field, c.value), c.expected) << c.description;
    }
}

TEST(RecordSet, FindByValueLeavesTheWalkCursorAlone) {
    CRecordSet set(MakeFields({"NAME"}));
    for (int id : {1, 2, 3}) set.Add(MakeRecord(id, {std::to_string(id)}));
    set.Reset();
    ASSERT_EQ(set.Next()->GetId(), 1);

    // The match is the last record, so a search that moved the shared cursor would leave Next with
    // null instead of record 2.
    ASSERT_NE(set.FindByValue(0, "3"), nullptr);
    CRecord* next = set.Next();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetId(), 2);
}

TEST(RecordSet, FindByValueOnAnEmptySetIsNull) {
    CRecordSet set(MakeFields({"NAME"}));
    EXPECT_EQ(set.FindByValue(0, ""), nullptr);
}

}  // namespace
