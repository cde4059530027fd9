// The software renderer's window surface put into its X11 window: from a shared segment of our own,
// waiting for the server's completion event, or sent over the connection with XPutImage. The image
// and segment are made again only when the surface's size, pitch or format changes.

#include "graphics/HJKX11Present.h"

#include "app/HJKDebugOut.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A put the server has not finished after this long will not be finished: the presenter stops, and the
// caller's own present takes over instead of the program hanging.
const int kCompletionTimeoutMs = 2000;

// Set by TrapError while a segment is being attached (setup only, on the thread that presents).
bool trappedError = false;

int TrapError(Display*, XErrorEvent*)
{
    trappedError = true;
    return 0;
}

// The server can map our segment only when it runs on this machine.
bool LocalDisplay(Display* display)
{
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool NativeByteOrder(Display* display)
{
    return ImageByteOrder(display) == (SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst);
}

class CHJKX11Presenter : public IHJKSurfacePresenter, public CHJKBase {
public:
    CHJKX11Presenter(Display* display, Window window, bool sharedMemory);
    ~CHJKX11Presenter() override;
    bool Usable() const { return gc != nullptr; }
    bool Present(const SDL_Surface* surface) override;
    bool SharesMemory() const override { return shm; }
    uint32_t* Frame(int width, int height, int* pitch) override;
    bool PutFrame() override;

private:
    bool Prepare(int width, int height, int pitch, const SDL_PixelFormat* format);
    bool PutShared();
    bool CreateSharedImage(int width, int height);
    void DestroyImage();
    bool WaitForCompletion();
    static Bool IsCompletion(Display* display, XEvent* event, XPointer self);

    Display* display;
    Window window;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    bool shm = false;
    int completionType = 0;
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    bool attached = false;
    // What the image was made for.
    int imageWidth = 0, imageHeight = 0, imagePitch = 0;
    uint32_t imageFormat = 0;
    bool stopped = false;
    // Frame's pixels without a shared segment, and the layout they are drawn in.
    std::vector<uint32_t> ownPixels;
    SDL_PixelFormat* frameFormat = nullptr;
};

CHJKX11Presenter::CHJKX11Presenter(Display* display, Window window, bool sharedMemory)
    : display(display), window(window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    visual = attributes.visual;
    depth = attributes.depth;
    gc = XCreateGC(display, window, 0, nullptr);
    shm = sharedMemory && LocalDisplay(display) && XShmQueryExtension(display);
    if (shm)
        completionType = XShmGetEventBase(display) + ShmCompletion;
}

CHJKX11Presenter::~CHJKX11Presenter()
{
    DestroyImage();
    if (frameFormat)
        SDL_FreeFormat(frameFormat);
    if (gc)
        XFreeGC(display, gc);
    XFlush(display);
}

bool CHJKX11Presenter::Present(const SDL_Surface* surface)
{
    if (stopped || !surface || !surface->pixels || !Prepare(surface->w, surface->h, surface->pitch, surface->format))
        return false;
    const int width = surface->w, height = surface->h;
    if (!attached) {
        // The pixels go into the request as they are: the surface may be drawn on once it returns.
        image->data = static_cast<char*>(surface->pixels);
        XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
        image->data = nullptr;
        XFlush(display);
        return true;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const auto* from = static_cast<const uint8_t*>(surface->pixels);
    auto* to = reinterpret_cast<uint8_t*>(image->data);
    if (surface->pitch == image->bytes_per_line) {
        std::memcpy(to, from, static_cast<size_t>(surface->pitch) * (height - 1) + rowBytes);
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(to + static_cast<size_t>(y) * image->bytes_per_line,
                        from + static_cast<size_t>(y) * surface->pitch, rowBytes);
    }
    return PutShared();
}

uint32_t* CHJKX11Presenter::Frame(int width, int height, int* pitch)
{
    // Checked first: Prepare would otherwise drop the image that Present keeps for another layout.
    if (visual->red_mask != 0xFF0000u || visual->green_mask != 0xFF00u || visual->blue_mask != 0xFFu)
        return nullptr;
    if (!frameFormat)
        frameFormat = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    if (stopped || !frameFormat || !Prepare(width, height, width * 4, frameFormat))
        return nullptr;
    if (attached) {
        *pitch = image->bytes_per_line;
        return reinterpret_cast<uint32_t*>(image->data);
    }
    ownPixels.resize(static_cast<size_t>(width) * height);
    *pitch = width * 4;
    return ownPixels.data();
}

bool CHJKX11Presenter::PutFrame()
{
    if (stopped || !image || !frameFormat || imageFormat != frameFormat->format)
        return false;
    if (attached)
        return PutShared();
    image->data = reinterpret_cast<char*>(ownPixels.data());
    XPutImage(display, window, gc, image, 0, 0, 0, 0, imageWidth, imageHeight);
    image->data = nullptr;
    XFlush(display);
    return true;
}

// Puts the whole segment and waits until the server has it.
bool CHJKX11Presenter::PutShared()
{
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, imageWidth, imageHeight, True);
    XFlush(display);
    if (!WaitForCompletion()) {
        Log(HJK_LOG_LIB_ERROR,
            "CHJKX11Presenter::Present|: the X server did not finish a put in %d ms; presenting through SDL from now on",
            kCompletionTimeoutMs);
        stopped = true;
    }
    return true;
}

// An image of width x height pixels at pitch bytes a row (for XPutImage, which reads the pixels where
// they are) in format, which has to be the window's own, 32 bits a pixel in this machine's order.
bool CHJKX11Presenter::Prepare(int width, int height, int pitch, const SDL_PixelFormat* format)
{
    if (image && width == imageWidth && height == imageHeight && pitch == imagePitch && format->format == imageFormat)
        return true;
    DestroyImage();
    if (width <= 0 || height <= 0 || format->BytesPerPixel != 4 || format->Rmask != visual->red_mask ||
        format->Gmask != visual->green_mask || format->Bmask != visual->blue_mask || !NativeByteOrder(display))
        return false;
    if (shm && !CreateSharedImage(width, height)) {
        Log(HJK_LOG_LIB_INFO,
            "CHJKX11Presenter::Prepare|: no shared memory with the X server; sending pictures with XPutImage");
        shm = false;
    }
    if (!shm) {
        image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, pitch);
        if (image && (image->bits_per_pixel != 32 || image->bytes_per_line != pitch))
            DestroyImage();
    }
    if (!image)
        return false;
    imageWidth = width;
    imageHeight = height;
    imagePitch = pitch;
    imageFormat = format->format;
    return true;
}

