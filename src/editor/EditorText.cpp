#include "editor/EditorText.h"

#include "content/StageText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Where an author line goes: before the heading, before a directive of the saved form, or at the end.
enum Anchor {
    ANCHOR_TOP,
    ANCHOR_SECTION1,
    ANCHOR_SECTION2,
    ANCHOR_ROW0,
    ANCHOR_TILES = ANCHOR_ROW0 + MAP_ROWS,
    ANCHOR_END
};

struct AuthorLine {
    int anchor;
    std::string text;
};

std::vector<AuthorLine> authorLines;

const char kHeading[] = "# stage map: ";

bool IsBlank(const std::string& line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

bool IsRuler(const std::string& line)
{
    return line.size() > 1 && line[0] == '#' && line.find_first_not_of(" \r", 1) != std::string::npos &&
           line.find_first_not_of("0123456789 \r", 1) == std::string::npos;
}

bool IsHeading(const std::string& line)
{
    return line.compare(0, sizeof kHeading - 1, kHeading) == 0;
}

bool IsAuthorLine(const std::string& line)
{
    return (IsBlank(line) || line[0] == '#') && !IsHeading(line) && !IsRuler(line);
}

// The anchor of a directive line; `rowsSeen` counts the rows before it.
int DirectiveAnchor(const std::string& line, int* rowsSeen)
{
    if (line.compare(0, 8, "section1") == 0)
        return ANCHOR_SECTION1;
    if (line.compare(0, 8, "section2") == 0)
        return ANCHOR_SECTION2;
    if (line.compare(0, 3, "row") == 0) {
        int row = *rowsSeen < MAP_ROWS ? *rowsSeen : MAP_ROWS - 1;
        ++*rowsSeen;
        return ANCHOR_ROW0 + row;
    }
    return ANCHOR_TILES;
}

// Splits at line feeds; the last line is empty when the text ends with one.
std::vector<std::string> Lines(const char* text, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += text[i];
    }
    return lines;
}

void Emit(std::string* out, int anchor)
{
    for (const AuthorLine& line : authorLines) {
        if (line.anchor == anchor)
            *out += line.text + "\n";
    }
}

}  // namespace

int ReadEditorText(const char* text, size_t size, const char* name, FILE* errors, StageMapHeader* header,
                   int32_t (*rows)[MAP_COLUMNS])
{
    // An empty buffer is an empty text; fmemopen wants at least one byte.
    FILE* in = fmemopen(const_cast<char*>(size > 0 ? text : "\n"), size > 0 ? size : 1, "r");
    if (!in) {
        fprintf(errors, "%s: %s\n", name, strerror(errno));
        return -1;
    }
    int status = CompileStageText(in, name, errors, header, rows);
    fclose(in);
    if (status != 0)
        return -1;

    std::vector<std::string> lines = Lines(text, size);
    // Text after the last line feed is a line of its own; a final line feed ends the last line.
    if (lines.back().empty())
        lines.pop_back();
    authorLines.clear();
    std::vector<std::string> pending;
    int rowsSeen = 0;
    bool headingSeen = false, directiveSeen = false;
    for (const std::string& line : lines) {
        if (IsAuthorLine(line)) {
            pending.push_back(line);
            continue;
        }
        // A ruler is dropped: the lines before it go before what follows it.
        if (IsRuler(line))
            continue;
        int anchor = ANCHOR_TOP;
        if (IsHeading(line)) {
            headingSeen = true;
        } else {
            anchor = DirectiveAnchor(line, &rowsSeen);
            // What precedes the first directive of a file without a heading opens the file.
            if (!headingSeen && !directiveSeen)
                anchor = ANCHOR_TOP;
            directiveSeen = true;
        }
        for (std::string& kept : pending)
            authorLines.push_back({anchor, kept});
        pending.clear();
    }
    for (std::string& kept : pending)
        authorLines.push_back({ANCHOR_END, kept});
    return 0;
}

void ForgetAuthorLines()
{
    authorLines.clear();
}

bool GeneratedStageText(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS], std::string* text)
{
    char* generated = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&generated, &size);
    if (!out)
        return false;
    int status = WriteStageText(out, header, rows);
    bool made = fclose(out) == 0 && status == 0;
    if (made)
        text->assign(generated, size);
    free(generated);
    return made;
}

bool ComposeEditorText(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS], std::string* text)
{
    std::string generated;
    if (!GeneratedStageText(header, rows, &generated))
        return false;
    std::vector<std::string> lines = Lines(generated.data(), generated.size());
    if (lines.back().empty())
        lines.pop_back();

    text->clear();
    int rowsSeen = 0;
    bool tilesAnchored = false;
    for (const std::string& line : lines) {
        if (IsHeading(line)) {
            Emit(text, ANCHOR_TOP);
        } else if (IsRuler(line)) {
            Emit(text, ANCHOR_ROW0);
        } else {
            int anchor = DirectiveAnchor(line, &rowsSeen);
            if (anchor == ANCHOR_TILES && !tilesAnchored) {
                Emit(text, ANCHOR_TILES);
                tilesAnchored = true;
            } else if (anchor != ANCHOR_ROW0 && anchor != ANCHOR_TILES) {
                Emit(text, anchor);
            }
        }
        *text += line + "\n";
    }
    if (!tilesAnchored)
        Emit(text, ANCHOR_TILES);
    Emit(text, ANCHOR_END);
    return true;
}
