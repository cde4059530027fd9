// The input latency probe of tools/bench.sh: finds the game's window on the X display (the game
// started windowed, on its title screen), presses keys in it through XTest and reads part of the
// window about once a millisecond with XShmGetImage until the picture shows the key. The frames are
// counted from the present stamps the preloaded stamp library writes. Prints the medians.
//   menu: the shot key opens the title menu, then the down key moves its cursor.
//   play: the menu starts a game, then the pause key opens and closes the pause panel.
// Usage: latency_probe menu|play PRESSES STAMP_FILE

#include "PresentStamp.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

const int64_t kMs = 1000000;
const int64_t kGiveUp = 1000 * kMs;  // a press the picture has not shown by then is a miss

int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepFor(int64_t ns)
{
    timespec wait = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&wait, nullptr);
}

// The mapped top-level window of the game's 640 x 480 picture (the largest mapped one otherwise).
Window FindGameWindow(Display* display)
{
    Window root = DefaultRootWindow(display), parent, *children = nullptr, best = 0;
    unsigned int count = 0;
    long bestArea = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        long area = (a.width == 640 && a.height == 480) ? 1L << 40 : long(a.width) * a.height;
        if (area > bestArea) {
            bestArea = area;
            best = children[i];
        }
    }
    XFree(children);
    return best;
}

// A rectangle of the window read through a shared segment.
class Grab {
public:
    Grab(Display* display, Window window, int x, int y, int w, int h) : display(display), window(window), x(x), y(y)
    {
        XWindowAttributes a;
        XGetWindowAttributes(display, window, &a);
        image = XShmCreateImage(display, a.visual, a.depth, ZPixmap, nullptr, &info, w, h);
        info.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * h, IPC_CREAT | 0600);
        info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        XShmAttach(display, &info);
        XSync(display, False);
        shmctl(info.shmid, IPC_RMID, nullptr);
    }
    ~Grab()
    {
        XShmDetach(display, &info);
        XDestroyImage(image);
        shmdt(info.shmaddr);
    }
    std::vector<uint32_t> Read()
    {
        XShmGetImage(display, window, image, x, y, AllPlanes);
        std::vector<uint32_t> pixels(size_t(image->width) * image->height);
        for (int row = 0; row < image->height; ++row)
            for (int col = 0; col < image->width; ++col)
                pixels[size_t(row) * image->width + col] = XGetPixel(image, col, row) & 0xFFFFFF;
        return pixels;
    }

private:
    Display* display;
    Window window;
    int x, y;
    XShmSegmentInfo info = {};
    XImage* image = nullptr;
};

class Stamps {
public:
    explicit Stamps(const char* path)
    {
        int fd = open(path, O_RDONLY);
        void* map = fd >= 0 ? mmap(nullptr, kStampFileSize, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (fd >= 0)
            close(fd);
        stamps = map == MAP_FAILED ? nullptr : static_cast<const int64_t*>(map);
    }
    bool Ready() const { return stamps != nullptr; }
    // Presents stamped after `from` and no later than `to`.
    int Between(int64_t from, int64_t to) const
    {
        int64_t n = __atomic_load_n(&stamps[0], __ATOMIC_ACQUIRE);
        int count = 0;
        for (int64_t i = n - 1; i >= 0 && i >= n - kStampCapacity; --i) {
            int64_t t = stamps[1 + i % kStampCapacity];
            if (t <= from)
                break;
            if (t <= to)
                ++count;
        }
        return count;
    }

private:
    const int64_t* stamps = nullptr;
};

struct Sample {
    double ms;
    int frames;
};

class Probe {
public:
    Probe(Display* display, const Stamps& stamps) : display(display), stamps(stamps) {}

    void Tap(KeySym key, int64_t hold = 60 * kMs)
    {
        Key(key, true);
        SleepFor(hold);
        Key(key, false);
    }
    void Key(KeySym key, bool down)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
        XSync(display, False);
    }
    // Presses `key` and reads `grab` every millisecond until `shown` holds for its pixels; false on a miss.
    template <typename Shown>
    bool Measure(KeySym key, Grab& grab, Shown shown, Sample* sample)
    {
        int64_t pressed = Now();
        Key(key, true);
        int64_t seen = 0;
        for (int64_t tick = pressed; Now() - pressed < kGiveUp; tick += kMs) {
            if (shown(grab.Read())) {
                seen = Now();
                break;
            }
            int64_t left = tick + kMs - Now();
            if (left > 0)
                SleepFor(left);
        }
        SleepFor(20 * kMs);
        Key(key, false);
        if (!seen)
            return false;
        // A present started before the press cannot show it; the one that showed it started before it was read.
        sample->ms = double(seen - pressed) / kMs;
        sample->frames = stamps.Between(pressed, seen);
        return true;
    }

private:
    Display* display;
    const Stamps& stamps;
};

