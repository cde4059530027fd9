#pragma once

#include <string>

// Runs last in every frame: F12 writes the picture drawn so far, then the note about the latest
// screenshot is drawn over the frame while it lasts.
void ScreenshotFrame();

// Where screenshots go: "Veltorix" in the player's pictures folder.
std::string ScreenshotFolder();
