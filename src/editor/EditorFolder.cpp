/*
 * Moves a stage folder's map and parameter rows into the editor and writes the map back as text. A
 * read goes through the staging array readRows and replaces the editor's map only after the whole
 * map has been read; the folder path and the parameter rows change after that. Saving takes its
 * path from the last successful ReadEditorFolder, so a read has to come first. The parameter rows
 * are only read here, never written back.
 */
#include "editor/EditorFolder.h"

#include "app/HJKFile.h"
#include "content/Csv.h"
#include "content/StageFile.h"
#include "editor/EditorMap.h"
#include "editor/EditorText.h"

#include <cerrno>
#include <cstring>

namespace {

std::string folderPath;
StageParams kinds[4];
StageParams bosses[3];
// Staging area: ReadMap fills it and LoadEditorMap copies out of it, so a read that fails halfway
// spoils this array and not the map being edited.
int32_t readRows[MAP_ROWS][MAP_COLUMNS];

// The whole file into `bytes`, bounded by the opener's limit for its name. 0, -1 with errno.
int ReadWhole(const std::string& path, std::string* bytes)
{
    FILE* file = HJKOpenHostFile(path.c_str(), "rb");
    if (!file)
        return -1;
    char block[65536];
    size_t got;
    bytes->clear();
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        bytes->append(block, got);
    int failed = ferror(file);
    fclose(file);
    if (failed) {
        // Set after fclose, which may change errno itself. ReadMap takes ENOENT to mean "no
        // stage.txt", so a failed read must not end with that value.
        errno = EIO;
        return -1;
    }
    return 0;
}

// Why a file the opener refused (errno as it left it) is not read.
void SayUnread(FILE* errors, const std::string& path)
{
    fprintf(errors, "%s: %s\n", path.c_str(), HJKOpenFailure(path.c_str()).c_str());
}

// A "stage.txt" that is there but cannot be read is not passed over for "stage.dat": saving would
// replace it.
int ReadMap(const std::string& folder, FILE* errors, StageMapHeader* header)
{
    std::string textPath = folder + "/stage.txt";
    std::string text;
    if (ReadWhole(textPath, &text) == 0)
        return ReadEditorText(text.data(), text.size(), textPath.c_str(), errors, header, readRows);
    if (errno != ENOENT) {
        SayUnread(errors, textPath);
        return -1;
    }
    std::string binaryPath = folder + "/stage.dat";
    FILE* file = HJKOpenHostFile(binaryPath.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT)
            fprintf(errors, "%s: missing (and no stage.txt)\n", binaryPath.c_str());
        else
            SayUnread(errors, binaryPath);
        return -1;
    }
    int status = ReadStageMap(file, header, readRows);
    fclose(file);
    if (status != 0) {
        fprintf(errors, "%s: not a stage map (a length outside 0..%d, or shorter than its length says)\n",
                binaryPath.c_str(), MAP_COLUMNS);
        return -1;
    }
    ForgetAuthorLines();
    return 0;
}

void ReadParams(const std::string& folder)
{
    // Back to the defaults first, or a folder without "edit.csv" would show the values of the
    // folder opened before it.
    for (StageParams& row : kinds)
        row = StageParams();
    for (StageParams& row : bosses)
        row = StageParams();
    FILE* file = HJKOpenHostFile((folder + "/edit.csv").c_str(), "r");
    if (!file)
        return;
    SkipLine(file);
    for (int i = 0; i < 7; ++i) {
        // Records 0..3 fill the kinds and 4..6 the bosses; record 5, for instance, lands in
        // bosses[1].
        StageParams& row = i < 4 ? kinds[i] : bosses[i - 4];
        // Starts from the row's defaults, so a field the reader leaves alone keeps its default.
        int32_t values[5] = {row.life, row.speed, row.shotSpeed, row.shotInterval, row.itemWeight};
        ReadCsvRecord(file, 5, values);
        row = StageParams{values[0], values[1], values[2], values[3], values[4]};
    }
    fclose(file);
}

}  // namespace

int ReadEditorFolder(const char* folder, FILE* errors)
{
    StageMapHeader header;
    if (ReadMap(folder, errors, &header) != 0)
        return -1;
    if (LoadEditorMap(header, readRows) != 0) {
        fprintf(errors, "%s: the map has %d columns; the editor needs 1 to %d\n", folder, header.length, MAP_COLUMNS);
        return -1;
    }
    // Set only once the map is loaded: after a refused folder, a save still goes to the folder
    // whose map is being edited.
    folderPath = folder;
    HJKRemoveStaleTemporaries((folderPath + "/stage.txt").c_str());
    ReadParams(folderPath);
    return 0;
}

int SaveEditorFolder(FILE* errors)
{
    std::string path = folderPath + "/stage.txt";
    std::string text;
    // The text is complete in memory before the file is touched, so a map that cannot be composed
    // leaves the file alone.
    if (!ComposeEditorText(EditedHeader(), EditedRows(), &text)) {
        fprintf(errors, "%s: the text form could not be made\n", path.c_str());
        return -1;
    }
    if (HJKWriteFileAtomic(path.c_str(), text.data(), text.size()) != 0) {
        fprintf(errors, "%s: could not be written\n", path.c_str());
        return -1;
    }
    // Only after the write succeeded; a failed save leaves the comparison with the older saved map
    // in force.
    MarkEditorMapSaved();
    return 0;
}

const std::string& EditorFolder()
{
    return folderPath;
}

const StageParams& EditorKindParams(int kind)
{
    // Out-of-range kinds are clamped, not refused: -1 gives row 0 and 7 gives row 3.
    return kinds[kind < 0 ? 0 : kind > 3 ? 3 : kind];
}

const StageParams& EditorBossParams(int section)
{
    return bosses[section < 0 ? 0 : section > 2 ? 2 : section];
}
