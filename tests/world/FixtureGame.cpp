/*
 * Builds a fixed, repeatable game for tests: a generated stage, a Lua script and a table of key
 * presses. StartFixtureGame writes the stage and script into the scratch folder, sets the rules,
 * seeds the random generator and begins play. A caller then takes each frame's mask from
 * HeldInFrame and passes it to AdvanceCounters, which turns it into the key counters of a
 * ScriptedInput. Everything depends only on constants, the frame number and the seed, so changing
 * a table, a rule or the script changes the game that is played.
 */
#include "world/FixtureGame.h"

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"

#include <cstdlib>
#include <vector>

// Enemy1 fires when the age leaves remainder 30, so a period of 60 gives shots at ages 30, 90 and
// 150, while a period of 30 or less would give none. Enemy2 uses its param as a latch, so its pair
// of enemies is spawned once.
const char* const kFixtureScript = R"lua(
function Enemy0(id, age)
  SetSpeedY(id, math.sin(age * 0.05) * 2)
end

function Enemy1(id, age)
  if age % math.floor(GetShotInterval(id) * 6) == 30 then
    SetShot(id, GetHomingDegree(id), 1.0)
  end
end

function Enemy2(id, age)
  if age == 40 and GetParam(id) == 0 then
    SetParam(id, 1)
    SetEnemy(GetEnemyX(id), GetEnemyY(id) - 40, 0)
    SetEnemy(GetEnemyX(id), GetEnemyY(id) + 40, 0)
  end
  if age > 60 then SetSpeedX(id, -GetSpeed(id) * 2) end
end

function Enemy3(id, age)
  if age == 1 then SetSpeedY(id, 1.5) end
  if CheckGroundHit(id) == 1 then
    SetSpeedY(id, -GetSpeedY(id) - 0.5)
    SetEnemyY(id, GetEnemyY(id) - 4)
  end
end

function Boss2(id, age)
  local y = 240 + math.sin(age * 0.02) * 120
  SetEnemyY(id, y)
  if age % 20 == 0 then
    for i = -2, 2 do SetShot(id, GetHomingDegree(id) + i * 0.2, 0.8) end
  end
  if age % 150 == 75 then SetEnemy(GetEnemyX(id), y, 1) end
  if GetLife(id) < 50 then SetSpeedX(id, (GetPlayerX() - GetEnemyX(id)) * 0.002) end
end
)lua";

namespace {

enum { STAGE_LENGTH = 150, SECTION1 = 50, SECTION2 = 100, BOSS_COLUMN = 132 };

}  // namespace

// Markers: every few columns an enemy of each kind, groups in front of some, ground along the bottom
// with a few pillars, and the boss near the end in section 2.
std::string FixtureStage()
{
    std::vector<int> tiles;
    // Entries are (row, column, code) triples in the form StageFile reads; it applies them in
    // order, so a later one replaces an earlier one in the same cell.
    auto put = [&](int row, int col, int code) { tiles.insert(tiles.end(), {row, col, code}); };
    for (int c = 0; c < STAGE_LENGTH; c++) {
        put(14, c, 4 + c % 4);
        if (c % 17 == 5)
            put(13, c, 5);
        if (c % 23 == 11)
            for (int r = 10; r < 14; r++)
                put(r, c, 6);
    }
    // Column 28, for example, gives kind 9 % 4 = 1 and row 1 + 196 % 11 = 10, so code 9 goes
    // there. As 28 % 9 is 1, a group code 13 + 1 = 14 goes into column 27 of that row.
    for (int c = 22; c < BOSS_COLUMN - 6; c += 3) {
        int kind = (c / 3) % 4;
        int row = 1 + (c * 7) % 11;
        put(row, c, 8 + kind);
        if (c % 9 == 1)
            put(row, c - 1, 13 + c % 3);  // a group of 2 to 4
    }
    put(7, BOSS_COLUMN, 12);
    // StageFile stops at a negative row, so this end mark must come last.
    tiles.push_back(-1);
    return StageFile(STAGE_LENGTH, SECTION1, SECTION2, tiles.data());
}

