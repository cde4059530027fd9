// Stage folder checks: what the game would silently fall back on, and what makes a stage
// unplayable, found with the game's own readers (map, "edit.csv", rules, sandboxed script loader).

#include "game/StageCheck.h"

#include "app/HJKFile.h"
#include "content/Csv.h"
#include "content/GameLog.h"
#include "content/RulesText.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "content/StageParamsCheck.h"
#include "content/StageText.h"
#include "world/Script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The map under check, filled by LoadMapFile from CheckMap and then read in place by CheckMarkers
// and FirstClosedColumn. It is shared by the whole file, so a second check overwrites the first,
// and two checks must not run at once. Only the columns below the header's length belong to the
// map being checked.
int32_t rows[MAP_ROWS][MAP_COLUMNS];

// Columns 0..19 are on screen when a game starts at the beginning: their markers never spawn.
const int SCREEN_COLUMNS = 20;
// A game started at a section starts 15 columns before it, so its first spawning column is the
// section's fifth.
const int SECTION_START_LEAD = 5;

bool IsGroundCode(int32_t code)
{
    return code >= TILE_GROUND_FIRST && code <= TILE_GROUND_LAST;
}

// Covers the enemy kinds and the boss, whose code closes the range. Codes above TILE_BOSS are
// group markers and are excluded, which CheckMarkers relies on to tell the two apart.
bool IsMarker(int32_t code)
{
    return code >= TILE_ENEMY_FIRST && code <= TILE_BOSS;
}

// True for whatever stat can reach, a directory included; a stat failure of another kind reads as
// absent too.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Collects the findings of one folder check. Only Error raises the count, and that count alone
// decides CheckStageFolder's result, so a folder with nothing but warnings still passes.
struct Report {
    FILE* out;
    int errors = 0;

    void Line(const char* kind, const std::string& where, const std::string& message)
    {
        fprintf(out, "%s: %s: %s\n", kind, where.c_str(), message.c_str());
    }
    void Error(const std::string& where, const std::string& message)
    {
        Line("error", where, message);
        ++errors;
    }
    void Warning(const std::string& where, const std::string& message) { Line("warning", where, message); }
};

// A reader's own lines ("<where>: <message>", the where naming the file) as errors.
void ReportLines(Report& report, const std::string& all)
{
    // A last line without a newline ends at the end of the text; start then moves past the size
    // and the loop stops.
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        size_t colon = line.find(": ");
        // The first colon followed by a space splits the line, so "a/stage.txt:12: bad cell" gives
        // the place "a/stage.txt:12" and the message "bad cell". A line without that separator is
        // not reported.
        if (colon != std::string::npos)
            report.Error(line.substr(0, colon), line.substr(colon + 2));
        start = end + 1;
    }
}

// Row and column count from 0, as the indexes into rows do.
std::string Cell(int row, int column)
{
    return "row " + std::to_string(row) + " column " + std::to_string(column);
}

// The section a marker's column is met in: its column enters at the right edge when the scroll is
// at (column - 20) * 32, which is past a section's start once the column lies beyond it.
int SectionOfColumn(int column, const StageMapHeader& header)
{
    // The later section is tested first, since a column beyond section 2's start is normally
    // beyond section 1's too. With starts at 50 and 100, column 50 is in section 0, column 100
    // still in section 1 and column 101 in section 2.
    if (column > header.section2Column)
        return 2;
    if (column > header.section1Column)
        return 1;
    return 0;
}

