// The program's option table and its help and version texts.
#include "game/ProgramOptions.h"

#include "app/HJKCommandLine.h"
#include "app/IHJKDraw.h"

#include <cstdio>
#include <cstring>

namespace {

// One row per option: long name, short letter, argument, help line.
const HJKOption programOptions[] = {
    {"help", 'h', nullptr, "show this help and exit"},
    {"version", 0, nullptr, "show the version and exit"},
    {"windowed", 0, nullptr, "play in a window this time (the saved setting stays)"},
    {"fullscreen", 0, nullptr, "play full screen this time (the saved setting stays)"},
    {"data", 0, "DIR", "read the game data from DIR"},
    {"user-dir", 0, "DIR", "keep settings, scores and the log in DIR"},
    {"lang", 0, "LANG", "speak ja (Japanese) or en (English), whatever options.txt or the locale say"},
    {"renderer", 0, "NAME", "draw with auto (the game's pick), software or opengl, whatever options.txt says"},
    {"replay", 0, "FILE", "play a recorded game (the game keeps them in replays/ beside save.dat)"},
    {"force", 0, nullptr,
     "with --replay or --verify-replay: play it even when the stage files differ from the "
     "recorded ones; with --install-stage: replace an installed stage of the same id"},
    {"replay-info", 0, "FILE", "print a replay's stage, result, frames and settings and exit"},
    {"verify-replay", 0, "FILE", "play a replay headless at full speed; exit 0 when it matches to its end, else 1"},
    {"stage", 0, "DIR",
     "play the stage folder DIR straight away; F5 or saving a file reloads it; with a replay "
     "option: the folder the replay's stage is read from"},
    {"edit", 0, "DIR",
     "open the stage folder DIR in the stage editor (a missing DIR is made from a template); F5 there "
     "test-plays the map as edited, Escape or E comes back"},
    {"image", 0, "N|DIR", "with --stage or --edit: image set N, or the img.bmp and img.csv in DIR"},
    {"music", 0, "N", "with --stage or --edit: stage tune N"},
    {"section", 0, "1|2", "with --stage or --edit: start at section 1 or 2"},
    {"column", 0, "N", "with --stage or --edit: start with map column N on screen"},
    {"no-watch", 0, nullptr, "with --stage or --edit: reload on F5 only, not when a file is saved"},
    {"install-stage", 0, "FILE.zip|DIR", "check a stage package or folder and install it for the player"},
    {"list-stages", 0, nullptr, "print every stage: id, title, author, shipped or installed (tab-separated)"},
    {"remove-stage", 0, "ID", "remove an installed stage (its scores stay)"},
    {"play", 0, "ID", "start a game on stage ID at once"},
};

// The parser is built on the first call and every caller here shares it, so OptionGiven and
// OptionArgument answer from what ParseProgramOptions has read.
CHJKCommandLine& CommandLine()
{
    static CHJKCommandLine commandLine(programOptions, sizeof programOptions / sizeof programOptions[0]);
    return commandLine;
}

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake. The option list comes from the parser's table, so a new row needs no change here.
void PrintUsage(FILE* out, const char* program)
{
    fprintf(out, "Usage: %s [OPTION]...\n", program);
    fprintf(out, "Veltorix, a side-scrolling shoot-'em-up.\n\nOptions:\n");
    CommandLine().PrintOptions(out);
}

}  // namespace

// Mistakes are looked for before --help and --version are served, so "--help --lang fr" ends with
// status 2 and not with 0. A new check on an argument belongs before those two for the same
// reason.
int ParseProgramOptions(int argc, char** argv)
{
    // argc may be 0 and argv[0] null or empty; the messages then use a fixed name.
    const char* program = argc > 0 && argv[0] && *argv[0] ? argv[0] : "veltorix";
    // Only the part after the last slash is kept: "/usr/games/veltorix" becomes "veltorix".
    if (const char* slash = strrchr(program, '/'))
        program = slash + 1;
    CHJKCommandLine& commandLine = CommandLine();
    if (commandLine.Parse(argc, argv) != 0) {
        fprintf(stderr, "%s: %s\n", program, commandLine.Error().c_str());
        PrintUsage(stderr, program);
        return 2;
    }
    // The table has no way to say that two options exclude each other, so the pair is tested here
    // after parsing.
    if (commandLine.Given("windowed") && commandLine.Given("fullscreen")) {
        fprintf(stderr, "%s: --windowed and --fullscreen exclude each other\n", program);
        PrintUsage(stderr, program);
        return 2;
    }
    const char* lang = commandLine.Argument("lang");
    // The comparison is exact: "EN" is refused like an unknown language.
    if (lang && strcmp(lang, "ja") != 0 && strcmp(lang, "en") != 0) {
        fprintf(stderr, "%s: --lang takes ja or en, not '%s'\n", program, lang);
        PrintUsage(stderr, program);
        return 2;
    }
    const char* renderer = commandLine.Argument("renderer");
    // The null test must come first: RendererFromName answers -1 for null too, and an option that
    // was not given would be reported as a mistake.
    if (renderer && RendererFromName(renderer) < 0) {
        fprintf(stderr, "%s: --renderer takes auto, software or opengl, not '%s'\n", program, renderer);
        PrintUsage(stderr, program);
        return 2;
    }
    if (commandLine.Given("help")) {
        PrintUsage(stdout, program);
        return 0;
    }
    if (commandLine.Given("version")) {
        printf("veltorix %s\n", GameVersion());
        return 0;
    }
    // -1 cannot be mistaken for one of the exit statuses, 0 and 2.
    return -1;
}

// count is written without a test and must not be null. The rows are static and stay valid for the
// whole run.
const HJKOption* ProgramOptionTable(int* count)
{
    *count = sizeof programOptions / sizeof programOptions[0];
    return programOptions;
}

// The position in the list is the value returned ("opengl" gives 2), so the order of the names
// must follow the HJKRenderer values. A null name skips the loop and gives -1.
int RendererFromName(const char* name)
{
    static const char* const names[HJK_RENDERER_COUNT] = {"auto", "software", "opengl"};
    for (int renderer = 0; name && renderer < HJK_RENDERER_COUNT; ++renderer) {
        if (strcmp(name, names[renderer]) == 0)
            return renderer;
    }
    return -1;
}

// A replay's header has 16 bytes for this text and its reader wants a zero in the last, so it has
// to stay within 15 printable ASCII characters.
const char* GameVersion()
{
    return VELTORIX_VERSION;
}

// Meaningful only after ParseProgramOptions has run; before that the parser exists but has read no
// arguments.
bool OptionGiven(const char* name)
{
    return CommandLine().Given(name);
}

const char* OptionArgument(const char* name)
{
    return CommandLine().Argument(name);
}
