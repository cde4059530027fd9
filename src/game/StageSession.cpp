#include "game/StageSession.h"

#include "app/HJKFolderWatch.h"
#include "content/Game.h"
#include "content/KeyValueFile.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "game/ErrorOverlay.h"
#include "game/ReplayRun.h"
#include "stages/StageFiles.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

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

// Starts the stage as the title menu does, with the choices of the session, recorded into
// "last.rpl" (no game is counted and no score kept). The image set is loaded first: its layout
// takes part in the game, so the recording starts with it.
void PlayStage(int32_t startPoint)
{
    if (session.imageSetChoice >= 0)
        imageSetChoice = session.imageSetChoice;
    if (session.imageFolder)
        imageSetChoice = -2;
    if (session.musicChoice >= 0)
        musicChoice = session.musicChoice;
    SetTestStageStart(startPoint);
    ClearErrorOverlay();
    LoadImageSet();
    StartGame(FreshStart(-2, true, false));
}

}  // namespace

int ReadStageOptions(const StageCommandLine& given, StageSessionOptions* options)
{
    if (!given.stage) {
        if (given.image || given.music || given.section || given.noWatch) {
            fprintf(stderr, "--image, --music, --section and --no-watch go with --stage DIR\n");
            return -1;
        }
        return 0;
    }
    options->folder = AbsoluteFolder(given.stage, &stageFolder);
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
    return 0;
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
    StartErrorOverlay(session.folder);
    if (session.watch && folderWatch.Watch(session.folder) != 0)
        ReportStageError((std::string(session.folder) + ": cannot be watched; F5 reloads the folder").c_str());
    PlayStage(session.startPoint);
}

void ReloadStage()
{
    // The section in play, as a start point; outside a game the session's own start.
    int32_t start = session.startPoint;
    if (sceneCode == SCENE_IN_GAME) {
        int32_t section = StageSection();
        start = section == 0 ? 1 : section + 1;
    }
    PlayStage(start);
}

void StageSessionFrame()
{
    if (!StageSessionActive())
        return;
    bool saved = folderWatch.Changed(stageFiles);
    if (inputModule->GetKey(HJK_KEY_F5) == 1 || saved)
        ReloadStage();
    DrawErrorOverlay();
}

void EndStageSession()
{
    folderWatch.Stop();
    StopErrorOverlay();
}
