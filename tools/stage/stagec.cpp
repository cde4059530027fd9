// stagec: compiles the text form of a stage map into "stage.dat" and dumps a "stage.dat" as text.
//
//   stagec compile <stage.txt> <stage.dat>
//   stagec dump <stage.dat> [stage.txt]
//
// The text form (described in the README's "Stage compiler" section):
//   # comment                  ignored, as are blank lines
//   section1 <column>          first column of stage section 1 (default 105)
//   section2 <column>          first column of stage section 2 (default 305)
//   row <characters>           15 of these, top row first, one character per tile column
//   tile <row> <column> <code> after the rows: a code no character stands for; its cell holds '?'
// Characters: '.' or '0' = 0, '1'..'9' = 1..9, 'a'..'z' = 10..35, 'A'..'Z' = 36..61.

#include "content/StageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int LARGEST_CHARACTER_CODE = 61;

int32_t rows[MAP_ROWS][MAP_COLUMNS];

// The code a map character stands for; -1 for '?' (given by a tile line), -2 for anything else.
int CharacterCode(char c)
{
    if (c == '.')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return 10 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 36 + (c - 'A');
    if (c == '?')
        return -1;
    return -2;
}

char CodeCharacter(int32_t code)
{
    if (code == 0)
        return '.';
    if (code >= 1 && code <= 9)
        return static_cast<char>('0' + code);
    if (code >= 10 && code <= 35)
        return static_cast<char>('a' + (code - 10));
    if (code >= 36 && code <= LARGEST_CHARACTER_CODE)
        return static_cast<char>('A' + (code - 36));
    return '?';
}

bool ParseInt(const char* text, int32_t* value)
{
    errno = 0;
    char* end = nullptr;
    long parsed = strtol(text, &end, 10);
    if (end == text || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

std::string TrimRight(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

struct Compiler {
    const char* path;
    int lineNumber = 0;
    StageMapHeader header = {-1, 105, 305};
    int rowCount = 0;
    bool unresolved[MAP_ROWS][MAP_COLUMNS] = {};

    int Fail(const char* message)
    {
        fprintf(stderr, "%s:%d: %s\n", path, lineNumber, message);
        return -1;
    }

    int Row(const std::string& cells)
    {
        if (rowCount == MAP_ROWS)
            return Fail("more than 15 rows");
        int length = static_cast<int>(cells.size());
        if (length > MAP_COLUMNS)
            return Fail("a row has more than 2000 columns");
        if (header.length >= 0 && length != header.length)
            return Fail("every row must have as many columns as the first");
        header.length = length;
        for (int c = 0; c < length; ++c) {
            int code = CharacterCode(cells[c]);
            if (code == -2) {
                char message[64];
                snprintf(message, sizeof message, "column %d: '%c' is not a tile character", c, cells[c]);
                return Fail(message);
            }
            rows[rowCount][c] = code < 0 ? 0 : code;
            unresolved[rowCount][c] = code == -1;
        }
        ++rowCount;
        return 0;
    }

    int Tile(const char* arguments)
    {
        int row, column;
        long code;
        char rest;
        if (sscanf(arguments, "%d %d %ld %c", &row, &column, &code, &rest) != 3)
            return Fail("expected: tile <row> <column> <code>");
        if (row < 0 || row >= MAP_ROWS || column < 0 || column >= MAP_COLUMNS)
            return Fail("tile outside the map");
        if (row >= rowCount)
            return Fail("a tile line must follow the rows");
        if (column >= header.length)
            return Fail("tile outside the map");
        if (code < INT32_MIN || code > INT32_MAX)
            return Fail("tile code outside int32");
        rows[row][column] = static_cast<int32_t>(code);
        unresolved[row][column] = false;
        return 0;
    }

    int Line(const std::string& line)
    {
        if (line.empty() || line[0] == '#')
            return 0;
        if (line == "row")
            return Row("");
        if (line.compare(0, 4, "row ") == 0)
            return Row(line.substr(4));
        if (line.compare(0, 5, "tile ") == 0)
            return Tile(line.c_str() + 5);
        if (line.compare(0, 9, "section1 ") == 0) {
            return ParseInt(line.c_str() + 9, &header.section1Column) ? 0 : Fail("section1 needs a number");
        }
        if (line.compare(0, 9, "section2 ") == 0) {
            return ParseInt(line.c_str() + 9, &header.section2Column) ? 0 : Fail("section2 needs a number");
        }
        return Fail("unknown line (expected section1, section2, row or tile)");
    }

    // Checks made once the whole text is read.
    int Finish()
    {
        if (rowCount != MAP_ROWS)
            return Fail("a stage needs exactly 15 rows");
        for (int r = 0; r < MAP_ROWS; ++r) {
            for (int c = 0; c < header.length; ++c) {
                if (unresolved[r][c]) {
                    char message[80];
                    snprintf(message, sizeof message, "row %d column %d: '?' without a tile line", r, c);
                    return Fail(message);
                }
            }
        }
        return 0;
    }
};

int Compile(const char* textPath, const char* datPath)
{
    FILE* in = fopen(textPath, "r");
    if (!in) {
        fprintf(stderr, "%s: %s\n", textPath, strerror(errno));
        return 1;
    }
    static Compiler compiler;
    compiler.path = textPath;
    std::string line;
    int status = 0;
    for (int c = fgetc(in); status == 0; c = fgetc(in)) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        ++compiler.lineNumber;
        status = compiler.Line(TrimRight(line));
        line.clear();
        if (c == EOF)
            break;
    }
    fclose(in);
    if (status != 0 || compiler.Finish() != 0)
        return 1;

    FILE* out = fopen(datPath, "wb");
    if (!out) {
        fprintf(stderr, "%s: %s\n", datPath, strerror(errno));
        return 1;
    }
    bool written = WriteStageMap(out, compiler.header, rows) == 0;
    written = fclose(out) == 0 && written;
    if (!written) {
        fprintf(stderr, "%s: write failed\n", datPath);
        return 1;
    }
    return 0;
}

// A comment line with the column numbers every ten columns, aligned with the rows below it.
void WriteRuler(FILE* out, int length)
{
    std::string ruler = "#   ";
    for (int c = 0; c < length; c += 10) {
        std::string number = std::to_string(c);
        ruler.resize(4 + c, ' ');
        ruler += number;
    }
    fprintf(out, "%s\n", ruler.c_str());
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
    fprintf(out, "# stage map: %d columns\n", header.length);
    fprintf(out, "section1 %d\nsection2 %d\n", header.section1Column, header.section2Column);
    WriteRuler(out, header.length);
    for (int r = 0; r < MAP_ROWS; ++r) {
        std::string cells;
        for (int c = 0; c < header.length; ++c)
            cells += CodeCharacter(rows[r][c]);
        if (cells.empty())
            fputs("row\n", out);
        else
            fprintf(out, "row %s\n", cells.c_str());
    }
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < header.length; ++c) {
            if (CodeCharacter(rows[r][c]) == '?')
                fprintf(out, "tile %d %d %d\n", r, c, rows[r][c]);
        }
    }
    bool written = !ferror(out);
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
