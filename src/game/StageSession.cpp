#include "game/StageSession.h"

#include "app/HJKFolderWatch.h"
#include "content/Game.h"
#include "content/KeyValueFile.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "editor/Editor.h"
#include "game/Controls.h"
#include "game/EditorScene.h"
#include "game/ErrorOverlay.h"
#include "game/ProgramOptions.h"
#include "game/ReplayRun.h"
#include "game/StageCheck.h"
#include "stages/StageFiles.h"
#include "world/World.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

StageSessionOptions session;
CHJKFolderWatch folderWatch;

// The files of a stage folder whose saving reloads it.
const char* const stageFiles[] = {"stage.txt", "stage.dat", "edit.csv", "config.dat", "enemy.lua", nullptr};

// Folders named on the command line; data paths are found in the game's data folders, so a
// relative name is made absolute from the working directory first.
std::string stageFolder;
std::string imageFolder;

const char* AbsoluteFolder(const char* folder, std::string* kept)
{
    char cwd[1024];
    if (folder[0] == '/' || !getcwd(cwd, sizeof cwd))
        *kept = folder;
    else
        *kept = std::string(cwd) + "/" + folder;
    return kept->c_str();
}

// The aids: slow motion steps the world every `slowDivisor`th frame, or only on F9 while stopped.
int slowDivisor = 1;
bool stopped = false;
int32_t slowFrames = 0;
// Where the game in play started (a retry starts there again), and how long the help line stays.
int32_t lastStartPoint = 0;
int32_t lastStartColumn = -1;
uint32_t lastStartAid = 0;
bool lastStartRecorded = true;
int32_t helpFrames = 0;
enum { HELP_FRAMES = 300 };
char help[160];

// The aids on now go into the replay of the game in play.
void MarkAidsOn()
{
    bool slow = slowDivisor > 1 || stopped;
    MarkRecordingAids((shipInvincible ? REPLAY_AID_INVINCIBLE : 0) | (slow ? REPLAY_AID_SLOW : 0), -1);
}

}  // namespace

std::string CheckSessionFolder()
{
    int status = 0;
    return StageCheckReport(session.folder, &status);
}

