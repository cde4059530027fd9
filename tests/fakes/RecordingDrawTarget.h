#pragma once

// A draw target (IHJKDrawTarget) that records the strips, blend modes and clear colour the 2D
// renderer hands it. Slots 0 and 3 hold pictures (slot 3 one of 300 x 200 in a 256 x 256 texture),
// the others none.

#include "graphics/CHJKDxDrawGraphics.h"
#include "graphics/HJKRenderDevice.h"

#include <cstdint>
#include <vector>

struct Strip {
    std::vector<HJKVertex> vertices;
    int slot;
};

class RecordingTarget : public IHJKDrawTarget {
public:
    HJKSlotView GetSlotView(int slot) override
    {
        HJKSlotView view = {slot == 0 || slot == 3, 256, 256, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}};
        if (slot == 3) {
            view.imageWidth = 300;
            view.imageHeight = 200;
        }
        return view;
    }
    void DrawStrip(const HJKVertex* vertices, int count, int slot) override
    {
        strips.push_back(Strip{std::vector<HJKVertex>(vertices, vertices + count), slot});
    }
    void ApplyBlendMode(uint32_t flags) override { blendFlags.push_back(flags); }
    void SetClearColorValue(uint32_t argb) override { clearColour = argb; }

    std::vector<Strip> strips;
    std::vector<uint32_t> blendFlags;
    uint32_t clearColour = 0;
};
