/*
 * Checks making a stage from the template: first that the new folder satisfies the stage check and
 * opens in the editor unchanged, then that a refused path is reported and left alone. Each test
 * works in its own scratch directory, and text output is captured in a memory stream, to be
 * searched and shown on failure.
 */
#include "editor/Editor.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptedInput.h"
#include "game/StageCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The stream writes buffer and size when it is closed, so both come by reference and are read only
// after fclose. The buffer is malloc memory owned by the caller, hence the free after copying.
std::string Captured(FILE* file, char*& buffer, size_t& size)
{
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(EditorTemplate, ANewStagePassesTheStageCheck)
{
    ScratchDirectory scratch;
    std::string folder = scratch.Path() + "/new stage";
    // Under this mask a plain mkdir with 0777 would give 0700, so finding 0755 below shows the
    // folder's mode does not depend on the mask.
    umask(0077);
    ASSERT_EQ(0, MakeStageFromTemplate(folder.c_str(), stderr));
    umask(0022);
    struct stat status;
    ASSERT_EQ(0, stat(folder.c_str(), &status));
    EXPECT_EQ(0755u, status.st_mode & 0777);
    for (const char* name : {"stage.txt", "edit.csv", "rules.txt", "info.txt", "enemy.lua"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;

    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    int result = CheckStageFolder(folder.c_str(), out);
    std::string findings = Captured(out, buffer, size);
    EXPECT_EQ(0, result) << findings;
    // The text is searched as well, so a finding that leaves the result at 0 still fails.
    EXPECT_EQ(std::string::npos, findings.find("error")) << findings;
    EXPECT_EQ(std::string::npos, findings.find("warning")) << findings;

    // The editor opens it: 300 columns, sections at 100 and 200, one enemy and the boss.
    RecordingDraw draw;
    ScriptedInput input;
    ASSERT_EQ(0, OpenEditor(&draw, &input, folder.c_str(), stderr));
    const StageMapHeader& header = EditorMapHeader();
    EXPECT_EQ(300, header.length);
    EXPECT_EQ(100, header.section1Column);
    EXPECT_EQ(200, header.section2Column);
    int enemies = 0, bosses = 0;
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < header.length; ++c) {
            // Each comparison adds 0 or 1. The range stops before TILE_BOSS, so the boss is not
            // counted as an enemy too.
            enemies += EditorMapRows()[r][c] >= TILE_ENEMY_FIRST && EditorMapRows()[r][c] < TILE_BOSS;
            bosses += EditorMapRows()[r][c] == TILE_BOSS;
        }
    }
    EXPECT_EQ(1, enemies);
    EXPECT_EQ(1, bosses);
    EXPECT_FALSE(EditorUnsaved());
    CloseEditor();
}

TEST(EditorTemplate, AnExistingPathIsRefusedAndAFailureLeavesNothing)
{
    ScratchDirectory scratch;
    std::string folder = scratch.Path() + "/there";
    std::filesystem::create_directory(folder);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* errors = open_memstream(&buffer, &size);
    EXPECT_EQ(-1, MakeStageFromTemplate(folder.c_str(), errors));
    // The parent "no" does not exist; the call must fail without creating it.
    EXPECT_EQ(-1, MakeStageFromTemplate((scratch.Path() + "/no/such").c_str(), errors));
    std::string said = Captured(errors, buffer, size);
    EXPECT_NE(std::string::npos, said.find("there: already exists")) << said;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "/no"));
}

}  // namespace
