#pragma once

#include "app/IHJKDraw.h"
#include "graphics/HJKRenderDevice.h"

class IHJKDrawTarget;

// The sprite and primitive renderer: every call builds a few screen-space vertices (pixel centres on
// integer coordinates, hence the half-pixel shift of -0.5) and draws them at once as a triangle strip,
// textured from one slot whose four corner colours modulate it.
class CHJKDxDraw2d : public IHJKDraw2d {
public:
    static const int kMaxVertices = 4095;

    CHJKDxDraw2d() = default;
    ~CHJKDxDraw2d() override;
    CHJKDxDraw2d(const CHJKDxDraw2d&) = delete;
    CHJKDxDraw2d& operator=(const CHJKDxDraw2d&) = delete;

    // The graphics core (or any target that offers slots and draws strips).
    void Bind(IHJKDrawTarget* target) { graphics = target; }

    int CopyRender(int tex, double x, double y, int sx, int sy, int w, int h, uint32_t flags) override;
    int CopyRenderC(int tex, int x, int y, int sx, int sy, int w, int h, uint32_t flags) override;
    int StretchRender(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t flags) override;
    int StretchRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t flags) override;
    int RotateRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, double angle,
                      uint32_t flags) override;
    int RenderWithMatrix(int tex, int sx, int sy, int sw, int sh, const HJKMatrix& m, uint32_t flags) override;
    int BeginVertices() override;
    int BeginVertices(int tex) override;
    int AddVertex(int x, int y, uint32_t colour) override;
    int AddVertex(int x, int y, int u, int v, uint32_t colour) override;
    int DrawTriangleList() override;
    int FillRect(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) override;
    int FillRect(int x, int y, int w, int h, uint32_t colour) override;
    int FillRectC(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) override;
    int FillRectC(int x, int y, int w, int h, uint32_t colour) override;
    int DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t c0, uint32_t c1, uint32_t c2,
                 uint32_t c3) override;
    int DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t colour) override;
    int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c1, uint32_t c2, uint32_t c3) override;
    int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour) override;
    int SetBlendMode(uint32_t flags) override;
    int SetClearColor(uint32_t argb) override;

private:
    // Corner positions in strip order: top-left, top-right, bottom-left, bottom-right.
    struct Corners {
        double x[4];
        double y[4];
    };
    int DrawTexturedQuad(const char* operation, int tex, const Corners& corners, int sx, int sy, int sw, int sh,
                         uint32_t flags);
    void DrawColouredQuad(const Corners& corners, const uint32_t colours[4]);
    void ReportEmptySlot(const char* operation, int n, bool hasTexture);
    static Corners RectCorners(double left, double top, double width, double height);
    static Corners TransformedCorners(const HJKMatrix& m, float left, float top, float right, float bottom);

    HJKVertex vertexList[kMaxVertices];
    int vertexCount = 0;
    int listTexture = 0;
    uint8_t emptySlotReported[256] = {};  // by slot number: one bit for each drawing operation
    IHJKDrawTarget* graphics = nullptr;
};
