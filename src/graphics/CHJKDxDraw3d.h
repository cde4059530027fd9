#pragma once

#include "app/HJKDebugOut.h"

class CHJKDxDrawGraphics;

// The fixed 3D camera: world, view and projection transforms for untransformed geometry. The 2D
// renderer's pre-transformed vertices do not go through them.
class CHJKDxDraw3d : public CHJKBase {
public:
    void Bind(CHJKDxDrawGraphics* core) { graphics = core; }
    void ApplyCamera();

private:
    float eye[3] = {0.0f, 3.0f, -5.0f};
    float lookAt[3] = {0.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};
    CHJKDxDrawGraphics* graphics = nullptr;
};
