#pragma once

// Showing the software renderer's picture in an X11 window without SDL's framebuffer present. SDL puts
// the window surface with MIT-SHM and then waits for the server with XSync, a round trip whose reply
// Xlib and xcb allocate memory for on every frame. This presenter puts the surface from a shared
// segment of its own and waits for the server's completion event instead, which Xlib keeps in its
// recycled event queue; without MIT-SHM (a remote display, the extension missing, the segment
// refused) it sends the pixels with XPutImage, which needs no wait to be safe to draw on.

#include <cstdint>
#include <memory>

struct SDL_Surface;
struct SDL_Window;

class IHJKSurfacePresenter {
public:
    virtual ~IHJKSurfacePresenter() = default;
    // Shows surface (the window's surface) in the whole window. When it returns true the X server has
    // the picture and the surface may be drawn on again; false: nothing was shown (a format it cannot
    // put as it is, or the server stopped answering), so the caller presents some other way.
    virtual bool Present(const SDL_Surface* surface) = 0;
    // True while pictures go through a shared segment.
    virtual bool SharesMemory() const = 0;
    // Pixels to draw the next picture into, width x height of them at pitch bytes a row, in the
    // window's own layout, which has to be 8 bits each of red, green and blue in a 32-bit pixel
    // (bits 16, 8 and 0; the top byte unused): the shared segment itself where there is one. Null
    // when the window's layout is another or the server stopped answering. They keep what was drawn
    // into them until the size changes.
    virtual uint32_t* Frame(int width, int height, int* pitch) = 0;
    // Shows what was drawn into Frame's pixels in the whole window, as Present does.
    virtual bool PutFrame() = 0;
};

// The presenter for window when it is an X11 window, null otherwise. sharedMemory false keeps to
// XPutImage.
std::unique_ptr<IHJKSurfacePresenter> HJKCreateX11Presenter(SDL_Window* window, bool sharedMemory);

// True when window is an X11 window on a display that no window manager runs (none announces itself
// with _NET_SUPPORTING_WM_CHECK on the root window): nobody then carries out a full-screen request.
bool HJKX11WithoutWindowManager(SDL_Window* window);
