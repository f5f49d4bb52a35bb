// Writes the seed corpus shared by the fuzz targets: shapefiles and tables made with our own
// fixture writer (polygons with holes and several parts, lines, points, empty layers, every
// column type), in fixed and in field mode, and the same files damaged the ways files from
// the field arrive: cut short, lying counts and offsets, zero bytes, not a shapefile at all.
//
//   make_seeds OUTDIR             the cases of fuzz_layer, fuzz_table and fuzz_convert
//   make_seeds OUTDIR encoding    the names of fuzz_encoding
//   make_seeds OUTDIR legend      the columns of fuzz_legend
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzzcase.h"
#include "tools/shapewriter.h"

namespace {

using fuzzcase::Case;
using shapewriter::Field;
using shapewriter::Rectangle;
using shapewriter::Reversed;
using shapewriter::Row;
using shapewriter::Shape;

std::string g_scratch;

// Writes a layer and its table with the fixture writer and reads the three files back.
Case Make(int shapeType, const std::vector<Shape>& shapes, const std::vector<Field>& fields,
          const std::vector<Row>& rows) {
    const std::string base = g_scratch + "/seed";
    Case c;
    if (!shapewriter::WriteShapes(base + ".shp", shapeType, shapes) ||
        !shapewriter::WriteTable(base + ".dbf", fields, rows)) {
        std::fprintf(stderr, "make_seeds: the fixture writer refused a seed\n");
        std::exit(1);
    }
    c.shp = fuzzcase::ReadFile(base + ".shp");
    c.shx = fuzzcase::ReadFile(base + ".shx");
    c.dbf = fuzzcase::ReadFile(base + ".dbf");
    return c;
}

void PutBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (at + 4 > bytes.size()) return;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

void PutLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (at + 4 > bytes.size()) return;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void PutLittleEndian16(std::string& bytes, std::size_t at, std::uint16_t value) {
    if (at + 2 > bytes.size()) return;
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Where record i starts in the .shp, as its index says (its 8-byte record header first).
std::size_t RecordOffset(const Case& c, int i) { return 2u * BigEndian32(c.shx, 100 + 8 * i); }

// The content of an arc or polygon record: type at +8, box, part count at +44, vertex count
// at +48, part starts from +52.
constexpr std::size_t kPartCount = 44;
constexpr std::size_t kVertexCount = 48;
constexpr std::size_t kPartStarts = 52;

// dBASE header: row count at 4, header length at 8, row length at 10.
constexpr std::size_t kDbfRowCount = 4;
constexpr std::size_t kDbfHeaderLength = 8;
constexpr std::size_t kDbfRowLength = 10;

int g_written = 0;

void Emit(const std::string& dir, const std::string& name, Case c, std::uint8_t flags = 0,
          std::uint8_t field = 0) {
    c.flags = flags;
    c.field = field;
    if (!fuzzcase::WriteFile(dir + "/" + name, fuzzcase::Pack(c))) {
        std::fprintf(stderr, "make_seeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
        std::exit(1);
    }
    ++g_written;
}

// Each seed both ways: fixed height, and field mode on the first and second listed field.
void EmitBothModes(const std::string& dir, const std::string& name, const Case& c) {
    Emit(dir, name + "-fixed", c);
    Emit(dir, name + "-field0", c, fuzzcase::kFieldMode, 0);
    Emit(dir, name + "-field1", c, fuzzcase::kFieldMode, 1);
}

const std::vector<Field> kAllColumnTypes = {
    {"ID", 'N', 9, 0},     {"HEIGHT", 'N', 12, 2}, {"NAME", 'C', 16, 0},
    {"LEVELS", 'F', 8, 3}, {"BUILT", 'D', 8, 0},   {"ROOF", 'L', 1, 0},
};

std::vector<Row> AllColumnRows(int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
        rows.push_back({std::to_string(i), std::to_string(10 + i) + ".50",
                        "  house " + std::to_string(i), i % 2 ? "3.250" : "", "19990101",
                        i % 2 ? "T" : "F"});
    }
    return rows;
}

std::vector<Shape> City(int n) {
    std::vector<Shape> shapes;
    for (int i = 0; i < n; ++i) {
        const double x = 127.0 + 0.01 * i;
        shapes.push_back({{Rectangle(x, 37.0, x + 0.005, 37.005)}});
    }
    return shapes;
}

// A polygon with a hole, one of two outer rings, a null shape, and a plain square.
std::vector<Shape> Holes() {
    return {
        {{Rectangle(0, 0, 10, 10), Reversed(Rectangle(2, 2, 4, 4))}},
        {{Rectangle(20, 0, 21, 1), Rectangle(30, 0, 31, 1),
          Reversed(Rectangle(30.2, 0.2, 30.4, 0.4))}},
        {},
        {{Rectangle(-122.084, 37.422, -122.08, 37.43)}},
    };
}

void ValidSeeds(const std::string& dir) {
    EmitBothModes(dir, "city",
                  Make(shapewriter::kPolygon, City(3), kAllColumnTypes, AllColumnRows(3)));
    EmitBothModes(
        dir, "holes",
        Make(shapewriter::kPolygon, Holes(), {{"HEIGHT", 'N', 10, 0}, {"NAME", 'C', 8, 0}},
             {{"12", "a"}, {"30", "b"}, {"", "c"}, {"abc", "d"}}));
    EmitBothModes(dir, "many-short-table",
                  Make(shapewriter::kPolygon, City(60), kAllColumnTypes, AllColumnRows(45)));
    EmitBothModes(dir, "empty", Make(shapewriter::kPolygon, {}, kAllColumnTypes, {}));
    EmitBothModes(dir, "no-fields", Make(shapewriter::kPolygon, City(2), {}, {}));
    EmitBothModes(
        dir, "line",
        Make(shapewriter::kArc, {{{{{0, 0}, {1, 1}, {2, 0}}}}}, {{"HEIGHT", 'N', 10, 0}}, {{"5"}}));
    EmitBothModes(dir, "point",
                  Make(shapewriter::kPoint, {{{{{3, 4}}}}}, {{"HEIGHT", 'N', 10, 0}}, {{"5"}}));
    EmitBothModes(
        dir, "multipoint",
        Make(shapewriter::kMultiPoint, {{{{{3, 4}, {5, 6}}}}}, {{"HEIGHT", 'N', 10, 0}}, {{"5"}}));
    EmitBothModes(dir, "polygonz",
                  Make(shapewriter::kPolygonZ, City(2), {{"HEIGHT", 'N', 10, 0}}, {{"5"}, {"6"}}));
    Case noIndex = Make(shapewriter::kPolygon, City(2), kAllColumnTypes, AllColumnRows(2));
    Emit(dir, "no-index", noIndex, fuzzcase::kNoIndex);
    Emit(dir, "no-table-fixed", noIndex, fuzzcase::kNoTable);
    Emit(dir, "no-table-field", noIndex, fuzzcase::kNoTable | fuzzcase::kFieldMode);
    Emit(dir, "field-not-in-table", noIndex, fuzzcase::kFieldMode, 0x80);
}

// Tables whose text is hostile to the document rather than to the reader: markup in values
// and in a field's name, carriage returns, two columns of one name, dates that are no day of
// the calendar, a range as wide as a double; and coordinates too far apart to tell a ring's
// direction. Each in both modes and styled on every field (its description, colours and
// legend, and every field as attributes).
void HostileTextSeeds(const std::string& dir) {
    const Case text = Make(shapewriter::kPolygon, City(5),
                           {{"<i>U", 'C', 40, 0}, {"POP", 'N', 6, 0}, {"POP", 'N', 6, 0}, {"BUILT", 'D', 8, 0},
                            {"WIDE", 'N', 20, 0}},
                           {{"<img src=x onerror=alert(1)>", "1", "20", "20240230", "-1e308"},
                            {"</td></tr></table><h1>X</h1>", "3", "40", "20240229", "1e308"},
                            {"a &lt; b", "5", "60", "20231340", "0"},
                            {"a\rb", "7", "80", "20240431", "99"},
                            {"c\r\nd", "", "", "", ""}});
    const Case far = Make(shapewriter::kPolygon,
                          {{{Rectangle(0, 0, 1, 1)}},
                           {{Rectangle(0, 0, 1e299, 1e299)}},
                           {{Rectangle(0, 0, 1, 1), Rectangle(-1e299, -1e299, 1e299, 1e299)}},
                           {{Rectangle(1e299, 0, 1e299 + 1e284, 1)}}},
                          {{"HEIGHT", 'N', 10, 0}}, {{"1"}, {"2"}, {"3"}, {"4"}});
    for (const auto& [name, c] : {std::pair<const char*, const Case&>{"hostile-text", text}, {"far-coordinates", far}}) {
        EmitBothModes(dir, name, c);
        for (std::uint8_t field = 0; field < 5; ++field)
            Emit(dir, std::string(name) + "-styled" + std::to_string(field), c, fuzzcase::kStyled, field);
    }
}

void DamagedSeeds(const std::string& dir) {
    const Case city = Make(shapewriter::kPolygon, City(3), kAllColumnTypes, AllColumnRows(3));
    const Case holes = Make(shapewriter::kPolygon, Holes(), {{"HEIGHT", 'N', 10, 0}},
                            {{"12"}, {"30"}, {"1"}, {"2"}});
    const std::size_t r0 = RecordOffset(city, 0);
    const std::size_t r1 = RecordOffset(city, 1);
    const std::size_t h1 = RecordOffset(holes, 1);

    struct Damage {
        const char* name;
        const Case& from;
        std::function<void(Case&)> apply;
    };
    const std::vector<Damage> damages = {
        {"shp-cut-in-header", city, [](Case& c) { c.shp.resize(60); }},
        {"shp-cut-in-record", city, [](Case& c) { c.shp.resize(c.shp.size() - 20); }},
        {"shx-cut-in-header", city, [](Case& c) { c.shx.resize(40); }},
        {"shx-cut-in-entries", city, [](Case& c) { c.shx.resize(c.shx.size() - 4); }},
        {"shx-offset-past-end", city, [](Case& c) { PutBigEndian32(c.shx, 100 + 8, 0x00100000); }},
        {"shx-size-past-end", city, [](Case& c) { PutBigEndian32(c.shx, 100 + 4, 0x00400000); }},
        {"shx-size-huge", city, [](Case& c) { PutBigEndian32(c.shx, 100 + 4, 0x3ffffff0); }},
        {"shx-offset-into-header", city, [](Case& c) { PutBigEndian32(c.shx, 100, 10); }},
        {"shx-claims-many-records", city, [](Case& c) { PutBigEndian32(c.shx, 24, 0x07000000); }},
        {"record-length-lies", city, [r0](Case& c) { PutBigEndian32(c.shp, r0 + 4, 0x7fffffff); }},
        {"record-length-short", city, [r0](Case& c) { PutBigEndian32(c.shp, r0 + 4, 4); }},
        {"part-count-negative", city,
         [r0](Case& c) { PutLittleEndian32(c.shp, r0 + kPartCount, 0xffffffff); }},
        {"part-count-huge", city,
         [r0](Case& c) { PutLittleEndian32(c.shp, r0 + kPartCount, 0x00ffffff); }},
        {"vertex-count-negative", city,
         [r1](Case& c) { PutLittleEndian32(c.shp, r1 + kVertexCount, 0x80000000); }},
        {"vertex-count-past-record", city,
         [r1](Case& c) { PutLittleEndian32(c.shp, r1 + kVertexCount, 6); }},
        {"vertex-count-huge", city,
         [r1](Case& c) { PutLittleEndian32(c.shp, r1 + kVertexCount, 0x02000000); }},
        {"part-starts-out-of-order", holes,
         [h1](Case& c) {
             PutLittleEndian32(c.shp, h1 + kPartStarts, 5);
             PutLittleEndian32(c.shp, h1 + kPartStarts + 4, 0);
         }},
        {"part-start-not-zero", holes,
         [h1](Case& c) { PutLittleEndian32(c.shp, h1 + kPartStarts, 2); }},
        {"part-start-past-vertices", holes,
         [h1](Case& c) { PutLittleEndian32(c.shp, h1 + kPartStarts + 8, 500); }},
        {"record-type-multipatch", city, [r0](Case& c) { PutLittleEndian32(c.shp, r0 + 8, 31); }},
        {"record-type-unknown", city, [r0](Case& c) { PutLittleEndian32(c.shp, r0 + 8, 77); }},
        {"record-type-point", city, [r0](Case& c) { PutLittleEndian32(c.shp, r0 + 8, 1); }},
        {"dbf-cut-in-rows", city, [](Case& c) { c.dbf.resize(c.dbf.size() - 30); }},
        {"dbf-cut-in-header", city, [](Case& c) { c.dbf.resize(20); }},
        {"dbf-cut-in-fields", city, [](Case& c) { c.dbf.resize(100); }},
        {"dbf-header-length-long", city,
         [](Case& c) { PutLittleEndian16(c.dbf, kDbfHeaderLength, 0xffff); }},
        {"dbf-header-length-short", city,
         [](Case& c) { PutLittleEndian16(c.dbf, kDbfHeaderLength, 97); }},
        {"dbf-row-length-short", city, [](Case& c) { PutLittleEndian16(c.dbf, kDbfRowLength, 2); }},
        {"dbf-row-count-huge", city,
         [](Case& c) { PutLittleEndian32(c.dbf, kDbfRowCount, 0x7fffffff); }},
        {"dbf-row-count-negative", city,
         [](Case& c) { PutLittleEndian32(c.dbf, kDbfRowCount, 0xfffffff0); }},
        {"zero-byte-shp", city, [](Case& c) { c.shp.clear(); }},
        {"zero-byte-shx", city, [](Case& c) { c.shx.clear(); }},
        {"zero-byte-dbf", city, [](Case& c) { c.dbf.clear(); }},
        {"not-a-shapefile", city,
         [](Case& c) { c.shp = c.shx = c.dbf = "This is a text file that was renamed.\n"; }},
    };
    for (const Damage& d : damages) {
        Case c = d.from;
        d.apply(c);
        EmitBothModes(dir, d.name, c);
    }
    // The last record half a vertex short, its index counting the record header as some
    // exporters do: shapelib reads 8 bytes past the record and hands out a coordinate it
    // never read. Alone in its file, the coordinate is uninitialised memory.
    for (int n : {1, 3}) {
        Case c = Make(shapewriter::kPolygon, City(n), kAllColumnTypes, AllColumnRows(n));
        const std::size_t last = RecordOffset(c, n - 1);
        PutBigEndian32(c.shp, last + 4, BigEndian32(c.shp, last + 4) - 4);
        c.shp.resize(c.shp.size() - 8);
        EmitBothModes(dir, "last-record-short-index-counts-header-" + std::to_string(n), c);
    }
    // Every index length counting the record header: readable all the same.
    Case counted = city;
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 100 + 8 * static_cast<std::size_t>(i) + 4;
        PutBigEndian32(counted.shx, at, BigEndian32(counted.shx, at) + 4);
    }
    EmitBothModes(dir, "index-counts-record-headers", counted);
    // A table without fields that claims rows it does not hold.
    Case noFields = Make(shapewriter::kPolygon, City(2), {}, {});
    PutLittleEndian32(noFields.dbf, kDbfRowCount, 100000000);
    EmitBothModes(dir, "dbf-no-fields-row-count-huge", noFields);
}

}  // namespace