// The ship dies when its centre is in ground, so a way through is a chain of open cells from the
// first column to the last, moving up and down inside a column and across where both columns are open.
int FirstClosedColumn(const StageMapHeader& header, int* narrowest)
{
    // The cells of the previous column that the ship can get to. It has no values yet at column 0,
    // where the c == 0 test below keeps it from being read.
    bool reach[MAP_ROWS];
    *narrowest = MAP_ROWS;
    for (int c = 0; c < header.length; ++c) {
        bool next[MAP_ROWS];
        // A cell is entered from the left only when it is open and the same row was reached one
        // column earlier; in column 0 every open cell is a start.
        for (int r = 0; r < MAP_ROWS; ++r)
            next[r] = !IsGroundCode(rows[r][c]) && (c == 0 || reach[r]);
        // Spread along the open runs of the column.
        for (int r = 1; r < MAP_ROWS; ++r)
            next[r] = next[r] || (next[r - 1] && !IsGroundCode(rows[r][c]));
        // The second sweep carries reach upwards, as the one before carried it downwards; both are
        // needed because the entry may lie in the middle of an open run. If only row 4 is entered
        // and rows 2 to 6 are open, the first sweep adds 5 and 6 and this one adds 3 and 2.
        for (int r = MAP_ROWS - 2; r >= 0; --r)
            next[r] = next[r] || (next[r + 1] && !IsGroundCode(rows[r][c]));
        int open = 0;
        for (int r = 0; r < MAP_ROWS; ++r) {
            reach[r] = next[r];
            open += next[r] ? 1 : 0;
        }
        // Counts reached cells, not open ones: a column with open cells that none of the reached
        // rows leads into is closed as well.
        if (open == 0)
            return c;
        if (open < *narrowest)
            *narrowest = open;
    }
    return -1;
}

// The tests are independent, so one header can give several errors, and CheckMap goes on to the
// markers whatever is found here.
void CheckHeader(Report& report, const std::string& where, const StageMapHeader& h)
{
    // Exactly 20 columns is still an error; 21 is the shortest length that passes.
    if (h.length <= SCREEN_COLUMNS)
        report.Error(where, "the map has " + std::to_string(h.length) +
                                " columns; a stage needs more than 20 (the first 20 fill the screen, and the "
                                "stage is cleared as soon as its last 20 are in view)");
    if (h.section1Column < 0 || h.section1Column >= h.length)
        report.Error(where, "section1 " + std::to_string(h.section1Column) + " lies outside the map (columns 0.." +
                                std::to_string(h.length - 1) + ")");
    if (h.section2Column < 0 || h.section2Column >= h.length)
        report.Error(where, "section2 " + std::to_string(h.section2Column) + " lies outside the map (columns 0.." +
                                std::to_string(h.length - 1) + ")");
    // Equal starts are accepted; only a reversed order is an error.
    if (h.section2Column < h.section1Column)
        report.Error(where, "section2 " + std::to_string(h.section2Column) + " comes before section1 " +
                                std::to_string(h.section1Column));
}

// Fills `kindUsed` (kinds 0..3) and `bossSections` (sections 0..2) with what the map spawns.
void CheckMarkers(Report& report, const std::string& where, const StageMapHeader& h, bool kindUsed[4],
                  bool bossSections[3])
{
    int bossCount = 0;
    for (int c = 0; c < h.length; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            int32_t code = rows[r][c];
            // Group markers are dealt with first, in the on-screen columns too. The marker to the
            // right must be in the same row and be an enemy or boss code; a second group marker
            // does not count.
            if (code > TILE_BOSS) {
                if (c + 1 >= h.length || !IsMarker(rows[r][c + 1]))
                    report.Warning(where, Cell(r, c) + ": a group marker with no enemy marker right of it");
                continue;
            }
            if (!IsMarker(code))
                continue;
            // Leaving here also keeps the marker out of bossCount, kindUsed and bossSections, so
            // it never makes a script function count as needed.
            if (c < SCREEN_COLUMNS) {
                report.Warning(where, Cell(r, c) + ": the marker is on screen at the start and never appears");
                continue;
            }
            // Each neighbour is read only after its bounds test, and a place beyond the map's edge
            // counts as open.
            bool left = c > 0 && IsGroundCode(rows[r][c - 1]);
            bool right = c + 1 < h.length && IsGroundCode(rows[r][c + 1]);
            bool above = r > 0 && IsGroundCode(rows[r - 1][c]);
            bool below = r + 1 < MAP_ROWS && IsGroundCode(rows[r + 1][c]);
            // Ground on two opposite sides is what makes an error. An enemy standing on a floor,
            // or in a corner with ground below and to the left, passes.
            if ((left && right) || (above && below))
                report.Error(where, Cell(r, c) + ": enemy marker inside ground");
            if (code == TILE_BOSS) {
                ++bossCount;
                // The section decides which Boss function CheckScript will require. With section 2
                // starting at column 100, a boss at column 100 is an error (section 1), one at 101
                // to 104 gets the warning below, and one at 105 passes.
                int section = SectionOfColumn(c, h);
                bossSections[section] = true;
                if (section != 2)
                    report.Error(where, Cell(r, c) + ": the boss is met in section " + std::to_string(section) +
                                            ", not in section 2 (which starts after column " +
                                            std::to_string(h.section2Column) + "): its fall does not clear the stage");
                else if (c < h.section2Column + SECTION_START_LEAD)
                    report.Warning(where, Cell(r, c) + ": a game started at section 2 starts past the boss");
            } else {
                // The boss code went the other way, so the index stays within the enemy kinds.
                kindUsed[code - TILE_ENEMY_FIRST] = true;
            }
        }
    }
    if (bossCount == 0)
        report.Warning(where, "no boss marker: the stage ends when the scroll reaches the end of the map");
    if (bossCount > 1)
        report.Warning(where,
                       std::to_string(bossCount) + " boss markers: the first boss met in section 2 ends the stage");

    int narrowest = 0;
    int closed = FirstClosedColumn(h, &narrowest);
    // -1 means that the ship can get through; column 0 is a valid answer, hence the test for >= 0.
    if (closed >= 0)
        report.Error(where, "column " + std::to_string(closed) +
                                ": no passage left for the ship (ground closes every way through)");
}

