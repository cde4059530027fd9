// The application object on SDL: the single-instance lock, the window, the module lifecycle around the
// game's entry callbacks and the fixed-rate frame loop.

#include "app/CHJKWinApp.h"

#include "app/HJKModuleFactory.h"
#include "app/HJKPlayerMessages.h"
#include "app/HJKText.h"

#include <SDL.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

IHJKModule* moduleTable[HJK_MODULE_COUNT] = {};

namespace {

bool alreadyConstructed = false;
char windowPropertyName[256] = {};

// The sleeping thread's timer slack: the kernel's default 50 microseconds would be spun away by the
// frame wait.
const unsigned long kTimerSlackNs = 1000;

// Objects handed to RegisterObject start with their kind (0..2).
int ObjectKind(void* object)
{
    int32_t kind = *static_cast<int32_t*>(object);
    return (kind >= 0 && kind <= 2) ? kind : -1;
}

// The file title of the program: the last path component without its extension, cut at a quote.
void TakeFileTitle(const char* commandLine, char* title, size_t size)
{
    const char* start = commandLine ? commandLine : "";
    if (*start == '"')
        ++start;
    std::string path(start);
    path = path.substr(0, path.find('"'));
    size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos)
        path = path.substr(slash + 1);
    size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        path = path.substr(0, dot);
    snprintf(title, size, "%s", path.c_str());
}

const int kLockHeldElsewhere = -1;
const int kLockUnavailable = -2;

int OpenLockFile(const char* path)
{
    return open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// A process-wide lock named by the base name, released by the kernel when the process ends. A lock file
// that cannot be made at all (no runtime folder, read-only /tmp) is no sign of a second start: the game
// then runs without the guard rather than refusing to start.
int AcquireInstanceLock(const char* name)
{
    const char* directory = getenv("XDG_RUNTIME_DIR");
    char path[512];
    int fd = -1;
    if (directory && *directory) {
        snprintf(path, sizeof path, "%s/%s.lock", directory, name);
        fd = OpenLockFile(path);
    }
    if (fd < 0) {
        snprintf(path, sizeof path, "/tmp/%s-%u.lock", name, static_cast<unsigned>(getuid()));
        fd = OpenLockFile(path);
    }
    if (fd < 0) {
        fprintf(stderr, "%s: cannot create the lock file %s (%s); a second start will not be noticed.\n", name, path,
                strerror(errno));
        return kLockUnavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return kLockHeldElsewhere;
    }
    return fd;
}

void SayAlreadyRunning(const char* name)
{
    fprintf(stderr, "%s is already running; only one can run at a time.\n", name);
}

}  // namespace

CHJKWinApp::CHJKWinApp()
{
    if (alreadyConstructed) {
        Log(HJK_LOG_LIB_EMERG, "Application already inited!!");
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    alreadyConstructed = true;
    quitRequested = false;
    CreateLog();

    // Video and events back the window; the modules start the subsystems they use themselves.
    // SDL turns SIGINT and SIGTERM into a quit request, so the game then ends as if its window closed.
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);

    CHJKModuleFactory factory;
    for (unsigned kind = 0; kind < HJK_MODULE_COUNT; ++kind)
        moduleTable[kind] = factory.Create(kind);

    prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
    SetFrameRate(60.0);
    keepActive = 0;
}

CHJKWinApp::~CHJKWinApp()
{
    for (int kind = 0; kind < HJK_MODULE_COUNT; ++kind) {
        delete moduleTable[kind];
        moduleTable[kind] = nullptr;
    }
    if (window) {
        SDL_SetWindowData(window, windowPropertyName, nullptr);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (lockFd >= 0)
        close(lockFd);
    SDL_Quit();
}

int CHJKWinApp::ShowMessage(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::string text = HJKShiftJisToUtf8(buffer);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "HJKLib : message", text.c_str(), window) == 0)
        return 1;
    // No display to show it on: standard error is the only place left.
    fprintf(stderr, "HJKLib : message: %s\n", text.c_str());
    HJKTellPlayer(HJKPlayerSentence(text.c_str()));
    return 0;
}

