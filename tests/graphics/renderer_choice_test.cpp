// Which renderer the device makes, from the player's choice, SDL_RENDER_DRIVER, the machine's GPU
// nodes and the OpenGL implementation behind SDL's own pick, and what the log line says about why.
#include "fakes/ScratchDirectory.h"
#include "graphics/HJKRenderDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RendererChoice, PlayerHintAndRasteriserDecideInThatOrder)
{
    const int options = HJK_RENDERER_FROM_OPTIONS, commandLine = HJK_RENDERER_FROM_COMMAND_LINE;
    struct Case {
        int choice, source;
        const char* hint;
        bool gpu;
        const char* gl;
        int renderer;
        const char* reason;
    } cases[] = {
        // Nobody chose: SDL's pick, unless OpenGL draws on the processor.
        {HJK_RENDERER_AUTO, options, nullptr, true, "", HJK_RENDERER_AUTO, ""},
        {HJK_RENDERER_AUTO, options, "", true, "AMD Radeon RX 6600 (radeonsi)", HJK_RENDERER_AUTO,
         ", OpenGL AMD Radeon RX 6600 (radeonsi)"},
        {HJK_RENDERER_AUTO, options, nullptr, true, "llvmpipe (LLVM 15.0.6, 256 bits)", HJK_RENDERER_SOFTWARE,
         ": OpenGL draws with llvmpipe (LLVM 15.0.6, 256 bits), a software rasteriser"},
        {HJK_RENDERER_AUTO, commandLine, nullptr, true, "softpipe", HJK_RENDERER_SOFTWARE,
         "softpipe, a software rasteriser"},
        {HJK_RENDERER_AUTO, options, nullptr, true, "Mesa X11 swrast", HJK_RENDERER_SOFTWARE, "a software rasteriser"},
        // SDL_RENDER_DRIVER: SDL makes what it names, on any rasteriser.
        {HJK_RENDERER_AUTO, options, "opengl", true, "llvmpipe", HJK_RENDERER_AUTO,
         " as SDL_RENDER_DRIVER=opengl chooses"},
        {HJK_RENDERER_AUTO, commandLine, "software", true, "", HJK_RENDERER_AUTO,
         " as SDL_RENDER_DRIVER=software chooses"},
        // The player: the options file gives way to SDL_RENDER_DRIVER, the command line does not.
        {HJK_RENDERER_OPENGL, options, nullptr, true, "llvmpipe", HJK_RENDERER_OPENGL, " as the options file chooses"},
        {HJK_RENDERER_SOFTWARE, options, "", true, "", HJK_RENDERER_SOFTWARE, " as the options file chooses"},
        {HJK_RENDERER_OPENGL, options, "software", true, "", HJK_RENDERER_AUTO,
         " as SDL_RENDER_DRIVER=software chooses"},
        {HJK_RENDERER_OPENGL, commandLine, "software", true, "llvmpipe", HJK_RENDERER_OPENGL,
         " as the command line chooses"},
        {HJK_RENDERER_SOFTWARE, commandLine, "opengl", true, "", HJK_RENDERER_SOFTWARE, " as the command line chooses"},
        // No GPU on the machine: the software renderer without asking OpenGL, unless someone chose.
        {HJK_RENDERER_AUTO, options, nullptr, false, "", HJK_RENDERER_SOFTWARE, ": no GPU device"},
        {HJK_RENDERER_AUTO, options, "opengl", false, "", HJK_RENDERER_AUTO, " as SDL_RENDER_DRIVER=opengl chooses"},
        {HJK_RENDERER_OPENGL, options, nullptr, false, "", HJK_RENDERER_OPENGL, " as the options file chooses"},
        // Unknown choices count as none.
        {HJK_RENDERER_COUNT, commandLine, nullptr, true, "llvmpipe", HJK_RENDERER_SOFTWARE, "a software rasteriser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.source << " " << (c.hint ? c.hint : "-") << " " << c.gpu
                                        << " " << c.gl);
        const HJKRendererDecision decision = HJKChooseRenderer(c.choice, c.source, c.hint, c.gpu, c.gl);
        EXPECT_EQ(c.renderer, decision.renderer);
        const std::string reason = decision.reason;
        if (*c.reason) {
            EXPECT_NE(std::string::npos, reason.find(c.reason)) << reason;
        } else {
            EXPECT_EQ("", reason);
        }
    }
}

// A GPU is a node in the device folder; a folder of other devices, or a dri folder without card or
// render nodes, is none.
TEST(RendererChoice, GpuNodesInTheDeviceFolder)
{
    const struct {
        const char* nodes[2];
        bool gpu;
    } cases[] = {
        {{nullptr, nullptr}, false},          {{"null", "tty0"}, false},       {{"dri\\by-path", nullptr}, false},
        {{"dri\\renderD128", nullptr}, true}, {{"dri\\card0", nullptr}, true}, {{"nvidia0", nullptr}, true},
        {{"nvidiactl", nullptr}, true},       {{"dxg", nullptr}, true},
    };
    for (const auto& c : cases) {
        ScratchDirectory dev;
        for (const char* node : c.nodes) {
            if (node)
                dev.Write(node, "");
        }
        EXPECT_EQ(c.gpu, HJKGpuDevicePresent(dev.Path().c_str())) << (c.nodes[0] ? c.nodes[0] : "(empty)");
    }
}

// Choosing at all: only the known renderers and sources are taken.
TEST(RendererChoice, DeviceTakesKnownChoicesOnly)
{
    CHJKRenderDevice device;
    EXPECT_EQ(0, device.SetRendererChoice(HJK_RENDERER_OPENGL, HJK_RENDERER_FROM_COMMAND_LINE));
    EXPECT_EQ(0, device.SetRendererChoice(HJK_RENDERER_AUTO, HJK_RENDERER_FROM_OPTIONS));
    EXPECT_EQ(-1, device.SetRendererChoice(HJK_RENDERER_COUNT, HJK_RENDERER_FROM_OPTIONS));
    EXPECT_EQ(-1, device.SetRendererChoice(-1, HJK_RENDERER_FROM_OPTIONS));
    EXPECT_EQ(-1, device.SetRendererChoice(HJK_RENDERER_SOFTWARE, 2));
}

}  // namespace
