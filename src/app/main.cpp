#include "app/CHJKWinApp.h"
#include "game/StageSession.h"

int main(int argc, char** argv)
{
    StageSessionOptions stage;
    if (ParseStageOptions(argc, argv, &stage) != 0)
        return 2;
    SetStageSession(stage);
    CHJKWinApp* app = new CHJKWinApp;
    theApp = app;
    int result = app->Start(nullptr, nullptr, argc > 0 ? argv[0] : const_cast<char*>("veltorix"), 0);
    delete app;
    theApp = nullptr;
    return result;
}
