// stagec: compiles the text form of a stage map (StageText.h) into "stage.dat", dumps a
// "stage.dat" as text, draws a map as a picture and checks a stage folder.
//
//   stagec compile <stage.txt> <stage.dat>
//   stagec dump <stage.dat> [stage.txt]
//   stagec render <stage.txt|stage.dat> <out.png> [--image N|FILE.bmp] [--layout FILE.csv]
//   stagec check <folder>
//   stagec pack <folder> <id.zip>

#include "StageTools.h"

#include "content/StageText.h"
#include "stages/StagePackage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage();

int32_t rows[MAP_ROWS][MAP_COLUMNS];

int Compile(const char* textPath, const char* datPath)
{
    FILE* in = fopen(textPath, "r");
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
    FILE* in = fopen(datPath, "rb");
    if (!in) {
        fprintf(stderr, "%s: %s\n", datPath, strerror(errno));
        return 1;
    }
    StageMapHeader header;
    int status = ReadStageMap(in, &header, rows);
    fclose(in);
    if (status != 0) {
        fprintf(stderr, "%s: not a stage map (length outside 0..2000 or file shorter than its header says)\n",
                datPath);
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

// --image N names the numbered image set of the working directory's data folder, with its layout;
// --image FILE.bmp an atlas whose layout is --layout, or the ".csv" of the same name when there is one.
int Render(int argc, char** argv)
{
    std::string atlas, layout;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        if (strcmp(argv[i], "--image") == 0)
            atlas = argv[i + 1];
        else if (strcmp(argv[i], "--layout") == 0)
            layout = argv[i + 1];
        else
            return Usage();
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
    RenderOptions options;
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

const char* programName = "stagec";

int Usage()
{
    fprintf(stderr,
            "usage: %s compile <stage.txt> <stage.dat>\n"
            "       %s dump <stage.dat> [stage.txt]\n"
            "       %s render <stage.txt|stage.dat> <out.png> [--image N|FILE.bmp] [--layout FILE.csv]\n"
            "       %s check <stage folder>\n"
            "       %s pack <stage folder> <id.zip>\n",
            programName, programName, programName, programName, programName);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0) {
        const char* slash = strrchr(argv[0], '/');
        programName = slash ? slash + 1 : argv[0];
    }
    if (argc == 4 && strcmp(argv[1], "compile") == 0)
        return Compile(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "dump") == 0)
        return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc >= 4 && strcmp(argv[1], "render") == 0)
        return Render(argc, argv);
    if (argc == 3 && strcmp(argv[1], "check") == 0)
        return CheckStageFolder(argv[2], stdout);
    if (argc == 4 && strcmp(argv[1], "pack") == 0)
        return Pack(argv[2], argv[3]);
    return Usage();
}
