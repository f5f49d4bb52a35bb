/*
 * Builds ZIP archives in memory with CZipWriter, reads them back through ReadZipDirectory and
 * ReadZipEntry, and compares names, bytes, checksums and header fields with what went in. Archive
 * is the usual path: it feeds contents in pieces to a writer whose sink gathers a string, which
 * ExpectHolds then parses. Other checks compare whole archives byte for byte across worker counts,
 * piece sizes and levels, or hand them to Python and unzip. An archive takes BeginEntry, Write and
 * Finish in that order; EndEntry may be left out, since the next BeginEntry or Finish closes an
 * open entry. Generated input is seeded, so a failure can be repeated.
 */
#include "output/zipwriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"

namespace {

// Appends in call order, so text is the archive from offset 0 and the directory's offsets index
// straight into it. The writer is handed a reference, so each sink is declared before its writer
// and is destroyed after it.
class CCollectingSink : public IByteSink {
public:
    void Write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Placemarks as the KML writer lays them out, with coordinates that wander like a city's.
std::string KmlText(int placemarks, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-300, 300);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        "<Document>\n";
    // Coordinates are whole millionths, so 9697537 prints as 9.697537 without floating-point
    // rounding. Splitting them with / and % relies on both staying positive: a negative remainder
    // would print a minus sign of its own after the point.
    int x = 9697537;
    int y = 53370255;
    char line[64];
    for (int i = 0; i < placemarks; ++i) {
        text +=
            "<Placemark>\n<styleUrl>#symbolStyle</styleUrl>\n<Polygon>\n<extrude>1</extrude>\n"
            "<altitudeMode>relativeToGround</altitudeMode>\n<outerBoundaryIs>\n<LinearRing>\n<coordinates>\n";
        for (int v = 0; v < 5; ++v) {
            x += step(random);
            y += step(random);
            std::snprintf(line, sizeof line, "%d.%06d,%d.%06d,10.000000\n", x / 1000000, x % 1000000, y / 1000000,
                          y % 1000000);
            text += line;
        }
        text += "</coordinates>\n</LinearRing>\n</outerBoundaryIs>\n</Polygon>\n</Placemark>\n";
    }
    text += "</Document>\n</kml>\n";
    return text;
}

// Bytes deflate cannot shrink: zlib falls back to stored blocks inside the stream.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // The standard fixes the sequence of mt19937, so taking its low byte gives the same noise for
    // a seed with any library.
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Computes the checksum with zlib directly, as a reference apart from the writer and the reader.
// The length is narrowed to uInt, so bytes must stay under 4 GiB; an empty string gives 0, the
// start value.
std::uint32_t Crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Writes bytes in pieces whose sizes cycle through sizes.
void WriteInPieces(CZipWriter& zip, const std::string& bytes, const std::vector<std::size_t>& sizes) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t n = std::min(sizes[i % sizes.size()], bytes.size() - at);
        zip.Write(std::string_view(bytes).substr(at, n));
        at += n;
    }
}

struct Content {
    std::string name;
    std::string bytes;
};

// The archive of contents, each entry written in pieces of the given sizes.
std::string Archive(const std::vector<Content>& contents, const ZipOptions& options,
                    const std::vector<std::size_t>& pieces = {std::size_t{1} << 30}) {
    // The default piece of 1 << 30 bytes is larger than any content here, so without a list of
    // sizes each entry arrives in a single Write.
    CCollectingSink sink;
    CZipWriter zip(sink, options);
    for (const Content& content : contents) {
        // A fatal assertion returns without a value, which a function returning a string cannot
        // do, so a refused name is recorded as a failure and the run goes on.
        EXPECT_TRUE(zip.BeginEntry(content.name)) << content.name;
        WriteInPieces(zip, content.bytes, pieces);
        zip.EndEntry();
    }
    zip.Finish();
    // The text is taken after Finish because the central directory, which ReadZipDirectory needs,
    // stands behind the entries.
    return sink.text;
}