int CHJKWinApp::SetTitle(const char* text)
{
    if (!window)
        return 0;
    SDL_SetWindowTitle(window, HJKShiftJisToUtf8(text).c_str());
    return 1;
}

bool CHJKWinApp::SetFrameRate(double framesPerSecond)
{
    targetRate = framesPerSecond;
    pacer.SetRate(framesPerSecond);
    return true;
}

double CHJKWinApp::GetFrameRate()
{
    return pacer.GetMeasuredRate();
}

bool CHJKWinApp::RegisterObject(void* object)
{
    int kind = object ? ObjectKind(object) : -1;
    if (kind < 0)
        return false;
    objectLists[kind].push_back(object);
    return true;
}

bool CHJKWinApp::UnregisterObject(void* object)
{
    int kind = object ? ObjectKind(object) : -1;
    if (kind < 0)
        return false;
    auto& list = objectLists[kind];
    auto found = std::find(list.begin(), list.end(), object);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

SDL_Window* CHJKWinApp::GetWindowHandle()
{
    return window;
}
IHJKModule* CHJKWinApp::GetModule(int kind)
{
    return kind >= 0 && kind < HJK_MODULE_COUNT ? moduleTable[kind] : nullptr;
}
void* CHJKWinApp::GetInstanceHandle()
{
    return instance;
}
void* CHJKWinApp::GetPrevInstanceHandle()
{
    return prevInstance;
}
char* CHJKWinApp::GetCmdLine()
{
    return cmdLine;
}
int CHJKWinApp::GetCmdShow()
{
    return cmdShow;
}

int CHJKWinApp::WindowProc(SDL_Window* eventWindow, const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        quitRequested = quitRequested || !closeHandler || closeHandler();
        return 0;
    }
    if (event.type != SDL_WINDOWEVENT)
        return 0;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        quitRequested = quitRequested || !closeHandler || closeHandler();
        return 0;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!keepActive)
            active = true;
        return 0;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (active)
            ++focusLosses;
        if (!keepActive)
            active = false;
        return 0;
    default:
        return 0;
    }
}

int CHJKWinApp::Start(void* instanceHandle, void* prevInstanceHandle, char* commandLine, int showCommand)
{
    instance = instanceHandle;
    prevInstance = prevInstanceHandle;
    cmdLine = commandLine;
    cmdShow = showCommand;

    TakeFileTitle(commandLine, baseName, sizeof baseName);
    snprintf(windowName, sizeof windowName, "%.240s_WINDOW", baseName);
    snprintf(className, sizeof className, "%.240s_WINDOWCLASS", baseName);
    snprintf(windowPropertyName, sizeof windowPropertyName, "%.240s_PROP", baseName);

    lockFd = AcquireInstanceLock(baseName);
    if (lockFd == kLockHeldElsewhere) {
        SayAlreadyRunning(baseName);
        return -1;
    }

    // The video subsystem stands where the window class registration stood.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        ShowMessage("RegisterClassEx Failed.");
        return -1;
    }

    windowWidth = 640;
    windowHeight = 480;
    window = SDL_CreateWindow(windowName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth, windowHeight,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window)
        SDL_GetWindowPosition(window, &windowX, &windowY);

    if (window)
        SDL_SetWindowData(window, windowPropertyName, this);
    if (!window || SDL_GetWindowData(window, windowPropertyName) != this) {
        Log(HJK_LOG_LIB_EMERG, "SetPropできません");
        return 1;
    }

    Run();
    return 0;
}

bool CHJKWinApp::AlreadyRunning(const char* commandLine)
{
    char name[256];
    TakeFileTitle(commandLine, name, sizeof name);
    int fd = AcquireInstanceLock(name);
    if (fd == kLockHeldElsewhere) {
        SayAlreadyRunning(name);
        return true;
    }
    if (fd >= 0)
        close(fd);
    return false;
}

