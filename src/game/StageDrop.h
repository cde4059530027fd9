#pragma once

// Stage packages dropped onto the game window: installed as --install-stage installs them (an
// installed stage of the same id and other content is never replaced this way), the settings' stage
// row offering the new stage at once, and the outcome said on the screen's bottom line for a few
// seconds.

enum { DROP_MESSAGE_FRAMES = 300 };

// The window's file drop handler (HJKFileDropHandler): `path` is the dropped file's host path.
void InstallDroppedStage(const char* path);
// Every frame, over the scene: the last drop's outcome while it is shown.
void DrawDropMessage();