// Every entry read back, in order, with what was written into it.
void ExpectHolds(const std::string& archive, const std::vector<Content>& contents, ZipDirectory& directory) {
    // These fatal checks leave this function but not the test, so a caller that goes on to index
    // directory.entries must ask HasFatalFailure first. The equal counts are what make it valid to
    // pair entries and contents by index below.
    ASSERT_EQ(ReadZipDirectory(archive, directory), "");
    ASSERT_EQ(directory.entries.size(), contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const ZipEntryRecord& entry = directory.entries[i];
        EXPECT_EQ(entry.name, contents[i].name);
        std::string bytes;
        EXPECT_EQ(ReadZipEntry(archive, entry, bytes), "") << entry.name;
        // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two
        // strings that can be megabytes long.
        EXPECT_TRUE(bytes == contents[i].bytes) << entry.name << ": other bytes came back";
        EXPECT_EQ(entry.crc, Crc(contents[i].bytes)) << entry.name;
        EXPECT_EQ(entry.size, contents[i].bytes.size()) << entry.name;
    }
}

// Covers text that compresses well, an empty entry, bytes that do not compress and a name outside
// ASCII. That name's literal is split after \x9F because a hex escape takes every hex digit that
// follows, and would swallow the e of "e.txt".
std::vector<Content> SeveralEntries() {
    return {{"doc.kml", KmlText(3000, 1)},
            {"files/empty.txt", ""},
            {"files/noise.bin", Noise(50000, 2)},
            {"files/gr\xC3\xB6\xC3\x9F"
             "e.txt",
             "hi"}};
}

// The stream closes on return, which flushes it, so commands started afterwards find the bytes on
// disk.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

TEST(ZipWriter, SeveralEntriesInflateToWhatWasWritten) {
    const std::vector<Content> contents = SeveralEntries();
    ZipOptions options;
    options.workers = 2;
    options.chunkSize = 4096;  // the document in about 250 chunks, the noise in 13
    // Pieces one short of, equal to and one past the chunk size, and one spanning more than two
    // chunks, make chunk edges fall inside writes as well as between them.
    const std::string archive = Archive(contents, options, {1, 100, 4095, 4096, 4097, 9000});
    ZipDirectory directory;
    ExpectHolds(archive, contents, directory);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(directory.zip64End);
    EXPECT_EQ(directory.endCount, contents.size());
    for (const ZipEntryRecord& entry : directory.entries) {
        // 0x0808 is bit 3 (0x0008), sizes and checksum follow the data, plus bit 11 (0x0800), the
        // name is UTF-8.
        EXPECT_EQ(entry.flags, 0x0808) << entry.name << ": data descriptor and UTF-8 name";
        EXPECT_EQ(entry.method, 8) << entry.name;
        EXPECT_EQ(entry.versionNeeded, 20) << entry.name;
        // The high byte 3 stands for Unix and the low byte 0x14 is 20, the same version 2.0 as
        // versionNeeded. The Unix host is what gives the mode in the upper half of
        // externalAttributes its meaning: 0100644 is a regular file with rw-r--r--.
        EXPECT_EQ(entry.versionMadeBy, 0x0314) << entry.name;
        EXPECT_EQ(entry.date, 0x0021) << entry.name << ": 1980-01-01";
        EXPECT_EQ(entry.time, 0) << entry.name;
        EXPECT_EQ(entry.externalAttributes, 0100644u << 16) << entry.name;
        EXPECT_FALSE(entry.zip64Size || entry.zip64CompressedSize || entry.zip64Offset || entry.descriptor64);
    }
    EXPECT_LT(directory.entries[0].compressedSize, contents[0].bytes.size() / 4) << "the document is compressed";
}

