// The draw module's lifecycle, slot table, states, render targets, screenshots and start-up report.
#include "DrawModuleFixture.h"
#include "fakes/FakeApp.h"
#include "fakes/FakeWinApp.h"

#include <SDL.h>

#include <cstdarg>
#include <cstring>
#include <regex>

using graphics_test::DrawModuleTest;
using graphics_test::Picture;

namespace {

// A global environment runs once before the first test, so the plain TEST cases below, which share
// no fixture, are covered as well as those built on DrawModuleTest.
class DrawModuleScratch : public testing::Environment {
public:
    void SetUp() override { graphics_test::EnterScratchDirectory("draw_module"); }
};
// Registration happens while statics are initialised, before RUN_ALL_TESTS, so no main of its own
// is needed. GoogleTest owns the object and deletes it; do not delete it here.
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new DrawModuleScratch);

// Start-up has two stages, and the device does not exist until SecondInitialize. In between,
// texture and state calls return -1 and Clear returns 0 instead of its usual 1, yet FillRect still
// reports 0, so its result does not tell that something was drawn.
TEST(DrawModuleLifecycle, RefusesTextureAndStateWorkBeforeTheDeviceExists)
{
    CHJKDxDraw draw;
    ASSERT_TRUE(draw.Initialize(nullptr));
    graphics_test::ClearLog();
    EXPECT_EQ(-1, draw.CreateTexture(0, "a.bmp", 0));
    EXPECT_EQ(-1, draw.CreateTexture(0, 16, 16, 0));
    EXPECT_EQ(-1, draw.CreateTexture(0, "a.bmp", 0, 0));
    EXPECT_EQ(-1, draw.ReleaseTexture(0));
    EXPECT_EQ(-1, draw.SetRenderState(HJK_RS_ALPHAREF, 1));
    EXPECT_EQ(-1, draw.SetBlendMode(0));
    EXPECT_EQ(-1, draw.SetRenderTargetTexture(0));
    EXPECT_EQ(0, draw.Clear());
    EXPECT_EQ(0, draw.HasTexture(0));
    EXPECT_EQ(0, draw.Renderer2d->FillRect(0, 0, 4, 4, 0xFFFFFFFF));
    EXPECT_EQ(-1, draw.Font->DrawText(0, 0, 0, "x"));
    // The two calls with a file name leave two lines each. The blank-texture overload and the
    // other refused calls leave none.
    std::vector<std::string> expected = {
        "CHJKDxDraw::CreateTexture|: Begin [0]a.bmp",
        "|: Inited() Error",
        "CHJKDxDraw::CreateTexture|: Begin [0]a.bmp",
        "|: Inited() Error",
    };
    EXPECT_EQ(expected, graphics_test::ReadLog());
}

// Initialize accepts a FakeWinApp or null but refuses a plain FakeApp, so callers have to check
// its result.
TEST(DrawModuleLifecycle, InitializeTakesTheApplicationWindowAndRejectsFakeApplications)
{
    FakeApp other;
    CHJKDxDraw refused;
    EXPECT_FALSE(refused.Initialize(&other));

    FakeWinApp app;
    ASSERT_EQ(0, app.Start());
    ASSERT_NE(nullptr, app.GetWindowHandle());
    {
        // The inner scope ends the draw object while the application and its window are still
        // there, since the renderer sits on that window.
        CHJKDxDraw draw;
        ASSERT_TRUE(draw.Initialize(&app));
        ASSERT_TRUE(draw.SecondInitialize());
        // The renderer sits on the application's window, which is shown and centred.
        EXPECT_NE(nullptr, SDL_GetRenderer(app.GetWindowHandle()));
        EXPECT_TRUE(SDL_GetWindowFlags(app.GetWindowHandle()) & SDL_WINDOW_SHOWN);
        int w = 0, h = 0;
        SDL_GetWindowSize(app.GetWindowHandle(), &w, &h);
        EXPECT_EQ(640, w);
        EXPECT_EQ(480, h);
    }
}

