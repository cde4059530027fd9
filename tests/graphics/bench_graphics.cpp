// Frame cost of the draw module: 3000 textured 32 x 32 quads and 200 characters of text per frame,
// and the title's picture grown past the edges of the screen (the atlas stretched to 2304 x 2304
// about (140, 220)), on the software renderer and, where an X display is there, the accelerated one.
// Run: bench_graphics            (headless: software only)
//      xvfb-run -a env SDL_VIDEODRIVER=x11 bench_graphics
#include "GraphicsTestSupport.h"

#include "graphics/CHJKDxDraw.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const int kQuads = 3000;
const int kFrames = 120;

void DrawFrame(CHJKDxDraw& draw, int frame, int quads)
{
    draw.BeginFrame();
    draw.Clear();
    IHJKDraw2d& r = *draw.Renderer2d;
    for (int i = 0; i < quads; ++i) {
        int x = (i * 37 + frame * 3) % 608;
        int y = (i * 53 + frame) % 448;
        r.CopyRender(0, x, y, (i % 8) * 32, (i / 8 % 8) * 32, 32, 32, 0);
    }
    // 4 lines of 50 characters.
    for (int line = 0; line < 4 && quads > 0; ++line)
        draw.Font->Print(0, 8, 8 + line * 26, "SCORE %08d  HI %08d  STAGE %02d  LIFE %d  POWER %02d", frame * 10 + line, 99999990, line, 3, frame % 100);
    draw.EndFrame();
}

void Run(const char* driver)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    auto draw = std::make_unique<CHJKDxDraw>();
    if (!draw->Initialize(nullptr) || !draw->SecondInitialize()) {
        printf("%-10s: no renderer\n", driver);
        return;
    }
    auto* device = static_cast<CHJKRenderDevice*>(draw->GetDevice());
    if (strcmp(driver, "software") != 0 && device->IsSoftware()) {
        printf("%-10s: not available here (software renderer instead)\n", driver);
        return;
    }
    draw->CreateTexture(0, "atlas.png", 0);
    draw->SetClearColor(0xFF101020);
    draw->SetBlendMode(0);
    draw->GetDevice()->SetRenderState(HJK_RS_ALPHATESTENABLE, 1);
    draw->GetDevice()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
    draw->GetDevice()->SetRenderState(HJK_RS_ALPHAREF, 102);
    draw->Font->SetFontSize(0, 24, 0);
    draw->Font->ChangeFont(0);
    draw->Font->SetColor(0, 0xFFFFFFFF);
    for (int frame = 0; frame < 10; ++frame)
        DrawFrame(*draw, frame, kQuads);
    double ms[2];
    for (int pass = 0; pass < 2; ++pass) {
        auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            DrawFrame(*draw, frame, pass == 0 ? kQuads : 0);
        ms[pass] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    }
    printf("%-10s (%s): %.2f ms per frame (%d quads + 200 characters), %.0f frames/s; %.2f ms of it clearing and presenting\n",
           driver, device->RendererName(), ms[0], kQuads, 1000.0 / ms[0], ms[1]);
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        draw->BeginFrame();
        draw->Clear();
        draw->Renderer2d->StretchRenderC(0, 140, 220, 2304, 2304, 0, 0, 256, 256, 0);
        draw->EndFrame();
    }
    double stretched = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    printf("%-10s (%s): %.2f ms per frame with one quad stretched to 2304 x 2304 across the screen's edges\n", driver,
           device->RendererName(), stretched);
}

}  // namespace

int main()
{
    if (!getenv("DISPLAY"))
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    graphics_test::EnterScratchDirectory("bench_graphics");
    // Sprites with colour-keyed corners, as the game's atlas.
    graphics_test::WritePng("atlas.png", 256, 256, [](int x, int y) -> uint32_t {
        int cx = x % 32, cy = y % 32;
        if ((cx - 16) * (cx - 16) + (cy - 16) * (cy - 16) > 225)
            return 0;
        return 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 0x80;
    });
    Run("software");
    Run("opengl");
    return 0;
}
