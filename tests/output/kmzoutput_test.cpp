// The archive as a sink between the document's writers and the output file: what it is
// given lands in its entries, in order, and the file below holds the archive's bytes and
// nothing else.
#include "output/kmzoutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/outputfile.h"
#include "tests/support/testdir.h"
#include "tests/support/zipdirectory.h"

namespace {

// A document in pieces small (copied into the archive's chunk) and large (past it).
std::string Piece(std::size_t size, char first) {
    std::string piece(size, '\0');
    for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>(first + static_cast<char>(i % 23));
    return piece;
}

TEST(KmzOutput, EntriesReachTheFileBelowWhole) {
    const std::vector<std::string> doc = {Piece(10, 'a'), Piece(3u << 20, 'b'), Piece(700, 'c')};
    const std::vector<std::string> tile = {Piece(5u << 20, 'd'), Piece(1, 'e')};
    for (unsigned workers : {0u, 2u}) {
        SCOPED_TRACE(workers);
        TestDir dir;
        const std::string path = dir.File("doc.kmz");
        COutputFile out;
        ASSERT_TRUE(out.Open(path));
        {
            CKmzOutput kmz(out, workers);
            IByteSink& sink = kmz;
            for (const std::string& piece : doc) sink.Write(piece);
            ASSERT_TRUE(kmz.BeginEntry("tiles/1.kml"));
            EXPECT_FALSE(kmz.BeginEntry("tiles/1.kml")) << "a name already in the archive";
            for (const std::string& piece : tile) sink.Write(piece);
            kmz.Finish();
        }
        ASSERT_TRUE(out.Commit());

        const std::string archive = ReadFileBytes(path);
        ZipDirectory directory;
        ASSERT_EQ(ReadZipDirectory(archive, directory), "");
        ASSERT_EQ(directory.entries.size(), 2u);
        EXPECT_EQ(directory.entries[0].name, "doc.kml");
        EXPECT_EQ(directory.entries[1].name, "tiles/1.kml");
        std::string bytes;
        ASSERT_EQ(ReadZipEntry(archive, directory.entries[0], bytes), "");
        EXPECT_TRUE(bytes == doc[0] + doc[1] + doc[2]);
        ASSERT_EQ(ReadZipEntry(archive, directory.entries[1], bytes), "");
        EXPECT_TRUE(bytes == tile[0] + tile[1]);
    }
}

TEST(KmzOutput, KmzPathsInAnyCase) {
    const struct {
        const char* path;
        bool kmz;
    } cases[] = {{"a.kmz", true}, {"/x/B.KMZ", true},   {".kMz", true}, {"a.kml", false},
                 {"kmz", false},  {"a.kmz.kml", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsKmzPath(c.path), c.kmz) << c.path;
}

}  // namespace
