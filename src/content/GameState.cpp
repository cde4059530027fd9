#include "content/Game.h"

// Game-wide state shared by the shell and the scenes.
IHJKDraw* drawModule;
IHJKInput* inputModule;
IHJKMovie* movieModule;
IHJKSound* soundModule;
IHJKApp* theApp;

int32_t sceneCode;
bool quitGame;

int32_t padShotButton = 4;
int32_t padBombButton = 5;
int32_t padSlowButton = 6;

SaveData saveData;
