// The record set of a dBASE table over tables written at test time: rows read on first
// request and kept, rows outside the table, trimmed values, the sequential walk that empties
// its cache past 1000 records, search among loaded rows only, and lookups from many threads.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "spatial/records.h"
#include "spatial/detail/dbfrecordset.h"
#include "spatial/detail/shapeio.h"
#include "tests/spatial/tablefixtures.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

// An open table and a record set over it. The set is declared last, so it goes before the
// handle it borrows.
struct OpenSet {
    DbfHandlePtr handle;
    // This stays null when the table cannot be opened, so tests check it before use.
    std::unique_ptr<CDbfRecordSet> set;
};

// Opens the table at path and makes a record set over it with a field list of its names.
OpenSet OpenRecordSet(const std::string& path) {
    OpenSet open;
    open.handle = OpenTableForReading(path);
    if (!open.handle) {
        // ADD_FAILURE notes the failure and carries on; the fatal ASSERT macros cannot be used in
        // a function that returns a value.
        ADD_FAILURE() << "cannot open " << path;
        return open;
    }
    CFieldDefList* fields = new CFieldDefList;
    for (int i = 0; i < DBFGetFieldCount(open.handle.get()); ++i) {
        // The buffer has room for the longest name the library returns plus its end, and starts
        // out zeroed.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(open.handle.get(), i, name, nullptr, nullptr);
        // Each column is entered as text whatever its type in the table; the tests over these sets
        // look at values and field counts, not at field types.
        fields->Add(new CFieldDef(name, kFieldText));
    }
    open.set = std::make_unique<CDbfRecordSet>(fields, open.handle.get());
    // The set keeps the raw handle, whose value does not change when the owning pointer moves out
    // with the struct.
    return open;
}

// Writes a table of n numbered rows into dir and returns its path.
std::string WriteNumberedTable(const TestDir& dir, int rows) {
    // The name is fixed, so a second call with the same directory writes over the first table.
    const std::string path = dir.File("table.dbf");
    EXPECT_TRUE(shapewriter::WriteTable(path, tablefixtures::NumberedFields(),
                                        tablefixtures::NumberedRows(rows)));
    return path;
}

std::vector<std::string> ValuesOf(const CRecord* record) {
    std::vector<std::string> values;
    // The cast of a null record gives null, so a missing row and a row without values both come
    // back as an empty list. A test that must tell them apart checks the record for null first.
    const CAttributeRecord* attributes = dynamic_cast<const CAttributeRecord*>(record);
    if (!attributes) return values;
    for (int i = 0; i < attributes->GetValueCount(); ++i)
        values.push_back(attributes->GetValue(static_cast<std::uint32_t>(i)));
    return values;
}

TEST(DbfRecordSet, GetByIdReadsARowOnceAndKeepsIt) {
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, 10));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;
    EXPECT_EQ(set.GetCategory(), kCategoryAttribute);
    EXPECT_EQ(set.GetCount(), 0) << "nothing is read before it is asked for";

    CRecord* first = set.GetById(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetId(), 7);
    EXPECT_EQ(ValuesOf(first), (std::vector<std::string>{"7", "v7"}));
    EXPECT_EQ(set.GetCount(), 1);

    // The same pointer shows that the row was not read into a new record; equal values alone would
    // not.
    EXPECT_EQ(set.GetById(7), first);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetById(3)->GetId(), 3);
    EXPECT_EQ(set.GetCount(), 2);
}

TEST(DbfRecordSet, IdsOutsideTheTableGiveNullAndLeaveTheCacheAlone) {
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, 10));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;
    // One row is loaded beforehand, so a lookup that dropped or added a record would move the
    // count away from 1.
    CRecord* held = set.GetById(0);
    ASSERT_NE(held, nullptr);

    // The rows are 0 to 9, so 10 is the first id past them. The extreme ids catch range checks
    // that overflow or lose the sign.
    for (int id : {10, 11, -1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(set.GetById(id), nullptr) << "id " << id;
        EXPECT_EQ(set.GetCount(), 1) << "id " << id;
    }
    EXPECT_EQ(set.GetById(0), held);
    EXPECT_NE(set.GetById(9), nullptr) << "the last row";
}

