// The program's entry point: creates the application object and runs it.

#include "app/CHJKWinApp.h"

int main(int argc, char** argv)
{
    CHJKWinApp* app = new CHJKWinApp;
    int result = app->Start(nullptr, nullptr, argc > 0 ? argv[0] : const_cast<char*>("veltorix"), 0);
    delete app;
    return result;
}
