// Vertex-level checks of the 2D renderer against a recording target.
#include "GraphicsTestSupport.h"
#include "fakes/RecordingDrawTarget.h"
#include "graphics/CHJKDxDraw2d.h"
#include "graphics/CHJKDxDrawGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each test gets its own target and renderer, bound together before the body runs: a test calls a
// drawing method, then reads the strips the target recorded. The target is declared first, so it
// is destroyed last and the pointer given to Bind stays valid for the renderer's whole life.
class Draw2dVertices : public testing::Test {
protected:
    static void SetUpTestSuite() { graphics_test::EnterScratchDirectory("draw2d_vertices"); }
    void SetUp() override
    {
        renderer.Bind(&target);
        // Some tests compare the complete log, so lines left by an earlier test would make them
        // fail.
        graphics_test::ClearLog();
    }
    // At least one strip must have been recorded, since back() on an empty container is undefined.
    // The reference belongs to the target and may not survive another draw; copy the strip, as the
    // rotation test does, to compare it with a later one.
    const Strip& Last() const { return target.strips.back(); }

    RecordingTarget target;
    CHJKDxDraw2d renderer;
};

// The parameter w is the expected v coordinate, because the name v is taken by the vertex. Depth
// 0.5 and rhw 1 are checked on each vertex passed in, so textured, untextured and matrix draws
// have to agree on them.
void ExpectVertex(const HJKVertex& v, float x, float y, float u, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, w);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    EXPECT_FLOAT_EQ(v.rhw, 1.0f);
}

// Position is the argument minus 0.5, so x runs from 9.5 to 10 + 32 - 0.5 = 41.5. Slot 0 counts as
// a 256 x 256 image: u runs from 32 / 256 = 0.125 to 64 / 256 = 0.25. The strip order is top-left,
// top-right, bottom-left, bottom-right, and the other tests index vertices by it.
TEST_F(Draw2dVertices, CopyRenderShiftsHalfAPixelAndMapsByImageSize)
{
    // These are ASSERTs because the code below indexes the strip and its four vertices.
    ASSERT_EQ(0, renderer.CopyRender(0, 10.0, 20.0, 32, 0, 32, 32, 0));
    ASSERT_EQ(1u, target.strips.size());
    const Strip& s = Last();
    ASSERT_EQ(4u, s.vertices.size());
    EXPECT_EQ(0, s.slot);
    ExpectVertex(s.vertices[0], 9.5f, 19.5f, 0.125f, 0.0f);
    ExpectVertex(s.vertices[1], 41.5f, 19.5f, 0.25f, 0.0f);
    ExpectVertex(s.vertices[2], 9.5f, 51.5f, 0.125f, 0.125f);
    ExpectVertex(s.vertices[3], 41.5f, 51.5f, 0.25f, 0.125f);
    // Corner colours of the slot, in strip order.
    EXPECT_EQ(0xFF000001u, s.vertices[0].diffuse);
    EXPECT_EQ(0xFF000002u, s.vertices[1].diffuse);
    EXPECT_EQ(0xFF000003u, s.vertices[2].diffuse);
    EXPECT_EQ(0xFF000004u, s.vertices[3].diffuse);
}

// Bit 0 swaps u between left and right, bit 1 swaps v between top and bottom, and 3 does both.
// Only texture coordinates change places; with flag 1 the left vertex reads 0.25 instead of 0.125.
TEST_F(Draw2dVertices, MirrorFlagsExchangeTextureCoordinates)
{
    renderer.CopyRender(0, 10.0, 20.0, 32, 0, 32, 32, 1);
    EXPECT_FLOAT_EQ(0.25f, Last().vertices[0].u);
    EXPECT_FLOAT_EQ(0.125f, Last().vertices[1].u);
    EXPECT_FLOAT_EQ(0.0f, Last().vertices[0].v);
    renderer.CopyRender(0, 10.0, 20.0, 32, 0, 32, 32, 3);
    EXPECT_FLOAT_EQ(0.25f, Last().vertices[0].u);
    EXPECT_FLOAT_EQ(0.125f, Last().vertices[0].v);
    EXPECT_FLOAT_EQ(0.0f, Last().vertices[2].v);
    // Other bits are ignored.
    renderer.CopyRender(0, 10.0, 20.0, 32, 0, 32, 32, 4);
    EXPECT_FLOAT_EQ(0.125f, Last().vertices[0].u);
}

