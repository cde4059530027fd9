#include "game/StageSession.h"

#include "app/HJKFolderWatch.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "game/ErrorOverlay.h"
#include "game/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

StageSessionOptions session;
CHJKFolderWatch folderWatch;

// The files of a stage folder whose saving reloads it.
const char* const stageFiles[] = {"stage.txt", "stage.dat", "edit.csv", "config.dat", "enemy.lua", nullptr};

bool ParseNumber(const char* text, int32_t min, int32_t max, int32_t* value)
{
    char* end = nullptr;
    long parsed = strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < min || parsed > max)
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// Starts the stage as the title menu does, with the choices of the session; no game is counted.
void PlayStage(int32_t startPoint)
{
    stageChoice = -2;
    if (session.imageSetChoice >= 0)
        imageSetChoice = session.imageSetChoice;
    if (session.imageFolder)
        imageSetChoice = -2;
    if (session.musicChoice >= 0)
        musicChoice = session.musicChoice;
    SetTestStageStart(startPoint);
    ClearErrorOverlay();
    NewGame();
    LoadImageSet();
    sceneCode = SCENE_IN_GAME;
    SelectStageMusic();
    SelectBossMusic();
    soundModule->Play(SOUND_STAGE_MUSIC, true);
}

}  // namespace

int ParseStageOptions(int argc, char** argv, StageSessionOptions* options)
{
    bool other = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        bool takesValue = strcmp(option, "--stage") == 0 || strcmp(option, "--image") == 0 ||
                          strcmp(option, "--music") == 0 || strcmp(option, "--section") == 0;
        if (strcmp(option, "--no-watch") == 0) {
            options->watch = false;
            other = true;
            continue;
        }
        if (!takesValue)
            continue;
        if (i + 1 >= argc) {
            fprintf(stderr, "%s needs a value\n", option);
            return -1;
        }
        const char* value = argv[++i];
        int32_t number = 0;
        if (strcmp(option, "--stage") == 0) {
            options->folder = value;
        } else if (strcmp(option, "--image") == 0) {
            // A number names a set of the data folder; anything else a folder holding a test set.
            if (ParseNumber(value, 0, 9, &number)) {
                options->imageSetChoice = number;
            } else if (value[0] >= '0' && value[0] <= '9') {
                fprintf(stderr, "--image: an image set number from 0 to 9, or a folder with img.bmp and img.csv\n");
                return -1;
            } else {
                options->imageFolder = value;
            }
            other = true;
        } else if (strcmp(option, "--music") == 0) {
            if (!ParseNumber(value, 0, 3, &number)) {
                fprintf(stderr, "--music: a tune number from 0 to 3\n");
                return -1;
            }
            options->musicChoice = number;
            other = true;
        } else {
            if (!ParseNumber(value, 1, 2, &number)) {
                fprintf(stderr, "--section: 1 or 2\n");
                return -1;
            }
            options->startPoint = number + 1;
            other = true;
        }
    }
    if (other && !options->folder) {
        fprintf(stderr, "--image, --music, --section and --no-watch go with --stage DIR\n");
        return -1;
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