// The seeds of fuzz_encoding: names and .cpg texts as they come, and names iconv would take
// for the locale's own codeset.
void EncodingSeeds(const std::string& dir) {
    const char* names[] = {"UTF-8", "65001", "949", "EUC-KR", "ANSI 1252", "88591", "GBK", "936", "BIG5", "SJIS",
                           "Shift_JIS", "ISO-8859-15", "KOI8-R", "CP866", "IBM437", "MACINTOSH", "UTF-8\r\n",
                           "???", "!!", "@", "//", "UTF-8//TRANSLIT", "\x01<b>\xFF", "NOPE-9", " - "};
    int n = 0;
    for (const char* name : names) {
        if (!fuzzcase::WriteFile(dir + "/name-" + std::to_string(n++), name)) std::exit(1);
        ++g_written;
    }
}

// The seeds of fuzz_legend: a type byte, a class count, then values one per line.
void LegendSeeds(const std::string& dir) {
    const std::pair<const char*, std::string> seeds[] = {
        {"markup", std::string("\x00\x03") + "<img src=x onerror=alert(1)>\n<b>bold</b>\n</td></tr></table><h1>X</h1>\n"
                                              "a &lt; b\na\rb\n\n<b>bold</b>"},
        {"wide-equal", std::string("\x05\x03") + "-1e308\n1e308\n0\n50\n99\n\n***"},
        {"half-wide-equal", std::string("\x05\x03") + "0\n50\n99\n1e308"},
        {"wide-quantile", std::string("\x01\x0a") + "-1.7976931348623157e308\n1.7976931348623157e308\n1\n2"},
        {"dates", std::string("\x02\x02") + "20240230\n20240229\n20240431\n20231340\n20240301\n00000000\n"},
        {"logicals", std::string("\x03\x02") + "T\nF\n?\ny\n"},
    };
    for (const auto& [name, bytes] : seeds) {
        if (!fuzzcase::WriteFile(dir + "/" + name, bytes)) std::exit(1);
        ++g_written;
    }
}

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[2] : "";
    if (argc < 2 || argc > 3 || (argc == 3 && kind != "encoding" && kind != "legend")) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR [encoding|legend]\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    if (!kind.empty()) {
        if (kind == "encoding") EncodingSeeds(dir);
        if (kind == "legend") LegendSeeds(dir);
        std::printf("make_seeds: %d %s seeds in %s\n", g_written, kind.c_str(), dir.c_str());
        return 0;
    }
    std::string scratch = "/tmp/vantrel-seeds-XXXXXX";
    if (!mkdtemp(scratch.data())) {
        std::fprintf(stderr, "make_seeds: cannot make a scratch folder\n");
        return 1;
    }
    g_scratch = scratch;
    ValidSeeds(dir);
    HostileTextSeeds(dir);
    DamagedSeeds(dir);
    for (const char* ext : {".shp", ".shx", ".dbf"}) unlink((g_scratch + "/seed" + ext).c_str());
    rmdir(g_scratch.c_str());
    std::printf("make_seeds: %d seeds in %s\n", g_written, dir.c_str());
    return 0;
}
