#pragma once

#include "script/Sandbox.h"

// The stage's enemy script in the world: LoadScript opens the sandbox (script/Sandbox.h) on the
// stage's "enemy.lua" (or the shared "data\enemy.lua" when that cannot be loaded or fails) and then
// registers the functions through which the script steers the enemies (see ScriptWorld.h for what
// they reach). Every failure goes to the stage error handler (content/StageErrors.h).

// Gives an interpreter the functions through which scripts steer the enemies (GetEnemyX, SetShot,
// ...), as globals; OpenScript's `registerFunctions`. 0.
int RegisterScriptFunctions(lua_State* L);

// Replaces the interpreter: stage negative uses "stage_edit\enemy.lua", else
// "data\stage\stage%02d\enemy.lua".
void LoadScript(int stage);

// TryScriptFile (script/Sandbox.h) with its failures going to the stage error handler.
int TryScriptFile(const char* path, bool defined[SCRIPT_FUNCTION_COUNT]);