namespace {

struct InputSegment {
    int frames;
    int held;
};

// The recorded play: fire held most of the time, short releases, bombs now and then, moving around.
const InputSegment kRecording[] = {
    {70, 0},
    {40, HOLD_FIRE | HOLD_RIGHT},
    {30, HOLD_FIRE | HOLD_UP},
    {5, 0},
    {60, HOLD_FIRE},
    {25, HOLD_FIRE | HOLD_DOWN | HOLD_RIGHT},
    {3, HOLD_FIRE | HOLD_BOMB},
    {40, HOLD_FIRE | HOLD_UP | HOLD_LEFT},
    {20, HOLD_FIRE | HOLD_SLOW | HOLD_DOWN},
    {2, 0},
    {55, HOLD_FIRE | HOLD_RIGHT},
    {35, HOLD_FIRE | HOLD_UP | HOLD_DOWN},
    {45, HOLD_FIRE | HOLD_LEFT | HOLD_RIGHT},
    {30, HOLD_FIRE | HOLD_DOWN},
    {1, HOLD_BOMB},
    {50, HOLD_FIRE | HOLD_UP | HOLD_RIGHT},
    {15, 0},
    {60, HOLD_FIRE | HOLD_SLOW | HOLD_LEFT},
    {40, HOLD_FIRE | HOLD_DOWN | HOLD_LEFT},
    {70, HOLD_FIRE},
};

// The order must match the HOLD_ bits: entry n is the key for bit n, so HOLD_FIRE (16, bit 4)
// drives HJK_KEY_Z.
const int kKeys[] = {HJK_KEY_UP, HJK_KEY_DOWN, HJK_KEY_LEFT, HJK_KEY_RIGHT,
                     HJK_KEY_Z,  HJK_KEY_X,    HJK_KEY_C,    HJK_KEY_ESCAPE};

}  // namespace

// The held keys of a frame of the recording, which repeats.
int HeldInFrame(int frame)
{
    int total = 0;
    for (const InputSegment& s : kRecording)
        total += s.frames;
    // The segments add up to 696 frames, so frame 800 becomes 104; less the 70 idle frames that is
    // 34, inside the 40 frames of fire and right.
    int t = frame % total;
    for (const InputSegment& s : kRecording) {
        if (t < s.frames)
            return s.held;
        t -= s.frames;
    }
    return 0;
}

// Advances the key counters as the input module does: 1 pressed, then counting up, -1 released.
void AdvanceCounters(ScriptedInput& input, int held)
{
    for (int bit = 0; bit < 8; bit++) {
        // A held key stops counting at 255 instead of overflowing. A release shows -1 for one call
        // and then 0, and a press straight after -1 starts again at 1.
        int& c = input.keys[kKeys[bit]];
        if (held & (1 << bit))
            c = c <= 0 ? 1 : (c < 255 ? c + 1 : 255);
        else
            c = c > 0 ? -1 : 0;
    }
}

void SetUpFixtureGame(ScratchDirectory& folder, const char* script)
{
    folder.Write("stage_edit\\stage.dat", FixtureStage());
    folder.Write("stage_edit\\enemy.lua", script);
    stageChoice = -2;
    customSettings = 1;
    spareLives = 6;
    startOptions = 2;
    optionSpacing = 12;
    shotInterval = 6;
    homingStrength = 1.5;
    extraEnemies = 1;
    enemiesPerItem = 2;
    bossLifeBase = 20;
    effectSprite = {0, 96, 32, 3, 8};
    bossSprite = {128, 128, 96, 1, 8};
}

void StartFixtureGame(ScratchDirectory& folder)
{
    SetUpFixtureGame(folder, kFixtureScript);
    // Seeded before NewGame so that random draws made while starting the game also repeat.
    srand(20261215);
    NewGame();
    sceneCode = SCENE_IN_GAME;
}
