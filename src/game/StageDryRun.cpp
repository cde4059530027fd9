#include "game/StageDryRun.h"

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "world/Script.h"
#include "world/World.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Failure {
    std::string message;
    int column;  // the start of the run that met it first
    int count;
};

std::vector<Failure>* failures = nullptr;
int runColumn = 0;

void CollectFailure(const char* message)
{
    for (Failure& failure : *failures) {
        if (failure.message == message) {
            failure.count += 1;
            return;
        }
    }
    // Bounded: a script failing differently every call says enough in its first hundred.
    if (failures->size() < 100)
        failures->push_back({message, runColumn, 1});
}

// One run: a fresh game of the test stage from `column`, the world stepped on no input.
void Run(int column, int frames)
{
    SetTestStageColumn(column);
    srand(1);
    SetScriptSeed(1);
    SetScriptClock(&gameFrame, 0);
    stageChoice = -2;
    NewGame();
    sceneCode = SCENE_IN_GAME;
    runColumn = column;
    // Only the frames' failures: the load's are the check's own findings.
    SetStageErrorHandler(CollectFailure);
    for (int frame = 0; frame < frames && StepWorld(0); ++frame) {
    }
    SetStageErrorHandler(nullptr);
}

// "Enemy2: dir/enemy.lua:5: message" as "dir/enemy.lua:5: Enemy2: message".
std::string Line(const Failure& failure, const std::string& script)
{
    std::string text = failure.message;
    std::string where = script;
    size_t name = text.find(": ");
    if (name != std::string::npos && (text.compare(0, 5, "Enemy") == 0 || text.compare(0, 4, "Boss") == 0)) {
        size_t place = text.find(": ", name + 2);
        if (place != std::string::npos) {
            where = text.substr(name + 2, place - name - 2);
            text = text.substr(0, name) + ": " + text.substr(place + 2);
        }
    }
    return "error: " + where + ": " + text + " (dry run from column " + std::to_string(failure.column) + ", x" +
           std::to_string(failure.count) + ")";
}

}  // namespace

int DryRunStageFolder(const char* folder, FILE* out)
{
    SetTestStageFolder(folder);
    SetTestStageStart(0);
    SetTestStageColumn(-1);
    stageLength = 0;
    LoadStage(-2);
    // The first column of each kind's markers, the boss's included.
    int first[5] = {-1, -1, -1, -1, -1};
    for (int col = 0; col < stageLength; col++) {
        for (int row = 0; row < MAP_ROWS; row++) {
            int32_t code = tileMap[row][col];
            if (code < TILE_ENEMY_FIRST || code > TILE_BOSS)
                continue;
            int kind = code - TILE_ENEMY_FIRST;
            if (first[kind] < 0)
                first[kind] = col;
        }
    }
    std::vector<Failure> found;
    failures = &found;
    bool invincible = shipInvincible;
    shipInvincible = true;
    // A start column shows its column 15 cells in; the markers five columns on spawn at once.
    for (int kind = 0; kind < 4; kind++)
        if (first[kind] >= 0)
            Run(first[kind] > 5 ? first[kind] - 5 : 0, DRY_RUN_FRAMES);
    if (first[4] >= 0)
        Run(first[4] > 8 ? first[4] - 8 : 0, DRY_RUN_BOSS_FRAMES);
    shipInvincible = invincible;
    failures = nullptr;
    CloseScript();
    SetTestStageColumn(-1);
    SetTestStageFolder(nullptr);
    std::string script = std::string(folder) + "/enemy.lua";
    for (const Failure& failure : found)
        fprintf(out, "%s\n", Line(failure, script).c_str());
    return static_cast<int>(found.size());
}
