#pragma once

#include "app/HJKText.h"
#include "app/IHJKDraw.h"

#include <cstdint>

class CHJKFontFace;
class CHJKRenderDevice;
struct FT_LibraryRec_;
struct HJKDeviceTexture;
struct HJKVertex;

// The draw module's text object: 32 fonts drawing Shift-JIS strings with FreeType faces found by
// fontconfig, each font with a glyph atlas (its "sprite") so that repeated text is not rasterised again.
class CHJKDxFont : public IHJKFont {
public:
    static const int kFontCount = 32;

    CHJKDxFont();
    ~CHJKDxFont() override;
    CHJKDxFont(const CHJKDxFont&) = delete;
    CHJKDxFont& operator=(const CHJKDxFont&) = delete;

    void Bind(CHJKRenderDevice* renderDevice);
    // Gives every font's atlas back to the device and forgets the device (before the device goes).
    void ReleaseDeviceObjects();

    int DrawText(int font, int x, int y, const char* text) override;
    int DrawText(int font, int x, int y, const char* text, uint32_t colour) override;
    int Print(int font, int x, int y, const char* format, ...) override __attribute__((format(printf, 5, 6)));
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

    // Width in pixels of the widest line of text as DrawText lays it out (tabs and line feeds included,
    // no clipping); -1 when the font cannot draw.
    int MeasureText(int font, const char* text);

private:
    struct FontRecord {
        CHJKFontFace* font = nullptr;
        HJKDeviceTexture* sprite = nullptr;
        uint32_t colour = 0xFFFFFFFF;
        int32_t goodHeight = 10, goodWidth = 0;
        char goodFace[256] = {};
        int32_t height = 10, width = 0;
        char face[255] = {};
        bool enabled = false;
        bool created = false;
        int32_t italic = 0;
        int32_t weight = 400;
        int32_t pitch = 0;
    };

    static bool Valid(int font) { return font >= 0 && font < kFontCount; }
    CHJKFontFace* CreateFace(const char* face, int height, int width, const FontRecord& style);
    bool CreateSprite(FontRecord& record);
    int DrawWithColour(int font, int x, int y, const char* text, uint32_t colour);
    int FlushQuads(HJKVertex* quads, int count, HJKDeviceTexture* atlas);

    CHJKRenderDevice* device = nullptr;
    bool bound = false;
    int32_t drawAreaWidth = 640, drawAreaHeight = 480;
    FontRecord fonts[kFontCount];
    FT_LibraryRec_* library = nullptr;
    HJKShiftJisDecoder decoder;  // the strings are drawn every frame
};
