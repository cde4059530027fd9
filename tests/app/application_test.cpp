#include "app/CHJKWinApp.h"
#include "app/HJKModuleFactory.h"
#include "fakes/RecordingModule.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Each test runs in a process of its own (one application object per process).

namespace {

std::vector<std::string> calls;
int framesBeforeQuit = 3;
int framesRun = 0;
int gameInitResult = 0;
int slowFrame = -1;
std::vector<double> ratesSeenByFrames;
CHJKWinApp* app = nullptr;
// Runs in the frame wait (the modules' idle hook), standing in for input that arrives while the loop sleeps.
void (*duringWait)() = nullptr;

// Replaces the factory's modules with recording fakes; kind 2 stays empty when asked.
void InstallFakes(int failingKind = -1, bool leaveMovieEmpty = false)
{
    for (int kind = 0; kind < HJK_MODULE_COUNT; ++kind) {
        delete moduleTable[kind];
        moduleTable[kind] =
            (leaveMovieEmpty && kind == 2) ? nullptr : new RecordingModule(calls, kind, kind != failingKind);
    }
    static_cast<RecordingModule*>(moduleTable[0])->onIdle = [] {
        if (duringWait)
            duringWait();
    };
}

std::string Joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& item : list)
        text += item + " ";
    return text;
}

}  // namespace

int GameInit(IHJKModule* modules[4], IHJKApp* application)
{
    EXPECT_EQ(moduleTable, modules);
    EXPECT_EQ(app, application);
    // The modules reach the window and their peers through the application's window interface.
    IHJKAppWindow* window = HJKAppWindowOf(application);
    EXPECT_NE(nullptr, window);
    if (window) {
        EXPECT_EQ(app->GetWindowHandle(), window->GetWindowHandle());
        for (int kind = 0; kind < HJK_MODULE_COUNT; ++kind)
            EXPECT_EQ(moduleTable[kind], window->GetModule(kind));
        EXPECT_EQ(nullptr, window->GetModule(-1));
        EXPECT_EQ(nullptr, window->GetModule(HJK_MODULE_COUNT));
    }
    calls.push_back("GameInit");
    return gameInitResult;
}

int GameSetup()
{
    calls.push_back("GameSetup");
    return 0;
}

int GameFrame()
{
    calls.push_back("GameFrame");
    ratesSeenByFrames.push_back(app->GetFrameRate());
    if (framesRun == slowFrame)
        SDL_Delay(100);
    ++framesRun;
    return framesRun >= framesBeforeQuit ? 1 : 0;
}

int GameShutdown()
{
    calls.push_back("GameShutdown");
    return 0;
}

namespace {

class AppTest : public testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        app = new CHJKWinApp;
        InstallFakes();
        calls.clear();
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
    }
    int Start(const char* name) { return app->Start(nullptr, nullptr, const_cast<char*>(name), 0); }
};

TEST_F(AppTest, RunsHooksAndCallbacksInOrderAndEndsWhenGameFrameAsks)
{
    InstallFakes(-1, true);
    framesBeforeQuit = 2;
    EXPECT_EQ(0, Start("/opt/games/hjk_order_test.bin"));
    std::string expected =
        "Initialize0 Initialize1 Initialize3 GameInit SecondInitialize0 SecondInitialize1 SecondInitialize3 GameSetup "
        "BeginFrame0 BeginFrame1 BeginFrame3 "
        "GameFrame EndFrame0 EndFrame1 EndFrame3 BeginFrame0 BeginFrame1 BeginFrame3 "
        "GameFrame EndFrame0 EndFrame1 EndFrame3 BeginFrame0 BeginFrame1 BeginFrame3 "
        "Finalize0 Finalize1 Finalize3 GameShutdown ";
    EXPECT_EQ(expected, Joined(calls));
}

