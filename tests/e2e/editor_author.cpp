// Drives the game's window on an X display as an author would, through XTest: waits for the
// window, then runs its arguments in order, each a command and its operands:
//   click X Y   a left click at picture pixel (X, Y) of the 640 x 480 window
//   key NAME    a tap of the key of X keysym NAME ("6", "Escape")
//   ctrl NAME   the same with Control held
//   wait MS     a pause
//   copy A B    copies file A to B (a snapshot of what the game wrote)
// Exit status 0 when every command ran, 1 when the display or the window is missing, 2 on a
// command it does not know.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace {

void SleepMs(long ms)
{
    timespec wait = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&wait, nullptr);
}

// The mapped 640 x 480 top-level window (the game's, in a display of its own).
Window FindGameWindow(Display* display)
{
    Window root = DefaultRootWindow(display), parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width == 640 &&
            a.height == 480)
            found = children[i];
    }
    XFree(children);
    return found;
}

// Held for a few frames at 60 a second, so that the game sees the press and the release.
const long kHoldMs = 90;
const long kAfterMs = 150;

void Key(Display* display, KeySym key, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
    XSync(display, False);
}

void Tap(Display* display, KeySym key, bool control)
{
    if (control) {
        Key(display, XK_Control_L, true);
        SleepMs(kHoldMs);
    }
    Key(display, key, true);
    SleepMs(kHoldMs);
    Key(display, key, false);
    if (control) {
        SleepMs(kHoldMs);
        Key(display, XK_Control_L, false);
    }
    SleepMs(kAfterMs);
}

void Click(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
    SleepMs(kHoldMs);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    SleepMs(kHoldMs);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    SleepMs(kAfterMs);
}

}  // namespace

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    int event, error, major, minor;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "editor_author: needs an X display with XTest\n");
        return 1;
    }
    Window window = 0;
    for (int waited = 0; !window && waited < 300; ++waited) {
        window = FindGameWindow(display);
        if (!window)
            SleepMs(100);
    }
    if (!window) {
        fprintf(stderr, "editor_author: no game window\n");
        return 1;
    }
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    SleepMs(1500);  // the game's first frames
    for (int i = 1; i < argc; ++i) {
        const char* command = argv[i];
        bool two = i + 2 < argc, one = i + 1 < argc;
        if (strcmp(command, "click") == 0 && two) {
            Click(display, window, atoi(argv[i + 1]), atoi(argv[i + 2]));
            i += 2;
        } else if ((strcmp(command, "key") == 0 || strcmp(command, "ctrl") == 0) && one) {
            KeySym key = XStringToKeysym(argv[i + 1]);
            if (key == NoSymbol) {
                fprintf(stderr, "editor_author: no key %s\n", argv[i + 1]);
                return 2;
            }
            Tap(display, key, command[0] == 'c');
            i += 1;
        } else if (strcmp(command, "wait") == 0 && one) {
            SleepMs(atol(argv[i + 1]));
            i += 1;
        } else if (strcmp(command, "copy") == 0 && two) {
            std::ifstream from(argv[i + 1], std::ios::binary);
            std::ofstream to(argv[i + 2], std::ios::binary);
            to << from.rdbuf();
            i += 2;
        } else {
            fprintf(stderr, "editor_author: cannot do '%s'\n", command);
            return 2;
        }
    }
    XCloseDisplay(display);
    return 0;
}
