// The tileset's folder is replaced whole or not at all: a new folder appears only complete, an
// earlier tileset is swapped out for the new one with nothing of it left, a folder holding
// anything but a tileset is refused untouched, and a run that fails or is abandoned leaves the
// older tileset and no temporary folder behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/tiles3d/tilefolder.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

void Put(const std::string& path, const std::string& text) { ASSERT_TRUE(shapewriter::WriteText(path, text)); }

TEST(TilesetPathTest, AnyCaseOfTilesetJsonNamesATileset) {
    EXPECT_TRUE(IsTilesetPath("out/tileset.json"));
    EXPECT_TRUE(IsTilesetPath("TileSet.JSON"));
    EXPECT_TRUE(IsTilesetPath("/a/b/city-tileset.json"));
    EXPECT_FALSE(IsTilesetPath("tileset.json/doc.kml"));
    EXPECT_FALSE(IsTilesetPath("out/tileset.json.kml"));
    EXPECT_FALSE(IsTilesetPath("out/tileset.jso"));
}

TEST(TilesetFolderTest, ANewFolderAppearsWhenCommitted) {
    TestDir dir;
    CTilesetFolder folder;
    ASSERT_TRUE(folder.Open(dir.File("city/tileset.json"))) << folder.FailureReason();
    ASSERT_TRUE(folder.WriteFile("0_0_0.glb", "glb"));
    EXPECT_FALSE(PathExists(dir.File("city")));
    ASSERT_TRUE(folder.WriteFile("tileset.json", "{}"));
    ASSERT_TRUE(folder.Commit()) << folder.FailureReason();
    EXPECT_EQ(ListFolder(dir.File("city")), (std::vector<std::string>{"0_0_0.glb", "tileset.json"}));
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"city"});
}

TEST(TilesetFolderTest, AnEarlierTilesetIsReplacedWhole) {
    TestDir dir;
    ASSERT_EQ(::mkdir(dir.File("city").c_str(), 0755), 0);
    Put(dir.File("city/tileset.json"), "old");
    Put(dir.File("city/3_1_2.glb"), "old tile");
    CTilesetFolder folder;
    ASSERT_TRUE(folder.Open(dir.File("city/tileset.json"))) << folder.FailureReason();
    ASSERT_TRUE(folder.WriteFile("0_0_0.glb", "new tile"));
    ASSERT_TRUE(folder.WriteFile("tileset.json", "new"));
    ASSERT_TRUE(folder.Commit()) << folder.FailureReason();
    EXPECT_EQ(ListFolder(dir.File("city")), (std::vector<std::string>{"0_0_0.glb", "tileset.json"}));
    EXPECT_EQ(ReadFileBytes(dir.File("city/tileset.json")), "new");
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"city"});
}

TEST(TilesetFolderTest, AFolderWithOtherFilesIsRefusedUntouched) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* named;  // the reason names it
    };
    const Case cases[] = {
        {"a document beside a tileset", {"tileset.json", "notes.txt"}, "notes.txt"},
        {"a shapefile", {"roads.shp"}, "roads.shp"},
        {"content without its tileset", {"0_0_0.glb"}, "no tileset.json"},
    };
    for (const Case& c : cases) {
        TestDir dir;
        ASSERT_EQ(::mkdir(dir.File("city").c_str(), 0755), 0);
        for (const std::string& f : c.files) Put(dir.File("city/" + f), "kept");
        CTilesetFolder folder;
        EXPECT_FALSE(folder.Open(dir.File("city/tileset.json"))) << c.what;
        EXPECT_NE(folder.FailureReason().find(c.named), std::string::npos) << c.what << ": " << folder.FailureReason();
        EXPECT_EQ(ListFolder(dir.File("city")).size(), c.files.size()) << c.what;
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"city"}) << c.what;
    }
}

TEST(TilesetFolderTest, AFailedOrAbandonedRunKeepsTheOlderTileset) {
    for (const bool fail : {true, false}) {
        TestDir dir;
        ASSERT_EQ(::mkdir(dir.File("city").c_str(), 0755), 0);
        Put(dir.File("city/tileset.json"), "old");
        {
            CTilesetFolder folder;
            ASSERT_TRUE(folder.Open(dir.File("city/tileset.json")));
            ASSERT_TRUE(folder.WriteFile("0_0_0.glb", "new tile"));
            if (fail) {
                // A file that cannot be written (its folder does not exist) fails the run.
                EXPECT_FALSE(folder.WriteFile("missing/1_0_0.glb", "x"));
                EXPECT_FALSE(folder.Commit());
                EXPECT_NE(folder.FailureReason().find("1_0_0.glb"), std::string::npos);
            }
            // Going out of scope without a commit abandons the new tileset.
        }
        EXPECT_EQ(ListFolder(dir.File("city")), std::vector<std::string>{"tileset.json"});
        EXPECT_EQ(ReadFileBytes(dir.File("city/tileset.json")), "old");
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"city"});
    }
}

TEST(TilesetFolderTest, AKilledRunsTemporaryFolderIsRemovedByTheNext) {
    TestDir dir;
    // A run that was killed while it wrote: its temporary folder, named for a process that is
    // gone. A live process's folder (this one's parent) stays.
    CTilesetFolder first;
    ASSERT_TRUE(first.Open(dir.File("city/tileset.json")));
    ASSERT_TRUE(first.WriteFile("0_0_0.glb", "half"));
    std::vector<std::string> names = ListFolder(dir.Path());
    ASSERT_EQ(names.size(), 1u);
    const std::string own = names[0];
    const std::string ownPid = std::to_string(::getpid());
    const std::size_t at = own.find(ownPid + "-");
    ASSERT_NE(at, std::string::npos) << own;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = own.substr(0, at) + std::to_string(child) + own.substr(at + ownPid.size());
    const std::string alive = own.substr(0, at) + std::to_string(::getppid()) + own.substr(at + ownPid.size());
    for (const std::string& name : {dead, alive}) {
        ASSERT_EQ(::mkdir(dir.File(name).c_str(), 0755), 0);
        Put(dir.File(name + "/0_0_0.glb"), "left behind");
    }
    CTilesetFolder next;
    ASSERT_TRUE(next.Open(dir.File("city/tileset.json")));
    EXPECT_FALSE(PathExists(dir.File(dead)));
    EXPECT_TRUE(PathExists(dir.File(alive)));
    EXPECT_TRUE(PathExists(dir.File(own)));
}

TEST(TilesetFolderTest, AMissingParentIsNotAccessed) {
    TestDir dir;
    CTilesetFolder folder;
    EXPECT_FALSE(folder.Open(dir.File("no/such/tileset.json")));
    EXPECT_NE(folder.FailureReason().find("no/such"), std::string::npos) << folder.FailureReason();
}

}  // namespace
