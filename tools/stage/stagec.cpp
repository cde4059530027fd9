// stagec: compiles the text form of a stage map (StageText.h) into "stage.dat", dumps a
// "stage.dat" as text, draws a map as a picture, checks a stage folder and turns the rules' text
// form (RulesText.h) into "config.dat" and back.
//
//   stagec compile <stage.txt> <stage.dat>
//   stagec dump <stage.dat> [stage.txt]
//   stagec render <stage.txt|stage.dat> <out.png> [--image N|FILE.bmp] [--layout FILE.csv]
//                 [--columns A-B] [--scale S]
//   stagec check <folder>
//   stagec rules <rules.txt> <config.dat> | <config.dat> | --list
//   stagec pack <folder> <id.zip>

#include "StageTools.h"
#include "app/HJKDebugOut.h"
#include "app/HJKFile.h"
#include "app/HJKModuleFactory.h"
#include "content/Game.h"
#include "content/RulesText.h"
#include "content/Settings.h"
#include "content/StageText.h"
#include "game/StageDryRun.h"
#include "stages/StagePackage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage(FILE* out, int status);

int32_t rows[MAP_ROWS][MAP_COLUMNS];

int Compile(const char* textPath, const char* datPath)
{
    FILE* in = HJKOpenHostFile(textPath, "r");
    if (!in) {
        fprintf(stderr, "%s: %s\n", textPath, strerror(errno));
        return 1;
    }
    StageMapHeader header;
    int status = CompileStageText(in, textPath, stderr, &header, rows);
    fclose(in);
    if (status != 0)
        return 1;

    FILE* out = fopen(datPath, "wb");
    if (!out) {
        fprintf(stderr, "%s: %s\n", datPath, strerror(errno));
        return 1;
    }
    bool written = WriteStageMap(out, header, rows) == 0;
    written = fclose(out) == 0 && written;
    if (!written) {
        fprintf(stderr, "%s: write failed\n", datPath);
        return 1;
    }
    return 0;
}

int Dump(const char* datPath, const char* textPath)
{
    FILE* in = HJKOpenHostFile(datPath, "rb");
    if (!in) {
        fprintf(stderr, "%s: %s\n", datPath, strerror(errno));
        return 1;
    }
    StageMapHeader header;
    int status = ReadStageMap(in, &header, rows);
    fclose(in);
    if (status != 0) {
        fprintf(stderr, "%s: not a stage map (length outside 0..2000 or file shorter than its header says)\n", datPath);
        return 1;
    }

    FILE* out = textPath ? fopen(textPath, "w") : stdout;
    if (!out) {
        fprintf(stderr, "%s: %s\n", textPath, strerror(errno));
        return 1;
    }
    bool written = WriteStageText(out, header, rows) == 0;
    if (textPath)
        written = fclose(out) == 0 && written;
    if (!written) {
        fprintf(stderr, "%s: write failed\n", textPath ? textPath : "standard output");
        return 1;
    }
    return 0;
}

bool FileExists(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file)
        fclose(file);
    return file != nullptr;
}

// "A-B": two column numbers, A at most B.
bool ParseColumns(const char* text, int* first, int* last)
{
    char* end = nullptr;
    long a = strtol(text, &end, 10);
    if (end == text || *end != '-')
        return false;
    const char* second = end + 1;
    long b = strtol(second, &end, 10);
    if (end == second || *end != '\0' || a < 0 || b < a || b >= MAP_COLUMNS)
        return false;
    *first = static_cast<int>(a);
    *last = static_cast<int>(b);
    return true;
}

// --image N names the numbered image set of the working directory's data folder, with its layout;
// --image FILE.bmp an atlas whose layout is --layout, or the ".csv" of the same name when there is one.
int Render(int argc, char** argv)
{
    std::string atlas, layout;
    RenderOptions options;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage(stderr, 2);
        if (strcmp(argv[i], "--image") == 0) {
            atlas = argv[i + 1];
        } else if (strcmp(argv[i], "--layout") == 0) {
            layout = argv[i + 1];
        } else if (strcmp(argv[i], "--columns") == 0) {
            if (!ParseColumns(argv[i + 1], &options.firstColumn, &options.lastColumn)) {
                fprintf(stderr, "--columns: two column numbers A-B, A at most B, below 2000\n");
                return 2;
            }
        } else if (strcmp(argv[i], "--scale") == 0) {
            char* end = nullptr;
            options.scale = strtod(argv[i + 1], &end);
            if (*end != '\0' || !(options.scale >= RENDER_MIN_SCALE && options.scale <= RENDER_MAX_SCALE)) {
                fprintf(stderr, "--scale: a factor from %g to %g (0.25 draws a tile as 8 pixels)\n",
                        static_cast<double>(RENDER_MIN_SCALE), static_cast<double>(RENDER_MAX_SCALE));
                return 2;
            }
        } else {
            return Usage(stderr, 2);
        }
    }
    char* end = nullptr;
    long number = atlas.empty() ? -1 : strtol(atlas.c_str(), &end, 10);
    if (!atlas.empty() && *end == '\0') {
        if (number < 0 || number > 99) {
            fprintf(stderr, "--image: a number from 0 to 99 or a .bmp file\n");
            return 2;
        }
        char path[64];
        snprintf(path, sizeof path, "data/image/img%02ld.bmp", number);
        atlas = path;
        if (layout.empty()) {
            snprintf(path, sizeof path, "data/image/img%02ld.csv", number);
            layout = path;
        }
    } else if (!atlas.empty() && layout.empty() && atlas.size() > 4) {
        std::string sibling = atlas.substr(0, atlas.size() - 4) + ".csv";
        if (FileExists(sibling))
            layout = sibling;
    }

    StageMapHeader header;
    if (LoadMapFile(argv[2], stderr, &header, rows) != 0)
        return 1;
    if (options.lastColumn >= header.length) {
        fprintf(stderr, "--columns %d-%d: the map has %d columns (0-%d)\n", options.firstColumn, options.lastColumn,
                header.length, header.length - 1);
        return 1;
    }
    options.atlasPath = atlas.empty() ? nullptr : atlas.c_str();
    options.layoutPath = layout.empty() ? nullptr : layout.c_str();
    return RenderStageMap(header, rows, options, argv[3], stderr) == 0 ? 0 : 1;
}

