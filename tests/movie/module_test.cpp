/*
 * Tests the movie module alone, on a manual clock, with a software renderer standing where the
 * draw module would be. The tests write colour-coded movies, and StepUntil alternates BeginFrame
 * and a present until a pixel or the player's state meets a condition. Results are read from three
 * places: the picture's pixels, the text of report.html and GetState, where 0 is nothing loaded, 1
 * loaded or stopped, 2 playing and 3 paused. Operations return 0 even when they are ignored or the
 * file cannot be rendered, so the tests look at state, size and log to tell the difference.
 */
#include "fakes/FakeWinApp.h"
#include "fakes/LogFile.h"
#include "movie/CHJKDxMovie.h"
#include "movie/MovieFixture.h"
#include "movie/MovieFrames.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Movie positions count units of 100 nanoseconds, so this is one second.
const int64_t kSecond = 10000000;
// Differs from each movie colour in both halves, so a pixel of this value means that no picture
// was drawn there.
const uint32_t kBackground = 0x203040;
// Indexed by the second of the movie, so a pixel's colour tells the playing position; the sequence
// repeats after eight seconds.
const uint32_t kSecondColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF};

std::string ReadLog()
{
    return ReadWholeFile("report.html");
}

// The log keeps a line's head and message in two columns.
bool LogHas(const std::string& log, const std::string& head, const std::string& message)
{
    return log.find(LogEntry(head, message)) != std::string::npos;
}

// The game's picture as the draw module hands it to the overlay: a 640 x 480 software renderer.
class Picture {
public:
    Picture()
    {
        // The software renderer draws straight into this surface, so the tests need no window or
        // display.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    ~Picture()
    {
        // The renderer goes first because it still refers to the surface.
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }

    // One present: the game's frame is the background, the movie draws over it.
    void Present(CHJKDxMovie& movie)
    {
        SDL_SetRenderDrawColor(renderer, (kBackground >> 16) & 0xFF, (kBackground >> 8) & 0xFF, kBackground & 0xFF,
                               0xFF);
        SDL_RenderClear(renderer);
        movie.DrawVideo(renderer);
        // Pixels are read back after the movie has drawn, so At sees this present until the next
        // one. The row pitch is in bytes, four to a pixel.
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, 640 * 4);
    }

    // Coordinates are not checked: x must be 0 to 639 and y 0 to 479. Alpha is dropped to compare
    // with 0xRRGGBB values.
    uint32_t At(int x, int y) const { return pixels[y * 640 + x] & 0xFFFFFF; }

    SDL_Renderer* renderer = nullptr;

private:
    SDL_Surface* surface = nullptr;
    uint32_t pixels[640 * 480] = {};
};

// Gives each test a fresh log, temporary folder and initialized player. No draw or sound module is
// registered in app, so the picture is seen only through Picture.
class MovieModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        CHJKDebugOut().CreateLog();
        folder = MakeTempFolder();
        // An empty name means the folder could not be made, and the paths built from it would then
        // start at the file system's root.
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(movie.Initialize(&app));
        ASSERT_TRUE(movie.SecondInitialize());
    }

    void TearDown() override
    {
        // Runs before the folder is deleted, so the player lets go of its movie first. Tests that
        // finalize the player themselves reach this as a second call, which has to be harmless.
        movie.Finalize();
        std::filesystem::remove_all(folder);
    }

    // Ten frames a second, one colour per second; the right half's blue differs from the left's.
    std::string WriteColours(const char* name, int seconds)
    {
        TestMovie spec;
        spec.path = folder + "/" + name;
        spec.frameCount = seconds * spec.framesPerSecond;
        // Frame 25 falls in second 2 and is blue, 0x0000FF; on the right half the XOR makes it
        // 0x0000BF. Dividing by 10 relies on the default ten frames a second.
        spec.colour = [](int frame, int x, int) { return kSecondColours[frame / 10 % 8] ^ (x >= 32 ? 0x000040u : 0u); };
        // A fatal ASSERT can only be used in a function returning void, so a failed write is
        // recorded here and the path is still returned.
        EXPECT_EQ(0, WriteTestMovie(spec));
        return spec.path;
    }

    // Runs frame steps (begin frame, present) until done.
    bool StepUntil(const std::function<bool()>& done)
    {
        // The condition is checked after each present, so it sees the picture and the state of the
        // same step. The result is false if a minute of clock time passes first.
        return FramesUntil(
            clock, movie,
            [&] {
                movie.BeginFrame();
                picture.Present(movie);
            },
            done);
    }

    // Must stay above movie, which is constructed with it and is destroyed before it.
    ManualClock clock;
    FakeWinApp app;
    CHJKDxMovie movie{clock};
    Picture picture;
    std::string folder;
};

