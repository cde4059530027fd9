#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct HJKDeviceTexture;
class CHJKRenderDevice;

// Where fontconfig finds a face: the file and the face index in it.
struct HJKFontMatch {
    std::string file;
    int index = 0;
};

// Asks fontconfig for a face by its UTF-8 family name, with the Japanese language tag so that the
// Japanese names of the original machines find a Japanese face here. weight 400 normal, 700 bold;
// pitch 0 default, 1 fixed, 2 variable. -1 when the name is empty or nothing matches.
int HJKFindFont(const char* family, int weight, bool italic, int pitch, HJKFontMatch* match);

// One opened face at one size, with its rasterised glyphs cached in an atlas texture, so that drawing
// text that was drawn before costs no rasterising.
class CHJKFontFace {
public:
    struct Glyph {
        int16_t atlasX, atlasY, width, height;  // the glyph's pixels in the atlas
        int16_t left, top;                      // from the pen position on the baseline
        int16_t advance;
    };

    CHJKFontFace() = default;
    ~CHJKFontFace();
    CHJKFontFace(const CHJKFontFace&) = delete;
    CHJKFontFace& operator=(const CHJKFontFace&) = delete;

    // height: cell height in pixels (ascent + descent); width: average character width, 0 for the
    // face's own; bold and italic the face lacks are drawn synthetically. 0 or -1.
    int Open(FT_LibraryRec_* library, const HJKFontMatch& match, int height, int width, bool bold, bool italic);
    // The atlas texture the glyphs go into (1024 x 1024, owned by the caller).
    void Attach(CHJKRenderDevice* device, HJKDeviceTexture* atlas);

    // The glyph of codepoint, rasterised into the atlas if it is not there yet; null when it cannot
    // be made. *atlasReset is set when the atlas had to be emptied to make room.
    const Glyph* GetGlyph(uint32_t codepoint, bool* atlasReset);

    int Ascent() const { return ascent; }
    int LineHeight() const { return lineHeight; }
    int AverageWidth() const { return averageWidth; }

private:
    enum { kRasterised, kFailed, kAtlasFull };
    int Rasterise(uint32_t codepoint, Glyph* glyph);
    bool Place(int w, int h, Glyph* glyph);
    void ResetAtlas();

    FT_FaceRec_* face = nullptr;
    bool syntheticBold = false;
    long boldStrength = 0;
    int ascent = 0;
    int lineHeight = 0;
    int averageWidth = 0;
    CHJKRenderDevice* device = nullptr;
    HJKDeviceTexture* atlas = nullptr;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    std::unordered_map<uint32_t, Glyph> glyphs;
};
