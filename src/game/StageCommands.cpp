// The stage options of the command line: installing, listing and removing stages, and playing one.
#include "game/StageCommands.h"

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/ProgramOptions.h"
#include "game/ReplayRun.h"
#include "game/StageCheck.h"
#include "stages/StageCatalog.h"
#include "stages/StagePackage.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// The stage --play named: a shipped stage's number, or an installed stage's folder.
bool playRequested = false;
int32_t playNumber = -1;
std::string playFolder;

int Fail(const std::string& message, int status = 1)
{
    fprintf(stderr, "veltorix: %s\n", message.c_str());
    return status;
}

int Install(const char* source)
{
    StageInstallResult result;
    std::string message;
    if (InstallStageSource(source, OptionGiven("force"), &result, &message) != 0)
        return Fail(message);
    const char* how = result.unchanged ? "already installed" : result.replaced ? "replaced" : "installed";
    printf("%s %s: %s\n", how, result.id.c_str(), result.title.c_str());
    return 0;
}

int List()
{
    for (const StageEntry& stage : ListStages(CurrentStageRoots()))
        printf("%s\t%s\t%s\t%s\n", stage.id.c_str(), stage.info.title.c_str(), stage.info.author.c_str(),
               stage.shipped ? "shipped" : "installed");
    return 0;
}

int Remove(const char* id)
{
    const StageRoots& roots = CurrentStageRoots();
    std::vector<StageEntry> stages = ListStages(roots);
    const StageEntry* stage = FindStage(stages, id);
    if (stage && stage->shipped)
        return Fail(std::string(id) + " is a shipped stage; it cannot be removed");
    if (stage && stage->folder != roots.player + "/" + id)
        return Fail(std::string(id) + " was installed with the game (" + stage->folder +
                    "); it cannot be removed here");
    std::string message;
    if (RemoveInstalledStage(roots.player, id, &message) != 0)
        return Fail(message);
    printf("removed %s (its scores stay)\n", id);
    return 0;
}

int RequestPlay(const char* id)
{
    std::vector<StageEntry> stages = ListStages(CurrentStageRoots());
    const StageEntry* stage = FindStage(stages, id);
    if (!stage)
        return Fail(std::string("no stage ") + id + " (--list-stages lists them)");
    playRequested = true;
    playNumber = stage->number;
    playFolder = stage->folder;
    return -1;
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int InstallStageSource(const char* source, bool force, StageInstallResult* result, std::string* message)
{
    StageInstallRequest request;
    request.source = source;
    request.stagesFolder = CurrentStageRoots().player;
    request.force = force;
    request.check = CheckStageFolder;
    return InstallStage(request, result, message);
}

bool StageCommand(const HJKFolders& folders, int* status)
{
    SetStageRoots(StageRootsOf(folders));
    const char* play = OptionArgument("play");
    if (play && (OptionGiven("stage") || OptionGiven("replay"))) {
        *status = Fail("--play starts a game of its own, without --stage or --replay", 2);
        return false;
    }
    *status = -1;
    if (const char* source = OptionArgument("install-stage"))
        *status = Install(source);
    else if (OptionGiven("list-stages"))
        *status = List();
    else if (const char* id = OptionArgument("remove-stage"))
        *status = Remove(id);
    else if (play)
        *status = RequestPlay(play);
    return *status < 0;
}

void StartRequestedStage()
{
    if (!playRequested)
        return;
    if (playNumber < 0) {
        // An installed stage plays as the test stage (choice -2, as with --stage) pointed at its
        // folder, chosen as the settings' row would choose it (so the credits name it), with its own
        // image set when it has one.
        for (size_t i = 0; i < installedStages.size(); ++i) {
            if (installedStages[i].folder == playFolder)
                ChooseInstalledStage(static_cast<int32_t>(i));
        }
        SetTestStageFolder(playFolder.c_str());
        bool ownImages = IsFile(playFolder + "/img.bmp");
        SetTestImageFolder(ownImages ? playFolder.c_str() : nullptr);
        if (ownImages) {
            imageSetChoice = -2;
            currentImageSet = -10;
        }
        // Its own tunes the same way, each on its own; a stage without them plays the settings' ones.
        SetTestMusicFolder(playFolder.c_str());
        if (IsFile(playFolder + "/bgm.ogg")) {
            musicChoice = -2;
            currentMusic = -10;
        }
        if (IsFile(playFolder + "/bossbgm.ogg")) {
            bossMusicChoice = -2;
            currentBossMusic = -10;
        }
    }
    // The image set before the game: its layout takes part in the game, so the recording starts with it.
    LoadImageSet();
    StartGame(FreshStart(playNumber >= 0 ? playNumber : -2, true, false));
}