int CHJKWinApp::SetIcon(const char* iconFile, bool small)
{
    SDL_Surface* icon = iconFile ? SDL_LoadBMP(iconFile) : nullptr;
    if (!icon || !window) {
        if (icon)
            SDL_FreeSurface(icon);
        Log(HJK_LOG_LIB_ERROR, "CHJKWinApp::SetIcon|: LoadImage Failed.");
        return -1;
    }
    // SDL windows carry one icon; the window manager picks the size it shows.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return 0;
}

int CHJKWinApp::SetIconImage(const uint32_t* argbPixels, int width, int height)
{
    if (!window || !argbPixels || width <= 0 || height <= 0)
        return -1;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argbPixels), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return -1;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return 0;
}

int CHJKWinApp::SetKeepActive(bool keep)
{
    keepActive = keep ? 1 : 0;
    if (keep)
        active = true;
    return 0;
}

void CHJKWinApp::CallModules(bool (IHJKModule::*hook)())
{
    for (IHJKModule* module : moduleTable) {
        if (module)
            (module->*hook)();
    }
}

int CHJKWinApp::Startup()
{
    bool ok = true;
    for (IHJKModule* module : moduleTable) {
        if (module)
            ok = module->Initialize(this) && ok;
    }
    if (!ok)
        return -1;

    lastCallbackResult = GameInit(moduleTable, this);
    if (lastCallbackResult != 0)
        return -1;

    for (IHJKModule* module : moduleTable) {
        if (module)
            ok = module->SecondInitialize() && ok;
    }
    if (!ok)
        return -1;

    lastCallbackResult = GameSetup();
    return lastCallbackResult != 0 ? -1 : 0;
}

void CHJKWinApp::Shutdown()
{
    CallModules(&IHJKModule::Finalize);
    GameShutdown();
}

int CHJKWinApp::Run()
{
    if (Startup() != 0) {
        Shutdown();
        return 1;
    }

    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // Showing the window activates it; not every video driver reports that as a focus event.
    if (!keepActive)
        active = true;

    CallModules(&IHJKModule::BeginFrame);
    while (!quitRequested) {
        if (active) {
            if (GameFrame() != 0)
                quitRequested = true;
            WaitFrame();
        } else {
            SDL_Delay(1);
            PumpMessage();
            IdleStep();
        }
    }

    Shutdown();
    SDL_ShowCursor(SDL_ENABLE);
    return 0;
}

void CHJKWinApp::PumpMessage()
{
    SDL_PumpEvents();
    // Only quit and window events matter to the application; at most one is handled per call. The
    // modules read device state directly (or through event watches), so the other events are dropped
    // here rather than piling up behind the close request.
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_WINDOWEVENT) > 0)
        WindowProc(window, event);
    // Drops carry a string the receiver frees, so they are taken off the queue, not flushed; the
    // dropped files go to the handler.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_DROPFILE, SDL_DROPCOMPLETE) > 0) {
        if (event.type == SDL_DROPFILE && event.drop.file && fileDropHandler)
            fileDropHandler(event.drop.file);
        SDL_free(event.drop.file);
    }
    SDL_FlushEvents(SDL_SYSWMEVENT, SDL_LASTEVENT);
}

void CHJKWinApp::IdleStep()
{
    CallModules(&IHJKModule::OnIdle);
}

bool CHJKWinApp::WaitFrame()
{
    CallModules(&IHJKModule::EndFrame);

    sched_yield();
    pacer.Wait([](void* self) { static_cast<CHJKWinApp*>(self)->IdleStep(); }, this);

    // Every device is read at one moment, just before the game frame: the pump here brings in the
    // keys that arrived during the wait, and the modules' BeginFrame reads keyboard, mouse and pads.
    PumpMessage();
    CallModules(&IHJKModule::BeginFrame);
    return quitRequested;
}
