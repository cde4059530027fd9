#pragma once

// The replay options of the command line (read by ParseProgramOptions): "--replay FILE" (with
// "--force" to play a replay whose stage files differ from the recorded ones) and "--replay-info
// FILE", which prints the replay's header. Runs once the folders are chosen. Returns true when the
// program is to start; otherwise `status` is its exit status.
bool ReplayCommand(int* status);