TEST(DbfRecordSet, ValuesComeWithoutSurroundingBlanks) {
    TestDir dir;
    const std::string path = dir.File("blanks.dbf");
    // Numbers are stored right-aligned in their column, texts left-aligned and padded.
    ASSERT_TRUE(shapewriter::WriteTable(
        path, {{"TEXT", 'C', 12, 0}, {"COUNT", 'N', 10, 0}, {"AREA", 'F', 12, 3}},
        {{"  ab c  ", "42", "1.500"}, {"", "-7", ""}}));
    OpenSet open = OpenRecordSet(path);
    ASSERT_TRUE(open.set);

    CRecord* first = open.set->GetById(0);
    // Only the outer blanks go: "  ab c  " keeps the one between its words, and "1.500" keeps its
    // written zeros because values are held as text.
    EXPECT_EQ(ValuesOf(first), (std::vector<std::string>{"ab c", "42", "1.500"}));
    const CAttributeRecord* values = dynamic_cast<const CAttributeRecord*>(first);
    ASSERT_NE(values, nullptr);
    EXPECT_DOUBLE_EQ(values->GetValueAsNumber(1), 42.0);
    EXPECT_DOUBLE_EQ(values->GetValueAsNumber(2), 1.5);

    CRecord* second = open.set->GetById(1);
    // The size must be known before the values are indexed below, as a missing row would give an
    // empty list.
    ASSERT_EQ(ValuesOf(second).size(), 3u);
    EXPECT_EQ(ValuesOf(second)[0], "") << "an empty text column";
    EXPECT_EQ(ValuesOf(second)[1], "-7");
}

// Every row's values as shapelib itself reads them, field by field, through a handle of
// their own.
std::vector<std::vector<std::string>> ShapelibValues(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    DbfHandlePtr handle(DBFOpen(path.c_str(), "rb"));
    // A table that cannot be opened gives no rows, which the caller notices by comparing the row
    // count.
    if (!handle) return rows;
    for (int row = 0; row < DBFGetRecordCount(handle.get()); ++row) {
        rows.emplace_back();
        for (int field = 0; field < DBFGetFieldCount(handle.get()); ++field) {
            // The returned text lies in a buffer of the handle that the next read overwrites, so
            // it is copied into the row at once.
            const char* text = DBFReadStringAttribute(handle.get(), row, field);
            // The marker keeps a null answer distinct from an empty text.
            rows.back().push_back(text ? text : "<null>");
        }
    }
    return rows;
}

