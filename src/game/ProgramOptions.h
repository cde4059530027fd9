#pragma once

// The program's command-line options. A feature adds its option as one row of the table in
// ProgramOptions.cpp and reads it anywhere with OptionGiven / OptionArgument by its long name.

// Reads the command line. Returns -1 when the game should start; otherwise the program's exit
// status: 0 after --help or --version, 2 after a usage error (told on standard error).
int ParseProgramOptions(int argc, char** argv);

bool OptionGiven(const char* name);
// The option's argument, or null when it was not given.
const char* OptionArgument(const char* name);

// The HJKRenderer named auto, software or opengl (by --renderer and options.txt); -1 for any other.
int RendererFromName(const char* name);

// The game's version ("1.2.0"), as --version prints it and replays record it.
const char* GameVersion();

struct HJKOption;
// The option table itself (for the manual page made from it at build time); count receives its rows.
const HJKOption* ProgramOptionTable(int* count);