TEST_F(MovieModuleTest, NothingHappensBeforeALoad)
{
    EXPECT_EQ(0, movie.GetState());
    // Without a movie each operation reports success and changes nothing; the last check makes
    // sure that Play did not even write a log line.
    EXPECT_EQ(0, movie.Play(0, 0, 640, 480, 0, 0, 64, 48));
    EXPECT_EQ(0, movie.Pause());
    EXPECT_EQ(0, movie.Resume());
    EXPECT_EQ(0, movie.SetPosition(kSecond));
    EXPECT_EQ(0, movie.Stop());
    EXPECT_EQ(0, movie.GetState());
    picture.Present(movie);
    EXPECT_EQ(kBackground, picture.At(10, 10));
    EXPECT_EQ(std::string::npos, ReadLog().find("CHJKDxMovie::Play"));
}

TEST_F(MovieModuleTest, LoadReportsTheSizeAndLogsEachStep)
{
    std::string path = WriteColours("size.avi", 1);
    long width = 0, height = 0;
    EXPECT_EQ(0, movie.Load(path.c_str(), &width, &height));
    EXPECT_EQ(1, movie.GetState());
    EXPECT_EQ(64, width);
    EXPECT_EQ(48, height);

    std::string log = ReadLog();
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::SecondInitialize", ":Succeeded"));
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Load", ": Begin"));
    EXPECT_TRUE(LogHas(log, "", ": RenderFile Succeeded"));
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Load", ":Succeeded"));
    // This application has no window and there is no draw module to show the picture.
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::FirstInitialize", ":SetProp Error"));
    EXPECT_TRUE(LogHas(log, "", ": SetWindowsHookEx Failed"));
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Load", ": put_Owner Failed"));
    // The steps must also be logged in this order. The last search includes the end of the Load
    // heading, because SecondInitialize has already logged a success of its own.
    EXPECT_LT(log.find(": Begin"), log.find(": RenderFile Succeeded"));
    EXPECT_LT(log.find(": RenderFile Succeeded"), log.find("Load</span><span class=\"sec2\">:Succeeded"));
}

TEST_F(MovieModuleTest, StateMachineIgnoresOperationsOutOfTheirState)
{
    std::string path = WriteColours("states.avi", 3);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));

    // One operation and the state it must leave behind. The steps share a single player, so each
    // starts from the state the previous one left and their order matters.
    struct Step {
        const char* name;
        std::function<int()> operation;
        int expectedState;
    };
    const Step steps[] = {
        {"Pause when loaded", [&] { return movie.Pause(); }, 1},
        {"Resume when loaded", [&] { return movie.Resume(); }, 1},
        {"Play", [&] { return movie.Play(0, 0, 64, 48, 0, 0, 64, 48); }, 2},
        {"Resume when playing", [&] { return movie.Resume(); }, 2},
        {"Pause", [&] { return movie.Pause(); }, 3},
        {"Pause when paused", [&] { return movie.Pause(); }, 3},
        {"Resume", [&] { return movie.Resume(); }, 2},
        {"Stop", [&] { return movie.Stop(); }, 1},
        {"Stop when stopped", [&] { return movie.Stop(); }, 1},
        {"SetPosition when stopped", [&] { return movie.SetPosition(kSecond); }, 1},
        {"Play again", [&] { return movie.Play(0, 0, 64, 48, 0, 0, 64, 48); }, 2},
        {"Play when playing", [&] { return movie.Play(0, 0, 64, 48, 0, 0, 64, 48); }, 2},
        {"Pause again", [&] { return movie.Pause(); }, 3},
        {"Play when paused", [&] { return movie.Play(0, 0, 64, 48, 0, 0, 64, 48); }, 2},
    };
    // The clock is not moved here, so the three-second movie cannot run out between steps. Play on
    // a paused movie resumes it, while a repeated or misplaced call returns 0 and leaves the state
    // alone.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(0, step.operation());
        EXPECT_EQ(step.expectedState, movie.GetState());
    }
    EXPECT_TRUE(movie.Finalize());
    EXPECT_EQ(0, movie.GetState());
}

