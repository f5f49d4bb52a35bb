#include "output/outputfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

TEST(OutputFile, CommitReplacesTheTargetOnlyAtTheEnd) {
    TestDir dir;
    const std::string target = dir.File("doc.kml");
    ASSERT_TRUE(shapewriter::WriteText(target, "old"));
    chmod(target.c_str(), 0640);
    COutputFile out;
    ASSERT_TRUE(out.Open(target));
    out.Write("new bytes");
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_TRUE(PathExists(out.TemporaryPath()));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(target), "new bytes");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"doc.kml"});
}

// The older document is swapped out and removed, so whatever else holds it keeps the old
// bytes, as a rename over it leaves them; a document removed while the new one was written
// is simply put in place.
TEST(OutputFile, ReplacingLeavesOtherLinksAndCopesWithAVanishedTarget) {
    TestDir dir;
    const std::string target = dir.File("doc.kml");
    ASSERT_TRUE(shapewriter::WriteText(target, "old"));
    ASSERT_EQ(link(target.c_str(), dir.File("kept.kml").c_str()), 0);
    {
        COutputFile out;
        ASSERT_TRUE(out.Open(target));
        out.Write("new");
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ReadFileBytes(dir.File("kept.kml")), "old");
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"doc.kml", "kept.kml"}));

    COutputFile out;
    ASSERT_TRUE(out.Open(target));
    out.Write("newer");
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(target), "newer");
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"doc.kml", "kept.kml"}));
}

// Large pieces skip the buffer; the bytes still come out in the order they were written.
TEST(OutputFile, SmallAndLargePiecesKeepTheirOrder) {
    TestDir dir;
    COutputFile out;
    ASSERT_TRUE(out.Open(dir.File("doc.kml")));
    std::string expected;
    for (std::size_t size : {std::size_t{3}, std::size_t{100000}, std::size_t{1}, std::size_t{2u << 20},
                             std::size_t{65535}, std::size_t{65536}, std::size_t{7}}) {
        const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
        out.Write(piece);
        expected += piece;
    }
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(dir.File("doc.kml")), expected);
}

// A document of many megabytes has its disk space reserved ahead of the writes; the finished
// file is exactly what was written, and takes no more disk than that.
TEST(OutputFile, ALargeDocumentKeepsNoSpaceItDidNotWrite) {
    TestDir dir;
    COutputFile out;
    ASSERT_TRUE(out.Open(dir.File("doc.kml")));
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Pieces of 70 kB go to the file directly, the small ones through the buffer.
        const std::string piece(i % 3 == 0 ? 70000 : 900, static_cast<char>('a' + i % 26));
        out.Write(piece);
        expected += piece;
    }
    struct stat during;
    ASSERT_EQ(stat(out.TemporaryPath().c_str(), &during), 0);
    EXPECT_LE(static_cast<std::size_t>(during.st_size), expected.size()) << "reserved space is no part of the file";
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(dir.File("doc.kml")), expected);
    struct stat st;
    ASSERT_EQ(stat(dir.File("doc.kml").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
    // A filesystem block or two past the end, never the 16 MiB reserved ahead.
    EXPECT_LT(static_cast<std::size_t>(st.st_blocks) * 512, expected.size() + (1u << 20));
}

// Several pieces given at once come out as the same pieces written one by one, behind what
// the buffer holds: few and small ones through the buffer, large ones in one call, empty
// ones anywhere.
TEST(OutputFile, SeveralPiecesAtOnceKeepTheirOrder) {
    TestDir dir;
    const std::vector<std::vector<std::size_t>> calls = {
        {3, 10, 0, 5},                     // small: through the buffer
        {100000, 0, 250000, 1},            // large, one call
        {7},                               // a small piece behind them
        {65535, 1},                        // together just large enough for one call
        {std::size_t{3} << 20, 2, 70000},  // past the first megabyte, where space is reserved
        {},                                // nothing at all
    };
    COutputFile out;
    ASSERT_TRUE(out.Open(dir.File("doc.kml")));
    std::string expected;
    char fill = 'a';
    for (const std::vector<std::size_t>& sizes : calls) {
        std::vector<std::string> texts;
        for (std::size_t size : sizes) {
            texts.emplace_back(size, fill);
            fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
            expected += texts.back();
        }
        const std::vector<std::string_view> pieces(texts.begin(), texts.end());
        out.WriteSeveral(pieces.data(), pieces.size());
        out.Write("|");
        expected += "|";
    }
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(dir.File("doc.kml")), expected);
}

TEST(OutputFile, AbandonedFileLeavesNothingBehind) {
    TestDir dir;
    {
        COutputFile out;
        ASSERT_TRUE(out.Open(dir.File("doc.kml")));
        out.Write("partial");
    }
    EXPECT_TRUE(ListFolder(dir.Path()).empty());
}

TEST(OutputFile, WritesThroughASymbolicLink) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("real.kml"), "old"));
    ASSERT_EQ(symlink("real.kml", dir.File("link.kml").c_str()), 0);
    COutputFile out;
    ASSERT_TRUE(out.Open(dir.File("link.kml")));
    out.Write("new");
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileBytes(dir.File("real.kml")), "new");
    struct stat st;
    ASSERT_EQ(lstat(dir.File("link.kml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(OutputFile, ReadOnlyFolderIsNotAccessed) {
    TestDir dir;
    const std::string folder = dir.File("ro");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(shapewriter::WriteText(folder + "/doc.kml", "old"));
    chmod(folder.c_str(), 0555);
    COutputFile out;
    EXPECT_FALSE(out.Open(folder + "/doc.kml"));
    EXPECT_FALSE(out.Open(folder + "/new.kml"));
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(folder + "/doc.kml"), "old");
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"doc.kml"});
}

}  // namespace
