#pragma once

#include <string>

// Stage maps the tests of stage packages and installed stages share.

// A "stage.txt" the stage checker accepts: 60 columns, ground along the top and bottom rows, sections
// at columns 25 and 40, no enemy and no boss (a game on it ends when the scroll reaches the map's end).
std::string GroundedStageText();