TEST_F(AppTest, FailingInitializeStillInitialisesTheRestThenFinalisesAllAndCallsGameShutdown)
{
    InstallFakes(1);
    EXPECT_EQ(0, Start("hjk_fail_test"));
    EXPECT_EQ("Initialize0 Initialize1 Initialize2 Initialize3 Finalize0 Finalize1 Finalize2 Finalize3 GameShutdown ",
              Joined(calls));
}

TEST_F(AppTest, NonZeroGameInitStopsStartUpBeforeSecondInitialize)
{
    gameInitResult = 1;
    EXPECT_EQ(0, Start("hjk_gameinit_test"));
    EXPECT_EQ("Initialize0 Initialize1 Initialize2 Initialize3 GameInit Finalize0 Finalize1 Finalize2 Finalize3 "
              "GameShutdown ",
              Joined(calls));
}

TEST_F(AppTest, SecondInstanceOfTheSameNameIsRefused)
{
    const char* directory = getenv("XDG_RUNTIME_DIR");
    std::string path = (directory && *directory) ? std::string(directory) + "/hjk_lock_test.lock"
                                                 : "/tmp/hjk_lock_test-" + std::to_string(getuid()) + ".lock";
    int held = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX | LOCK_NB));

    EXPECT_EQ(-1, Start("hjk_lock_test"));
    EXPECT_TRUE(calls.empty());
    // The entry point asks the same question before it builds anything (by the same file title).
    EXPECT_TRUE(CHJKWinApp::AlreadyRunning("/usr/games/hjk_lock_test.bin"));
    close(held);
    EXPECT_FALSE(CHJKWinApp::AlreadyRunning("/usr/games/hjk_lock_test.bin"));
    EXPECT_FALSE(CHJKWinApp::AlreadyRunning("hjk_lock_test")) << "asking does not keep the lock";
}

TEST_F(AppTest, MissingRuntimeFolderIsNoSecondStart)
{
    const char* saved = getenv("XDG_RUNTIME_DIR");
    std::string previous = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/nonexistent/hjk-runtime", 1);
    // The lock then lives in /tmp; a held one there is still noticed.
    std::string path = "/tmp/hjk_norun_test-" + std::to_string(getuid()) + ".lock";
    EXPECT_FALSE(CHJKWinApp::AlreadyRunning("hjk_norun_test"));
    int held = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX | LOCK_NB));
    EXPECT_TRUE(CHJKWinApp::AlreadyRunning("hjk_norun_test"));
    close(held);
    unlink(path.c_str());
    if (saved)
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(AppTest, FrameRateIsZeroBeforeTheFirstFrameAndNeverCatchesUp)
{
    framesBeforeQuit = 4;
    slowFrame = 1;
    EXPECT_EQ(0.0, app->GetFrameRate());
    EXPECT_EQ(0, Start("hjk_rate_test"));
    ASSERT_EQ(4u, ratesSeenByFrames.size());
    EXPECT_EQ(0.0, ratesSeenByFrames[0]);
    // Frame 1 took 100 ms, so its rate is at most 10; the next frame is not shortened to make up for it.
    // (Where the waits end is shown on a scripted clock in frame_pacer_test.)
    EXPECT_LE(ratesSeenByFrames[2], 10.0);
    EXPECT_LE(ratesSeenByFrames[3], 60.0);
}

TEST_F(AppTest, ZeroOrNegativeRateRemovesThrottling)
{
    // From a 2-second period: a wait still throttled would report at most 0.5 frames per second.
    for (double rate : {0.0, -5.0}) {
        ASSERT_TRUE(app->SetFrameRate(0.5));
        ASSERT_TRUE(app->SetFrameRate(rate));
        app->WaitFrame();
        app->WaitFrame();
        EXPECT_GT(app->GetFrameRate(), 1.0) << rate;
    }
    ASSERT_TRUE(app->SetFrameRate(20.0));
    app->WaitFrame();
    app->WaitFrame();
    EXPECT_LE(app->GetFrameRate(), 20.0);
}