// The object is gone before the log is read, so the log holds start-up and teardown together:
// twelve start-up lines and at least one more, hence the minimum of 13.
TEST(DrawModuleLifecycle, StartUpReportLinesInOrder)
{
    graphics_test::ClearLog();
    {
        CHJKDxDraw draw;
        ASSERT_TRUE(draw.Initialize(nullptr));
        ASSERT_TRUE(draw.SecondInitialize());
    }
    std::vector<std::string> log = graphics_test::ReadLog();
    ASSERT_GE(log.size(), 13u);
    // Lines are compared by index, so an extra or missing start-up line shifts all that follow.
    // Each pattern has to match the whole line, and the bar is escaped because it means
    // alternation in a regex. Numbers that depend on the machine are left open, but the renderer
    // must be the software one.
    const char* patterns[] = {
        R"(CHJKDxDrawGraphics::Initialize\|: D3DDISPLAYMODE: Width=\d+ Height=\d+ RefreshRate=\d+ Format=\d+)",
        R"(CHJKDxDraw::Initialize\|: CPU Information)",
        R"(\|: \t\tCPU Vender: .*\t\tType: \d+\t\tFamily: \d+\t\tModel: \d+\t\tStepping ID: \d+)",
        R"(\|: \t\tMMX: [01]\t\tSSE: [01]\t\tSSE2: [01]\t\t3DNow!: [01]\t\tEnhanced 3DNow!: [01])",
        R"(\|: OS : \[ \w+ \] \d+\.\d+\.\d+)",
        R"(CHJKDxDraw::Initialize\|: VGA Information)",
        R"(\|: software)",
        R"(CHJKDxDrawGraphics::Initialize\|: End)",
        R"(CHJKDxDrawGraphics::Initialize\|: CreateDevice Succeeded\.)",
        R"(\|: Use D3DDEVTYPE_REF/D3DCREATE_SOFTWARE_VERTEXPROCESSING)",
        R"(CHJKDxDrawGraphics::Initialize\|: CheckDeviceFormat Succeeded\. Can Use Texture for RenderTarget\.)",
        R"(CHJKDxDrawGraphics::InitializeAfterUser\|: End)",
    };
    for (size_t i = 0; i < sizeof patterns / sizeof patterns[0]; ++i)
        EXPECT_TRUE(std::regex_match(log[i], std::regex(patterns[i]))) << i << ": " << log[i];
    // Teardown lines of the core and the two sub-objects.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "CHJKDxDrawGraphics::~CHJKDxDrawGraphics|: Begin"));
    // Teardown lines are searched for anywhere in the log; their order is not checked.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "CHJKDxDrawGraphics::~CHJKDxDrawGraphics|: End"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "CHJKDxDraw2d::~CHJKDxDraw2d|: Done"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "CHJKDxFont::~CHJKDxFont|: Done"));
}

// Full screen, custom size and back buffer size are set between the two stages, because
// SecondInitialize creates the device from them.
TEST(DrawModuleLifecycle, CustomSizeFullScreenIsLoggedBeforeTheDeviceLines)
{
    graphics_test::ClearLog();
    CHJKDxDraw draw;
    ASSERT_TRUE(draw.Initialize(nullptr));
    draw.SetFullScreen(true);
    draw.SetCustomSizeFullScreen(true);
    draw.SetBackBufferSize(800, 600);
    ASSERT_TRUE(draw.SecondInitialize());
    // The list starts with the line searched for, so index 1 is the first line after it.
    std::vector<std::string> log = graphics_test::LogFrom("CHJKDxDrawGraphics::Initialize|: End");
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("CHJKDxDrawGraphics::InitializeAfterUser|: custom size fullscreen mode", log[1]);
    EXPECT_EQ("CHJKDxDrawGraphics::Initialize|: CreateDevice Succeeded.", log[2]);

    // The game's 640 x 480 picture sits in the top-left of the 800 x 600 back buffer.
    draw.BeginFrame();
    draw.SetClearColor(0xFF0000FF);
    EXPECT_EQ(1, draw.Clear());
    Picture back = graphics_test::Snapshot(draw);
    EXPECT_EQ(800, back.width);
    EXPECT_EQ(600, back.height);
    draw.EndFrame();
}