// Chunks are cut at fixed places in the entry's bytes and compressed alike wherever they
// are compressed, so neither the workers nor the way the bytes arrive change the archive.
TEST(ZipWriter, SameBytesForAnyWorkersAndAnyPieces) {
    // A document of many chunks, then small entries that pass through the workers together.
    std::vector<Content> contents = {{"doc.kml", KmlText(1500, 3)}, {"a/b.bin", Noise(3000, 4)}};
    // i % 7 gives 0 to 6 placemarks, so at 1000 bytes a chunk these entries take from one chunk to
    // three.
    for (int i = 0; i < 100; ++i) contents.push_back({"t/" + std::to_string(i) + ".kml", KmlText(i % 7, i)});
    ZipDirectory directory;
    for (int level : {0, 1, 2, 3}) {
        ZipOptions options;
        options.level = level;
        options.chunkSize = 1000;
        const std::string alone = Archive(contents, options);
        // Once this archive is shown to read back correctly, byte equality carries that over to
        // the ones below, which need no parsing.
        ExpectHolds(alone, contents, directory);
        for (unsigned workers = 1; workers <= 3; ++workers) {
            options.workers = workers;
            EXPECT_TRUE(Archive(contents, options, {1, 7, 999, 1000, 1001, 5000}) == alone)
                << "level " << level << ", " << workers << " workers";
        }
    }
    // Levels past ISA-L's count as its nearest.
    for (const auto& [asked, used] : {std::pair{-5, 0}, std::pair{9, 3}}) {
        ZipOptions options, nearest;
        options.level = asked;
        nearest.level = used;
        EXPECT_TRUE(Archive(contents, options) == Archive(contents, nearest)) << "level " << asked;
    }

    // At the chunk size conversions use, a few chunks of a larger document.
    const std::vector<Content> large = {{"doc.kml", KmlText(12000, 5)}};
    // Guards the premise: were the generated text to become much shorter, the default chunk size
    // might leave too few chunks for the workers to share.
    ASSERT_GT(large[0].bytes.size(), std::size_t{4} << 20);
    const std::string first = Archive(large, ZipOptions());
    ExpectHolds(first, large, directory);
    ZipOptions threaded;
    threaded.workers = 3;
    EXPECT_TRUE(Archive(large, threaded, {300000, 1 << 20, 12345}) == first);
}

// Which thread deflates a chunk, and where in memory that thread's deflate state lies, is
// chance; the archive must not show it. A document of many chunks and, as a tiled KMZ has
// them, many small entries (their own last chunks, deflated with tables sized to them), all
// written with 0, 1, 2, 3 and 7 workers while the writers before still hold their memory, so
// that each archive is deflated by states lying elsewhere, in chunk buffers earlier chunks
// filled.
TEST(ZipWriter, SameBytesWhereverTheChunksAreDeflated) {
    const std::string text = KmlText(4000, 21);
    std::vector<Content> contents = {{"doc.kml", text}};
    std::mt19937 random(22);
    for (int i = 0; i < 2000; ++i) {
        // Sizes run from 20 to 419, below the 512-byte chunk, so each small entry is a single,
        // last chunk. The start is drawn below text.size() - size, which keeps the whole slice
        // inside the text.
        const std::size_t size = 20 + random() % 400;
        contents.push_back({"tiles/" + std::to_string(i) + ".kml", text.substr(random() % (text.size() - size), size)});
    }
    for (int level : {0, 1, 2, 3}) {
        ZipOptions options;
        options.level = level;
        options.chunkSize = 512;
        const std::string alone = Archive(contents, options);
        ZipDirectory directory;
        ExpectHolds(alone, contents, directory);
        // Sinks come before writers so that the writers are destroyed first. Each sink sits behind
        // a unique_ptr because its writer refers to it, and growing a vector of plain sinks would
        // move them.
        std::vector<std::unique_ptr<CCollectingSink>> sinks;
        std::vector<std::unique_ptr<CZipWriter>> writers;
        for (int pass = 0; pass < 2; ++pass) {
            for (unsigned workers : {0u, 1u, 2u, 3u, 7u}) {
                options.workers = workers;
                sinks.push_back(std::make_unique<CCollectingSink>());
                writers.push_back(std::make_unique<CZipWriter>(*sinks.back(), options));
                for (const Content& content : contents) {
                    // No EndEntry here, unlike in Archive: the next BeginEntry or Finish closes
                    // the entry. Equality with alone therefore also shows that both ways of
                    // closing give the same bytes.
                    ASSERT_TRUE(writers.back()->BeginEntry(content.name));
                    WriteInPieces(*writers.back(), content.bytes, {100, 511, 4096});
                }
                writers.back()->Finish();
                EXPECT_TRUE(sinks.back()->text == alone)
                    << "level " << level << ", " << workers << " workers, pass " << pass;
            }
        }
    }
}

