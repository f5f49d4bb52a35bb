// The time slider: a TimeStamp from a date field or ISO text, a TimeSpan with an end field,
// an open span where the end is blank, no time for a value that is no date (named in a
// warning), time in every tile of a tiled archive, and GDAL's LIBKML reader reading it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/convert.h"
#include "tests/support/messages.h"
#include "tests/support/request.h"
#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"
#include "tools/shapewriter.h"

namespace {

// Squares in a row, one per row of the table: a date field BUILT, text fields FROM and TO.
void WriteDistrict(const TestDir& dir, const std::vector<shapewriter::Row>& rows) {
    // Row i gets a square 0.005 wide that starts at i * 0.01, so the third one spans x from 0.02
    // to 0.025 and neighbours never touch. Shapes and rows go out in the same count and order, so
    // an index into the rows is also the index of the square.
    std::vector<shapewriter::Shape> shapes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double x = static_cast<double>(i) * 0.01;
        shapes.push_back({{shapewriter::Rectangle(x, 0, x + 0.005, 0.005)}});
    }
    // ASSERT_TRUE needs a function that returns void, and a failure here ends this helper alone,
    // not the test that called it.
    ASSERT_TRUE(shapewriter::WriteShapes(dir.File("d.shp"), shapewriter::kPolygon, shapes));
    ASSERT_TRUE(shapewriter::WriteTable(dir.File("d.dbf"),
                                        {{"BUILT", 'D', 8, 0}, {"FROM", 'C', 12, 0}, {"TO", 'C', 12, 0}}, rows));
}

// The source is fixed to d.shp, so WriteDistrict has to fill the same directory before the request
// is run.
ConversionRequest Request(const TestDir& dir, const std::string& target) {
    return FixedHeightRequest(dir.File("d.shp"), dir.File(target), "1");
}

// Each placemark's time element as written, "" for none.
std::vector<std::string> Times(const std::string& doc) {
    std::vector<std::string> times;
    // The loop header does not step forward; the body moves the position to the closing tag, which
    // the search for the opening tag cannot match again.
    for (std::size_t at = doc.find("<Placemark>"); at != std::string::npos; at = doc.find("<Placemark>", at)) {
        const std::size_t end = doc.find("</Placemark>", at);
        const std::string text = doc.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // This has to come before the continue below, or a placemark without a time would be found
        // again forever. If the closing tag is missing, the position goes to the end of the
        // document and the loop stops.
        at = end == std::string::npos ? doc.size() : end;
        // The element stands on one line: from its opening tag to the last closing one there.
        const std::size_t begin = text.find("<Time");
        // The empty entry keeps the list aligned with the placemarks, so the tests can compare it
        // row by row.
        if (begin == std::string::npos) {
            times.emplace_back();
            continue;
        }
        const std::size_t lineEnd = text.find('\n', begin);
        const std::string line = text.substr(begin, lineEnd == std::string::npos ? std::string::npos : lineEnd - begin);
        // Searching backwards for the common start of the closing tags serves both TimeStamp and
        // TimeSpan. The cut falls after the next '>', so text behind the element on the same line
        // is dropped.
        const std::size_t close = line.rfind("</Time");
        const std::size_t closeEnd = close == std::string::npos ? std::string::npos : line.find('>', close);
        times.push_back(closeEnd == std::string::npos ? std::string() : line.substr(0, closeEnd + 1));
    }
    return times;
}