TEST_F(MovieModuleTest, PictureFillsTheVideoWindowWithTheSourceRectangle)
{
    std::string path = WriteColours("window.avi", 2);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));

    // A window on the screen, the part of the video to show in it and the one colour expected.
    // Zero in inside means both halves are visible and are checked separately.
    struct Case {
        const char* name;
        int x, y, width, height, srcX, srcY, srcWidth, srcHeight;
        uint32_t inside;
    };
    const Case cases[] = {
        {"whole video, doubled", 100, 50, 128, 96, 0, 0, 64, 48, 0},
        {"right half only", 300, 200, 96, 120, 32, 0, 32, 48, 0xFF0040},
        {"left half only", 10, 300, 50, 50, 0, 0, 32, 48, 0xFF0000},
        {"source outside the video keeps the last source", 400, 100, 80, 80, 60, 0, 32, 48, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the second case on, this is a Play on a paused movie that also has to move the
        // window and change the source.
        ASSERT_EQ(0, movie.Play(c.x, c.y, c.width, c.height, c.srcX, c.srcY, c.srcWidth, c.srcHeight));
        // Pausing holds the movie in its first second, so red is the expected base colour however
        // many steps the picture takes to arrive.
        ASSERT_EQ(0, movie.Pause());
        // Each window's first corner lies outside the previous window, so a pixel other than
        // background there shows that the new position is in use.
        ASSERT_TRUE(StepUntil([&] { return picture.At(c.x + 1, c.y + 1) != kBackground; }));
        // In the last case the source would span columns 60 to 92 of a 64-wide video. It is
        // refused, so the left half from the case before stays in use and both corners are plain
        // red.
        if (c.inside) {
            EXPECT_EQ(c.inside, picture.At(c.x + 1, c.y + 1));
            EXPECT_EQ(c.inside, picture.At(c.x + c.width - 2, c.y + c.height - 2));
        } else {
            EXPECT_EQ(0xFF0000u, picture.At(c.x + 2, c.y + c.height / 2));
            EXPECT_EQ(0xFF0040u, picture.At(c.x + c.width - 2, c.y + c.height / 2));
        }
        // The window's right and bottom edges are exclusive: the first case covers x 100 to 227
        // and y 50 to 145, so 99, 49, 228 and 146 must still be background.
        EXPECT_EQ(kBackground, picture.At(c.x - 1, c.y + 1));
        EXPECT_EQ(kBackground, picture.At(c.x + 1, c.y - 1));
        EXPECT_EQ(kBackground, picture.At(c.x + c.width, c.y + c.height - 1));
        EXPECT_EQ(kBackground, picture.At(c.x + c.width - 1, c.y + c.height));
    }
}

TEST_F(MovieModuleTest, StopHidesThePicture)
{
    std::string path = WriteColours("hide.avi", 2);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    ASSERT_TRUE(StepUntil([&] { return picture.At(5, 5) != kBackground; }));
    movie.Stop();
    // Presented without a BeginFrame in between, so the picture has to vanish by Stop alone.
    picture.Present(movie);
    EXPECT_EQ(kBackground, picture.At(5, 5));
    EXPECT_EQ(1, movie.GetState());
}

