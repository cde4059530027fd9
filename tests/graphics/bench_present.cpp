// Cost of the present on the software renderer in an X11 window: the back buffer shown in a window
// of each size (640 x 480: 1:1; 1024 x 768: sharp scaling), one frame of 300 sprites each time. The
// instructions of PresentFrame per frame come from callgrind (tools/bench.sh); run alone it prints
// the frames it made.
// Run: xvfb-run -a env SDL_VIDEODRIVER=x11 bench_present WIDTH HEIGHT [FRAMES]
#include "GraphicsTestSupport.h"
#include "graphics/CHJKDxDraw.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Kept out of line so that callgrind can count it alone.
__attribute__((noinline)) bool PresentFrame(CHJKDxDraw& draw)
{
    return draw.EndFrame();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT [FRAMES]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const int frames = argc > 3 ? std::atoi(argv[3]) : 60;
    graphics_test::EnterScratchDirectory("bench_present");
    graphics_test::WritePng("atlas.png", 256, 256, [](int x, int y) -> uint32_t {
        return 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 0x80;
    });
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    auto draw = std::make_unique<CHJKDxDraw>();
    if (!draw->Initialize(nullptr) || !draw->SecondInitialize() || draw->CreateTexture(0, "atlas.png", 0) != 0)
        return 1;
    auto* device = static_cast<CHJKRenderDevice*>(draw->GetDevice());
    SDL_Window* window = SDL_RenderGetWindow(device->GetRenderer());
    SDL_SetWindowPosition(window, 0, 0);
    SDL_SetWindowSize(window, width, height);
    SDL_PumpEvents();
    for (int frame = 0; frame < frames; ++frame) {
        draw->BeginFrame();
        draw->Clear();
        for (int i = 0; i < 300; ++i)
            draw->Renderer2d->CopyRender(0, (i * 37 + frame * 3) % 608, (i * 53 + frame) % 448, (i % 8) * 32,
                                         (i / 8 % 8) * 32, 32, 32, 0);
        if (!PresentFrame(*draw))
            return 1;
    }
    std::printf("%d frames presented in %d x %d\n", frames, width, height);
    return 0;
}
