#pragma once

// The result screen's line naming the stage played: its title and author as the game's replay
// header names them (the recording's, or the replay's while one plays). Nothing for a stage without
// a name ("stage_edit").

// From the result scene, every frame; the text is made once per result.
void DrawResultStageName();