TEST(ZipWriter, Zip64FormsWhereValuesNeedThem) {
    ZipOptions options;
    // Lowered limits bring out the ZIP64 forms with a few kilobytes; the format's own limits would
    // take 4 GiB of data or 65535 entries.
    options.zip64From = 1000;
    options.zip64EntriesFrom = 3;
    options.chunkSize = 4096;
    std::string repeated;
    // 500 times 13 bytes make 6500, past the limit of 1000, while the repetition deflates to far
    // below it.
    for (int i = 0; i < 500; ++i) repeated += "<Placemark/>\n";
    const std::vector<Content> contents = {{"doc.kml", repeated},       // large, compressed small, at offset 0
                                           {"b.bin", Noise(2000, 7)},   // large both ways, before the limit
                                           {"c.txt", "0123456789"},     // small, past the limit
                                           {"d.bin", Noise(1500, 8)}};  // large both ways, past the limit
    const std::string archive = Archive(contents, options);
    ZipDirectory directory;
    ExpectHolds(archive, contents, directory);
    if (HasFatalFailure()) return;
    const ZipEntryRecord& doc = directory.entries[0];
    const ZipEntryRecord& b = directory.entries[1];
    const ZipEntryRecord& c = directory.entries[2];
    const ZipEntryRecord& d = directory.entries[3];
    // These four check the layout the expectations below rest on. The first entry's short data
    // leaves b below offset 1000, and b's 2000 bytes of noise push c past it.
    ASSERT_GE(doc.size, 1000u);
    ASSERT_LT(doc.compressedSize, 1000u);
    ASSERT_LT(b.localOffset, 1000u);
    ASSERT_GE(c.localOffset, 1000u);
    // Each value takes its ZIP64 form by itself, but the data descriptor goes to 64 bits as soon
    // as one of the two sizes does. So doc has a 64-bit descriptor for its size alone, while c,
    // ten bytes far into the archive, needs the long form just for its offset and keeps the short
    // descriptor.
    EXPECT_TRUE(doc.zip64Size && !doc.zip64CompressedSize && !doc.zip64Offset && doc.descriptor64);
    EXPECT_TRUE(b.zip64Size && b.zip64CompressedSize && !b.zip64Offset && b.descriptor64);
    EXPECT_TRUE(!c.zip64Size && !c.zip64CompressedSize && c.zip64Offset && !c.descriptor64);
    EXPECT_TRUE(d.zip64Size && d.zip64CompressedSize && d.zip64Offset && d.descriptor64);
    for (const ZipEntryRecord& entry : directory.entries) {
        // Version 45 (0x2D) is the one that introduced ZIP64. It applies to c too, whose offset is
        // its one ZIP64 value.
        EXPECT_EQ(entry.versionNeeded, 45) << entry.name;
        EXPECT_EQ(entry.versionMadeBy, 0x032D) << entry.name;
    }
    EXPECT_TRUE(directory.zip64End);
    // All ones in an end record field send the reader to the ZIP64 record. The count and the
    // offset reach their lowered limits and are replaced; the directory's size does not and stays.
    EXPECT_EQ(directory.endCount, 0xFFFFu) << "four entries, from three on in the ZIP64 record";
    EXPECT_EQ(directory.endDirectoryOffset, 0xFFFFFFFFu);
    ASSERT_LT(directory.directorySize, 1000u);
    EXPECT_EQ(directory.endDirectorySize, directory.directorySize) << "a size that fits keeps its field";
}

// More entries than the end record's field counts, at the format's own limits; one in a
// thousand holds its own name.
const std::size_t kManyEntries = 65536 + 10;

// Makes 65546 entries, of which 66 hold bytes: indices 0, 1000 and so on up to 65000. The ZIP64
// limits keep their defaults, so the entry count is what calls for the ZIP64 end record.
std::string ManyEntries() {
    CCollectingSink sink;
    ZipOptions options;
    options.workers = 2;
    CZipWriter zip(sink, options);
    char name[32];
    for (std::size_t i = 0; i < kManyEntries; ++i) {
        std::snprintf(name, sizeof name, "t/%zu.kml", i);
        EXPECT_TRUE(zip.BeginEntry(name));
        if (i % 1000 == 0) zip.Write(name);
    }
    zip.Finish();
    EXPECT_EQ(zip.EntryCount(), kManyEntries);
    return sink.text;
}