// Field bytes no writer of ours lays down: zero bytes, tabs, all blanks, a full column, bytes
// of another code page. The set reads each row once and splits it; the values must be the
// ones shapelib's own string reads give.
TEST(DbfRecordSet, ValuesAreThoseShapelibReadsFieldByField) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;  // exactly the column's 8 bytes
        const char* value;
    };
    // The text ends at the first zero byte and is then stripped of spaces only. "ab", zero, "cd"
    // gives "ab"; two spaces before a zero give an empty text although an x follows; and a tab at
    // either end stays.
    const Case cases[] = {
        {"  a  b  "sv, "a  b"},
        {"ab\0cd   "sv, "ab"},
        {"\0abcdefg"sv, ""},
        {"  \0  x  "sv, ""},
        {"        "sv, ""},
        {"abcdefgh"sv, "abcdefgh"},
        {"\t x \t   "sv, "\t x \t"},
        {" \xC7\xD1\xB1\xDB   "sv, "\xC7\xD1\xB1\xDB"},
    };
    constexpr int kColumns = 3;
    constexpr std::size_t kWidth = 8;
    const int rows = static_cast<int>(std::size(cases));
    TestDir dir;
    const std::string path = dir.File("bytes.dbf");
    std::vector<shapewriter::Field> fields;
    for (int c = 0; c < kColumns; ++c) fields.push_back({"F" + std::to_string(c), 'C', kWidth, 0});
    // Placeholder rows give the file its header and its full length, so that the wanted bytes can
    // be written over them in place.
    ASSERT_TRUE(shapewriter::WriteTable(path, fields, std::vector<shapewriter::Row>(
                                                          static_cast<std::size_t>(rows), {"x", "y", "z"})));

    // Row r holds case r in its middle column and the next cases around it.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    // The rows start after the 32-byte file header, one 32-byte descriptor for each column and an
    // end byte: 32 + 96 + 1 = 129 for three columns.
    const long header = 32 + 32 * kColumns + 1;
    // Each row opens with its one-byte deletion flag, so three columns of 8 make 25 bytes.
    const long rowLength = 1 + kColumns * static_cast<long>(kWidth);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // Column 1 gets case r, column 0 the case before and column 2 the case after, wrapping
            // round. Adding rows before taking 1 away keeps the index from going negative: row 0,
            // column 0 gives (0 + 0 + 8 - 1) % 8 = 7.
            const Case& k = cases[static_cast<std::size_t>((r + c + rows - 1) % rows)];
            // The extra 1 steps over the deletion flag. Row 1, column 1 starts at 129 + 25 + 1 + 8
            // = 163.
            ASSERT_EQ(std::fseek(file, header + r * rowLength + 1 + c * static_cast<long>(kWidth), SEEK_SET), 0);
            // A case of another length would either make the write below read past its literal or
            // leave placeholder bytes in the column.
            ASSERT_EQ(k.bytes.size(), kWidth);
            ASSERT_EQ(std::fwrite(k.bytes.data(), 1, kWidth, file), kWidth);
        }
    }
    // Closing flushes the buffered bytes, so it has to come before either reader opens the file.
    ASSERT_EQ(std::fclose(file), 0);

    const auto expected = ShapelibValues(path);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(rows));
    OpenSet open = OpenRecordSet(path);
    ASSERT_TRUE(open.set);
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const std::vector<std::string> values = ValuesOf(open.set->GetById(r));
        EXPECT_EQ(values, expected[static_cast<std::size_t>(r)]);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(kColumns));
        // The middle column is also compared with the value written in the table of cases, so the
        // test does not rest only on two readers agreeing.
        EXPECT_EQ(values[1], cases[static_cast<std::size_t>(r)].value);
    }
}

TEST(DbfRecordSet, WalkOverLongTableEmptiesTheCachePast1000Records) {
    constexpr int kRows = 2500;
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, kRows));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;

    set.Reset();
    std::vector<int> emptiedAt;
    for (int row = 0; row < kRows; ++row) {
        const int before = set.GetCount();
        CRecord* record = set.Next();
        ASSERT_NE(record, nullptr) << "row " << row;
        ASSERT_EQ(record->GetId(), row);
        // The record is used before the next call to Next, because that call may empty the cache
        // and delete it.
        ASSERT_EQ(ValuesOf(record)[0], std::to_string(row));
        const int after = set.GetCount();
        // A step normally adds one record. Rows 0 to 1000 fill the cache to 1001; the step to row
        // 1001 then empties it and leaves only the new row. Rows 1001 to 2001 fill it again, so
        // the second emptying comes at row 2002.
        if (after != before + 1) {
            EXPECT_EQ(before, 1001) << "row " << row;
            EXPECT_EQ(after, 1) << "row " << row;
            emptiedAt.push_back(row);
        }
        ASSERT_LE(after, 1001);
    }
    EXPECT_EQ(emptiedAt, (std::vector<int>{1001, 2002}));
    EXPECT_EQ(set.Next(), nullptr);
    EXPECT_EQ(set.Next(), nullptr) << "past the end every call is null";

    set.Reset();
    // Row 0 was dropped when the cache was first emptied, so the restarted walk has to read it
    // from the table again.
    CRecord* again = set.Next();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), 0);
}

TEST(DbfRecordSet, ResetRestartsTheWalkAndKeepsTheCache) {
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, 5));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;

    set.Reset();
    CRecord* row0 = set.Next();
    ASSERT_NE(row0, nullptr);
    ASSERT_NE(set.Next(), nullptr);
    set.Reset();
    // Reset moves only the cursor: the two rows walked so far stay loaded, and pointers to them
    // stay good.
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.Next(), row0) << "a cached row is not read again";
    EXPECT_EQ(set.GetCount(), 2);
}

