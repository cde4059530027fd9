#include "fakes/ManualClock.h"
#include "movie/CHJKMoviePlayer.h"
#include "movie/MovieFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

const int64_t kSecond = 10000000;
const int64_t kNsPerTick = 100;
// The player's clock moves in steps of this many nanoseconds while it runs: a little over three to a
// picture, so that steps fall between the pictures' times.
const int64_t kStepNs = 30000000;

// One colour per second of the test movies.
const uint32_t kSecondColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF};

// Waits for a condition the decoder thread brings about; the limit only keeps a broken build from hanging.
bool WaitFor(const std::function<bool()>& done)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

uint32_t PixelAt(const CHJKMovieFrame& frame, int x, int y)
{
    const uint8_t* p = frame.pixels.data() + static_cast<size_t>(y) * frame.pitch + x * 4;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

class MoviePlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
    }

    void TearDown() override
    {
        player.Close();
        std::filesystem::remove_all(folder);
    }

    // Ten frames a second, one colour per second, left half and right half told apart by their blue.
    TestMovie Colours(const char* name, int seconds)
    {
        TestMovie movie;
        movie.path = folder + "/" + name;
        movie.frameCount = seconds * movie.framesPerSecond;
        movie.colour = [](int frame, int x, int) {
            return kSecondColours[frame / 10 % 8] ^ (x >= 32 ? 0x000040u : 0u);
        };
        return movie;
    }

    // Shows the picture due now, waiting until the decoder has delivered one with the given colour.
    bool WaitForColour(uint32_t colour, int tolerance = 0)
    {
        return WaitFor([&] {
            const CHJKMovieFrame* frame = player.UpdateShownFrame();
            return frame && Near(PixelAt(*frame, 0, 0), colour, tolerance);
        });
    }

    void Run()
    {
        player.Run();
        clockRuns = true;
    }
    void Halt()
    {
        player.Halt();
        clockRuns = false;
    }

    // Time passes. While the player's clock runs, it moves in steps, each one taken once the
    // decoder has looked at the time after the previous one, as it does every few milliseconds
    // against the real clock; a halted player's decoder sleeps, and the time simply passes.
    bool Pass(int64_t nanoseconds)
    {
        if (!clockRuns) {
            clock.Advance(nanoseconds);
            return true;
        }
        for (int64_t passed = 0; passed < nanoseconds; passed += kStepNs) {
            if (!clock.AdvanceUntilRead(std::min(kStepNs, nanoseconds - passed)))
                return false;
        }
        return true;
    }

    // Lets the running clock move on until the condition holds (checked after every step); false
    // after a minute of the movie's time without it.
    bool PlayUntil(const std::function<bool()>& done)
    {
        for (int64_t played = 0; !done(); played += kStepNs) {
            if (played > 60 * kSecond * kNsPerTick || !Pass(kStepNs))
                return false;
        }
        return true;
    }

    // Shows the picture due now, letting the clock run until it has the given colour.
    bool PlayUntilColour(uint32_t colour)
    {
        return PlayUntil([&] {
            const CHJKMovieFrame* frame = player.UpdateShownFrame();
            return frame && PixelAt(*frame, 0, 0) == colour;
        });
    }

    std::string folder;
    ManualClock clock;
    CHJKMoviePlayer player{clock};
    bool clockRuns = false;
};

TEST_F(MoviePlayerTest, FilesThatAreNotMoviesDoNotOpen)
{
    std::string garbage = folder + "/garbage.avi";
    FILE* file = fopen(garbage.c_str(), "wb");
    for (int i = 0; i < 4096; ++i)
        fputc((i * 7919) & 0xFF, file);
    fclose(file);
    std::string empty = folder + "/empty.mkv";
    fclose(fopen(empty.c_str(), "wb"));

    for (const std::string& path : {garbage, empty, folder + "/missing.avi", folder}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(-1, player.Open(path.c_str(), 44100));
        EXPECT_FALSE(player.IsOpen());
        EXPECT_EQ(nullptr, player.UpdateShownFrame());
        EXPECT_TRUE(player.HasEnded());
    }
}

TEST_F(MoviePlayerTest, ProtocolNamesAreOrdinaryFileNames)
{
    // Such a name must never reach a protocol or device of the demuxer.
    EXPECT_EQ(-1, player.Open("concat:/dev/zero|/dev/zero", 44100));
    EXPECT_EQ(-1, player.Open("pipe:0", 44100));
}