// Numbers are cut to their low byte, and 128 to 255 are refused. The two queries HasTexture and
// IsTextureLoading answer 0 for such a number, while the other calls return -1.
TEST_F(DrawModuleTest, TextureNumbersUseTheLowByteAndRejectTheUpperHalf)
{
    EXPECT_EQ(-1, draw->SetTextureColor(200, 0xFF00FF00));
    EXPECT_EQ(-1, draw->SetTextureColor(128, 1, 2, 3, 4));
    EXPECT_EQ(0, draw->HasTexture(200));
    EXPECT_EQ(0, draw->IsTextureLoading(200));
    EXPECT_EQ(-1, draw->ReleaseTexture(200));
    EXPECT_EQ(-1, draw->GetTextureSize(200, nullptr, nullptr));
    EXPECT_EQ(-1, draw->SaveTexture(200, "x.bmp"));

    // 300 is slot 44: a blank slot of that number tinted green draws green.
    EXPECT_EQ(0, draw->CreateTexture(44, 4, 4, 0));
    // The slot is filled with white by clearing it as the render target. The tint multiplies the
    // texture, so on white it shows unchanged as pure green.
    EXPECT_EQ(0, draw->SetRenderTargetTexture(44));
    draw->SetClearColor(0xFFFFFFFF);
    draw->Clear();
    // Without this the black clear and the draw below would go into slot 44 instead of the picture
    // that Snapshot reads.
    draw->ResetRenderTarget();
    EXPECT_EQ(0, draw->SetTextureColor(300, 0xFF00FF00));
    draw->SetClearColor(0xFF000000);
    draw->Clear();
    EXPECT_EQ(0, R().StretchRender(44, 0, 0, 16, 16, 0, 0, 4, 4, 0));
    EXPECT_EQ(0x00FF00u, graphics_test::Snapshot(*draw).At(8, 8));
}

// The valid slots are 0 to 127. A blank texture's sides are rounded up to powers of two, so 100 x
// 30 becomes 128 x 32. Releasing the slot drops the texture but keeps these sizes.
TEST_F(DrawModuleTest, SlotsAreEmptyUntilLoadedAndKeepSizesAfterRelease)
{
    for (int n = 0; n < 128; ++n)
        ASSERT_EQ(0, draw->HasTexture(n)) << n;
    ASSERT_EQ(0, draw->CreateTexture(5, 100, 30, 0));
    EXPECT_EQ(1, draw->HasTexture(5));
    int w = 0, h = 0;
    draw->GetTextureSize(5, &w, &h);
    EXPECT_EQ(128, w);
    EXPECT_EQ(32, h);
    EXPECT_EQ(std::vector<std::string>{"CHJKDxDraw::CreateTexture|: Succeeded. tex[5] is blank texture, 0x0 trunc"},
              graphics_test::ReadLog());
    EXPECT_EQ(0, draw->ReleaseTexture(5));
    EXPECT_EQ(0, draw->HasTexture(5));
    // Zeroed so that 128 has to come from the second call and not from the first. A null pointer
    // is accepted for a side that is not wanted.
    w = h = 0;
    EXPECT_EQ(0, draw->GetTextureSize(5, &w, nullptr));
    EXPECT_EQ(128, w);
}

// Flags 1 and 3 give normal alpha blending. Flag 6 adds the source, weighted by its alpha, to the
// picture. Flag 4 multiplies the picture by one minus the source colour, so white turns it black.
// Flags 0 and 8 switch blending off and also set the factors to plain copying. Note that the table
// lists the destination factor before the source factor.
TEST_F(DrawModuleTest, BlendTableAndRenderStates)
{
    struct Case {
        uint32_t flags;
        uint32_t enable, dest, source;
    } cases[] = {
        {3, 1, HJK_BLEND_INVSRCALPHA, HJK_BLEND_SRCALPHA},
        {1, 1, HJK_BLEND_INVSRCALPHA, HJK_BLEND_SRCALPHA},
        {6, 1, HJK_BLEND_ONE, HJK_BLEND_SRCALPHA},
        {4, 1, HJK_BLEND_INVSRCCOLOR, HJK_BLEND_ZERO},
        {0, 0, HJK_BLEND_ZERO, HJK_BLEND_ONE},
        {8, 0, HJK_BLEND_ZERO, HJK_BLEND_ONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, draw->SetBlendMode(c.flags));
        EXPECT_EQ(c.enable, Device()->GetRenderState(HJK_RS_ALPHABLENDENABLE)) << c.flags;
        EXPECT_EQ(c.dest, Device()->GetRenderState(HJK_RS_DESTBLEND)) << c.flags;
        EXPECT_EQ(c.source, Device()->GetRenderState(HJK_RS_SRCBLEND)) << c.flags;
    }
    // What the game sets at start-up.
    EXPECT_EQ(0, draw->GetDevice()->SetRenderState(HJK_RS_ALPHATESTENABLE, 1));
    EXPECT_EQ(0, draw->GetDevice()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL));
    EXPECT_EQ(0, draw->GetDevice()->SetRenderState(HJK_RS_ALPHAREF, 102));
    EXPECT_EQ(102u, Device()->GetRenderState(HJK_RS_ALPHAREF));
    // An unknown state number is refused instead of being stored.
    EXPECT_EQ(-1, draw->GetDevice()->SetRenderState(9999, 1));
    EXPECT_EQ(0, draw->SetSamplerState(6, 2));
    EXPECT_EQ(0, draw->SetSamplerState(2, HJK_TEXF_LINEAR));
    EXPECT_EQ(static_cast<uint32_t>(HJK_TEXF_LINEAR), Device()->GetSamplerState(HJK_SAMP_MAGFILTER));
}