TEST(DbfRecordSet, ClearEmptiesTheCacheAndRowsAreReadAgain) {
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, 5));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;
    ASSERT_NE(set.GetById(1), nullptr);
    ASSERT_NE(set.GetById(2), nullptr);

    // Clear deletes the loaded records, so pointers taken earlier must not be used after it; the
    // test therefore kept none.
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    CRecord* reread = set.GetById(2);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(ValuesOf(reread), (std::vector<std::string>{"2", "v2"}));
    // Two rows were held before, but only the one asked for again comes back.
    EXPECT_EQ(set.GetCount(), 1);
}

TEST(DbfRecordSet, FindByValueSearchesLoadedRowsOnly) {
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, 5));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;

    EXPECT_EQ(set.FindByValue(1, "v3"), nullptr) << "row 3 is in the table, not in the set";
    EXPECT_EQ(set.GetCount(), 0) << "the search reads nothing";
    // Once loaded, the row can be found. A null from FindByValue therefore does not prove that the
    // table lacks the value.
    CRecord* row3 = set.GetById(3);
    ASSERT_NE(row3, nullptr);
    EXPECT_EQ(set.FindByValue(1, "v3"), row3);
}

TEST(DbfRecordSet, TableWithoutFieldsGivesEmptyRecordsForItsRowsOnly) {
    TestDir dir;
    const std::string path = dir.File("nofields.dbf");
    ASSERT_TRUE(tablefixtures::WriteTableWithoutFields(path, 3));
    OpenSet open = OpenRecordSet(path);
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;
    EXPECT_EQ(set.GetFieldCount(), 0);

    CRecord* row1 = set.GetById(1);
    // The null check has to come first, because ValuesOf gives an empty list for a missing record
    // as well.
    ASSERT_NE(row1, nullptr);
    EXPECT_TRUE(ValuesOf(row1).empty());
    EXPECT_EQ(set.GetById(3), nullptr);
    EXPECT_EQ(set.GetById(-1), nullptr);

    set.Reset();
    std::vector<int> walked;
    // Ten steps are more than the three rows need, and they bound the loop should the walk fail to
    // end.
    for (int i = 0; i < 10; ++i) {
        CRecord* record = set.Next();
        if (!record) break;
        walked.push_back(record->GetId());
    }
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 2})) << "the walk ends after the last row";
}

// GetNumberById gives what the row's record gives by GetValueAsNumber, for every row and
// field and for ids and fields outside the table, and keeps no record it reads; a held
// record answers for itself. Tables with fields and without, and a set with no table.
TEST(DbfRecordSet, GetNumberByIdReadsAsTheRecordReadsAndKeepsNothing) {
    TestDir dir;
    const std::string numbers = dir.File("numbers.dbf");
    // The texts probe the edges of number reading: blanks, nothing at all, letters, exponents, a
    // value too large for a double and a hexadecimal prefix. No expected numbers are written down;
    // they come from the records of a second set.
    ASSERT_TRUE(shapewriter::WriteTable(numbers, {{"TEXT", 'C', 8, 0}, {"N", 'N', 10, 0}, {"F", 'F', 12, 3}},
                                        {{" 42 ", "42", "1.500"},
                                         {"", "-7", ""},
                                         {"abc", "0", "1e400"},
                                         {"3.25e2", "2147483647", "-0.125"},
                                         {"0x10", "", " 7 "}}));
    const std::string noFields = dir.File("nofields.dbf");
    ASSERT_TRUE(tablefixtures::WriteTableWithoutFields(noFields, 3));
    for (const std::string& path : {numbers, noFields}) {
        SCOPED_TRACE(path);
        OpenSet open = OpenRecordSet(path);
        ASSERT_TRUE(open.set);
        // The comparison records live in a set of their own. Loaded into the set under test, they
        // would answer its lookups themselves and spoil the check that it keeps nothing.
        OpenSet reference = OpenRecordSet(path);
        ASSERT_TRUE(reference.set);
        const int rows = DBFGetRecordCount(open.handle.get());
        // The first table has rows 0 to 4 and the second 0 to 2, so both meet ids on either side
        // of their last row.
        for (int id : {-1, 0, 1, 2, 3, 4, 5, INT_MAX}) {
            auto* record = dynamic_cast<CAttributeRecord*>(reference.set->GetById(id));
            EXPECT_EQ(record != nullptr, id >= 0 && id < rows) << "id " << id;
            // Fields 3 and 4 lie past the columns of both tables. For a row that exists the call
            // still succeeds and gives 0, as GetValueAsNumber does; only a missing row makes it
            // return false.
            for (std::uint32_t field = 0; field < 5; ++field) {
                // No row holds -99, so finding it afterwards shows that the output was not
                // written.
                double value = -99.0;
                EXPECT_EQ(open.set->GetNumberById(id, field, value), record != nullptr) << id << "/" << field;
                if (record) {
                    const double expected = record->GetValueAsNumber(field);
                    // NaN is not equal to itself, so the second half accepts a pair in which both
                    // are NaN. Infinities compare equal in the first half.
                    EXPECT_TRUE(value == expected || (value != value && expected != expected))
                        << id << "/" << field << ": " << value << " for " << expected;
                } else {
                    EXPECT_EQ(value, -99.0) << "untouched for id " << id;
                }
            }
        }
        EXPECT_EQ(open.set->GetCount(), 0) << "no record kept";
    }

    // A held record answers, whatever the row now holds.
    OpenSet open = OpenRecordSet(numbers);
    ASSERT_TRUE(open.set);
    auto* held = dynamic_cast<CAttributeRecord*>(open.set->GetById(3));
    ASSERT_NE(held, nullptr);
    // The row has values 0 to 2 in the file, so this one exists at index 3 of the held record
    // only. An answer taken from the table would be 0, not 12.5.
    held->AddValue("12.5");
    double value = 0.0;
    EXPECT_TRUE(open.set->GetNumberById(3, 3, value));
    EXPECT_EQ(value, 12.5);

    CDbfRecordSet without(new CFieldDefList, nullptr);
    value = -99.0;
    EXPECT_FALSE(without.GetNumberById(0, 0, value));
    EXPECT_EQ(value, -99.0);
}

