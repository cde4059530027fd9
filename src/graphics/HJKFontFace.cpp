// Font faces: finding a face by name with fontconfig and rasterising glyphs with FreeType.

#include "graphics/HJKFontFace.h"

#include "graphics/HJKRenderDevice.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <vector>

namespace {

// Finds a font file for a family name and keeps its rasterised glyphs in an atlas texture.
// HJKFindFont yields a file and face index, Open loads and scales that face, and Attach hands it
// the atlas, without which no glyph can be made. GetGlyph serves glyphs from a map; for a new one
// Rasterise renders it, finds room through Place and uploads the pixels. FreeType's lengths in
// 1/64 pixel are rounded to whole pixels.
long RoundTo26Dot6(long value)
{
    return (value + 32) >> 6;
}

}  // namespace

// fontconfig returns the nearest font it has, so 0 does not mean that the family itself exists.
// match is written only on success.
int HJKFindFont(const char* family, int weight, bool italic, int pitch, HJKFontMatch* match)
{
    if (!family || !*family || !FcInit())
        return -1;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return -1;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (pitch == 1)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    else if (pitch == 2)
        FcPatternAddInteger(pattern, FC_SPACING, FC_PROPORTIONAL);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return -1;
    FcChar8* file = nullptr;
    int index = 0;
    int ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file && *file ? 0 : -1;
    if (ok == 0) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        // The string belongs to the found pattern, so it must be copied before that is destroyed.
        match->file = reinterpret_cast<const char*>(file);
        match->index = index;
    }
    FcPatternDestroy(found);
    return ok;
}

CHJKFontFace::~CHJKFontFace()
{
    if (face)
        FT_Done_Face(face);
}

int CHJKFontFace::Open(FT_LibraryRec_* library, const HJKFontMatch& match, int height, int width, bool bold,
                       bool italic)
{
    if (!library || height <= 0 || width < 0)
        return -1;
    if (FT_New_Face(library, match.file.c_str(), match.index, &face) != 0) {
        face = nullptr;
        return -1;
    }
    // The height is the cell height, ascent plus descent, as the original's font engine took it.
    FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, static_cast<FT_Long>(height) << 6, 0, 0};
    if (!FT_IS_SCALABLE(face) || FT_Request_Size(face, &request) != 0)
        return -1;
    const FT_Size_Metrics& metrics = face->size->metrics;
    ascent = static_cast<int>(RoundTo26Dot6(metrics.ascender));
    lineHeight = height;

    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // xAvgCharWidth is in font units and x_scale is a 16.16 factor to 1/64 pixel: 1024 units at a
    // scale of 32768 give 512, or 8 pixels. A requested width of 6 then makes xScale 0.75, while
    // width 0 keeps the face's proportions.
    double faceAverage =
        os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth * metrics.x_scale / 65536.0 / 64.0 : metrics.x_ppem / 2.0;
    double xScale = (width > 0 && faceAverage > 0) ? width / faceAverage : 1.0;
    averageWidth = width > 0 ? width : static_cast<int>(std::lround(faceAverage));

    // Styles the face does not have itself are drawn: slanted outlines, thickened outlines.
    bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // 0x3800 is 0.21875 in 16.16, so a point 16 pixels above the baseline leans 3.5 pixels to the
    // right.
    FT_Matrix matrix = {static_cast<FT_Fixed>(xScale * 0x10000), italic && !faceItalic ? 0x3800 : 0, 0, 0x10000};
    FT_Set_Transform(face, &matrix, nullptr);
    syntheticBold = bold && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    // A 24th of the em in 1/64 pixel: an em of 24 pixels gives 1536 / 24 = 64, one pixel.
    boldStrength = syntheticBold ? FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24 : 0;
    return 0;
}

void CHJKFontFace::Attach(CHJKRenderDevice* renderDevice, HJKDeviceTexture* atlasTexture)
{
    device = renderDevice;
    atlas = atlasTexture;
    ResetAtlas();
}

void CHJKFontFace::ResetAtlas()
{
    glyphs.clear();
    shelfX = shelfY = shelfHeight = 0;
}

// A reset empties the map and so ends the life of pointers returned earlier; atlasReset reports it
// and is never set back to false here. A glyph that fails is not stored, so the next request tries
// it again.
const CHJKFontFace::Glyph* CHJKFontFace::GetGlyph(uint32_t codepoint, bool* atlasReset)
{
    auto found = glyphs.find(codepoint);
    if (found != glyphs.end())
        return &found->second;
    if (!atlas)
        return nullptr;
    Glyph glyph;
    int made = Rasterise(codepoint, &glyph);
    if (made == kAtlasFull) {
        ResetAtlas();
        if (atlasReset)
            *atlasReset = true;
        // The emptied atlas has room, since Rasterise turns away glyphs larger than the whole
        // texture as kFailed.
        made = Rasterise(codepoint, &glyph);
    }
    if (made != kRasterised)
        return nullptr;
    return &glyphs.emplace(codepoint, glyph).first->second;
}

// Shelf packing with a pixel of space around each glyph.
bool CHJKFontFace::Place(int w, int h, Glyph* glyph)
{
    // In an atlas 1024 wide, shelfX = 1010 and w = 20 need 1031, so a new shelf starts below the
    // tallest glyph of the current one.
    if (shelfX + w + 1 > atlas->width) {
        shelfX = 0;
        shelfY += shelfHeight;
        shelfHeight = 0;
    }
    if (shelfY + h + 1 > atlas->height)
        return false;
    glyph->atlasX = static_cast<int16_t>(shelfX);
    glyph->atlasY = static_cast<int16_t>(shelfY);
    shelfX += w + 1;
    shelfHeight = h + 1 > shelfHeight ? h + 1 : shelfHeight;
    return true;
}

int CHJKFontFace::Rasterise(uint32_t codepoint, Glyph* glyph)
{
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    // Embedded bitmaps are refused because slant, width scaling and emboldening work on outlines.
    // A code point the face lacks has index 0, the face's missing-glyph shape.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0)
        return kFailed;
    FT_GlyphSlot slot = face->glyph;
    if (syntheticBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, boldStrength);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return kFailed;
    const FT_Bitmap& bitmap = slot->bitmap;
    int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    glyph->left = static_cast<int16_t>(slot->bitmap_left);
    glyph->top = static_cast<int16_t>(slot->bitmap_top);
    glyph->advance = static_cast<int16_t>(RoundTo26Dot6(slot->advance.x + (syntheticBold ? boldStrength : 0)));
    glyph->width = static_cast<int16_t>(w);
    glyph->height = static_cast<int16_t>(h);
    glyph->atlasX = glyph->atlasY = 0;
    // A space has no pixels but needs its advance, so it counts as rasterised and takes no atlas
    // room.
    if (w == 0 || h == 0)
        return kRasterised;
    if (w + 1 > atlas->width || h + 1 > atlas->height)
        return kFailed;
    if (!Place(w, h, glyph))
        return kAtlasFull;

    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Rows are pitch bytes apart, which can be more than w.
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(row[x]) << 24 | 0x00FFFFFFu;
    }
    return device->UpdateTextureRect(atlas, glyph->atlasX, glyph->atlasY, w, h, pixels.data()) == 0 ? kRasterised
                                                                                                    : kFailed;
}