TEST_F(DrawModuleTest, DefaultStatesAfterDeviceCreation)
{
    EXPECT_EQ(1u, Device()->GetRenderState(HJK_RS_ALPHABLENDENABLE));
    EXPECT_EQ(static_cast<uint32_t>(HJK_BLEND_SRCALPHA), Device()->GetRenderState(HJK_RS_SRCBLEND));
    EXPECT_EQ(static_cast<uint32_t>(HJK_BLEND_INVSRCALPHA), Device()->GetRenderState(HJK_RS_DESTBLEND));
    EXPECT_EQ(static_cast<uint32_t>(HJK_CMP_ALWAYS), Device()->GetRenderState(HJK_RS_ZFUNC));
    EXPECT_EQ(0u, Device()->GetRenderState(HJK_RS_LIGHTING));
    EXPECT_EQ(static_cast<uint32_t>(HJK_TEXF_POINT), Device()->GetSamplerState(HJK_SAMP_MINFILTER));
    EXPECT_TRUE(draw->CanRenderToTexture());
    // The camera's projection: vertical field of view pi/3, aspect 1.
    const HJKMatrix& projection = Device()->GetTransform(HJK_TRANSFORM_PROJECTION);
    // This is the cotangent of half the field of view: 1 / tan(pi / 6) = 1.7320508. The 1 at row
    // 2, column 3 copies the view depth into w, as a left-handed perspective does.
    EXPECT_NEAR(1.7320508, projection.m[1][1], 1e-5);
    EXPECT_NEAR(1.0, projection.m[2][3], 1e-6);
    const HJKMatrix& view = Device()->GetTransform(HJK_TRANSFORM_VIEW);
    // The value is the square root of 34.
    EXPECT_NEAR(5.8309519, view.m[3][2], 1e-5);  // distance from the eye to the origin
}

// Clear answers 1 on success, unlike the setters here, which answer 0. The opposite corners show
// that the whole picture is filled; Picture::At gives the colour without alpha, so 0xFF336699
// reads as 0x336699.
TEST_F(DrawModuleTest, ClearReturnsOneAndFillsWithTheClearColour)
{
    EXPECT_EQ(0, draw->SetClearColor(0xFF336699));
    EXPECT_EQ(1, draw->Clear());
    Picture picture = graphics_test::Snapshot(*draw);
    ASSERT_EQ(640, picture.width);
    ASSERT_EQ(480, picture.height);
    EXPECT_EQ(0x336699u, picture.At(0, 0));
    EXPECT_EQ(0x336699u, picture.At(639, 479));
}

// EndFrame calls the overlay once with the SDL renderer, and what it draws still shows in a
// snapshot taken afterwards. The square covers x from 600 to 639 and y from 440 to 479, so it ends
// exactly at the picture's last pixel and leaves x = 599 black. With drawing off, EndFrame skips
// the callback.
TEST_F(DrawModuleTest, OverlayRunsAtPresentInPictureCoordinatesUnlessDrawingIsOff)
{
    int calls = 0;
    draw->SetPresentOverlay([&calls](SDL_Renderer* renderer) {
        ++calls;
        SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
        SDL_Rect rect = {600, 440, 40, 40};
        SDL_RenderFillRect(renderer, &rect);
    });
    draw->SetClearColor(0xFF000000);
    draw->Clear();
    ASSERT_TRUE(draw->EndFrame());
    EXPECT_EQ(1, calls);
    Picture picture = graphics_test::Snapshot(*draw);
    EXPECT_EQ(0xFF0000u, picture.At(639, 479));
    EXPECT_EQ(0xFF0000u, picture.At(600, 440));
    EXPECT_EQ(0x000000u, picture.At(599, 440));

    EXPECT_EQ(0, draw->SetDrawEnable(false));
    draw->BeginFrame();
    draw->EndFrame();
    EXPECT_EQ(1, calls);
    draw->SetDrawEnable(true);
    draw->BeginFrame();
    // Null removes the overlay. It also lets go of a lambda that refers to the local counter,
    // which ends with this function while the draw object belongs to the fixture.
    draw->SetPresentOverlay(nullptr);
    draw->EndFrame();
    EXPECT_EQ(1, calls);
}

