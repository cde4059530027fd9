/*
 * Translates a stage map between its text form and the header and rows used in memory. Compiling
 * feeds one trimmed line at a time to a Compiler, which fills the caller's rows directly,
 * remembers which cells still wait for a tile line, and stops at the first mistake. The header is
 * handed over only after the final checks pass, so a failed compile leaves it alone but may have
 * overwritten part of the rows. Writing emits all rows before the tile lines, the order the
 * compiler needs to read the text back.
 */
#include "content/StageText.h"

#include "content/KeyValueFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int LARGEST_CHARACTER_CODE = 61;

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

// The inverse of CharacterCode, except that 0 is written as '.', so a '0' in the text comes back
// as a dot. Negative codes and codes above 61 give '?', which WriteStageText takes as the sign
// that a tile line is needed.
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

// A whole decimal number, of any size: a sign and digits.
bool IsNumber(const std::string& word)
{
    // For an empty word, word[0] is the terminating NUL, so digits stays 0 and the size test
    // refuses it. A lone sign fails the same test.
    size_t digits = word[0] == '-' || word[0] == '+' ? 1 : 0;
    return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
}

// In place: a line may be as long as the file.
void TrimRight(std::string& line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
}

struct Compiler {
    const char* name;
    FILE* errors;
    int32_t (*rows)[MAP_COLUMNS];
    int lineNumber = 0;
    // A length of -1 means no row has been read yet. It has to differ from 0, because a first row
    // without cells fixes the length at 0 for the rows after it.
    StageMapHeader header = {-1, 105, 305};
    int rowCount = 0;
    // True where a row held '?' and no tile line has filled the cell since.
    bool unresolved[MAP_ROWS][MAP_COLUMNS] = {};

    int Fail(const char* message)
    {
        fprintf(errors, "%s:%d: %s\n", name, lineNumber, message);
        return -1;
    }

    int Row(const char* cells, size_t size)
    {
        if (rowCount == MAP_ROWS)
            return Fail("more than 15 rows");
        // Compared while still a size_t: a line can be as long as the file, and narrowing it to
        // int first could let a huge one through.
        if (size > MAP_COLUMNS)
            return Fail("a row has more than 2000 columns");
        int length = static_cast<int>(size);
        if (header.length >= 0 && length != header.length)
            return Fail("every row must have as many columns as the first");
        header.length = length;
        for (int c = 0; c < length; ++c) {
            int code = CharacterCode(cells[c]);
            if (code == -2) {
                char message[64];
                unsigned char byte = static_cast<unsigned char>(cells[c]);
                // A control byte (a NUL, a CR inside the row) is named by its value: printed, it
                // would cut or garble the message.
                if (byte >= 0x20 && byte < 0x7F)
                    snprintf(message, sizeof message, "column %d: '%c' is not a tile character", c, cells[c]);
                else
                    snprintf(message, sizeof message, "column %d: byte 0x%02X is not a tile character", c, byte);
                return Fail(message);
            }
            // A '?' cell holds 0 for the time being; only the flag beside it tells it from a real
            // 0.
            rows[rowCount][c] = code < 0 ? 0 : code;
            unresolved[rowCount][c] = code == -1;
        }
        ++rowCount;
        return 0;
    }

    int Tile(const char* arguments)
    {
        std::vector<std::string> words = SplitWords(arguments);
        // Checking the form apart from the range lets a misspelt number and one that is too large
        // get different messages.
        if (words.size() != 3 || !IsNumber(words[0]) || !IsNumber(words[1]) || !IsNumber(words[2]))
            return Fail("expected: tile <row> <column> <code>");
        int32_t row, column, code;
        if (!ParseIntInRange(words[0].c_str(), 0, MAP_ROWS - 1, &row) ||
            !ParseIntInRange(words[1].c_str(), 0, MAP_COLUMNS - 1, &column))
            return Fail("tile outside the map");
        // Only the named row has to be there already: after four rows, "tile 3 ..." is accepted
        // and "tile 4 ..." refused. This also ensures that header.length is set before the column
        // is compared with it.
        if (row >= rowCount)
            return Fail("a tile line must follow the rows");
        if (column >= header.length)
            return Fail("tile outside the map");
        if (!ParseIntInRange(words[2].c_str(), INT32_MIN, INT32_MAX, &code))
            return Fail("tile code outside int32");
        rows[row][column] = code;
        // The cell need not have held '?': a tile line replaces whatever code is there, and the
        // last of several for one cell wins.
        unresolved[row][column] = false;
        return 0;
    }