TEST_F(MovieModuleTest, PlayingToTheEndReturnsToLoaded)
{
    std::string path = WriteColours("end.avi", 1);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    bool sawLastSecond = false;
    ASSERT_TRUE(StepUntil([&] {
        // Counts only while the player is still playing. A one-second movie has just the first
        // colour, so seeing it proves the movie was shown before it ended.
        if (movie.GetState() == 2 && picture.At(5, 5) == kSecondColours[0])
            sawLastSecond = true;
        return movie.GetState() != 2;
    }));
    EXPECT_TRUE(sawLastSecond);
    EXPECT_EQ(1, movie.GetState());
    picture.Present(movie);
    EXPECT_EQ(kBackground, picture.At(5, 5));
}

TEST_F(MovieModuleTest, SetPositionWhilePausedMovesWithoutPlaying)
{
    std::string path = WriteColours("paused.avi", 7);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    ASSERT_EQ(0, movie.Pause());
    // Five seconds in, where colour 5 begins. The movie was paused straight after Play, so the new
    // picture has to appear without playback.
    ASSERT_EQ(0, movie.SetPosition(50000000));
    EXPECT_EQ(3, movie.GetState());
    ASSERT_TRUE(StepUntil([&] { return picture.At(5, 5) == kSecondColours[5]; }));
    // A while later it has not moved on.
    int frames = 0;
    // Runs 73 steps, about 1.2 seconds of clock time. A colour lasts one second, so a movie that
    // had moved on would be showing colour 6 by now.
    StepUntil([&] { return ++frames > 72; });
    EXPECT_EQ(3, movie.GetState());
    EXPECT_EQ(kSecondColours[5], picture.At(5, 5));

    ASSERT_EQ(0, movie.Resume());
    EXPECT_TRUE(StepUntil([&] { return picture.At(5, 5) == kSecondColours[6]; }));
}

TEST_F(MovieModuleTest, SetPositionWhilePlayingGoesOnFromThere)
{
    std::string path = WriteColours("jump.avi", 5);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    ASSERT_EQ(0, movie.SetPosition(3 * kSecond));
    // Waits for second 4 and not for second 3, the target itself, so playback has to carry on
    // after the jump.
    EXPECT_TRUE(StepUntil([&] { return picture.At(5, 5) == kSecondColours[4]; }));
    EXPECT_EQ(2, movie.GetState());
}

TEST_F(MovieModuleTest, AFileThatCannotBeDecodedStillLoadsAndShowsNothing)
{
    std::string path = folder + "/corrupt.avi";
    FILE* file = fopen(path.c_str(), "wb");
    fputs("RIFF\x10\x00\x00\x00"
          "AVI LIST this is not a movie at all",
          file);
    fclose(file);

    // Starting at -1 shows that Load writes the zeros itself when there is no video.
    long width = -1, height = -1;
    EXPECT_EQ(0, movie.Load(path.c_str(), &width, &height));
    EXPECT_EQ(1, movie.GetState());
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    std::string log = ReadLog();
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Load", ": RenderFile Failed"));
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Load", ":Succeeded"));

    // Play moves to the playing state even though nothing could be rendered; only the following
    // frame step finds that there is nothing to play.
    EXPECT_EQ(0, movie.Play(0, 0, 640, 480, 0, 0, 64, 48));
    EXPECT_EQ(2, movie.GetState());
    picture.Present(movie);
    EXPECT_EQ(kBackground, picture.At(5, 5));
    // With nothing to play, the next frame step ends playback.
    movie.BeginFrame();
    EXPECT_EQ(1, movie.GetState());
}

TEST_F(MovieModuleTest, ACutOffFilePlaysWhatItHasAndEnds)
{
    std::string path = WriteColours("cut.mkv", 3);
    // Half the file keeps the header and the first pictures, so the load succeeds and the missing
    // rest has to count as the end of the movie, not as an error.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    EXPECT_TRUE(LogHas(ReadLog(), "", ": RenderFile Succeeded"));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    bool sawPicture = false;
    ASSERT_TRUE(StepUntil([&] {
        // Latches the result, since the picture is gone again by the time the state returns to 1.
        sawPicture = sawPicture || picture.At(5, 5) == kSecondColours[0];
        return movie.GetState() == 1;
    }));
    EXPECT_TRUE(sawPicture);
}

