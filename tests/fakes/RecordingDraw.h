/*
 * Declares one object that stands in for the draw module, its 2D renderer and its font at once.
 * Each interface's recording methods feed the same call list, and a small nested device adds its
 * calls there too, so a test sees a single sequence however the code under test reached them. A
 * test passes the object to that code, then reads the list directly or through CallsStartingWith
 * and Texts. Forget starts a new stretch of recording, for instance after set-up calls.
 */
#pragma once

#include "app/IHJKDraw.h"

#include <cstdint>
#include <string>
#include <vector>

// A draw module that records every call of the game to it, its renderer and its text object, one
// line per call with the arguments ("FillRect(0,0,640,480,ff80ff80)"), in the order they were made.
// Texts are recorded as given (Shift-JIS bytes); colours as eight hex digits.
class RecordingDraw : public IHJKDraw, public IHJKDraw2d, public IHJKFont {
public:
    // Points the module's renderer and font at this same object, so it is ready for use without
    // Initialize.
    RecordingDraw();

    // Open to tests for direct comparison. It grows with each recorded call until Forget empties
    // it.
    std::vector<std::string> calls;
    // The last colour SetColor gave each font, 0 until one is set. Tests can read a colour here
    // without parsing lines.
    uint32_t fontColors[32] = {};

    // Empties the list only; fontColors keeps its values, so colours set earlier can still be
    // read.
    void Forget() { calls.clear(); }
    // The recorded lines that start with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    // The text arguments of every DrawText/Print, in order.
    std::vector<std::string> Texts() const;

    // IHJKModule
    bool Initialize(IHJKApp*) override { return true; }
    // Neither Initialize nor Finalize records anything, so the list is the same with or without
    // them.
    bool Finalize() override { return true; }

    // IHJKDraw
    int SetBackBufferSize(int width, int height) override;
    int SetFullScreen(bool on) override;
    int SetCustomSizeFullScreen(bool on) override;
    int SetDepth32(bool on) override;
    int CreateTexture(int tex, int width, int height, uint32_t colourKey) override;
    int CreateTexture(int tex, const char* file, uint32_t colourKey, uint32_t packKey) override;
    int CreateTexture(int tex, const char* file, uint32_t colourKey) override;
    int ReleaseTexture(int tex) override;
    // Fills in zeros and is not recorded, like the other plain queries.
    int GetTextureSize(int tex, int* width, int* height) override;
    int CreateTextureBG(int tex, const char* file, uint32_t colourKey) override;
    int IsTextureLoading(int tex) override;
    int HasTexture(int tex) override;
    int SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) override;
    int SetTextureColor(int tex, uint32_t colour) override;
    int SetRenderState(uint32_t state, uint32_t value) override;
    int SetBlendMode(uint32_t flags) override;
    int SaveBackBuffer(const char* file) override;
    int Clear() override;
    int SetClearColor(uint32_t argb) override;
    int ResetRenderTarget() override;
    int SetRenderTargetTexture(int tex) override;
    bool CanRenderToTexture() override;
    int SetDrawEnable(bool on) override;
    int SetBasePath(const char* dir) override;
    int SetSamplerState(int kind, uint32_t value) override;
    int SaveTexture(int tex, const char* file) override;
    int SetLoadFilter(uint32_t filter) override;
    int SaveBackBuffer(const char* file, int backBuffer) override;
    int CreateTextureFromMemory(int tex, const void* bmpFileImage, uint32_t colourKey) override;
    // The returned device belongs to this object and must not be used after it is gone. Asking for
    // it leaves no line.
    IHJKRenderDevice* GetDevice() override;
    int SwitchFullScreen(bool on) override;
    int SetScaling(int mode) override;
    int SetRenderer(int renderer, int source) override;

    // IHJKDraw2d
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

    // IHJKFont
    int DrawText(int font, int x, int y, const char* text) override;
    int DrawText(int font, int x, int y, const char* text, uint32_t colour) override;
    // The recorded line is a DrawText one, so look for "DrawText(" and not "Print(".
    int Print(int font, int x, int y, const char* format, ...) override;
    void SetColor(int font, uint32_t argb) override;
    int SetFontName(int font, const char* face) override;
    int ChangeFont(uint32_t, uint32_t, uint32_t, uint32_t) override;
    const char* GetFontName(int font) override;
    int SetFontSize(int font, int height, int width) override;
    int ChangeFont(int font) override;
    int ResetFont(int font) override;
    int SetDrawArea(int width, int height) override;
    int BeginText(int font) override;
    int EndText(int font) override;
    int EnableFont(int font) override;
    int DisableFont(int font) override;
    int SetFontStyle(int font, uint32_t flags) override;

private:
    // Passes render states set straight on the device to the owner's list. As a nested class it
    // may call the owner's private Record.
    class RecordingDevice : public IHJKRenderDevice {
    public:
        explicit RecordingDevice(RecordingDraw& owner) : owner(owner) {}
        int SetRenderState(uint32_t state, uint32_t value) override;

    private:
        // A reference, not a copy: the device has no list of its own and relies on the owner
        // outliving it.
        RecordingDraw& owner;
    };

    // The attribute lets the compiler check arguments against the format. The positions are 2 and
    // 3 because the hidden this pointer counts as argument 1.
    int Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Bound to the object it is built in. A copied RecordingDraw would have a device that still
    // records into the original, so pass the object by reference.
    RecordingDevice device{*this};
};