// Fills `kindUsed` and `bossSections` from the markers of a map that loads.
bool CheckMap(Report& report, const std::string& folder, bool kindUsed[4], bool bossSections[3])
{
    StageMapHeader header;
    std::string text = folder + "/stage.txt";
    std::string binary = folder + "/stage.dat";
    // The text form wins when both files exist, so stage.dat is then not looked at.
    std::string where = Exists(text) ? text : binary;
    if (!Exists(where)) {
        report.Error(binary, "missing (and no stage.txt): the game keeps the previous stage's map");
        return false;
    }
    // The reader writes its messages to a stream; this one gathers them in memory so that they can
    // be turned into counted findings. The buffer is complete only once the stream is closed, and
    // belongs to this function, which frees it on both paths.
    char* messages = nullptr;
    size_t size = 0;
    FILE* errors = open_memstream(&messages, &size);
    int status = LoadMapFile(where.c_str(), errors ? errors : stderr, &header, rows);
    if (errors)
        fclose(errors);
    if (status != 0) {
        ReportLines(report, messages ? messages : "");
        free(messages);
        return false;
    }
    free(messages);
    // Cleared only after the map has loaded. On the earlier returns the caller's starting values
    // stay, and CheckScript works from those.
    std::fill(kindUsed, kindUsed + 4, false);
    std::fill(bossSections, bossSections + 3, false);
    CheckHeader(report, where, header);
    CheckMarkers(report, where, header, kindUsed, bossSections);
    return true;
}

// A missing file is only a warning, since the stage can be played without it; each finding in an
// existing file is an error placed as "<path>:<line>".
void CheckParams(Report& report, const std::string& folder)
{
    std::string path = folder + "/edit.csv";
    FILE* file = HJKOpenHostFile(path.c_str(), "r");
    if (!file) {
        report.Warning(path, "missing: every enemy takes 100 % of the base settings");
        return;
    }
    int counts[9];
    // The counts filled here are an input of CheckStageParams, so the reading has to come first.
    // Both work on the same open file.
    ReadStageParams(file, counts);
    std::vector<StageParamsFinding> findings;
    CheckStageParams(file, counts, &findings);
    fclose(file);
    for (const StageParamsFinding& finding : findings)
        report.Error(path + ":" + std::to_string(finding.line), finding.message);
}

