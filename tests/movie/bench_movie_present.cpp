// Main-thread cost of showing a movie: what one present spends taking the due picture, uploading it
// and drawing the video window, for a 640 x 480 movie at 60 pictures a second. Also counts how many
// of the movie's pictures reached the screen (the decoder skips pictures it cannot deliver in time).
#include "movie/CHJKDxMovie.h"
#include "movie/MovieFixture.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

int main()
{
    std::string folder = MakeTempFolder();
    TestMovie movie;
    movie.path = folder + "/bench.mkv";
    movie.videoCodec = "mpeg4";
    movie.width = 640;
    movie.height = 480;
    movie.framesPerSecond = 60;
    movie.frameCount = 300;
    movie.keyFrameInterval = 60;
    movie.colour = [](int frame, int x, int y) {
        return static_cast<uint32_t>(((x + frame * 4) & 0xFF) << 16 | ((y + frame) & 0xFF) << 8 | frame % 200);
    };
    if (WriteTestMovie(movie) != 0)
        return 1;

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    CHJKDxMovie player;
    player.SecondInitialize();
    player.Load(movie.path.c_str(), nullptr, nullptr);
    player.Play(0, 0, 640, 480, 0, 0, 640, 480);

    std::vector<double> costs;
    uint32_t lastPixel = 0;
    int distinct = 0;
    auto next = std::chrono::steady_clock::now();
    while (player.GetState() == 2) {
        auto start = std::chrono::steady_clock::now();
        player.BeginFrame();
        player.DrawVideo(renderer);
        costs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        SDL_RenderFlush(renderer);
        uint32_t pixel = static_cast<uint32_t*>(surface->pixels)[0];
        if (pixel != lastPixel) {
            ++distinct;
            lastPixel = pixel;
        }
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    std::sort(costs.begin(), costs.end());
    double sum = 0;
    for (double cost : costs)
        sum += cost;
    printf("presents %zu, main-thread cost per present: mean %.3f ms, median %.3f ms, max %.3f ms\n", costs.size(),
           sum / costs.size(), costs[costs.size() / 2], costs.back());
    printf("pictures shown %d of %d\n", distinct, movie.frameCount);
    player.Finalize();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    std::filesystem::remove_all(folder);
    return 0;
}
