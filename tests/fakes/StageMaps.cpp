/*
 * Builds a small stage map as text, 15 rows high.
 */
#include "fakes/StageMaps.h"

std::string GroundedStageText()
{
    std::string text = "section1 25\nsection2 40\n";
    for (int r = 0; r < 15; ++r)
        text += "row " + std::string(60, r == 0 || r == 14 ? '5' : '.') + "\n";
    return text;
}
