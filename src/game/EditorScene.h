#pragma once

#include <cstdint>

// The stage editor (src/editor) as a scene of stage sessions: --edit opens the session in it, E
// switches from play to it at the column on screen, and its F5 (or E) test-plays the map as edited
// through the session's one game start; Escape or E in that game returns to the editor at the
// column where play stopped. A save runs the stage check and shows its findings on the session's
// error overlay. The game's rules know nothing of it.

// Opens the editor on the session's folder with `column` in view (-1: where the editor starts).
// False after the reason went to the error overlay.
bool OpenEditorScene(int32_t column);
// Whether the editor shows, and whether the game in play was started from it.
bool EditorSceneShown();
bool EditorTestPlaying();

// From GameFrame before the comforts: while the editor shows, its frame (the editor's picture
// and request, the overlay over it); and the window's close asked of a game the editor started.
// True when the frame was the editor's.
bool EditorSceneFrame();
// From GameFrame after the comforts, before the scene: in a stage session's play or result, E
// (and Escape in a game the editor started) switches to the editor, which takes the frame (true).
bool SwitchToEditor();

// The application's close handler: with unsaved edits the editor asks first and the program ends
// when it answers that the author left; otherwise (or without an editor) true, end now.
bool EditorAllowsClose();
// From GameShutdown.
void EndEditorScene();