TEST(ConvertTime, StampsFromADateFieldOrIsoTextAndNoTimeForWhatIsNoDate) {
    TestDir dir;
    // Records count from 0. 2024 is a leap year, so 20240229 stands, while 20240230 (record 2) and
    // the text 1990-02-29 (record 3) are days that do not exist. Blank values and the all-zero
    // date give no time and no warning either. A bare year passes as text but not in the date
    // field, which is why record 5 is named for BUILT.
    WriteDistrict(dir, {{"19871224", "1990", ""},
                        {"20240229", "1990-07", ""},
                        {"20240230", "1990-07-31", ""},
                        {"", "1990-02-29", ""},
                        {"00000000", "spring", ""},
                        {"1999", "", ""}});
    struct Case {
        const char* field;
        std::vector<std::string> times;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {"BUILT",
         {"<TimeStamp><when>1987-12-24</when></TimeStamp>", "<TimeStamp><when>2024-02-29</when></TimeStamp>", "", "",
          "", ""},
         "2 placemarks carry no time, as their BUILT is no date (YYYY, YYYY-MM or YYYY-MM-DD): record 2, record 5"},
        {"FROM",
         {"<TimeStamp><when>1990</when></TimeStamp>", "<TimeStamp><when>1990-07</when></TimeStamp>",
          "<TimeStamp><when>1990-07-31</when></TimeStamp>", "", "", ""},
         "2 placemarks carry no time, as their FROM is no date (YYYY, YYYY-MM or YYYY-MM-DD): record 3, record 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ConversionRequest r = Request(dir, "d.kml");
        r.timeField = c.field;
        // A new sink for each case keeps the first case's warning out of the second comparison.
        RecordingSink sink;
        // A value that is no date costs the placemark its time but does not fail the run.
        ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
        EXPECT_EQ(Times(ReadFileBytes(dir.File("d.kml"))), c.times);
        // Comparing the whole list also proves that the bad records share one warning.
        EXPECT_EQ(sink.warnings, std::vector<std::string>{c.warning});
    }
}

TEST(ConvertTime, SpansFromBeginToEndOpenWhereTheEndIsBlank) {
    TestDir dir;
    // The four rows are a closed span, a blank end, a blank begin and an unreadable end. The last
    // gets no time at all: its good begin of 1990 is not kept as an open span, since that would
    // pass a bad value off as a blank one.
    WriteDistrict(dir, {{"", "1990", "2001-05"}, {"", "1995-03-01", ""}, {"", "", "2010"}, {"", "1990", "20x0"}});
    ConversionRequest r = Request(dir, "d.kml");
    r.timeField = "FROM";
    r.timeEndField = "TO";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    EXPECT_EQ(Times(ReadFileBytes(dir.File("d.kml"))),
              (std::vector<std::string>{"<TimeSpan><begin>1990</begin><end>2001-05</end></TimeSpan>",
                                        "<TimeSpan><begin>1995-03-01</begin></TimeSpan>",
                                        "<TimeSpan><end>2010</end></TimeSpan>", ""}));
    EXPECT_EQ(sink.warnings,
              std::vector<std::string>{
                  "1 placemark carries no time, as its FROM or TO is no date (YYYY, YYYY-MM or YYYY-MM-DD): record 3"});
}

TEST(ConvertTime, AFieldThatIsNotInTheTableStopsTheRun) {
    TestDir dir;
    WriteDistrict(dir, {{"", "1990", ""}});
    // The first pass asks for a missing begin field with no end field; the second has a valid
    // begin, so only the end field can stop the run.
    for (const bool end : {false, true}) {
        ConversionRequest r = Request(dir, "d.kml");
        r.timeField = end ? "FROM" : "OPENED";
        if (end) r.timeEndField = "CLOSED";
        RecordingSink sink;
        EXPECT_EQ(RunConversion(r, sink), ConversionOutcome::AttributeFieldNotFound);
        EXPECT_EQ(sink.reasons, std::vector<std::string>{dir.File("d.dbf") + ": no field named " +
                                                         (end ? "CLOSED" : "OPENED")});
        // The target must not exist after a refused run, and this holds for both passes because
        // they share the directory.
        EXPECT_FALSE(PathExists(dir.File("d.kml")));
    }
}

TEST(ConvertTime, EveryTileOfATiledArchiveCarriesTheTime) {
    TestDir dir;
    std::vector<shapewriter::Row> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({"", std::to_string(1900 + i), ""});
    WriteDistrict(dir, rows);
    ConversionRequest r = Request(dir, "d.kmz");
    r.tiles = true;
    r.tileSize = 7;
    r.timeField = "FROM";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(r, sink), ConversionOutcome::Written);
    const std::string archive = ReadFileBytes(dir.File("d.kmz"));
    ZipDirectory directory;
    ASSERT_EQ(ReadZipDirectory(archive, directory), "");
    // More than two entries means at least two besides doc.kml, so the check really spans several
    // tiles.
    ASSERT_GT(directory.entries.size(), 2u);
    std::vector<std::string> years;
    for (const ZipEntryRecord& entry : directory.entries) {
        std::string doc;
        ASSERT_EQ(ReadZipEntry(archive, entry, doc), "");
        const std::vector<std::string> times = Times(doc);
        // doc.kml is the index of the tiles, and holds no placemark.
        if (entry.name == "doc.kml") continue;
        EXPECT_FALSE(times.empty()) << entry.name;
        for (const std::string& t : times) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test; an empty entry fails it.
            EXPECT_EQ(t.rfind("<TimeStamp><when>", 0), 0u) << entry.name;
            years.push_back(t);
        }
    }
    // One entry per row, 40 in all, shows that no placemark was lost or written twice across the
    // tiles. It compares the count, not the single years.
    EXPECT_EQ(years.size(), 40u);
}

// What ogrinfo prints for the document through GDAL's LIBKML driver.
std::string OgrInfo(const std::string& path) {
    // Skipping the driver named KML leaves the file to LIBKML. The path stands in single quotes
    // for the shell, so it must not contain one itself.
    return ShellOutput("ogrinfo --config OGR_SKIP KML -ro -al '" + path + "'");
}

TEST(ConvertTime, GdalReadsTheStampsAndSpansBack) {
    if (!CommandAvailable("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    TestDir dir;
    WriteDistrict(dir, {{"19871224", "1990-07-31", "2001-05-02"}, {"20000101", "1995-03-01", ""}});
    ConversionRequest stamps = Request(dir, "stamps.kml");
    stamps.timeField = "BUILT";
    ConversionRequest spans = Request(dir, "spans.kml");
    spans.timeField = "FROM";
    spans.timeEndField = "TO";
    RecordingSink sink;
    ASSERT_EQ(RunConversion(stamps, sink), ConversionOutcome::Written);
    ASSERT_EQ(RunConversion(spans, sink), ConversionOutcome::Written);
    const std::string a = OgrInfo(dir.File("stamps.kml"));
    EXPECT_NE(a.find("timestamp (DateTime) = 1987/12/24"), std::string::npos) << a;
    EXPECT_NE(a.find("timestamp (DateTime) = 2000/01/01"), std::string::npos) << a;
    const std::string b = OgrInfo(dir.File("spans.kml"));
    EXPECT_NE(b.find("begin (DateTime) = 1990/07/31"), std::string::npos) << b;
    // Only the first row has an end, so this match is also the one that the last check expects to
    // be both the first and the last in the output.
    EXPECT_NE(b.find("end (DateTime) = 2001/05/02"), std::string::npos) << b;
    EXPECT_NE(b.find("begin (DateTime) = 1995/03/01"), std::string::npos) << b;
    // The open span's end is null, which ogrinfo leaves out.
    EXPECT_EQ(b.find("end (DateTime)"), b.rfind("end (DateTime)")) << b;
}

}  // namespace