// The zip of a folder that passes the checks; its name (without ".zip") is the id it installs as.
int Pack(const char* folder, const char* zipPath)
{
    std::string message;
    if (PackStage(folder, zipPath, CheckStageFolder, &message) != 0) {
        fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    printf("%s: stage %s\n", zipPath, StageIdOfSource(zipPath).c_str());
    return 0;
}

// rules --list: the table; rules TEXT OUT: the text form into "config.dat"; rules FILE: a
// "config.dat" as text on standard output.
int Rules(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[2], "--help") == 0)
        return Usage(stdout, 0);
    if (argc == 3 && strcmp(argv[2], "--list") == 0) {
        WriteRuleList(stdout);
        return 0;
    }
    RulesValues values;
    uint8_t bytes[SETTINGS_FILE_SIZE];
    if (argc == 4) {
        FILE* in = HJKOpenHostFile(argv[2], "r");
        if (!in) {
            fprintf(stderr, "%s: %s\n", argv[2], strerror(errno));
            return 1;
        }
        int status = ReadRulesText(in, argv[2], stderr, &values);
        fclose(in);
        if (status != 0)
            return 1;
        RulesToBytes(values, bytes);
        // Whole or not at all: a cut file newer than its text would never be made again.
        if (HJKWriteFileAtomic(argv[3], bytes, sizeof bytes) != 0) {
            fprintf(stderr, "%s: cannot be written\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 3 || argv[2][0] == '-')
        return Usage(stderr, 2);
    FILE* in = HJKOpenHostFile(argv[2], "rb");
    if (!in) {
        fprintf(stderr, "%s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    // One byte more than the layout tells a longer file from a whole one.
    size_t size = fread(bytes, 1, sizeof bytes, in);
    bool longer = size == sizeof bytes && fgetc(in) != EOF;
    fclose(in);
    if (size != sizeof bytes || longer) {
        fprintf(stderr, "%s: not a rules file: %s than the %d bytes of config.dat\n", argv[2],
                longer ? "longer" : "shorter", SETTINGS_FILE_SIZE);
        return 1;
    }
    RulesFromBytes(bytes, &values);
    return WriteRulesText(stdout, values) == 0 ? 0 : 1;
}

const char* programName = "stagec";

// The usage on `out`, returning `status`: standard output and 0 when asked for, else standard error and 2.
int Usage(FILE* out, int status)
{
    fprintf(out,
            "usage: %s compile <stage.txt> <stage.dat>\n"
            "       %s dump <stage.dat> [stage.txt]\n"
            "       %s render <stage.txt|stage.dat> <out.png> [--image N|FILE.bmp] [--layout FILE.csv]\n"
            "              [--columns A-B] [--scale S]\n"
            "       %s check <stage folder>\n"
            "       %s rules <rules.txt> <config.dat>   write a stage's rules from their text form\n"
            "       %s rules <config.dat>               print a config.dat's rules as text\n"
            "       %s rules --list                     every rule: name, range, default, meaning\n"
            "       %s pack <stage folder> <id.zip>     check a stage folder and write it as a package\n"
            "       %s --help\n",
            programName, programName, programName, programName, programName, programName, programName, programName,
            programName);
    return status;
}

// The checks, then the dry run of the scripts on modules made but never started.
int Check(const char* folder)
{
    int status = CheckStageFolder(folder, stdout);
    IHJKModule* modules[HJK_MODULE_SOUND + 1] = {};
    bool made = true;
    for (unsigned kind = HJK_MODULE_DRAW; kind <= HJK_MODULE_SOUND; kind++) {
        modules[kind] = CHJKModuleFactory().Create(kind);
        made = made && modules[kind];
    }
    if (made) {
        drawModule = static_cast<IHJKDraw*>(modules[HJK_MODULE_DRAW]);
        inputModule = static_cast<IHJKInput*>(modules[HJK_MODULE_INPUT]);
        movieModule = static_cast<IHJKMovie*>(modules[HJK_MODULE_MOVIE]);
        soundModule = static_cast<IHJKSound*>(modules[HJK_MODULE_SOUND]);
        ResetSettings(true);
        if (DryRunStageFolder(folder, stdout) > 0)
            status = 1;
        DeleteSettings();
        drawModule = nullptr;
        inputModule = nullptr;
        movieModule = nullptr;
        soundModule = nullptr;
    }
    for (IHJKModule* module : modules)
        delete module;
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0) {
        const char* slash = strrchr(argv[0], '/');
        programName = slash ? slash + 1 : argv[0];
    }
    HJKEchoInfoEntries(false);
    if (argc == 4 && strcmp(argv[1], "compile") == 0)
        return Compile(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "dump") == 0)
        return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc >= 4 && strcmp(argv[1], "render") == 0)
        return Render(argc, argv);
    if (argc == 3 && strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    if (argc == 4 && strcmp(argv[1], "pack") == 0)
        return Pack(argv[2], argv[3]);
    if (argc >= 3 && strcmp(argv[1], "rules") == 0)
        return Rules(argc, argv);
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
        return Usage(stdout, 0);
    return Usage(stderr, 2);
}