template <typename T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "menu") != 0 && strcmp(argv[1], "play") != 0)) {
        fprintf(stderr, "usage: %s menu|play PRESSES STAMP_FILE\n", argv[0]);
        return 2;
    }
    bool play = strcmp(argv[1], "play") == 0;
    int presses = std::max(atoi(argv[2]), 1);
    Stamps stamps(argv[3]);
    Display* display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor) || !XShmQueryExtension(display) ||
        !stamps.Ready()) {
        fprintf(stderr, "latency_probe: needs an X display with XTest and MIT-SHM, and the stamp file\n");
        return 1;
    }
    Window window = 0;
    for (int waited = 0; !window && waited < 600; ++waited) {
        window = FindGameWindow(display);
        if (!window)
            SleepFor(100 * kMs);
    }
    if (!window) {
        fprintf(stderr, "latency_probe: no game window\n");
        return 1;
    }
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XWarpPointer(display, None, window, 0, 0, 0, 0, 600, 20);
    XSync(display, False);
    // The title is still until the demo starts (after 400 frames): its word is typed by 120.
    SleepFor(2500 * kMs);
    Probe probe(display, stamps);
    uint32_t titleColor = Grab(display, window, 4, 4, 1, 1).Read()[0];
    probe.Tap(XK_z);
    SleepFor(500 * kMs);

    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause(80, 140);
    std::vector<Sample> samples;
    int misses = 0;
    if (play) {
        probe.Tap(XK_z);  // the first menu item: a game, after the title's 60-frame zoom
        SleepFor(2500 * kMs);
        // The pause panel's left edge: a 3-pixel border (x 170..172) of one colour, then its inside in
        // the title's colour; read at x 167..176, y 200..299.
        Grab panel(display, window, 167, 200, 10, 100);
        auto share = [titleColor](const std::vector<uint32_t>& pixels) {
            int rows = 0;
            for (size_t row = 0; row < pixels.size() / 10; ++row) {
                const uint32_t* p = &pixels[row * 10];
                bool border = p[3] == p[4] && p[4] == p[5] && p[5] != titleColor;
                rows += border && p[6] == titleColor && p[7] == titleColor && p[8] == titleColor;
            }
            return double(rows) / (pixels.size() / 10);
        };
        for (int i = 0; i < presses; ++i) {
            bool opening = i % 2 == 0;
            Sample sample;
            bool ok = probe.Measure(
                XK_p, panel,
                [&](const std::vector<uint32_t>& pixels) {
                    return opening ? share(pixels) > 0.95 : share(pixels) < 0.5;
                },
                &sample);
            ok ? samples.push_back(sample) : void(++misses);
            SleepFor(pause(random) * kMs);
        }
    } else {
        // The cursor's places: item c at (320 + 10 c, 290 + 40 c), 32 pixels square.
        Grab cursor(display, window, 316, 286, 60, 120);
        for (int i = 0; i < presses; ++i) {
            std::vector<uint32_t> before = cursor.Read();
            Sample sample;
            bool ok = probe.Measure(
                XK_Down, cursor, [&](const std::vector<uint32_t>& pixels) { return pixels != before; }, &sample);
            ok ? samples.push_back(sample) : void(++misses);
            SleepFor(pause(random) * kMs);
        }
    }
    XCloseDisplay(display);
    if (samples.empty()) {
        printf("latency %s: no press was seen (%d missed)\n", argv[1], misses);
        return 1;
    }
    std::vector<double> ms;
    std::vector<int> frames;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        frames.push_back(s.frames);
    }
    std::sort(frames.begin(), frames.end());
    printf("latency %s: %d frames, %.1f ms median over %zu presses (%d missed; frames %d to %d)\n", argv[1],
           frames[frames.size() / 2], Median(ms), samples.size(), misses, frames.front(), frames.back());
    return 0;
}
