#include "fakes/ScratchDirectory.h"
#include "script/Sandbox.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

// The sandbox on its own, with no world under it: the game's side is a function that stores what
// the script hands it, a frame counter for its clock and a list for its failures.

namespace {

std::vector<double> noted;
std::vector<std::string> failures;
bool listening = true;

int Note(lua_State* L)
{
    noted.push_back(lua_tonumber(L, 1));
    return 0;
}

int RegisterNote(lua_State* L)
{
    lua_register(L, "Note", Note);
    return 0;
}

const ScriptErrorSink kSink = {[] { return listening; }, [](const char* message) { failures.push_back(message); }};

class SandboxTest : public testing::Test {
protected:
    ScratchDirectory folder;
    int32_t frames = 0;

    void SetUp() override
    {
        noted.clear();
        failures.clear();
        listening = true;
    }
    void TearDown() override
    {
        CloseScript();
        SetScriptClock(nullptr, 0);
    }
    void Open(const char* script)
    {
        folder.Write("enemy.lua", script);
        OpenScript("enemy.lua", "missing.lua", RegisterNote, kSink);
    }
};

TEST_F(SandboxTest, ClocksReadTheFramesAndStartTheyAreGiven)
{
    Open("function Enemy0(id, age) Note(os.clock()) Note(os.time()) Note(tonumber(os.date('%Y%m%d%H%M%S'))) end\n");
    SetScriptClock(&frames, 1000000000);  // 2001-09-09 01:46:40 UTC
    frames = 90;
    CallEnemyScript(0, 0, 0);
    frames = 600;
    CallEnemyScript(0, 0, 0);
    const std::vector<double> expected = {1.5, 1000000001, 20010909014641, 10, 1000000010, 20010909014650};
    EXPECT_EQ(expected, noted);
}

TEST_F(SandboxTest, FailuresGoToTheSinkNamedAfterTheFunctionOnlyWhileItListens)
{
    Open("function Enemy1(id, age) error('broken ' .. id) end\nfunction Boss2(id) Note(id) end\n");
    CallEnemyScript(1, 7, 0);
    ASSERT_EQ(1u, failures.size());
    EXPECT_NE(std::string::npos, failures[0].find("Enemy1: ")) << failures[0];
    EXPECT_NE(std::string::npos, failures[0].find("broken 7")) << failures[0];
    listening = false;
    CallEnemyScript(1, 8, 0);
    EXPECT_EQ(1u, failures.size());
    CallBossScript(2, 3, 0);
    EXPECT_EQ(std::vector<double>{3}, noted) << "the registered function is reached from the calls";
}

// A file deep in folders is named in messages by its folder and file, not by a path Lua cuts from
// the front.
TEST_F(SandboxTest, FailuresOfAFileDeepInFoldersNameItsFolderAndFile)
{
    const char* path = "authors-stages-collection\\work-in-progress-by-the-author\\mystage\\enemy.lua";
    folder.Write(path, "function Enemy0(id, age)\n  error('broken')\nend\n");
    OpenScript(path, "missing.lua", RegisterNote, kSink);
    CallEnemyScript(0, 0, 0);
    ASSERT_EQ(1u, failures.size());
    EXPECT_NE(std::string::npos, failures[0].find("mystage/enemy.lua:2: broken")) << failures[0];
    EXPECT_EQ(std::string::npos, failures[0].find("...")) << failures[0];
}

// print is a failure's line while the sink listens and does nothing, not even call tostring,
// otherwise.
TEST_F(SandboxTest, PrintReachesTheSinkOnlyWhileItListens)
{
    Open("local shown = setmetatable({}, {__tostring = function() Note(1) return 'shown' end})\n"
         "function Enemy0(id, age)\n  print('at', id, shown)\nend\n");
    CallEnemyScript(0, 4, 0);
    ASSERT_EQ(1u, failures.size());
    EXPECT_NE(std::string::npos, failures[0].find(":3: print: at 4 shown")) << failures[0];
    listening = false;
    CallEnemyScript(0, 5, 0);
    EXPECT_EQ(1u, failures.size());
    EXPECT_EQ(std::vector<double>{1}, noted);
}

TEST_F(SandboxTest, TheTopLevelCannotReachTheRegisteredFunctions)
{
    Open("function Enemy0() Note(2) end\nNote(1)\n");
    ASSERT_EQ(2u, failures.size()) << "the top level's call of Note fails, and the fallback runs";
    EXPECT_NE(std::string::npos, failures[1].find("runs instead")) << failures[1];
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(std::vector<double>{2}, noted);
}

}  // namespace