// A quit request (the close button's, or SIGINT's) waiting for the loop.
void PushQuit()
{
    SDL_Event close;
    SDL_zero(close);
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
}

TEST_F(AppTest, CloseRequestEndsTheLoopAfterTheFrame)
{
    framesBeforeQuit = 1000000;
    PushQuit();
    EXPECT_EQ(0, Start("hjk_close_test"));
    EXPECT_EQ(1, framesRun);
    EXPECT_EQ("GameShutdown", calls.back());
}

int closeAsked = 0;

// A close handler that answers false keeps the loop running: the game ends it by its frame's answer.
TEST_F(AppTest, CloseHandlerThatDeclinesLeavesTheEndToTheGame)
{
    framesBeforeQuit = 5;
    closeAsked = 0;
    app->SetCloseHandler([] {
        closeAsked += 1;
        return false;
    });
    PushQuit();
    EXPECT_EQ(0, Start("hjk_close_handler_test"));
    EXPECT_EQ(5, framesRun);
    EXPECT_EQ(1, closeAsked);
    EXPECT_EQ("GameShutdown", calls.back());
}

std::vector<std::string> droppedFiles;

// Files dropped onto the window reach the handler by their path, in the frame they arrive; other
// drops (text, the begin and end of a drop) are taken off the queue and freed.
TEST_F(AppTest, DroppedFilesGoToTheHandler)
{
    framesBeforeQuit = 2;
    droppedFiles.clear();
    app->SetFileDropHandler([](const char* path) { droppedFiles.push_back(path); });
    const struct {
        uint32_t type;
        const char* file;
    } drops[] = {{SDL_DROPBEGIN, nullptr},
                 {SDL_DROPFILE, "/home/kai/Downloads/crystal-run.zip"},
                 {SDL_DROPTEXT, "some text"},
                 {SDL_DROPFILE, "/tmp/two words.zip"},
                 {SDL_DROPCOMPLETE, nullptr}};
    for (const auto& drop : drops) {
        SDL_Event event;
        SDL_zero(event);
        event.type = drop.type;
        event.drop.file = drop.file ? SDL_strdup(drop.file) : nullptr;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }
    EXPECT_EQ(0, Start("hjk_drop_test"));
    EXPECT_EQ((std::vector<std::string>{"/home/kai/Downloads/crystal-run.zip", "/tmp/two words.zip"}), droppedFiles);
    EXPECT_EQ(0, SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_DROPFILE, SDL_DROPCOMPLETE));
}

TEST_F(AppTest, EventArrivingDuringTheWaitIsSeenBeforeTheNextFrame)
{
    // The events are pumped after the wait, just before the devices are read: a close request that
    // arrives while the tenth frame's wait sleeps ends the loop before an eleventh frame runs. (The
    // window's events from showing it, one a frame, are gone by then.)
    framesBeforeQuit = 1000000;
    duringWait = [] {
        static bool sent = false;
        if (sent || framesRun != 10)
            return;
        sent = true;
        PushQuit();
    };
    EXPECT_EQ(0, Start("hjk_wait_event_test"));
    duringWait = nullptr;
    EXPECT_EQ(10, framesRun);
}

TEST_F(AppTest, ObjectsRegisterByTheirKind)
{
    struct Object {
        int32_t kind;
    } first{2}, second{2}, bad{7};
    EXPECT_TRUE(app->RegisterObject(&first));
    EXPECT_TRUE(app->RegisterObject(&second));
    EXPECT_FALSE(app->RegisterObject(&bad));
    EXPECT_TRUE(app->UnregisterObject(&first));
    EXPECT_FALSE(app->UnregisterObject(&first));
    EXPECT_TRUE(app->UnregisterObject(&second));
}

TEST(ModuleFactoryTest, UnknownKindGivesNull)
{
    CHJKModuleFactory factory;
    EXPECT_EQ(nullptr, factory.Create(4));
    EXPECT_EQ(nullptr, factory.Create(0xFFFFFFFFu));
}

}  // namespace