TEST(ZipWriter, MoreEntriesThanTheEndRecordHolds) {
    const std::string archive = ManyEntries();
    ZipDirectory directory;
    ASSERT_EQ(ReadZipDirectory(archive, directory), "");
    ASSERT_EQ(directory.entries.size(), kManyEntries);
    EXPECT_TRUE(directory.zip64End);
    EXPECT_EQ(directory.endCount, 0xFFFFu);
    EXPECT_NE(directory.endDirectoryOffset, 0xFFFFFFFFu) << "an offset that fits keeps its field";
    // Index 65535 is the 65536th entry, the first beyond what a 16-bit count can state. Of these
    // four, entry 0 alone holds its name; the others must come back empty.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, kManyEntries - 1}) {
        std::string bytes;
        EXPECT_EQ(ReadZipEntry(archive, directory.entries[i], bytes), "");
        EXPECT_EQ(bytes, i % 1000 == 0 ? directory.entries[i].name : "") << i;
    }
}

TEST(ZipWriter, OtherReadersAcceptTheArchives) {
    const bool python = CommandAvailable("python3");
    const bool unzip = CommandAvailable("unzip");
    if (!python && !unzip) GTEST_SKIP() << "neither python3 nor unzip is installed";
    TestDir dir;
    ZipOptions zip64;
    // The low limits make other readers meet ZIP64 records in an archive of a few small entries.
    zip64.zip64From = 1000;
    zip64.zip64EntriesFrom = 3;
    zip64.chunkSize = 512;
    zip64.workers = 1;
    ZipOptions plain;
    plain.chunkSize = 4096;
    plain.workers = 2;
    const std::vector<Content> contents = SeveralEntries();
    // Every entry read and its CRC checked, the names in order; of the many, the count and
    // the last one's bytes (reading them all takes Python seconds).
    const std::string several =
        "assert z.testzip() is None\n"
        "names = [i.filename for i in z.infolist()]\n"
        "assert names == ['doc.kml', 'files/empty.txt', 'files/noise.bin', 'files/gr\\u00f6\\u00dfe.txt'], names\n"
        "assert z.read('files/gr\\u00f6\\u00dfe.txt') == b'hi'\n";
    // 65000 is the highest multiple of 1000 below 65546, so this is the last entry that has any
    // bytes to read.
    const std::string many = "assert len(z.infolist()) == " + std::to_string(kManyEntries) +
                             "\n"
                             "assert z.read('t/65000.kml') == b't/65000.kml'\n";
    const struct {
        const char* file;
        std::string bytes;
        std::string checks;
    } archives[] = {{"plain.kmz", Archive(contents, plain), several},
                    {"zip64.kmz", Archive(contents, zip64), several},
                    {"many.kmz", ManyEntries(), many}};
    for (const auto& archive : archives) {
        const std::string path = dir.File(archive.file);
        WriteFile(path, archive.bytes);
        if (python) {
            WriteFile(dir.File("check.py"), "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n" + archive.checks);
            // A failed assert in the script ends Python with a nonzero status, which std::system
            // passes on, so 0 means that every check held.
            EXPECT_EQ(std::system(("python3 '" + dir.File("check.py") + "' '" + path + "'").c_str()), 0)
                << archive.file << ": Python's zipfile";
        }
        if (unzip) {
            EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0) << archive.file << ": unzip -t";
        }
    }
}