TEST_F(MovieModuleTest, FileNamesAreUtf8WithinAHundredUnits)
{
    // These files do exist on disk, so a load that fails for one of them is down to its name and
    // not to a missing file.
    WriteColours(u8"動画.avi", 1);
    WriteColours((std::string(95, 'a') + ".avi").c_str(), 1);
    WriteColours("\x93\xae\x89\xe6.avi", 1);  // a Shift-JIS name is not UTF-8
    ASSERT_EQ(0, movie.SetDirectory((folder + "/").c_str()));

    struct Case {
        std::string name;
        bool renders;
    };
    // The long name is 99 characters on its own. The folder and its slash add 22, which makes 121
    // and passes the limit.
    const Case cases[] = {
        {u8"動画.avi", true},
        {std::string(95, 'a') + ".avi", false},  // with the folder it passes a hundred units
        {"\x93\xae\x89\xe6.avi", false},
        {"missing.avi", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case keeps an earlier success from being found in a later, failing
        // one.
        CHJKDebugOut().CreateLog();
        long width = 0;
        EXPECT_EQ(0, movie.Load(c.name.c_str(), &width, nullptr));
        EXPECT_EQ(1, movie.GetState());
        EXPECT_EQ(c.renders ? 64 : 0, width);
        EXPECT_EQ(c.renders, LogHas(ReadLog(), "", ": RenderFile Succeeded"));
    }
}

TEST_F(MovieModuleTest, DirectoryPrefixesTheFileName)
{
    WriteColours("prefixed.avi", 1);
    long width = 0;
    // No directory is set yet, so the name is looked up from the working directory, where the file
    // is not.
    movie.Load("prefixed.avi", &width, nullptr);
    EXPECT_EQ(0, width);

    // The directory is put in front of the name as it stands, so it has to bring its own trailing
    // slash.
    EXPECT_EQ(0, movie.SetDirectory((folder + "/").c_str()));
    movie.Load("prefixed.avi", &width, nullptr);
    EXPECT_EQ(64, width);

    // A directory that does not fit is refused and the old one stays.
    EXPECT_EQ(-1, movie.SetDirectory(std::string(300, 'x').c_str()));
    EXPECT_EQ(-1, movie.SetDirectory(nullptr));
    // Reset so that the 64 below can only come from this load, made through the directory that was
    // kept.
    width = 0;
    movie.Load("prefixed.avi", &width, nullptr);
    EXPECT_EQ(64, width);
}

TEST_F(MovieModuleTest, DataPathsAreWrittenWithBackslashes)
{
    // These paths are relative to the working directory, because the test is about relative data
    // paths and not about the temporary folder.
    std::filesystem::create_directories("data/movie");
    TestMovie clip;
    clip.path = "data/movie/clip.avi";
    clip.colour = [](int, int, int) { return 0x00FF00u; };
    ASSERT_EQ(0, WriteTestMovie(clip));
    long width = 0;
    // The file was written with forward slashes, so finding it under this name means the
    // backslashes were converted. The second half checks the same for SetDirectory.
    EXPECT_EQ(0, movie.Load("data\\movie\\clip.avi", &width, nullptr));
    EXPECT_EQ(64, width);
    EXPECT_EQ(0, movie.SetDirectory("data\\movie\\"));
    width = 0;
    EXPECT_EQ(0, movie.Load("clip.avi", &width, nullptr));
    EXPECT_EQ(64, width);
}

TEST_F(MovieModuleTest, ASecondLoadReplacesTheMovie)
{
    std::string first = WriteColours("first.avi", 2);
    // Size and colour differ from the first movie's, so neither the reported size nor the picture
    // can be mistaken for it.
    TestMovie wide;
    wide.path = folder + "/second.mkv";
    wide.width = 80;
    wide.height = 40;
    wide.colour = [](int, int, int) { return 0x00FF00u; };
    ASSERT_EQ(0, WriteTestMovie(wide));

    ASSERT_EQ(0, movie.Load(first.c_str(), nullptr, nullptr));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    ASSERT_TRUE(StepUntil([&] { return picture.At(5, 5) == kSecondColours[0]; }));

    long width = 0, height = 0;
    // Loading while the first movie plays ends that playback: the state is back at 1 and nothing
    // is shown until the next Play.
    ASSERT_EQ(0, movie.Load(wide.path.c_str(), &width, &height));
    EXPECT_EQ(1, movie.GetState());
    EXPECT_EQ(80, width);
    EXPECT_EQ(40, height);
    ASSERT_EQ(0, movie.Play(0, 0, 80, 40, 0, 0, 80, 40));
    // Column 75 lies outside the first movie's 64-wide window, so the green there has to come from
    // the second movie.
    EXPECT_TRUE(StepUntil([&] { return picture.At(75, 35) == 0x00FF00u; }));
}

TEST_F(MovieModuleTest, FinalizeWhilePlayingStopsAndReleases)
{
    std::string path = WriteColours("final.avi", 3);
    ASSERT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    ASSERT_EQ(0, movie.Play(0, 0, 64, 48, 0, 0, 64, 48));
    ASSERT_TRUE(StepUntil([&] { return picture.At(5, 5) != kBackground; }));
    // Called in the middle of playback, with no Stop before it, so Finalize has to end playback
    // itself. The present that follows must already show only the background.
    EXPECT_TRUE(movie.Finalize());
    EXPECT_EQ(0, movie.GetState());
    picture.Present(movie);
    EXPECT_EQ(kBackground, picture.At(5, 5));
    std::string log = ReadLog();
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Finalize", ":Begin"));
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Finalize", ":Succeeded"));

    // The player is created once per run: after Finalize nothing renders any more.
    CHJKDebugOut().CreateLog();
    // Load still returns 0 and moves to state 1, as for an unreadable file; only the log shows
    // that nothing was rendered.
    EXPECT_EQ(0, movie.Load(path.c_str(), nullptr, nullptr));
    EXPECT_EQ(1, movie.GetState());
    EXPECT_TRUE(LogHas(ReadLog(), "CHJKDxMovie::Load", ": RenderFile Failed"));
}

TEST(MovieModuleLifecycle, FinalizeWithoutLoadOnlyLogs)
{
    CHJKDebugOut().CreateLog();
    // Built without a clock argument, unlike the fixture's player, so this also covers the default
    // constructor.
    CHJKDxMovie movie;
    FakeWinApp app;
    EXPECT_TRUE(movie.Initialize(&app));
    EXPECT_TRUE(movie.SecondInitialize());
    // The frame hooks must report success with no movie loaded, since the frame loop calls them
    // whether or not one is playing.
    EXPECT_TRUE(movie.BeginFrame());
    EXPECT_TRUE(movie.EndFrame());
    EXPECT_TRUE(movie.Finalize());
    EXPECT_EQ(0, movie.GetState());
    std::string log = ReadLog();
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Finalize", ":Begin"));
    EXPECT_TRUE(LogHas(log, "CHJKDxMovie::Finalize", ":Succeeded"));
    EXPECT_EQ(std::string::npos, log.find("CHJKDxMovie::Load"));
}

TEST(MovieModuleLifecycle, LoadWithoutSecondInitializeFailsToRender)
{
    CHJKDebugOut().CreateLog();
    CHJKDxMovie movie;
    // The player comes from SecondInitialize, which has not run here. Load must cope with its
    // absence and end as it does for a file it cannot render: 0 returned, state 1 and a failure in
    // the log.
    EXPECT_EQ(0, movie.Load("anything.avi", nullptr, nullptr));
    EXPECT_EQ(1, movie.GetState());
    EXPECT_TRUE(LogHas(ReadLog(), "CHJKDxMovie::Load", ": RenderFile Failed"));
}

}  // namespace
