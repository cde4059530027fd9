#pragma once

#include <cstdint>

// The enemy-script interpreter: one per game. LoadScript runs the stage's "enemy.lua" (or the
// shared "data\enemy.lua" when that cannot be loaded or fails) and then registers the functions
// through which the script steers the enemies (see ScriptWorld.h for what they reach).

// Replaces the interpreter: stage negative uses "stage_edit\enemy.lua", else
// "data\stage\stage%02d\enemy.lua".
void LoadScript(int stage);
void CloseScript();

// The seed each interpreter's own random generator (math.random) starts from; the game sets it at
// game start, before LoadScript.
void SetScriptSeed(uint32_t seed);

// Starts a frame: all script calls of one frame share one instruction budget, and once it is spent
// the frame's remaining calls are skipped.
void BeginScriptFrame();

// Calls the script's global "Enemy%d" (kind) or "Boss%d" (section) with (index, age). A missing
// function or an error in the call is ignored; nothing is left on the interpreter's stack.
void CallEnemyScript(int kind, int index, int age);
void CallBossScript(int section, int index, int age);