// Slot 3 has a 300 x 200 image, so the two axes have different divisors: 30 / 300 and 20 / 200
// both give 0.1, and the far corner (90, 60) gives 0.3 twice. The fractions of the position
// survive: 1.25 - 0.5 = 0.75.
TEST_F(Draw2dVertices, SubPixelPositionsAndImageSizeDivisor)
{
    renderer.CopyRender(3, 1.25, 2.75, 30, 20, 60, 40, 0);
    ExpectVertex(Last().vertices[0], 0.75f, 2.25f, 0.1f, 0.1f);
    ExpectVertex(Last().vertices[3], 60.75f, 42.25f, 0.3f, 0.3f);
}

// An odd width shows whether the half is exact: 33 / 2 = 16.5 puts the left edge at 83, while
// integer division would give 83.5. Stretching uses the target size for the position, 100 - 0.5 +
// 32 = 131.5, and the source size for the texture, 32 / 256 = 0.125.
TEST_F(Draw2dVertices, CentredFormsUseExactHalves)
{
    renderer.CopyRenderC(0, 100, 50, 0, 0, 33, 10, 0);
    EXPECT_FLOAT_EQ(100 - 0.5f - 16.5f, Last().vertices[0].x);
    EXPECT_FLOAT_EQ(100 - 0.5f + 16.5f, Last().vertices[1].x);
    EXPECT_FLOAT_EQ(50 - 0.5f - 5.0f, Last().vertices[0].y);
    renderer.StretchRenderC(0, 100, 50, 64, 20, 0, 0, 32, 32, 0);
    EXPECT_FLOAT_EQ(67.5f, Last().vertices[0].x);
    EXPECT_FLOAT_EQ(131.5f, Last().vertices[3].x);
    EXPECT_FLOAT_EQ(59.5f, Last().vertices[3].y);
    EXPECT_FLOAT_EQ(0.125f, Last().vertices[3].u);
    renderer.StretchRender(0, 10, 20, 64, 20, 0, 0, 32, 32, 0);
    ExpectVertex(Last().vertices[3], 73.5f, 39.5f, 0.125f, 0.125f);
}

TEST_F(Draw2dVertices, RotationZeroEqualsStretchAndQuarterTurnMovesTopLeftToTopRight)
{
    renderer.StretchRenderC(0, 100, 80, 40, 20, 0, 0, 32, 32, 0);
    // A copy, because Last() will mean the rotated strip after the next draw.
    Strip stretched = Last();
    renderer.RotateRenderC(0, 100, 80, 40, 20, 0, 0, 32, 32, 0.0, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(stretched.vertices[i].x, Last().vertices[i].x);
        EXPECT_FLOAT_EQ(stretched.vertices[i].y, Last().vertices[i].y);
        EXPECT_FLOAT_EQ(stretched.vertices[i].u, Last().vertices[i].u);
    }
    renderer.RotateRenderC(0, 100, 80, 40, 20, 0, 0, 32, 32, M_PI / 2, 0);
    // Top-left corner (-20, -10) turns clockwise on screen to (10, -20): the top-right.
    EXPECT_NEAR(100 - 0.5 + 10, Last().vertices[0].x, 1e-4);
    // The tolerance is needed because the cosine of a rounded pi / 2 is not exactly zero. Vertex 0
    // keeps u = 0: the texture corner travels with the vertex instead of staying at the screen's
    // top-left.
    EXPECT_NEAR(80 - 0.5 - 20, Last().vertices[0].y, 1e-4);
    EXPECT_FLOAT_EQ(0.0f, Last().vertices[0].u);
}

