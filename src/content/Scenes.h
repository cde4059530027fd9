#pragma once

// The scenes around the game; each is called once per frame while sceneCode selects it.
void TitleScene();
void ResultScene();
void SettingsScene();

// Menu auto-repeat on a state counter.
bool KeyRepeat(int counter);