// Refused names, writes outside entries and calls after the end leave no trace.
TEST(ZipWriter, NamesNoReaderShouldGetAreRefused) {
    const std::vector<Content> contents = {{"doc.kml", KmlText(10, 8)}, {"a.txt", "a"}};
    // The archive of the two accepted entries alone. Everything else the test calls must add no
    // byte, which the comparison after Finish settles at once.
    const std::string expected = Archive(contents, ZipOptions());

    CCollectingSink sink;
    CZipWriter zip(sink);
    zip.Write("before any entry");
    ASSERT_TRUE(zip.BeginEntry("doc.kml"));
    zip.Write(contents[0].bytes);
    EXPECT_FALSE(zip.BeginEntry(""));
    EXPECT_FALSE(zip.BeginEntry("/etc/passwd"));
    EXPECT_FALSE(zip.BeginEntry("a\\b.txt"));
    EXPECT_FALSE(zip.BeginEntry("bad\xFF.txt"));
    EXPECT_FALSE(zip.BeginEntry("\xC0\xAF.txt")) << "an overlong form";
    EXPECT_FALSE(zip.BeginEntry("\xED\xA0\x80.txt")) << "a surrogate";
    EXPECT_FALSE(zip.BeginEntry("\xE2\x82")) << "cut short";
    // The explicit length of 8 keeps the NUL and what follows it; built from the literal alone,
    // the string would end at "nul" and be a valid name.
    EXPECT_FALSE(zip.BeginEntry(std::string("nul\0.txt", 8)));
    // 65536 is one more than the 16-bit name length field of a ZIP header can state.
    EXPECT_FALSE(zip.BeginEntry(std::string(65536, 'n')));
    EXPECT_FALSE(zip.BeginEntry("doc.kml")) << "a name already in the archive";
    ASSERT_TRUE(zip.BeginEntry("a.txt")) << "ends the document";
    zip.Write("a");
    zip.Write("");
    zip.EndEntry();
    zip.Write("between entries");
    zip.EndEntry();
    zip.Finish();
    EXPECT_FALSE(zip.BeginEntry("d.txt")) << "after the end";
    zip.Write("after the end");
    zip.EndEntry();
    zip.Finish();
    EXPECT_EQ(zip.EntryCount(), 2u);
    EXPECT_TRUE(sink.text == expected);

    // Names a reader takes as they are: folders, dots, any script.
    CCollectingSink other;
    // Not finished, because just the verdict on each name matters; each BeginEntry closes the
    // entry before it.
    CZipWriter more(other);
    for (const char* name : {"tiles/0/1/2.kml", ".hidden", "\xE5\x9C\xB0\xE5\x9B\xB3.kml", "\xF0\x9F\x8F\xA2.kml"}) {
        EXPECT_TRUE(more.BeginEntry(name)) << name;
    }
}

TEST(ZipWriter, TimestampsFromTheCalendar) {
    ZipTimestamp stamp;
    ASSERT_TRUE(ZipTimestamp::FromCalendar(2024, 2, 29, 13, 45, 31, stamp));
    // The year counts from 1980, so 2024 is stored as 44. Seconds are stored in steps of two, so
    // 31 becomes 15 and would read back as 30.
    EXPECT_EQ(stamp.date, (44 << 9) | (2 << 5) | 29);
    EXPECT_EQ(stamp.time, (13 << 11) | (45 << 5) | 15);
    ZipTimestamp kept = stamp;
    EXPECT_FALSE(ZipTimestamp::FromCalendar(2023, 2, 29, 0, 0, 0, kept));
    // Seven bits of year reach from 1980 to 1980 + 127 = 2107, so the years just outside, 1979 and
    // 2108, are refused and the last second of 2107 is accepted.
    EXPECT_FALSE(ZipTimestamp::FromCalendar(1979, 12, 31, 23, 59, 58, kept));
    EXPECT_FALSE(ZipTimestamp::FromCalendar(2108, 1, 1, 0, 0, 0, kept));
    EXPECT_FALSE(ZipTimestamp::FromCalendar(2000, 4, 31, 0, 0, 0, kept));
    EXPECT_FALSE(ZipTimestamp::FromCalendar(2000, 1, 1, 24, 0, 0, kept));
    EXPECT_FALSE(ZipTimestamp::FromCalendar(2000, 13, 1, 0, 0, 0, kept));
    EXPECT_TRUE(ZipTimestamp::FromCalendar(2107, 12, 31, 23, 59, 59, kept));
    EXPECT_TRUE(ZipTimestamp::FromCalendar(2000, 2, 29, 0, 0, 0, kept)) << "2000 is a leap year";

    ZipOptions options;
    options.modified = stamp;
    const std::string archive = Archive({{"doc.kml", "<kml/>"}}, options);
    ZipDirectory directory;
    ASSERT_EQ(ReadZipDirectory(archive, directory), "");
    ASSERT_EQ(directory.entries.size(), 1u);
    EXPECT_EQ(directory.entries[0].date, stamp.date);
    EXPECT_EQ(directory.entries[0].time, stamp.time);
}

}  // namespace
