#pragma once

struct IHJKModule;

// The replay options of the command line (read by ParseProgramOptions): "--replay FILE" (with
// "--force" to play a replay whose stage files differ from the recorded ones), "--replay-info
// FILE", which prints the replay's header, and "--verify-replay FILE" (with "--force" as for
// --replay), which plays the replay headless and as fast as it goes on modules made by
// `makeModule` (HJK_MODULE_DRAW..HJK_MODULE_SOUND) that are never started: no window, no sound
// output, no frame wait. It prints the frames, score and checkpoints, and its status is 0 when the
// replay played to its end with every checkpoint matching, 1 otherwise. Runs once the folders are
// chosen. Returns true when the program is to start; otherwise `status` is its exit status.
bool ReplayCommand(IHJKModule* (*makeModule)(unsigned kind), int* status);