// Choosing an empty slot as the target creates a 1024 x 1024 texture in it.
TEST_F(DrawModuleTest, RenderTargetTextureIsDrawnIntoAndDrawnFrom)
{
    ASSERT_EQ(0, draw->SetRenderTargetTexture(9));
    int w = 0, h = 0;
    draw->GetTextureSize(9, &w, &h);
    EXPECT_EQ(1024, w);
    EXPECT_EQ(1024, h);
    draw->SetClearColor(0xFF000000);
    draw->Clear();
    // Blending is off so that the fill replaces the black instead of mixing with it.
    draw->SetBlendMode(0);
    R().FillRect(0, 0, 512, 1024, 0xFF00FF00);
    // Has to come before the blue clear, which would otherwise wipe the slot that is about to be
    // drawn from.
    EXPECT_EQ(0, draw->ResetRenderTarget());
    draw->SetClearColor(0xFF0000FF);
    draw->Clear();
    // The whole 1024 x 1024 slot squeezed into 64 x 64: left half green, right half black.
    R().StretchRender(9, 10, 10, 64, 64, 0, 0, 1024, 1024, 0);
    Picture picture = graphics_test::Snapshot(*draw);
    // Slot column 512 lands at x = 10 + 32 = 42. Pixel 20 therefore samples the green half, pixel
    // 60 the black half, and (5, 5) lies outside the square and keeps the blue.
    EXPECT_EQ(0x00FF00u, picture.At(20, 40));
    EXPECT_EQ(0x000000u, picture.At(60, 40));
    EXPECT_EQ(0x0000FFu, picture.At(5, 5));

    // A dump of the slot shows what was drawn into it.
    draw->SaveTexture(9, "target.bmp");
    Picture dump = graphics_test::ReadBmp("target.bmp");
    ASSERT_EQ(1024, dump.width);
    EXPECT_EQ(0x00FF00u, dump.At(100, 900));
    EXPECT_EQ(0x000000u, dump.At(600, 900));
}

// The scale is the smaller of 1600 / 640 = 2.5 and 960 / 480 = 2, so the picture takes 1280 x 960
// and leaves a bar of (1600 - 1280) / 2 = 160 pixels at each side. Window x 160 is then picture x
// 0, and the window's centre is (320, 240).
TEST(DrawModuleWindow, WindowCoordinatesMapToThePictureBetweenFrames)
{
    FakeWinApp app;
    ASSERT_EQ(0, app.Start());
    CHJKDxDraw draw;
    ASSERT_TRUE(draw.Initialize(&app));
    ASSERT_TRUE(draw.SecondInitialize());
    SDL_Window* window = app.GetWindowHandle();
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    ASSERT_NE(nullptr, renderer);
    // The user makes the window twice as large and wider than the picture's aspect.
    SDL_SetWindowSize(window, 1600, 960);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // The numbers below hold only if the window really took this size.
    ASSERT_EQ(1600, w);
    // Two rounds, so that the mapping is also checked after a frame that began from the state left
    // by an earlier present.
    for (int frame = 0; frame < 2; ++frame) {
        draw.BeginFrame();
        draw.Clear();
        draw.Renderer2d->FillRect(0, 0, 10, 10, 0xFFFFFFFF);
        draw.EndFrame();
        // Between frames, as the input module asks: the picture is 1280 x 960, centred.
        float x = 0, y = 0;
        SDL_RenderWindowToLogical(renderer, 160 + 1280 / 2, 960 / 2, &x, &y);
        EXPECT_NEAR(320.0f, x, 0.5f);
        EXPECT_NEAR(240.0f, y, 0.5f);
        SDL_RenderWindowToLogical(renderer, 160, 0, &x, &y);
        EXPECT_NEAR(0.0f, x, 0.5f);
    }
    // The picture itself stays 640 x 480.
    EXPECT_EQ(640, graphics_test::Snapshot(draw).width);
}

// A path too long to hold is refused with -1. For the load filter and depth settings only the
// accepting result is checked, not their effect.
TEST_F(DrawModuleTest, BasePathMustFit)
{
    std::string longDir(300, 'd');
    EXPECT_EQ(-1, draw->SetBasePath(longDir.c_str()));
    EXPECT_EQ(0, draw->SetBasePath("tex/"));
    EXPECT_EQ(0, draw->SetLoadFilter(2));
    EXPECT_EQ(0, draw->SetDepth32(true));
}

}  // namespace