// The quad starts as (0, 0) to (16, 8) and goes through the matrix as row vectors, so the
// translation sits in row 3. With a scale of 2 and a move of (5, 7) the last corner becomes 16 * 2
// + 5 = 37 and 8 + 7 = 15. Texture coordinates stay 16 / 256 and 8 / 256 whatever the matrix does.
TEST_F(Draw2dVertices, MatrixFormHasNoHalfPixelShift)
{
    HJKMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    ASSERT_EQ(0, renderer.RenderWithMatrix(0, 0, 0, 16, 8, identity, 0));
    ExpectVertex(Last().vertices[0], 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectVertex(Last().vertices[3], 16.0f, 8.0f, 0.0625f, 0.03125f);
    HJKMatrix moved = identity;
    moved.m[3][0] = 5;
    moved.m[3][1] = 7;
    moved.m[0][0] = 2;
    renderer.RenderWithMatrix(0, 0, 0, 16, 8, moved, 0);
    ExpectVertex(Last().vertices[3], 37.0f, 15.0f, 0.0625f, 0.03125f);
}

// A number is cut to its low byte first and refused if the result is 128 or more. The refusal
// comes before any strip or log line, unlike an empty slot below 128, which logs and still draws.
TEST_F(Draw2dVertices, RejectedTextureNumbersDrawNothingAndLogNothing)
{
    EXPECT_EQ(-1, renderer.CopyRender(128, 0, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(-1, renderer.CopyRenderC(200, 0, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(-1, renderer.StretchRender(255, 0, 0, 1, 1, 0, 0, 1, 1, 0));
    EXPECT_EQ(-1, renderer.StretchRenderC(128, 0, 0, 1, 1, 0, 0, 1, 1, 0));
    EXPECT_EQ(-1, renderer.RotateRenderC(128, 0, 0, 1, 1, 0, 0, 1, 1, 0.0, 0));
    EXPECT_EQ(-1, renderer.BeginVertices(128));
    EXPECT_TRUE(target.strips.empty());
    EXPECT_TRUE(graphics_test::ReadLog().empty());
    // 256 is slot 0.
    EXPECT_EQ(0, renderer.CopyRender(256, 0, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(0, Last().slot);
}

// A valid number without a texture is not an error to the caller: each method returns 0, records
// one strip for slot 5 and logs one line that carries its own name. DrawTriangleList is covered in
// the textured vertex list test.
TEST_F(Draw2dVertices, EmptySlotLogsTheAssertionAndStillDraws)
{
    struct Case {
        const char* line;
        std::function<int()> draw;
    };
    HJKMatrix identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const Case cases[] = {
        {"CopyRender|: can't use texture 5, assert", [&] { return renderer.CopyRender(5, 0, 0, 0, 0, 4, 4, 0); }},
        {"CopyRenderC|: can't use texture 5, assert", [&] { return renderer.CopyRenderC(5, 0, 0, 0, 0, 4, 4, 0); }},
        {"StretchRender|: can't use texture 5, assert",
         [&] { return renderer.StretchRender(5, 0, 0, 4, 4, 0, 0, 4, 4, 0); }},
        {"StretchRenderC|: can't use texture 5, assert",
         [&] { return renderer.StretchRenderC(5, 0, 0, 4, 4, 0, 0, 4, 4, 0); }},
        {"RotateRenderC|: can't use texture 5, assert",
         [&] { return renderer.RotateRenderC(5, 0, 0, 4, 4, 0, 0, 4, 4, 1.0, 0); }},
        {"RenderWithMatrix|: can't use texture 5, assert",
         [&] { return renderer.RenderWithMatrix(5, 0, 0, 4, 4, identity, 0); }},
    };
    for (const Case& c : cases) {
        graphics_test::ClearLog();
        // Strips pile up over the cases, so each one is checked against the count just before it.
        size_t before = target.strips.size();
        EXPECT_EQ(0, c.draw());
        EXPECT_EQ(before + 1, target.strips.size());
        EXPECT_EQ(std::vector<std::string>{c.line}, graphics_test::ReadLog());
        EXPECT_EQ(5, Last().slot);
    }
}

// The list holds 4095 vertices. One more is refused with -1, and the full list can still be drawn.
// All vertices go out as a single strip, so n of them make n - 2 triangles.
TEST_F(Draw2dVertices, VertexListLimitsAndStrips)
{
    renderer.BeginVertices();
    for (int i = 0; i < 4095; ++i)
        ASSERT_EQ(0, renderer.AddVertex(i, i, 0xFFFFFFFF)) << i;
    EXPECT_EQ(-1, renderer.AddVertex(0, 0, 0xFFFFFFFF));
    EXPECT_EQ(0, renderer.DrawTriangleList());
    EXPECT_EQ(4095u, Last().vertices.size());
    EXPECT_EQ(-1, Last().slot);

    // Starts over with an empty list; the full one would refuse the vertices below.
    renderer.BeginVertices();
    renderer.AddVertex(1, 2, 0xFF00FF00);
    renderer.AddVertex(3, 4, 0xFF00FF00);
    size_t before = target.strips.size();
    EXPECT_EQ(-1, renderer.DrawTriangleList());
    EXPECT_EQ(before, target.strips.size());
    // There is no new BeginVertices here: the refused draw of two vertices must have kept them, so
    // that these three bring the list to five.
    renderer.AddVertex(5, 6, 0xFF00FF00);
    renderer.AddVertex(7, 8, 0xFF00FF00);
    renderer.AddVertex(9, 10, 0xFF00FF00);
    EXPECT_EQ(0, renderer.DrawTriangleList());
    ASSERT_EQ(5u, Last().vertices.size());  // a strip of 3 triangles
    // Untextured vertices carry no half-pixel shift.
    EXPECT_FLOAT_EQ(1.0f, Last().vertices[0].x);
    EXPECT_FLOAT_EQ(2.0f, Last().vertices[0].y);
    // The list stays for another draw.
    EXPECT_EQ(0, renderer.DrawTriangleList());
    EXPECT_EQ(5u, Last().vertices.size());
}

// Texture positions are given in image pixels and divided by slot 3's 300 x 200 size: 150 / 300 =
// 0.5, 50 / 200 = 0.25 and 200 / 200 = 1. With a texture chosen, the positions also get the
// half-pixel shift that untextured lists lack.
TEST_F(Draw2dVertices, TexturedVertexListShiftsAndDividesByImageSize)
{
    renderer.BeginVertices(3);
    renderer.AddVertex(10, 20, 150, 50, 0xFFFFFFFF);
    renderer.AddVertex(30, 20, 300, 50, 0xFFFFFFFF);
    renderer.AddVertex(10, 40, 150, 200, 0xFFFFFFFF);
    EXPECT_EQ(0, renderer.DrawTriangleList());
    EXPECT_EQ(3, Last().slot);
    ExpectVertex(Last().vertices[0], 9.5f, 19.5f, 0.5f, 0.25f);
    ExpectVertex(Last().vertices[2], 9.5f, 39.5f, 0.5f, 1.0f);

    graphics_test::ClearLog();
    // The log is read after the whole sequence, so neither BeginVertices nor AddVertex may add a
    // line for the empty slot.
    renderer.BeginVertices(7);
    for (int i = 0; i < 3; ++i)
        renderer.AddVertex(i, i, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(0, renderer.DrawTriangleList());
    EXPECT_EQ(std::vector<std::string>{"DrawTriangleList|: can't use texture 7, assert"}, graphics_test::ReadLog());
}

// Unlike untextured vertex lists, these shapes do get the half-pixel shift, and their texture
// coordinates stay 0. The centred rectangle starts at 10 - 0.5 - 15 = -5.5 and 20 - 0.5 - 20 =
// -0.5. For the line, half the width lies on each side of the axis; width 258 counts as 2, which
// puts the upper edge at -0.5 - 1 = -1.5.
TEST_F(Draw2dVertices, UntexturedPrimitives)
{
    renderer.FillRect(10, 20, 30, 40, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004);
    EXPECT_EQ(-1, Last().slot);
    ExpectVertex(Last().vertices[0], 9.5f, 19.5f, 0, 0);
    ExpectVertex(Last().vertices[3], 39.5f, 59.5f, 0, 0);
    EXPECT_EQ(0xFF000003u, Last().vertices[2].diffuse);
    EXPECT_EQ(0, renderer.FillRectC(10, 20, 30, 40, 0xFF123456));
    ExpectVertex(Last().vertices[0], -5.5f, -0.5f, 0, 0);
    EXPECT_EQ(0xFF123456u, Last().vertices[3].diffuse);

    // A horizontal line of width 4: from (-0.5, -2.5) to (9.5, 1.5).
    EXPECT_EQ(0, renderer.DrawLine(0, 0, 10, 0, 4, 0xFFFFFFFF));
    const Strip& line = Last();
    EXPECT_NEAR(-0.5, line.vertices[0].x, 1e-5);
    EXPECT_NEAR(-2.5, line.vertices[0].y, 1e-5);
    EXPECT_NEAR(9.5, line.vertices[1].x, 1e-5);
    EXPECT_NEAR(-2.5, line.vertices[1].y, 1e-5);
    EXPECT_NEAR(-0.5, line.vertices[2].x, 1e-5);
    EXPECT_NEAR(1.5, line.vertices[2].y, 1e-5);
    EXPECT_NEAR(9.5, line.vertices[3].x, 1e-5);
    EXPECT_NEAR(1.5, line.vertices[3].y, 1e-5);
    // Only the low 8 bits of the width count.
    renderer.DrawLine(0, 0, 10, 0, 256 + 2, 0xFFFFFFFF);
    EXPECT_NEAR(-1.5, Last().vertices[0].y, 1e-5);

    EXPECT_EQ(0, renderer.DrawTriangle(1, 2, 3, 4, 5, 6, 0xFF0000FF));
    ASSERT_EQ(3u, Last().vertices.size());
    ExpectVertex(Last().vertices[2], 4.5f, 5.5f, 0, 0);
}

TEST_F(Draw2dVertices, BlendAndClearColourGoToTheCore)
{
    EXPECT_EQ(0, renderer.SetBlendMode(6));
    EXPECT_EQ(std::vector<uint32_t>{6}, target.blendFlags);
    EXPECT_EQ(0, renderer.SetClearColor(0xFF102030));
    EXPECT_EQ(0xFF102030u, target.clearColour);
}

}  // namespace