TEST_F(MoviePlayerTest, FirstPictureIsReadyBeforeTheClockRuns)
{
    TestMovie movie = Colours("colours.avi", 2);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    EXPECT_EQ(64, player.GetWidth());
    EXPECT_EQ(48, player.GetHeight());
    EXPECT_TRUE(player.HasVideo());
    EXPECT_FALSE(player.HasAudio());

    ASSERT_TRUE(WaitForColour(0xFF0000));
    const CHJKMovieFrame* frame = player.UpdateShownFrame();
    EXPECT_EQ(0xFF0040u, PixelAt(*frame, 63, 47));
    Pass(150 * 1000000);
    EXPECT_EQ(0, player.GetPosition());
    EXPECT_FALSE(player.HasEnded());
}

TEST_F(MoviePlayerTest, PlaysToItsEndShowingTheLastPicture)
{
    TestMovie movie = Colours("short.mkv", 1);
    movie.frameCount = 5;
    movie.colour = [](int frame, int, int) { return kSecondColours[frame]; };
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    Run();
    std::vector<uint32_t> seen;
    ASSERT_TRUE(PlayUntil([&] {
        if (const CHJKMovieFrame* frame = player.UpdateShownFrame()) {
            if (seen.empty() || seen.back() != PixelAt(*frame, 0, 0))
                seen.push_back(PixelAt(*frame, 0, 0));
        }
        return player.HasEnded();
    }));
    EXPECT_GE(player.GetPosition(), kSecond / 2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(0xFF0000u, seen.front());
    EXPECT_EQ(kSecondColours[4], seen.back());
}

TEST_F(MoviePlayerTest, SeekWhileHaltedShowsTheTargetWithoutRunning)
{
    TestMovie movie = Colours("seek.avi", 7);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    ASSERT_TRUE(WaitForColour(kSecondColours[0]));

    player.Seek(5 * kSecond);
    ASSERT_TRUE(WaitForColour(kSecondColours[5]));
    Pass(200 * 1000000);
    EXPECT_EQ(5 * kSecond, player.GetPosition());
    EXPECT_EQ(kSecondColours[5], PixelAt(*player.UpdateShownFrame(), 0, 0));

    player.Seek(2 * kSecond + kSecond / 2);
    ASSERT_TRUE(WaitForColour(kSecondColours[2]));
    Run();
    ASSERT_TRUE(PlayUntilColour(kSecondColours[3]));
    EXPECT_GT(player.GetPosition(), 3 * kSecond);
}

TEST_F(MoviePlayerTest, SeekBeyondTheEndEndsOnceRunning)
{
    TestMovie movie = Colours("beyond.avi", 1);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    player.Seek(60 * kSecond);
    Run();
    EXPECT_TRUE(PlayUntil([&] { return player.HasEnded(); }));
}

TEST_F(MoviePlayerTest, PositionsOutsideTheMovieAreKeptInRange)
{
    TestMovie movie = Colours("range.avi", 1);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    player.Seek(-5 * kSecond);
    EXPECT_EQ(0, player.GetPosition());
    ASSERT_TRUE(WaitForColour(kSecondColours[0]));

    player.Seek(INT64_MAX);
    Run();
    EXPECT_TRUE(PlayUntil([&] { return player.HasEnded(); }));
    EXPECT_GT(player.GetPosition(), 0);
}

TEST_F(MoviePlayerTest, AStalledGameSeesThePictureDueNow)
{
    // The main thread misses presents for a while: the next one shows what is due, not the backlog.
    TestMovie movie = Colours("stall.avi", 3);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    ASSERT_TRUE(WaitForColour(kSecondColours[0]));
    Run();
    ASSERT_TRUE(Pass(1300 * 1000000));
    const CHJKMovieFrame* frame = player.UpdateShownFrame();
    ASSERT_NE(nullptr, frame);
    // 1.3 s have passed: a picture of a later second, the one of its time.
    EXPECT_GE(frame->time, kSecond);
    EXPECT_EQ(kSecondColours[frame->time / kSecond], PixelAt(*frame, 0, 0));
}

TEST_F(MoviePlayerTest, HaltKeepsThePosition)
{
    TestMovie movie = Colours("halt.avi", 3);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    Run();
    ASSERT_TRUE(PlayUntil([&] { return player.GetPosition() > kSecond / 5; }));
    Halt();
    int64_t kept = player.GetPosition();
    Pass(150 * 1000000);
    EXPECT_EQ(kept, player.GetPosition());
    Run();
    EXPECT_TRUE(PlayUntil([&] { return player.GetPosition() > kept; }));
}

TEST_F(MoviePlayerTest, EndsEvenWhenNobodyTakesThePictures)
{
    // Without a consumer the decoder must still reach the end instead of waiting for free frames.
    TestMovie movie = Colours("unwatched.avi", 1);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    Run();
    EXPECT_TRUE(PlayUntil([&] { return player.HasEnded(); }));
}

TEST_F(MoviePlayerTest, LossyVideoSeeksFromAKeyFrame)
{
    TestMovie movie = Colours("lossy.mkv", 4);
    movie.videoCodec = "mpeg4";
    movie.keyFrameInterval = 25;
    movie.width = 64;
    movie.colour = [](int frame, int, int) { return kSecondColours[frame / 10]; };
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    ASSERT_TRUE(WaitForColour(kSecondColours[0], 12));
    // 3.2 s lies after the key frame at 2.5 s: its successors must be decoded and skipped.
    player.Seek(3 * kSecond + 2 * kSecond / 10);
    EXPECT_TRUE(WaitForColour(kSecondColours[3], 12));
}

// Sound: a level per second, so what comes out tells where in the movie it is from.
class MovieSoundTest : public MoviePlayerTest {
protected:
    TestMovie Levels(const char* name, bool withVideo)
    {
        TestMovie movie = Colours(name, 4);
        if (!withVideo)
            movie.videoCodec.clear();
        movie.audioCodec = "pcm_s16le";
        movie.audioSeconds = 4.0;
        int rate = movie.audioRate;
        movie.sound = [rate](int64_t sample) { return static_cast<int16_t>(4096 * (1 + sample / rate)); };
        return movie;
    }

    // The level of the sound mixed now, pulled at the pace of a real output (512 frames are 11.6 ms).
    float MixedLevel()
    {
        Pass(11600000);
        std::vector<float> out(2 * 512, 0.0f);
        player.MixInto(out.data(), 512, 44100);
        return out[2 * 400];
    }

    // The level of the second of two pulls running whose sound passes the test (the second is past
    // the resampler's first samples), or 0 when none comes. The manual clock moves on far faster than
    // a real output pulls, so a pull may still find the decoder catching up after a seek.
    float WaitForLevel(const std::function<bool(float)>& accept)
    {
        bool previousPassed = false;
        float level = 0.0f;
        bool found = PlayUntil([&] {
            level = MixedLevel();
            bool passed = accept(level);
            bool twice = passed && previousPassed;
            previousPassed = passed;
            return twice;
        });
        return found ? level : 0.0f;
    }
};

TEST_F(MovieSoundTest, SoundFollowsTheClock)
{
    for (bool withVideo : {true, false}) {
        SCOPED_TRACE(withVideo ? "with video" : "sound only");
        TestMovie movie = Levels(withVideo ? "levels.mkv" : "levels-only.mkv", withVideo);
        ASSERT_EQ(0, WriteTestMovie(movie));
        ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
        EXPECT_TRUE(player.HasAudio());
        EXPECT_EQ(withVideo, player.HasVideo());

        // A halted clock mixes nothing.
        Pass(100 * 1000000);
        EXPECT_EQ(0.0f, MixedLevel());

        player.Seek(2 * kSecond);
        Run();
        EXPECT_NEAR(3 * 4096 / 32768.0, WaitForLevel([](float level) { return level != 0.0f; }), 0.01);

        Halt();
        EXPECT_EQ(0.0f, MixedLevel());
        player.Close();
    }
}

TEST_F(MovieSoundTest, SeekingBackInASoundOnlyMovieRefillsTheSound)
{
    TestMovie movie = Levels("back.mkv", false);
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    player.Seek(3 * kSecond);
    Run();
    EXPECT_NEAR(4 * 4096 / 32768.0, WaitForLevel([](float level) { return level != 0.0f; }), 0.01);

    player.Seek(kSecond);
    float level = WaitForLevel([](float mixed) { return mixed != 0.0f && mixed < 0.45f; });
    EXPECT_NEAR(2 * 4096 / 32768.0, level, 0.01);
}

TEST_F(MovieSoundTest, ASoundOnlyMovieEnds)
{
    TestMovie movie = Levels("short-sound.mkv", false);
    movie.audioSeconds = 0.5;
    ASSERT_EQ(0, WriteTestMovie(movie));
    ASSERT_EQ(0, player.Open(movie.path.c_str(), 44100));
    Run();
    EXPECT_TRUE(PlayUntil([&] { return player.HasEnded(); }));
    EXPECT_GE(player.GetPosition(), kSecond / 2);
}

}  // namespace
