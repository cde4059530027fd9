// Preloaded into the game by tools/bench.sh: notes the time every present starts (the game's own put of
// the window surface, or SDL's present) in the file named by VELTORIX_PRESENT_STAMPS, which the latency
// probe reads to count the frames between a key press and the picture that shows it.

#include "PresentStamp.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

struct SDL_Renderer;

namespace {

int64_t* stamps = nullptr;
bool opened = false;
// A present within SDL's (OpenGL's software swap puts its picture through MIT-SHM too) is the same one.
thread_local bool inRenderPresent = false;

int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Stamp()
{
    if (!opened) {
        opened = true;
        const char* path = getenv(kStampFileVariable);
        int fd = path ? open(path, O_RDWR) : -1;
        if (fd >= 0) {
            void* map = mmap(nullptr, kStampFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            stamps = map == MAP_FAILED ? nullptr : static_cast<int64_t*>(map);
            close(fd);
        }
    }
    if (!stamps)
        return;
    int64_t n = __atomic_load_n(&stamps[0], __ATOMIC_RELAXED);
    stamps[1 + n % kStampCapacity] = Now();
    __atomic_store_n(&stamps[0], n + 1, __ATOMIC_RELEASE);
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx, int dy,
                  unsigned int w, unsigned int h, Bool sendEvent)
{
    static auto real =
        Next<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool)>(
            "XShmPutImage");
    if (!inRenderPresent)
        Stamp();
    return real(display, drawable, gc, image, sx, sy, dx, dy, w, h, sendEvent);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static auto real = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    Stamp();
    inRenderPresent = true;
    real(renderer);
    inRenderPresent = false;
}
}