    int Line(const std::string& line)
    {
        if (line.empty() || line[0] == '#')
            return 0;
        // Trimming strips the blank from "row ", so a row of a map with no columns arrives as the
        // bare word.
        if (line == "row")
            return Row("", 0);
        // The size goes along because a line may contain a NUL byte, which Row has to see and
        // report instead of stopping there.
        if (line.compare(0, 4, "row ") == 0)
            return Row(line.c_str() + 4, line.size() - 4);
        if (line.compare(0, 5, "tile ") == 0)
            return Tile(line.c_str() + 5);
        if (line.compare(0, 9, "section1 ") == 0) {
            return ParseIntInRange(line.c_str() + 9, INT32_MIN, INT32_MAX, &header.section1Column)
                       ? 0
                       : Fail("section1 needs a number");
        }
        if (line.compare(0, 9, "section2 ") == 0) {
            return ParseIntInRange(line.c_str() + 9, INT32_MIN, INT32_MAX, &header.section2Column)
                       ? 0
                       : Fail("section2 needs a number");
        }
        return Fail("unknown line (expected section1, section2, row or tile)");
    }

    // Checks made once the whole text is read.
    int Finish()
    {
        // Row already refuses a sixteenth row, so only too few can be found here.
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

// A comment line with the column numbers every ten columns, aligned with the rows below it.
void WriteRuler(FILE* out, int length)
{
    std::string ruler = "#   ";
    for (int c = 0; c < length; c += 10) {
        std::string number = std::to_string(c);
        // The offset of 4 is the width of "row ", so the label 120 starts right above cell 120.
        // Labels have at most four digits and stand ten apart, so the resize only pads and never
        // cuts one off.
        ruler.resize(4 + c, ' ');
        ruler += number;
    }
    fprintf(out, "%s\n", ruler.c_str());
}

}  // namespace

int CompileStageText(FILE* in, const char* name, FILE* errors, StageMapHeader* header, int32_t (*rows)[MAP_COLUMNS])
{
    // The unresolved table has a flag for every possible cell, 15 * 2000 of them; allocating the
    // compiler keeps it off the stack.
    std::unique_ptr<Compiler> compiler(new Compiler());
    compiler->name = name;
    compiler->errors = errors;
    compiler->rows = rows;
    std::string line;
    // The end of the file closes a line just as a line feed does, so a last line without one is
    // still compiled. A text that ends in a line feed yields one more, empty line, which is
    // ignored but counted in the line number Finish reports.
    for (int c = fgetc(in);; c = fgetc(in)) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        ++compiler->lineNumber;
        TrimRight(line);
        if (compiler->Line(line) != 0)
            return -1;
        line.clear();
        if (c == EOF)
            break;
    }
    if (compiler->Finish() != 0)
        return -1;
    *header = compiler->header;
    return 0;
}

int WriteStageText(FILE* out, const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS])
{
    fprintf(out, "# stage map: %d columns\n", header.length);
    fprintf(out, "section1 %d\nsection2 %d\n", header.section1Column, header.section2Column);
    WriteRuler(out, header.length);
    for (int r = 0; r < MAP_ROWS; ++r) {
        std::string cells;
        for (int c = 0; c < header.length; ++c)
            cells += CodeCharacter(rows[r][c]);
        // Written without the trailing blank, in the form Line accepts for a row with no cells.
        if (cells.empty())
            fputs("row\n", out);
        else
            fprintf(out, "row %s\n", cells.c_str());
    }
    // A second pass, since a tile line is refused until its row has been read. Code 70 at row 3,
    // column 120 was written as '?' above and becomes "tile 3 120 70" here.
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < header.length; ++c) {
            if (CodeCharacter(rows[r][c]) == '?')
                fprintf(out, "tile %d %d %d\n", r, c, rows[r][c]);
        }
    }
    // The stream's error flag stays set once a write fails, so this one test covers the unchecked
    // prints above.
    return ferror(out) ? -1 : 0;
}
