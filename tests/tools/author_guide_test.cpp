// The stage author's guide (docs/stages.md) documents every function a stage's script can call and
// every rule, each with the range and default `rules --list` gives. The names come from the game
// itself: the globals of a real script interpreter once the world has registered its functions,
// and the rules' list.

#include "content/RulesText.h"
#include "fakes/ScratchDirectory.h"
#include "world/Script.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> scriptNames;

// Every function reachable from the globals, library functions as "library.name".
int CollectScriptNames(lua_State* L)
{
    RegisterScriptFunctions(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        std::string name = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
        if (lua_isfunction(L, -1)) {
            scriptNames.insert(name);
        } else if (lua_istable(L, -1) && name != "_G") {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_isfunction(L, -1) && lua_type(L, -2) == LUA_TSTRING)
                    scriptNames.insert(name + "." + lua_tostring(L, -2));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    return 0;
}

bool Quiet()
{
    return false;
}

void Ignore(const char*) {}

std::string Guide()
{
    std::ifstream in(VELTORIX_STAGE_GUIDE);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Documented: named in code form, `name` or `name(...)`.
bool Documented(const std::string& guide, const std::string& name)
{
    return guide.find("`" + name + "`") != std::string::npos || guide.find("`" + name + "(") != std::string::npos;
}

TEST(AuthorGuideTest, EveryFunctionAScriptCanCallIsDocumented)
{
    std::string guide = Guide();
    ASSERT_FALSE(guide.empty()) << VELTORIX_STAGE_GUIDE;
    ScratchDirectory scratch;
    std::ofstream("enemy.lua") << "function Enemy0(id, age) end\n";
    scriptNames.clear();
    OpenScript("enemy.lua", "none.lua", CollectScriptNames, ScriptErrorSink{Quiet, Ignore});
    CloseScript();
    // The world's functions and the libraries' are both there.
    ASSERT_TRUE(scriptNames.count("GetEnemyX") && scriptNames.count("SetShot") && scriptNames.count("math.random"));
    for (const std::string& name : scriptNames) {
        if (name == "Enemy0")
            continue;
        EXPECT_TRUE(Documented(guide, name)) << name << " is not in docs/stages.md";
    }
}

TEST(AuthorGuideTest, EveryRuleIsDocumentedWithItsRangeAndDefault)
{
    std::string guide = Guide();
    ASSERT_FALSE(guide.empty()) << VELTORIX_STAGE_GUIDE;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    WriteRuleList(out);
    fclose(out);
    std::istringstream list(std::string(buffer, size));
    free(buffer);
    std::string line;
    std::getline(list, line);  // the heading
    int rules = 0;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string name, range, defaultValue;
        words >> name >> range >> defaultValue;
        ++rules;
        // A row of the guide's rules table: | `name` | range | default | meaning |
        std::string row = "| `" + name + "` | " + range + " | " + defaultValue + " |";
        EXPECT_NE(std::string::npos, guide.find(row)) << "docs/stages.md has no row starting " << row;
    }
    EXPECT_EQ(SETTINGS_LAST_RULE - SETTINGS_FIRST_RULE + 1, rules);
}

}  // namespace
