// The fixed 3D camera's transforms, kept for untransformed geometry.

#include "graphics/CHJKDxDraw3d.h"

#include "graphics/CHJKDxDrawGraphics.h"

#include <cmath>

namespace {

// Computes a fixed look-at view and a perspective projection with a few small vector helpers and
// sets them on the device together with an identity world matrix. ApplyCamera does all of it in
// one go and needs a bound core.
void Subtract(const float a[3], const float b[3], float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalise(float v[3])
{
    float length = std::sqrt(Dot(v, v));
    // A vector of length zero stays zero instead of being divided by zero.
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    }
}

// Left-handed look-at matrix in row-vector convention.
HJKMatrix LookAtLH(const float eye[3], const float at[3], const float up[3])
{
    float z[3], x[3], y[3];
    Subtract(at, eye, z);
    Normalise(z);
    // The order of the factors decides the handedness: up (0, 1, 0) with z (0, 0, 1) gives x = (1,
    // 0, 0), pointing right.
    Cross(up, z, x);
    Normalise(x);
    Cross(z, x, y);
    return HJKMatrix{{{x[0], y[0], z[0], 0},
                      {x[1], y[1], z[1], 0},
                      {x[2], y[2], z[2], 0},
                      {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

// Left-handed perspective matrix from a vertical field of view.
HJKMatrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    float yScale = 1.0f / std::tan(fovY / 2.0f);
    float xScale = yScale / aspect;
    // Scales depth so that after the division by z, zNear lands on 0 and zFar on 1.
    float depth = zFar / (zFar - zNear);
    return HJKMatrix{{{xScale, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, depth, 1}, {0, 0, -zNear * depth, 0}}};
}

}  // namespace

void CHJKDxDraw3d::ApplyCamera()
{
    CHJKRenderDevice* device = graphics->GetDevice();
    device->SetTransform(HJK_TRANSFORM_WORLD, kHJKIdentity);
    device->SetTransform(HJK_TRANSFORM_VIEW, LookAtLH(eye, lookAt, up));
    // The field of view is 60 degrees in radians; with aspect 1 both scales are 1 / tan(30
    // degrees), about 1.732.
    device->SetTransform(HJK_TRANSFORM_PROJECTION, PerspectiveFovLH(1.0471976f, 1.0f, 0.01f, 100.0f));
}
