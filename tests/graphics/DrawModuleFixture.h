#pragma once

#include "GraphicsTestSupport.h"
#include "graphics/CHJKDxDraw.h"

#include <gtest/gtest.h>

#include <memory>

namespace graphics_test {

// A ready draw module on its own hidden window, in the middle of a frame.
class DrawModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        draw = std::make_unique<CHJKDxDraw>();
        ASSERT_TRUE(draw->Initialize(nullptr));
        ASSERT_TRUE(draw->SecondInitialize());
        ASSERT_TRUE(draw->BeginFrame());
        ClearLog();
    }
    void TearDown() override { draw.reset(); }

    CHJKRenderDevice* Device() { return static_cast<CHJKRenderDevice*>(draw->GetDevice()); }
    IHJKDraw2d& R() { return *draw->Renderer2d; }

    std::unique_ptr<CHJKDxDraw> draw;
};

}  // namespace graphics_test
