// Frame cost of the draw module: 3000 textured 32 x 32 quads and 200 characters of text per frame,
// and the title's picture grown past the edges of the screen (the atlas stretched to 2304 x 2304
// about (140, 220)), on the software renderer and, where an X display is there, the accelerated one.
// Then the draw module against bare SDL: the same quads drawn with SDL_RenderGeometry from a plain
// SDL window and renderer of the same driver through the same target and present (see BareSdl),
// alternated in one run; the ratio is the module's overhead.
// Run: bench_graphics            (headless: software only)
//      xvfb-run -a env SDL_VIDEODRIVER=x11 bench_graphics
#include "GraphicsTestSupport.h"
#include "graphics/CHJKDxDraw.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const int kQuads = 3000;
const int kFrames = 120;

// Position of quad i in a frame; the same for the module and the bare program.
void QuadPlace(int i, int frame, int* x, int* y, int* u, int* v)
{
    *x = (i * 37 + frame * 3) % 608;
    *y = (i * 53 + frame) % 448;
    *u = (i % 8) * 32;
    *v = (i / 8 % 8) * 32;
}

void DrawFrame(CHJKDxDraw& draw, int frame, int quads, bool text = true)
{
    draw.BeginFrame();
    draw.Clear();
    IHJKDraw2d& r = *draw.Renderer2d;
    for (int i = 0; i < quads; ++i) {
        int x, y, u, v;
        QuadPlace(i, frame, &x, &y, &u, &v);
        r.CopyRender(0, x, y, u, v, 32, 32, 0);
    }
    // 4 lines of 50 characters.
    for (int line = 0; line < 4 && quads > 0 && text; ++line)
        draw.Font->Print(0, 8, 8 + line * 26, "SCORE %08d  HI %08d  STAGE %02d  LIFE %d  POWER %02d", frame * 10 + line,
                         99999990, line, 3, frame % 100);
    draw.EndFrame();
}

// The quads of one frame drawn by a program on SDL alone, doing the same work as the module: the
// frame drawn into a 640 x 480 target texture with one geometry call (each quad split along the same
// diagonal, so the software back end copies it as a rectangle just as it does the module's), then
// the window cleared, the picture copied onto it and presented.
class BareSdl {
public:
    explicit BareSdl(const char* driver)
    {
        window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_HIDDEN);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
        renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
        // In the module's texel format: another one would cost the bare side a conversion per pixel.
        SDL_Surface* loaded = IMG_Load("atlas.png");
        SDL_Surface* atlas = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (renderer && atlas) {
            texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, atlas->w, atlas->h);
            if (texture)
                SDL_UpdateTexture(texture, nullptr, atlas->pixels, atlas->pitch);
        }
        SDL_FreeSurface(atlas);
        SDL_FreeSurface(loaded);
        if (texture)
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        if (renderer)
            picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640, 480);
        if (picture)
            SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    }
    ~BareSdl()
    {
        if (picture)
            SDL_DestroyTexture(picture);
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
    bool Ready() const { return texture && picture; }
    void DrawFrame(int frame, int quads)
    {
        vertices.clear();
        indices.clear();
        for (int i = 0; i < quads; ++i) {
            int x, y, u, v;
            QuadPlace(i, frame, &x, &y, &u, &v);
            int first = static_cast<int>(vertices.size());
            for (int corner = 0; corner < 4; ++corner) {
                int dx = (corner & 1) * 32, dy = (corner >> 1) * 32;
                vertices.push_back(
                    {{float(x + dx), float(y + dy)}, {255, 255, 255, 255}, {(u + dx) / 256.0f, (v + dy) / 256.0f}});
            }
            for (int k : {0, 1, 3, 0, 3, 2})
                indices.push_back(first + k);
        }
        SDL_SetRenderTarget(renderer, picture);
        SDL_SetRenderDrawColor(renderer, 0x10, 0x10, 0x20, 0xFF);
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0xFF);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

private:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* picture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// One frame of the comparison on each side, kept out of line so that a profile (tools/bench.sh runs
// this under callgrind) counts the instructions of each.
__attribute__((noinline)) void ModuleQuadFrame(CHJKDxDraw& draw, int frame)
{
    DrawFrame(draw, frame, kQuads, false);
}

__attribute__((noinline)) void BareQuadFrame(BareSdl& bare, int frame)
{
    bare.DrawFrame(frame, kQuads);
}

template <typename Draw>
double MillisecondsPerFrame(Draw draw)
{
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame)
        draw(frame);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

// Quads only, alternating module and bare passes; the fastest pass of each side counts.
void CompareWithBareSdl(const char* driver, CHJKDxDraw& draw)
{
    BareSdl bare(driver);
    if (!bare.Ready()) {
        printf("%-10s: no bare SDL renderer to compare with\n", driver);
        return;
    }
    double module = 1e9, plain = 1e9;
    for (int round = 0; round < 3; ++round) {
        module = std::min(module, MillisecondsPerFrame([&](int frame) { ModuleQuadFrame(draw, frame); }));
        plain = std::min(plain, MillisecondsPerFrame([&](int frame) { BareQuadFrame(bare, frame); }));
    }
    printf("%-10s draw module against bare SDL: %.2fx (%.2f ms against %.2f ms per frame of %d quads)\n", driver,
           module / plain, module, plain, kQuads);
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
        ms[pass] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    }
    printf(
        "%-10s (%s): %.2f ms per frame (%d quads + 200 characters), %.0f frames/s; %.2f ms of it clearing and presenting\n",
        driver, device->RendererName(), ms[0], kQuads, 1000.0 / ms[0], ms[1]);
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        draw->BeginFrame();
        draw->Clear();
        draw->Renderer2d->StretchRenderC(0, 140, 220, 2304, 2304, 0, 0, 256, 256, 0);
        draw->EndFrame();
    }
    double stretched =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
    printf("%-10s (%s): %.2f ms per frame with one quad stretched to 2304 x 2304 across the screen's edges\n", driver,
           device->RendererName(), stretched);
    CompareWithBareSdl(driver, *draw);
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