// Looks at config.dat first and at rules.txt only when config.dat cannot be opened. Having neither
// is a warning.
void CheckRules(Report& report, const std::string& folder)
{
    std::string path = folder + "/config.dat";
    FILE* file = HJKOpenHostFile(path.c_str(), "rb");
    if (!file) {
        std::string text = folder + "/rules.txt";
        FILE* rules = HJKOpenHostFile(text.c_str(), "rb");
        // errno still describes the failed open of rules.txt, so nothing may come between the two.
        // A file that is there but cannot be opened is an error, while an absent one falls through
        // to the warning.
        if (!rules && errno != ENOENT) {
            report.Error(text, HJKOpenFailure(text.c_str()) + ": the stage plays with the default rules");
            return;
        }
        if (!rules) {
            report.Warning(path, "missing: the stage plays with the default rules");
            return;
        }
        // The text's own messages name the file and line; a text with one is not played.
        char* messages = nullptr;
        size_t size = 0;
        FILE* errors = open_memstream(&messages, &size);
        // The values are dropped at the end of the block: only the messages matter here, and the
        // settings are not touched on this path.
        RulesValues values;
        if (errors)
            ReadRulesText(rules, text.c_str(), errors, &values);
        fclose(rules);
        if (errors)
            fclose(errors);
        ReportLines(report, messages ? messages : "");
        free(messages);
        return;
    }
    // The size is taken before reading and the position set back to the start, where
    // ReadSettingsFile has to begin.
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    // The rules are read into the settings, which a running game plays by: they are put back after.
    uint8_t kept[SETTINGS_FILE_SIZE];
    WriteSettingsBytes(kept);
    ResetSettings(false);
    ReadSettingsFile(file, false);
    fclose(file);
    if (size != SETTINGS_FILE_SIZE)
        report.Error(path, std::to_string(size) + " bytes, expected 114: the rules the file does not reach keep "
                                                  "the player's values");
    for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i) {
        const SettingInfo& rule = settingInfo[i];
        // A setting is held either as an integer or as a double; the integer pointer is tested
        // first, and both are compared as doubles.
        double value = rule.intValue ? *rule.intValue : *rule.doubleValue;
        // Both limits are allowed values. As the test asks for being inside, a NaN read from the
        // file fails it and is reported.
        if (value >= rule.range.min && value <= rule.range.max)
            continue;
        char message[160];
        snprintf(message, sizeof message, "%s %g is outside its range %g..%g", rule.name, value, rule.range.min,
                 rule.range.max);
        report.Error(path, message);
    }
    // Every path from the snapshot must come through here; a return added in between would leave
    // the checked stage's rules in the live settings.
    ReadSettingsBytes(kept);
}

// The script callbacks receive only a message, so this is how they find the report. CheckScript
// sets it just around TryScriptFile, and the callbacks use it without a null test, so they must
// not be called at other times.
Report* scriptReport = nullptr;

void CollectStageError(const char* message)
{
    // Lua's messages start with "<file>:<line>"; a call's with the function's name.
    std::string text = message;
    size_t split = text.find(": ");
    if (split == std::string::npos)
        scriptReport->Error("enemy.lua", text);
    else
        scriptReport->Error(text.substr(0, split), text.substr(split + 2));
}

// What the script prints while it loads is its author's, not a finding.
void ShowPrint(const char* line)
{
    // Written without a "warning" or "error" prefix and without touching the error count.
    fprintf(scriptReport->out, "%s\n", line);
}

bool Listening()
{
    return true;
}

