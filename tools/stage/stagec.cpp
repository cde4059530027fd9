// stagec: compiles the text form of a stage map (StageText.h) into "stage.dat" and dumps a
// "stage.dat" as text.
//
//   stagec compile <stage.txt> <stage.dat>
//   stagec dump <stage.dat> [stage.txt]

#include "StageText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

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

int Usage()
{
    fprintf(stderr,
            "usage: stagec compile <stage.txt> <stage.dat>\n"
            "       stagec dump <stage.dat> [stage.txt]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "compile") == 0)
        return Compile(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "dump") == 0)
        return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
    return Usage();
}
