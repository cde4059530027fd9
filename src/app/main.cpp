// The program's entry point: reads the command line, decides the folders, then runs the
// application object.
#include "app/CHJKWinApp.h"
#include "app/HJKFolders.h"
#include "app/HJKModuleFactory.h"
#include "game/ProgramOptions.h"
#include "game/ReplayCommand.h"
#include "game/StageCommands.h"
#include "game/StageSession.h"

#include <SDL.h>

#include <climits>
#include <cstdlib>

namespace {

// Where an installation keeps the game data, relative to the executable's folder.
std::string InstalledDataFolder()
{
    std::string folder = HJKExecutableFolder();
    if (folder.empty())
        return folder;
    std::string path = folder + "/" VELTORIX_DATA_FROM_BINARY;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The modules of a run without the application object (--verify-replay), as it would make them.
IHJKModule* MakeModule(unsigned kind)
{
    return CHJKModuleFactory().Create(kind);
}

}  // namespace

int main(int argc, char** argv)
{
    int status = ParseProgramOptions(argc, argv);
    if (status >= 0)
        return status;
    StageSessionOptions stage;
    StageCommandLine stageOptions = {OptionArgument("stage"),   OptionArgument("image"),  OptionArgument("music"),
                                     OptionArgument("section"), OptionArgument("column"), OptionGiven("no-watch"),
                                     OptionArgument("edit")};
    int stageStatus = ReadStageOptions(stageOptions, &stage);
    if (stageStatus != 0)
        return stageStatus == -2 ? 1 : 2;
    SetStageSession(stage);

    HJKFolderRequest request{"veltorix", OptionArgument("data"), OptionArgument("user-dir"), InstalledDataFolder()};
    HJKFolders folders;
    std::string error;
    if (HJKChooseFolders(request, &folders, &error) != 0) {
        fprintf(stderr, "veltorix: %s\n", error.c_str());
        std::string text = "Veltorix cannot start: " + error;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Veltorix", text.c_str(), nullptr);
        return 1;
    }
    std::string problem;
    bool writable = HJKMakePlayerFolders(folders, &problem) == 0;
    HJKSetFolders(folders);
    if (!StageCommand(folders, &status) || !ReplayCommand(MakeModule, &status))
        return status;

    // The commands above answer and exit even while a game runs; a second game does not start.
    char* commandLine = argc > 0 ? argv[0] : const_cast<char*>("veltorix");
    if (CHJKWinApp::AlreadyRunning(commandLine))
        return -1;
    CHJKWinApp* app = new CHJKWinApp;
    // Said once; the game goes on, and whatever it cannot write is simply not kept.
    if (!writable)
        app->Log(HJK_LOG_LIB_ERROR, "main|: cannot write in %s; settings, scores and the log will not be kept",
                 problem.c_str());
    int result = app->Start(nullptr, nullptr, commandLine, 0);
    delete app;
    return result;
}
