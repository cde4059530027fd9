#pragma once

// The replay options of the command line: "--replay FILE" (with "--force" to play a replay whose
// stage files differ from the recorded ones) and "--replay-info FILE", which prints the replay's
// header and exits. Returns true when the program is to start; otherwise `status` is its exit status.
bool ReplayCommandLine(int argc, char** argv, int* status);
