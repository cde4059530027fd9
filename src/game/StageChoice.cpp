// The installed stages offered by the settings' stage row, and the remembered choice of one.
#include "game/StageChoice.h"

#include "app/HJKFile.h"
#include "app/HJKText.h"
#include "content/KeyValueFile.h"
#include "content/Settings.h"
#include "game/Options.h"
#include "game/ReplayRun.h"
#include "game/StageSession.h"
#include "stages/StageCatalog.h"

#include <string>

namespace {

const char kStageKey[] = "stage";

std::string OptionsPath()
{
    return HJKPlayerPath(HJK_CONFIG_FOLDER, kOptionsFile);
}

void ListInstalledChoices()
{
    installedStages.clear();
    for (const StageEntry& stage : ListInstalledStages(CurrentStageRoots())) {
        InstalledStageChoice choice;
        choice.id = stage.id;
        choice.folder = stage.folder;
        choice.title = HJKUtf8ToShiftJis(stage.info.title.c_str());
        choice.author = HJKUtf8ToShiftJis(stage.info.author.c_str());
        choice.description = HJKUtf8ToShiftJis(stage.info.description.c_str());
        installedStages.push_back(choice);
    }
}

}  // namespace

void OfferInstalledStages()
{
    ListInstalledChoices();
    // A stage session plays its own folder; a replay its recorded stage (LoadPlayback pointed the
    // test stage at it); a game from the title the remembered one.
    if (StageSessionActive())
        return;
    KeyValueFile options;
    options.Load(OptionsPath().c_str());
    const char* id = PlaybackSession() ? playbackReplay.header.stageId : options.Get(kStageKey);
    bool testSet = PlaybackSession() ? playbackReplay.header.stage == -2 : stageChoice == -2;
    int32_t chosen = -1;
    for (size_t i = 0; id && testSet && i < installedStages.size(); ++i) {
        if (installedStages[i].id == id)
            chosen = static_cast<int32_t>(i);
    }
    // The recorded test stage stays as LoadPlayback left it: on the folder given, or not installed.
    if (PlaybackSession() && (chosen < 0 || ReplayStageFolder()))
        return;
    ChooseInstalledStage(chosen);
}

void RefreshInstalledStages()
{
    // By id: the new stage may sort before the chosen one. Its folder is the same, so the test
    // stage stays pointed at it (a game in play is not touched).
    std::string chosen = installedStageChoice >= 0 ? installedStages[installedStageChoice].id : std::string();
    ListInstalledChoices();
    installedStageChoice = -1;
    for (size_t i = 0; !chosen.empty() && i < installedStages.size(); ++i) {
        if (installedStages[i].id == chosen)
            installedStageChoice = static_cast<int32_t>(i);
    }
}

void KeepStageChoice()
{
    KeyValueFile options;
    bool exists = options.Load(OptionsPath().c_str());
    const char* kept = options.Get(kStageKey);
    std::string id = installedStageChoice >= 0 ? installedStages[installedStageChoice].id : std::string();
    // Nothing to keep and nothing kept: the file stays as it is (or absent).
    if ((kept ? std::string(kept) : std::string()) == id)
        return;
    if (!exists)
        options.AddComment("Veltorix player options (the game's own settings stay in config.dat)");
    options.Set(kStageKey, id.c_str());
    options.Save(OptionsPath().c_str());
}
