/*
 * Checks how stage folders are named, described, listed and hashed, using small folder trees
 * written to disk for the purpose. Put writes the input files, and the functions under test then
 * read the same paths back. The name rules come first, then info.txt with its fallbacks, then the
 * merged list of shipped and installed stages, and last the two folder hashes. The edits in the
 * hash test build on one another, so their order matters.
 */
#include "content/Settings.h"
#include "fakes/ScratchDirectory.h"
#include "stages/StageCatalog.h"
#include "stages/StageFiles.h"
#include "stages/StageHash.h"
#include "stages/StageInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The path needs a folder part, because its parent is created without a check that there is one. A
// failed ASSERT returns from Put alone, so the calling test goes on.
void Put(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

TEST(StageIdTest, IdsAndFileNamesKeepToTheirCharacters)
{
    // Ids take at most 32 characters and file names 64, so lengths 32, 33, 64 and 65 test both
    // sides of the limits. Capitals and inner dots pass in file names but not in ids.
    struct Case {
        std::string text;
        bool id, fileName;
    } cases[] = {
        {"my-stage_2", true, true},
        {"", false, false},
        {"MyStage", false, true},
        {"a.b", false, true},
        {std::string(32, 'a'), true, true},
        {std::string(33, 'a'), false, true},
        {std::string(64, 'a'), false, true},
        {std::string(65, 'a'), false, false},
        {"..", false, false},
        {".", false, false},
        {"a/b", false, false},
        {"a b", false, false},
        {"\xC3\xA9t\xC3\xA9", false, false},
        {"a\\b", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, IsStageId(c.text)) << c.text;
        EXPECT_EQ(c.fileName, IsStageFileName(c.text)) << c.text;
    }
}

TEST(StageInfoTest, ReadsTheFieldsAndKeepsUnknownKeys)
{
    ScratchDirectory scratch;
    // The byte order mark, the spaces around "=" and the \r before a line end must not reach the
    // values.
    Put("s/info.txt", "\xEF\xBB\xBFtitle = \xE6\x98\x9F Star Run\n# a comment\nauthor=Kai\n"
                      "description = Long and narrow.\r\nversion = 1.2\nmusic-by = Ren\n");
    StageInfo info;
    ReadStageInfo("s", "s", &info);
    EXPECT_EQ("\xE6\x98\x9F Star Run", info.title);
    EXPECT_EQ("Kai", info.author);
    EXPECT_EQ("Long and narrow.", info.description);
    EXPECT_EQ("1.2", info.version);
    ASSERT_NE(nullptr, info.lines.Get("music-by"));
    EXPECT_STREQ("Ren", info.lines.Get("music-by"));
}

TEST(StageInfoTest, WithoutTitleOrWithBrokenTextTheFolderNameShows)
{
    // A rejected title falls back to the folder name, a rejected author to an empty string. \xC3
    // lacks its continuation byte, \xE2\x82 stops one byte early, and \xC0\xAF is a two-byte
    // spelling of "/". The control-character literal is split because "b" would otherwise be read
    // as part of the \x01 escape.
    struct Case {
        const char* name;
        const char* text;  // null: no info.txt
        const char* author;
    } cases[] = {
        {"no file", nullptr, ""},
        {"no title", "author = Kai\n", "Kai"},
        {"bad UTF-8", "title = \xC3(\nauthor = \xE2\x82\n", ""},
        {"overlong form", "title = \xC0\xAF\n", ""},
        {"control character",
         "title = a\x01"
         "b\n",
         ""},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        mkdir("fallback", 0700);
        if (c.text)
            Put("fallback/info.txt", c.text);
        StageInfo info;
        ReadStageInfo("fallback", "fallback", &info);
        EXPECT_EQ("fallback", info.title) << c.name;
        EXPECT_EQ(c.author, info.author) << c.name;
    }
}

TEST(StageInfoTest, AFifoInPlaceOfInfoIsPassedOverWithoutBlocking)
{
    ScratchDirectory scratch;
    mkdir("s", 0700);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test instead of failing it.
    ASSERT_EQ(0, mkfifo("s/info.txt", 0600));
    StageInfo info;
    ReadStageInfo("s", "s", &info);
    EXPECT_EQ("s", info.title);
}

TEST(StageCatalogTest, ShippedStagesFirstThenInstalledByTitle)
{
    ScratchDirectory scratch;
    std::string player = scratch.Path() + "/player", packaged = scratch.Path() + "/share";
    Put(player + "/zeta/info.txt", "title = Alpha Run\nauthor = Kai\n");
    Put(player + "/alpha/info.txt", "title = Zulu Run\n");
    Put(player + "/noinfo/stage.txt", "");
    Put(player + "/Bad-Id/info.txt", "title = never listed\n");
    Put(player + "/.install-abc123/info.txt", "title = half unpacked\n");
    Put(player + "/plainfile", "");
    Put(player + "/stage01/info.txt", "title = takes a shipped id\n");
    Put(packaged + "/zeta/info.txt", "title = the player's copy wins\n");
    Put(packaged + "/packed/info.txt", "title = Mid Run\nauthor = Distro\n");

    std::vector<StageEntry> stages = ListStages({player, {packaged}});
    std::vector<std::string> ids;
    for (const StageEntry& stage : stages)
        ids.push_back(stage.id);
    // After the four shipped stages the titles decide: Alpha Run, Mid Run, noinfo, Zulu Run. A
    // plain byte comparison would put the lower-case "noinfo" last. The id with capitals, the
    // dotted folder, the plain file and the folder with a shipped id are left out, and "zeta"
    // appears once.
    EXPECT_EQ(
        (std::vector<std::string>{"stage00", "stage01", "stage02", "stage03", "zeta", "packed", "noinfo", "alpha"}),
        ids);
    for (int n = 0; n < SHIPPED_STAGE_COUNT; ++n) {
        EXPECT_TRUE(stages[n].shipped);
        EXPECT_EQ(n, stages[n].number);
        EXPECT_EQ(stageTitles[n].author, stages[n].info.author);
        EXPECT_TRUE(stages[n].folder.empty());
    }
    const StageEntry* zeta = FindStage(stages, "zeta");
    ASSERT_NE(nullptr, zeta);
    EXPECT_FALSE(zeta->shipped);
    EXPECT_EQ(player + "/zeta", zeta->folder);
    EXPECT_EQ("Alpha Run", zeta->info.title);
    EXPECT_EQ("Distro", FindStage(stages, "packed")->info.author);
    EXPECT_EQ("noinfo", FindStage(stages, "noinfo")->info.title);
    EXPECT_EQ(nullptr, FindStage(stages, "missing"));

    // No installed stages: exactly the shipped ones.
    EXPECT_EQ(4u, ListStages({scratch.Path() + "/none", {}}).size());
}

TEST(StageHashTest, TheHashFollowsThePlayedFilesOnly)
{
    ScratchDirectory scratch;
    Put("s/stage.txt", "section1 25\n");
    Put("s/enemy.lua", "function Enemy0(id, age) end\n");
    Put("s/bgm.ogg", "tune");
    uint64_t first = 0, again = 0, full = 0, fullAgain = 0;
    std::string problem;
    ASSERT_EQ(0, StageFolderHash("s", &first, &problem));
    ASSERT_EQ(0, StageFolderFullHash("s", &full, &problem));

    Put("s/bgm.ogg", "another tune");
    ASSERT_EQ(0, StageFolderHash("s", &again, &problem));
    EXPECT_EQ(first, again) << "the music does not change how the game plays";
    ASSERT_EQ(0, StageFolderFullHash("s", &fullAgain, &problem));
    EXPECT_NE(full, fullAgain);

    struct Change {
        const char* name;
        const char* file;
        const char* text;  // null: removed
    } changes[] = {
        {"map edited", "s/stage.txt", "section1 26\n"}, {"script emptied", "s/enemy.lua", ""},
        {"script removed", "s/enemy.lua", nullptr},     {"rules added", "s/rules.txt", "scrollSpeed = 2\n"},
        {"image layout added", "s/img.csv", "x\n"},
    };
    // Each step is compared with the one before it, not with the first hash, so an empty enemy.lua
    // must hash differently from a missing one.
    uint64_t previous = first;
    for (const Change& change : changes) {
        if (change.text)
            Put(change.file, change.text);
        else
            remove(change.file);
        uint64_t now = 0;
        ASSERT_EQ(0, StageFolderHash("s", &now, &problem)) << change.name;
        EXPECT_NE(previous, now) << change.name;
        previous = now;
    }

    // 115 bytes is one more than config.dat may hold, so hashing must fail and report the file
    // with its size.
    Put("s/config.dat", std::string(115, '\0'));
    EXPECT_EQ(-1, StageFolderHash("s", &again, &problem));
    EXPECT_NE(std::string::npos, problem.find("s/config.dat: 115 bytes")) << problem;
}

}  // namespace
