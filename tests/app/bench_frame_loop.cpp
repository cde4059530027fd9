// Runs the application's frame loop for 600 frames at 60 per second with no modules and prints
// how exact the frame boundaries are and how much processor time the wait costs.
#include "app/CHJKWinApp.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kFrames = 600;
std::vector<double> frameStarts;

// User plus system time of the whole process, so threads that SDL starts count too.
double CpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Now()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

int GameInit(IHJKModule* [4], IHJKApp*)
{
    return 0;
}
int GameSetup()
{
    return 0;
}
int GameShutdown()
{
    return 0;
}

int GameFrame()
{
    frameStarts.push_back(Now());
    // 600 intervals need 601 starts, so the end is asked for only once the count has passed
    // kFrames.
    return frameStarts.size() > kFrames ? 1 : 0;
}

int main()
{
    CHJKWinApp* app = new CHJKWinApp;
    // Emptied before Start, so that no module hook adds to the measured times.
    for (IHJKModule*& module : moduleTable) {
        delete module;
        module = nullptr;
    }
    // Room for every start up front: no reallocation disturbs a frame while it is being measured.
    frameStarts.reserve(kFrames + 1);
    // Both clocks span the whole of Start, so start-up and shutdown are part of the ratio printed
    // last.
    double wallStart = Now();
    double cpuStart = CpuSeconds();
    app->Start(nullptr, nullptr, const_cast<char*>("bench_frame_loop"), 0);
    double wall = Now() - wallStart;
    double cpu = CpuSeconds() - cpuStart;
    delete app;

    std::vector<double> deviations;
    // Start-to-start gaps in milliseconds against the ideal 16.667: a gap of 17.000 counts as
    // 0.333, and so does one of 16.334.
    for (size_t i = 1; i < frameStarts.size(); ++i)
        deviations.push_back(std::fabs((frameStarts[i] - frameStarts[i - 1]) * 1000.0 - 1000.0 / 60.0));
    std::sort(deviations.begin(), deviations.end());
    // With 600 sorted deviations the median is element 300 and the 99th percentile element 594.
    printf("frames: %zu\n", deviations.size());
    printf("median deviation from 16.667 ms: %.4f ms\n", deviations[deviations.size() / 2]);
    printf("99th percentile deviation from 16.667 ms: %.4f ms\n", deviations[deviations.size() * 99 / 100]);
    printf("worst deviation from 16.667 ms: %.4f ms\n", deviations.back());
    printf("processor time per second of wall time: %.3f s\n", cpu / wall);
    return 0;
}
