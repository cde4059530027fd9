#include "app/CHJKWinApp.h"
#include "game/ReplayCommand.h"

int main(int argc, char** argv)
{
    int status = 0;
    if (!ReplayCommandLine(argc, argv, &status))
        return status;
    CHJKWinApp* app = new CHJKWinApp;
    theApp = app;
    int result = app->Start(nullptr, nullptr, argc > 0 ? argv[0] : const_cast<char*>("veltorix"), 0);
    delete app;
    theApp = nullptr;
    return result;
}