bool CHJKX11Presenter::CreateSharedImage(int width, int height)
{
    image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, width, height);
    if (!image || image->bits_per_pixel != 32) {
        DestroyImage();
        return false;
    }
    segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        DestroyImage();
        return false;
    }
    void* address = shmat(segment.shmid, nullptr, 0);
    // Removed once every attachment is gone, so that not even a crash leaves it behind.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        DestroyImage();
        return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(address);
    segment.readOnly = True;
    // The server reports a refused segment as a protocol error, which would otherwise end the program.
    XSync(display, False);
    trappedError = false;
    XErrorHandler previous = XSetErrorHandler(TrapError);
    attached = XShmAttach(display, &segment) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    if (trappedError)
        attached = false;
    if (!attached)
        DestroyImage();
    return attached;
}

void CHJKX11Presenter::DestroyImage()
{
    if (attached)
        XShmDetach(display, &segment);
    attached = false;
    if (segment.shmaddr)
        shmdt(segment.shmaddr);
    segment = {};
    if (image) {
        // The data is the segment's or the surface's, never the image's own.
        image->data = nullptr;
        XDestroyImage(image);
    }
    image = nullptr;
}

Bool CHJKX11Presenter::IsCompletion(Display*, XEvent* event, XPointer self)
{
    const auto* presenter = reinterpret_cast<const CHJKX11Presenter*>(self);
    if (event->type != presenter->completionType)
        return False;
    const auto* completion = reinterpret_cast<const XShmCompletionEvent*>(event);
    return completion->drawable == presenter->window && completion->shmseg == presenter->segment.shmseg;
}

// Takes the put's completion event out of the queue, leaving every other event for SDL.
bool CHJKX11Presenter::WaitForCompletion()
{
    XEvent event;
    while (!XCheckIfEvent(display, &event, IsCompletion, reinterpret_cast<XPointer>(this))) {
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        int ready = poll(&connection, 1, kCompletionTimeoutMs);
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<IHJKSurfacePresenter> HJKCreateX11Presenter(SDL_Window* window, bool sharedMemory)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return nullptr;
    auto presenter = std::make_unique<CHJKX11Presenter>(info.info.x11.display, info.info.x11.window, sharedMemory);
    if (!presenter->Usable())
        return nullptr;
    return presenter;
}

namespace {

// The window a root or check window names in its _NET_SUPPORTING_WM_CHECK property, or None.
Window SupportingWindow(Display* display, Window window, Atom check)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<Window*>(data);
    if (data)
        XFree(data);
    return named;
}

// A property read of a window that has gone away must not end the program.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

bool HJKX11WithoutWindowManager(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return true;
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreError);
    Window named = SupportingWindow(display, DefaultRootWindow(display), check);
    // A manager that ended leaves a stale property behind; a running one names its check window in it too.
    bool running = named != None && SupportingWindow(display, named, check) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return !running;
}