TEST(DbfRecordSet, WithoutATableEveryLookupIsNull) {
    CDbfRecordSet set(new CFieldDefList, nullptr);
    EXPECT_EQ(set.GetById(0), nullptr);
    // Reset and Next must also cope with the null handle: the walk simply ends at once.
    set.Reset();
    EXPECT_EQ(set.Next(), nullptr);
    EXPECT_EQ(set.GetCount(), 0);
}

// Eight threads each ask for every row, starting at different rows; each row must be read
// once and every thread must get the same record for it.
TEST(DbfRecordSet, GetByIdFromManyThreadsReadsEachRowOnce) {
    constexpr int kRows = 400;
    constexpr int kThreads = 8;
    TestDir dir;
    OpenSet open = OpenRecordSet(WriteNumberedTable(dir, kRows));
    ASSERT_TRUE(open.set);
    CDbfRecordSet& set = *open.set;

    // All slots exist before the threads start, and each thread writes only to its own inner
    // vector, so the writes need no lock. A slot still null afterwards means a lookup that failed.
    std::vector<std::vector<CRecord*>> seen(kThreads, std::vector<CRecord*>(kRows, nullptr));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop changes it while threads run. The set and
        // the result table are captured by reference, which holds because all threads are joined
        // before either goes away.
        threads.emplace_back([&set, &seen, t] {
            for (int k = 0; k < kRows; ++k) {
                // Thread 1 starts at row 53 and thread 7 at row 371, which wraps to row 0 after 29
                // steps. The threads thus meet rows both loaded and not yet loaded by others.
                const int row = (k + t * 53) % kRows;
                seen[t][row] = set.GetById(row);
            }
        });
    }
    // Joining also makes the threads' writes visible here; reading the results earlier would be a
    // data race.
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(set.GetCount(), kRows) << "one cached record per row";
    for (int row = 0; row < kRows; ++row) {
        CRecord* record = seen[0][row];
        ASSERT_NE(record, nullptr) << "row " << row;
        EXPECT_EQ(record->GetId(), row);
        EXPECT_EQ(ValuesOf(record), (std::vector<std::string>{std::to_string(row),
                                                              "v" + std::to_string(row)}));
        // The count could not reveal a row read twice, since a second record under the same id
        // replaces the first. Differing pointers would.
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][row], record) << "row " << row;
    }
}

}  // namespace