namespace {

// The session's image set and tune in place of the settings' choices.
void ChooseSessionSets()
{
    if (session.imageSetChoice >= 0)
        imageSetChoice = session.imageSetChoice;
    if (session.imageFolder)
        imageSetChoice = -2;
    if (session.musicChoice >= 0)
        musicChoice = session.musicChoice;
}

// Starts the stage as the title menu does, with the choices of the session, recorded into
// "last.rpl" when `record` (no game is counted and no score kept). The image set is loaded first:
// its layout takes part in the game, so the recording starts with it. The replay names the aids
// the game was played with: `startAid` is how it came to start at `startColumn`
// (REPLAY_AID_COLUMN or REPLAY_AID_BOSS_JUMP).
void PlayStage(int32_t startPoint, int32_t startColumn, uint32_t startAid, bool record = true)
{
    ChooseSessionSets();
    SetTestStageStart(startPoint);
    SetTestStageColumn(startColumn);
    lastStartPoint = startPoint;
    lastStartColumn = startColumn;
    lastStartAid = startAid;
    lastStartRecorded = record;
    // The loaders' own reports would repeat the check's findings: the check alone says them, on the
    // overlay and in the log.
    std::string findings = CheckSessionFolder();
    SetStageErrorHandler(nullptr);
    LoadImageSet();
    StartGame(FreshStart(-2, record, false));
    if (startColumn >= 0)
        MarkRecordingAids(startAid, startColumn);
    MarkAidsOn();
    StartErrorOverlay(session.folder);
    SetErrorOverlayFindings(findings.c_str());
    helpFrames = HELP_FRAMES;
}

void JumpToBoss()
{
    int column = BossColumn();
    if (column < 0) {
        ReportStageError("the map has no boss marker to jump to");
        return;
    }
    // A few columns before the boss's enters the screen's edge.
    PlayStage(session.startPoint, column > 8 ? column - 8 : 0, REPLAY_AID_BOSS_JUMP, lastStartRecorded);
}

void ReadAidKeys()
{
    if (inputModule->GetKey(HJK_KEY_F6) == 1)
        shipInvincible = !shipInvincible;
    if (inputModule->GetKey(HJK_KEY_F7) == 1)
        JumpToBoss();
    if (inputModule->GetKey(HJK_KEY_F8) == 1) {
        slowDivisor = stopped ? slowDivisor : slowDivisor == 4 ? 1 : slowDivisor * 2;
        stopped = false;
        slowFrames = 0;
    }
    if (inputModule->GetKey(HJK_KEY_F9) == 1)
        stopped = true;
}

// One of the editor's steps on a folder, its report caught: on failure "--edit GIVEN: WHAT: why" on
// standard error. 0, or -2.
int EditorFolderStep(int (*step)(const char*, FILE*), const char* given, const char* folder, const char* what)
{
    char* report = nullptr;
    size_t size = 0;
    FILE* errors = open_memstream(&report, &size);
    int status = step(folder, errors ? errors : stderr);
    if (errors)
        fclose(errors);
    if (status != 0)
        fprintf(stderr, "--edit %s: %s: %s", given, what, report && report[0] ? report : "\n");
    free(report);
    return status == 0 ? 0 : -2;
}

// A folder that can be played: there, a folder, with a map in it (for --edit, one the editor can
// read). 0, or -2 after saying why not (`option` names the option that gave it).
int PlayableFolder(const char* option, const char* given, const char* folder)
{
    struct stat info;
    if (stat(folder, &info) != 0) {
        fprintf(stderr, "%s %s: no such folder\n", option, given);
        return -2;
    }
    if (!S_ISDIR(info.st_mode)) {
        fprintf(stderr, "%s %s: not a folder\n", option, given);
        return -2;
    }
    if (strcmp(option, "--edit") == 0)
        return EditorFolderStep(CheckEditorFolder, given, folder, "the editor cannot open it");
    for (const char* map : {"stage.txt", "stage.dat"}) {
        if (stat((std::string(folder) + "/" + map).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return 0;
    }
    fprintf(stderr, "%s %s: no map in it (stage.txt or stage.dat)\n", option, given);
    return -2;
}

// --edit on a folder that is not there yet: the editor's template is written there. 0, or -2
// after saying why it could not be.
int MakeMissingFolder(const char* given, const char* folder)
{
    struct stat info;
    if (lstat(folder, &info) == 0 || errno != ENOENT)
        return 0;
    int status = EditorFolderStep(MakeStageFromTemplate, given, folder, "cannot be made from the template");
    if (status == 0)
        printf("--edit %s: a new stage made from the template\n", given);
    return status;
}

}  // namespace

int ReadStageOptions(const StageCommandLine& given, StageSessionOptions* options)
{
    if (given.edit && given.stage) {
        fprintf(stderr, "--edit and --stage exclude each other: --edit DIR is a session on DIR\n");
        return -1;
    }
    if (given.edit && (OptionGiven("replay") || OptionGiven("verify-replay") || OptionGiven("play"))) {
        fprintf(stderr, "--edit opens the stage editor, without --replay, --verify-replay or --play\n");
        return -1;
    }
    const char* named = given.edit ? given.edit : given.stage;
    const char* option = given.edit ? "--edit" : "--stage";
    if (!named) {
        if (given.image || given.music || given.section || given.column || given.noWatch) {
            fprintf(stderr, "--image, --music, --section, --column and --no-watch go with --stage DIR or --edit DIR\n");
            return -1;
        }
        return 0;
    }
    options->folder = AbsoluteFolder(named, &stageFolder);
    options->edit = given.edit != nullptr;

    options->watch = !given.noWatch;
    int32_t number = 0;
    if (given.image) {
        // A number names a set of the data folder; anything else a folder holding a test set.
        if (ParseIntInRange(given.image, 0, 9, &number)) {
            options->imageSetChoice = number;
        } else if (given.image[0] >= '0' && given.image[0] <= '9') {
            fprintf(stderr, "--image: an image set number from 0 to 9, or a folder with img.bmp and img.csv\n");
            return -1;
        } else {
            options->imageFolder = AbsoluteFolder(given.image, &imageFolder);
        }
    }
    if (given.music) {
        if (!ParseIntInRange(given.music, 0, 3, &number)) {
            fprintf(stderr, "--music: a tune number from 0 to 3\n");
            return -1;
        }
        options->musicChoice = number;
    }
    if (given.section) {
        if (!ParseIntInRange(given.section, 1, 2, &number)) {
            fprintf(stderr, "--section: 1 or 2\n");
            return -1;
        }
        options->startPoint = number + 1;
    }
    if (given.column) {
        if (!ParseIntInRange(given.column, 0, MAP_COLUMNS - 1, &number)) {
            fprintf(stderr, "--column: a map column from 0 to %d\n", MAP_COLUMNS - 1);
            return -1;
        }
        options->startColumn = number;
    }
    if (given.edit && MakeMissingFolder(named, options->folder) != 0)
        return -2;
    return PlayableFolder(option, named, options->folder);
}

void SetStageSession(const StageSessionOptions& options)
{
    session = options;
}

bool StageSessionActive()
{
    return session.folder != nullptr;
}

const StageSessionOptions& StageSessionSettings()
{
    return session;
}

bool SessionStage(StageEntry* stage)
{
    if (!StageSessionActive())
        return false;
    // Named as it is really called ("--stage ." is the working directory's name).
    char* real = realpath(session.folder, nullptr);
    std::string name = real ? real : session.folder;
    free(real);
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.find_last_of('/') + 1);
    *stage = StageEntry();
    stage->folder = session.folder;
    ReadStageInfo(stage->folder, name, &stage->info);
    // The folder's name as an id: small letters, anything else outside [a-z0-9_-] a '-'.
    for (char c : FoldAsciiCase(name).substr(0, STAGE_MAX_ID)) {
        bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        stage->id += kept ? c : '-';
    }
    return true;
}

void StartStageSession()
{
    if (!StageSessionActive())
        return;
    SetTestStageFolder(session.folder);
    SetTestImageFolder(session.imageFolder);
    if (session.imageFolder)
        currentImageSet = -10;  // the test set may be loaded already, from the working directory
    // Random is drawn once: every reload shows the same set.
    if (!session.imageFolder && session.imageSetChoice < 0)
        session.imageSetChoice = imageSetChoice >= 0 ? imageSetChoice : rand() % 10;
    if (session.edit) {
        // The editor draws the map with the image set's tiles.
        ChooseSessionSets();
        LoadImageSet();
        StartErrorOverlay(session.folder);
        // Read before the window opened, the folder may have changed since: an --edit run without
        // its editor has nothing to show (the reason is in the log).
        if (!OpenEditorScene(session.startColumn))
            quitGame = true;
    } else {
        PlayStage(session.startPoint, session.startColumn, REPLAY_AID_COLUMN);
    }
    if (session.watch && folderWatch.Watch(session.folder) != 0)
        ReportStageError((std::string(session.folder) + ": cannot be watched; F5 reloads the folder").c_str());
}

void ReloadStage()
{
    // The editor's map may differ from the files: its test play starts again as it started.
    if (EditorTestPlaying()) {
        PlayStage(lastStartPoint, lastStartColumn, lastStartAid, false);
        return;
    }
    // The column on screen, and the section in play for a map without it; outside a game the
    // session's own start.
    if (sceneCode != SCENE_IN_GAME) {
        PlayStage(session.startPoint, session.startColumn, REPLAY_AID_COLUMN);
        return;
    }
    int32_t section = StageSection();
    PlayStage(section == 0 ? 1 : section + 1, SessionColumnOnScreen(), REPLAY_AID_COLUMN);
}

// The map column at the screen's place of a start column (World's StartScroll).
int32_t SessionColumnOnScreen()
{
    return static_cast<int32_t>(scrollX / CELL_SIZE) + 15;
}

void PlaySessionStage(int32_t startColumn, bool edited)
{
    PlayStage(session.startPoint, startColumn < 0 ? session.startColumn : startColumn, REPLAY_AID_COLUMN, !edited);
}

void ForgetSessionFileChanges()
{
    folderWatch.Changed(stageFiles);
}

const char* StageSessionHelp()
{
    static const char* const speeds[] = {"", "", " x1/2", "", " x1/4"};
    snprintf(help, sizeof help,
             "F5 reload at this column, F6 invincible%s, F7 boss, F8 slow%s, F9 step%s, E editor; shot retries after "
             "a game",
             shipInvincible ? " (on)" : "", stopped ? "" : speeds[slowDivisor], stopped ? " (stopped)" : "");
    return help;
}

bool StageSessionStepsWorld()
{
    if (!StageSessionActive())
        return true;
    if (stopped)
        return inputModule->GetKey(HJK_KEY_F9) == 1;
    slowFrames += 1;
    return slowFrames % slowDivisor == 0;
}

bool StageSessionRetries()
{
    if (!StageSessionActive() || !ActionIs(ACTION_SHOT, CONTROL_PRESSED))
        return false;
    PlayStage(lastStartPoint, lastStartColumn, lastStartAid, lastStartRecorded);
    return true;
}

void StageSessionFrame()
{
    if (!StageSessionActive())
        return;
    bool saved = folderWatch.Changed(stageFiles);
    if (inputModule->GetKey(HJK_KEY_F5) == 1 || saved)
        ReloadStage();
    ReadAidKeys();
    if (helpFrames > 0)
        helpFrames -= 1;
    MarkAidsOn();
    bool aidOn = shipInvincible || slowDivisor > 1 || stopped;
    DrawErrorOverlay(StageSessionHelp(), helpFrames > 0 || aidOn);
}

void EndStageSession()
{
    folderWatch.Stop();
    StopErrorOverlay();
    shipInvincible = false;
    slowDivisor = 1;
    stopped = false;
}