void CheckScript(Report& report, const std::string& folder, const bool kindUsed[4], const bool bossSections[3])
{
    std::string path = folder + "/enemy.lua";
    scriptReport = &report;
    bool defined[SCRIPT_FUNCTION_COUNT];
    // A sink of its own: a stage session's overlay keeps the stage error handler.
    int status = TryScriptFile(path.c_str(), defined, ScriptErrorSink{Listening, CollectStageError, ShowPrint});
    scriptReport = nullptr;
    // Status 1 is the missing file. On any other failure the function tests are skipped too, as
    // `defined` would say nothing useful about a script that did not run through.
    if (status == 1) {
        report.Warning(path, "missing: the shared data/enemy.lua steers the enemies");
        return;
    }
    if (status != 0) {
        report.Error(path, "fails to load: the game runs data/enemy.lua as well");
        return;
    }
    for (int i = 0; i < SCRIPT_FUNCTION_COUNT; ++i) {
        if (defined[i])
            continue;
        // The first four functions are the enemy kinds and the rest the boss sections: index 2
        // looks at kindUsed[2], index 6 at bossSections[2]. A function the map has no use for is
        // only a warning when undefined.
        bool needed = i < 4 ? kindUsed[i] : bossSections[i - 4];
        std::string message = std::string("function ") + scriptFunctionNames[i] + " is not defined";
        if (needed)
            report.Error(path, message + " (the map places " + (i < 4 ? "such enemies" : "the boss there") +
                                   "; they go on with the speed they were given)");
        else
            report.Warning(path, message);
    }
}

}  // namespace

int LoadMapFile(const char* path, FILE* errors, StageMapHeader* header, int32_t (*mapRows)[MAP_COLUMNS])
{
    size_t length = strlen(path);
    // The length test keeps the pointer from starting before a path shorter than four characters.
    // The comparison is case-sensitive, so "stage.TXT" is read as the binary form.
    bool text = length >= 4 && strcmp(path + length - 4, ".txt") == 0;
    FILE* file = HJKOpenHostFile(path, text ? "r" : "rb");
    if (!file) {
        fprintf(errors, "%s: %s\n", path, strerror(errno));
        return -1;
    }
    int status = text ? CompileStageText(file, path, errors, header, mapRows) : ReadStageMap(file, header, mapRows);
    fclose(file);
    // ReadStageMap is given no error stream, so its failure gets its one message here;
    // CompileStageText has been handed the stream and the path for its own.
    if (status != 0 && !text)
        fprintf(errors, "%s: not a stage map (length outside 0..2000 or file shorter than its header says)\n", path);
    return status;
}

std::string StageCheckReport(const char* folder, int* status)
{
    char* report = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&report, &size);
    *status = out ? CheckStageFolder(folder, out) : 0;
    if (out)
        fclose(out);
    // Copied only after the close, which is what makes the buffer and its size final; the buffer
    // itself is freed below.
    std::string text = report ? std::string(report, size) : std::string();
    free(report);
    return text;
}

void LogFailingStageCheck(const char* folder)
{
    static std::set<std::string> checked;
    // The folder is noted before the check runs, so one that passes is not checked again either,
    // and later changes to it go unnoticed in this run. Names are compared as written: "a" and
    // "a/" are two entries.
    if (!checked.insert(folder).second)
        return;
    int status = 0;
    const std::string report = StageCheckReport(folder, &status);
    if (status == 0)
        return;
    GameLog(HJK_LOG_ERROR, "Stage", "%s: the stage check fails; the game plays it with its fallbacks:", folder);
    // Logs the report line by line without copying, the precision cutting each at its newline. The
    // step skips the newline, or stops on the terminator when the last line has none.
    for (const char* line = report.c_str(); *line;) {
        const char* end = strchr(line, '\n');
        int length = static_cast<int>(end ? end - line : strlen(line));
        GameLog(HJK_LOG_ERROR, "Stage", "%.*s", length, line);
        line += length + (end ? 1 : 0);
    }
}

int CheckStageFolder(const char* folder, FILE* out)
{
    Report report{out};
    std::string dir = folder;
    // Keeps the paths in the findings free of doubled slashes: "stages/a//" becomes "stages/a",
    // while "/" alone stays.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // Without a map every function counts as needed but the bosses of sections 0 and 1.
    bool kindUsed[4] = {true, true, true, true};
    bool bossSections[3] = {false, false, true};
    // The map comes first because it fills the two arrays that CheckScript reads. The result is
    // not needed: a map that fails has already been reported, and the other checks still run.
    CheckMap(report, dir, kindUsed, bossSections);
    CheckParams(report, dir);
    CheckRules(report, dir);
    CheckScript(report, dir, kindUsed, bossSections);
    return report.errors > 0 ? 1 : 0;
}
