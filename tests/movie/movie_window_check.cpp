// Manual check: plays a generated movie in a rectangle of the game's window over a drawn frame and
// takes a screenshot of the X display (run under xvfb-run; needs xwd and ImageMagick's convert).
//   xvfb-run -a -s "-screen 0 800x600x24" ./movie_window_check shot.png
#include "fakes/FakeWinApp.h"
#include "graphics/CHJKDxDraw.h"
#include "movie/CHJKDxMovie.h"
#include "movie/MovieFixture.h"
#include "sound/CHJKWinDirectSound7.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

// Colour bars with a white square crossing them, and a 440 Hz tone.
TestMovie BarsMovie(const std::string& folder)
{
    TestMovie movie;
    movie.path = folder + "/bars.mkv";
    movie.videoCodec = "mpeg4";
    movie.width = 320;
    movie.height = 240;
    movie.framesPerSecond = 30;
    movie.frameCount = 150;
    movie.colour = [](int frame, int x, int y) {
        static const uint32_t bars[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0, 0x101010};
        int squareX = frame * 2 % 280;
        if (x >= squareX && x < squareX + 40 && y >= 100 && y < 140)
            return 0xFFFFFFu;
        return bars[x * 8 / 320];
    };
    movie.audioCodec = "pcm_s16le";
    movie.audioSeconds = 5.0;
    movie.sound = [](int64_t sample) { return static_cast<int16_t>(6000 * std::sin(sample * 2 * M_PI * 440 / 22050)); };
    return movie;
}

void Frame(CHJKDxDraw& draw, std::initializer_list<IHJKModule*> modules)
{
    for (IHJKModule* module : modules)
        module->BeginFrame();
    draw.Clear();
    // Something of a game behind the movie: a striped floor and a frame around the video window.
    for (int y = 0; y < 480; y += 40)
        draw.Renderer2d->FillRect(0, y, 640, 20, 0xFF283848);
    draw.Renderer2d->FillRect(150, 110, 340, 260, 0xFFE0A020);
    for (IHJKModule* module : modules)
        module->EndFrame();
    SDL_PumpEvents();
    SDL_Delay(16);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* shot = argc > 1 ? argv[1] : "movie_window.png";
    std::string folder = MakeTempFolder();
    TestMovie movie = BarsMovie(folder);
    if (WriteTestMovie(movie) != 0) {
        fprintf(stderr, "could not write %s\n", movie.path.c_str());
        return 1;
    }

    FakeWinApp app;
    if (app.Start() != 0)
        return 1;
    SDL_ShowWindow(app.GetWindowHandle());
    CHJKDxDraw draw;
    CHJKDxMovie player;
    CHJKWinDirectSound7 sound;
    app.modules[HJK_MODULE_DRAW] = &draw;
    app.modules[HJK_MODULE_MOVIE] = &player;
    app.modules[HJK_MODULE_SOUND] = &sound;
    std::initializer_list<IHJKModule*> modules = {&draw, &player, &sound};
    for (IHJKModule* module : modules) {
        if (!module->Initialize(&app))
            return 1;
    }
    for (IHJKModule* module : modules) {
        if (!module->SecondInitialize())
            return 1;
    }
    draw.SetClearColor(0xFF102030);

    long width = 0, height = 0;
    player.Load(movie.path.c_str(), &width, &height);
    player.Play(160, 120, 320, 240, 0, 0, static_cast<int>(width), static_cast<int>(height));
    for (int frame = 0; frame < 90; ++frame)
        Frame(draw, modules);

    std::string command = std::string("xwd -root -silent | convert xwd:- ") + shot;
    int result = system(command.c_str());
    printf("state %d, screenshot %s (%s)\n", player.GetState(), shot, result == 0 ? "taken" : "failed");

    while (player.GetState() == 2)
        Frame(draw, modules);
    printf("state after the end %d\n", player.GetState());
    for (IHJKModule* module : modules)
        module->Finalize();
    std::filesystem::remove_all(folder);
    return 0;
}
