// The draw module's text: 32 fonts of FreeType faces drawing Shift-JIS strings through glyph atlases.

#include "graphics/CHJKDxFont.h"

#include "app/HJKText.h"
#include "graphics/HJKFontFace.h"
#include "graphics/HJKRenderDevice.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Draws strings as textured quads, each font slot having its own atlas. The setters for name, size
// and style only record a request; ChangeFont(int) opens a face from it, attaches the slot's atlas
// and marks the slot created, and until then drawing and measuring return -1. A draw converts the
// text to UTF-8, loads its glyphs into the atlas, then lays them out and sends clipped quads in
// batches. Bind must precede ChangeFont(int), because atlases come from the device, and
// ReleaseDeviceObjects must run while that device still exists.
const char* const kDefaultFace = "ＭＳ　ゴシック";
const int kAtlasSize = 1024;
const int kQuadsPerDraw = 256;

// Next code point of a UTF-8 string; advances *p. Malformed bytes come out as themselves.
uint32_t NextCodepoint(const unsigned char** p)
{
    // The caller must not be at the terminator. The lead byte gives the number of continuation
    // bytes and the mask strips its length bits: for E3 81 82, extra is 2, 0xE3 & 0x0F is 3, and
    // two shifts by six give 0x3042.
    const unsigned char* s = *p;
    uint32_t c = *s++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra)
        c &= 0x3F >> extra;
    for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i)
        c = c << 6 | (*s++ & 0x3F);
    *p = s;
    return c;
}

// The obsolete ChangeFont says so once per run.
std::atomic<int> legacyCalls{0};

}  // namespace

CHJKDxFont::CHJKDxFont()
{
    for (FontRecord& record : fonts) {
        // Both names start equal, so the fallback in ChangeFont(int) has a face to try even before
        // one has opened.
        snprintf(record.goodFace, sizeof record.goodFace, "%s", kDefaultFace);
        snprintf(record.face, sizeof record.face, "%s", kDefaultFace);
    }
}

CHJKDxFont::~CHJKDxFont()
{
    // Faces must go before the library that made them: FT_Done_FreeType destroys the faces it
    // still holds, and a later FT_Done_Face would touch freed memory.
    ReleaseDeviceObjects();
    if (library)
        FT_Done_FreeType(library);
    Log(HJK_LOG_LIB_INFO, "CHJKDxFont::~CHJKDxFont|: Done");
}

void CHJKDxFont::ReleaseDeviceObjects()
{
    // May run twice, as the second pass finds everything null. Names, sizes, style and colour
    // stay, so Bind and ChangeFont(int) can bring a slot back.
    for (FontRecord& record : fonts) {
        if (record.sprite && device)
            device->ReleaseTexture(record.sprite);
        record.sprite = nullptr;
        delete record.font;
        record.font = nullptr;
        record.created = false;
        record.enabled = false;
    }
    device = nullptr;
    bound = false;
}

void CHJKDxFont::Bind(CHJKRenderDevice* renderDevice)
{
    device = renderDevice;
    bound = device != nullptr;
}

int CHJKDxFont::DrawText(int font, int x, int y, const char* text)
{
    if (!Valid(font))
        return -1;
    return DrawWithColour(font, x, y, text, fonts[font].colour);
}

int CHJKDxFont::DrawText(int font, int x, int y, const char* text, uint32_t colour)
{
    return DrawWithColour(font, x, y, text, colour) < 0 ? -1 : 0;
}

int CHJKDxFont::Print(int font, int x, int y, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    return DrawText(font, x, y, text);
}

void CHJKDxFont::SetColor(int font, uint32_t argb)
{
    if (Valid(font))
        fonts[font].colour = argb;
}

int CHJKDxFont::SetFontName(int font, const char* face)
{
    if (!Valid(font))
        return -1;
    snprintf(fonts[font].face, sizeof fonts[font].face, "%s", face ? face : "");
    return 0;
}

int CHJKDxFont::ChangeFont(uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (legacyCalls++ == 0)
        Log(HJK_LOG_LIB_ERROR, "CHJKDxFont::ChangeFont|: LEGACY function");
    return 0;
}

const char* CHJKDxFont::GetFontName(int font)
{
    // The name ChangeFont(int) last accepted, or the default before that, not the one SetFontName
    // asked for.
    return Valid(font) ? fonts[font].goodFace : "";
}

int CHJKDxFont::SetFontSize(int font, int height, int width)
{
    if (!Valid(font))
        return -1;
    fonts[font].height = height;
    fonts[font].width = width;
    return 0;
}

CHJKFontFace* CHJKDxFont::CreateFace(const char* face, int height, int width, const FontRecord& style)
{
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return nullptr;
    }
    HJKFontMatch match;
    std::string family = HJKShiftJisToUtf8(face);
    if (HJKFindFont(family.c_str(), style.weight, style.italic != 0, style.pitch, &match) != 0)
        return nullptr;
    auto* created = new (std::nothrow) CHJKFontFace;
    if (!created)
        return nullptr;
    if (created->Open(library, match, height, width, style.weight >= 600, style.italic != 0) != 0) {
        delete created;
        return nullptr;
    }
    return created;
}

// Needs record.font to be set. The atlas is made once and reused by later faces of the slot, which
// overwrite its pixels.
bool CHJKDxFont::CreateSprite(FontRecord& record)
{
    if (!record.sprite && device)
        record.sprite = device->CreateTexture(kAtlasSize, kAtlasSize, false, nullptr);
    if (!record.sprite) {
        record.created = false;
        record.enabled = false;
        return false;
    }
    record.font->Attach(device, record.sprite);
    record.created = true;
    return true;
}

// Returns 0 for the requested face, 1 when the last good one had to be reopened, and -1 when the
// slot cannot draw. The old face is deleted first, so the fallback builds the good one anew, with
// the current weight, slant and pitch because those have no good copy.
int CHJKDxFont::ChangeFont(int font)
{
    if (!Valid(font))
        return -1;
    FontRecord& record = fonts[font];
    delete record.font;
    record.font = CreateFace(record.face, record.height, record.width, record);
    if (record.font) {
        if (!CreateSprite(record))
            return -1;
        memcpy(record.goodFace, record.face, sizeof record.face);
        record.goodHeight = record.height;
        record.goodWidth = record.width;
        return 0;
    }
    Log(HJK_LOG_LIB_ERROR, "CHJKDxFont::ChangeFont|: CreateFont Failed");
    record.font = CreateFace(record.goodFace, record.goodHeight, record.goodWidth, record);
    if (!record.font) {
        record.created = false;
        record.enabled = false;
        return -1;
    }
    return CreateSprite(record) ? 1 : -1;
}

int CHJKDxFont::ResetFont(int font)
{
    if (!Valid(font))
        return -1;
    SetFontName(font, kDefaultFace);
    SetFontSize(font, 10, 0);
    SetFontStyle(font, 0);
    return 0;
}

int CHJKDxFont::SetDrawArea(int width, int height)
{
    drawAreaWidth = width;
    drawAreaHeight = height;
    return 0;
}

// Text is drawn at once with its own blending, so a batch has nothing to begin or end and the
// sampler states stay as they are.
int CHJKDxFont::BeginText(int font)
{
    return Valid(font) ? 0 : -1;
}

int CHJKDxFont::EndText(int font)
{
    return Valid(font) ? 0 : -1;
}

int CHJKDxFont::EnableFont(int font)
{
    if (!Valid(font))
        return -1;
    if (!fonts[font].created)
        return 0;
    fonts[font].enabled = true;
    return 1;
}

int CHJKDxFont::DisableFont(int font)
{
    if (!Valid(font))
        return -1;
    fonts[font].enabled = false;
    return 1;
}

int CHJKDxFont::SetFontStyle(int font, uint32_t flags)
{
    if (!Valid(font))
        return -1;
    FontRecord& record = fonts[font];
    // Flags 0x10011 give italic, weight 700 and pitch 1, which HJKFindFont takes as monospaced;
    // 0x100000 asks for proportional and loses to 0x10000 when both are set.
    record.italic = flags & 1;
    record.weight = (flags & 0x10) ? 700 : 400;
    record.pitch = (flags & 0x10000) ? 1 : (flags & 0x100000) ? 2 : 0;
    return 0;
}

// Glyphs blend over the target by their coverage whatever the game's blend and alpha-test states.
int CHJKDxFont::FlushQuads(HJKVertex* quads, int count, HJKDeviceTexture* atlas)
{
    if (count == 0)
        return 0;
    // The atlas holds white texels with coverage in alpha, hence source alpha against its inverse.
    // The alpha test is off because it could drop faint edge texels. The old values are put back
    // after the draw.
    const uint32_t states[4] = {HJK_RS_ALPHATESTENABLE, HJK_RS_ALPHABLENDENABLE, HJK_RS_SRCBLEND, HJK_RS_DESTBLEND};
    const uint32_t textValues[4] = {0, 1, HJK_BLEND_SRCALPHA, HJK_BLEND_INVSRCALPHA};
    uint32_t saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = device->GetRenderState(states[i]);
        device->SetRenderState(states[i], textValues[i]);
    }
    int result = device->DrawQuads(quads, count, atlas);
    for (int i = 0; i < 4; ++i)
        device->SetRenderState(states[i], saved[i]);
    return result;
}

int CHJKDxFont::MeasureText(int font, const char* text)
{
    if (!Valid(font) || !bound || !fonts[font].created || !fonts[font].font || !text)
        return -1;
    CHJKFontFace& face = *fonts[font].font;
    // The guard keeps the tab divisor above zero. With an average width of 5, stops lie every 40
    // pixels from the line's start, and a pen at 45 moves to 80.
    int tabWidth = 8 * (face.AverageWidth() > 0 ? face.AverageWidth() : 1);
    int penX = 0, widest = 0;
    const std::string& utf8 = decoder.Convert(text);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.c_str()); *p;) {
        uint32_t c = NextCodepoint(&p);
        if (c == '\r' || c == '\n') {
            penX = 0;
        } else if (c == '\t') {
            penX = (penX / tabWidth + 1) * tabWidth;
        } else if (const CHJKFontFace::Glyph* glyph = face.GetGlyph(c, nullptr)) {
            penX += glyph->advance;
        }
        widest = penX > widest ? penX : widest;
    }
    return widest;
}

// Returns the height of all lines, clipped or not, 0 for an empty string and -1 when the slot
// cannot draw. The DrawText overload with a colour reduces this to 0 or -1.
int CHJKDxFont::DrawWithColour(int font, int x, int y, const char* text, uint32_t colour)
{
    if (!Valid(font) || !bound)
        return -1;
    FontRecord& record = fonts[font];
    if (!record.created || !record.font || !text)
        return -1;
    CHJKFontFace& face = *record.font;
    const std::string& utf8 = decoder.Convert(text);
    if (utf8.empty())
        return 0;

    // Put every glyph of the string into the atlas first; if that had to start the atlas over, the
    // glyphs placed before are gone, so place them again.
    for (int pass = 0; pass < 2; ++pass) {
        bool reset = false;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.c_str()); *p;) {
            uint32_t c = NextCodepoint(&p);
            if (c != '\n' && c != '\r' && c != '\t')
                face.GetGlyph(c, &reset);
        }
        if (!reset)
            break;
    }

    HJKVertex quads[kQuadsPerDraw * 4];
    int quadCount = 0;
    int lines = 1;
    int tabWidth = 8 * (face.AverageWidth() > 0 ? face.AverageWidth() : 1);
    int penX = x, baseline = y + face.Ascent();
    float atlasW = static_cast<float>(record.sprite->width), atlasH = static_cast<float>(record.sprite->height);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.c_str()); *p;) {
        uint32_t c = NextCodepoint(&p);
        if (c == '\r' || c == '\n') {
            // Swallows the LF of a CR LF pair, so that "a\r\nb" makes two lines and not three.
            if (c == '\r' && *p == '\n')
                ++p;
            penX = x;
            baseline += face.LineHeight();
            ++lines;
            continue;
        }
        if (c == '\t') {
            penX = x + ((penX - x) / tabWidth + 1) * tabWidth;
            continue;
        }
        const CHJKFontFace::Glyph* glyph = face.GetGlyph(c, nullptr);
        if (!glyph)
            continue;
        // The glyph's pixels, clipped to the text rectangle.
        int left = penX + glyph->left, top = baseline - glyph->top;
        // The text's own position is the left and top limit, the draw area the right and bottom
        // one. With x = 10, a glyph offset of -2 and a width of 8, left is 8, x0 is 10 and x1 is
        // 16, so u0 starts two texels into the glyph.
        int x0 = left > x ? left : x, y0 = top > y ? top : y;
        int x1 = left + glyph->width, y1 = top + glyph->height;
        x1 = x1 < drawAreaWidth ? x1 : drawAreaWidth;
        y1 = y1 < drawAreaHeight ? y1 : drawAreaHeight;
        // The pen moves before the visibility test, so spaces and clipped glyphs still take up
        // their width.
        penX += glyph->advance;
        if (x0 >= x1 || y0 >= y1)
            continue;
        float u0 = (glyph->atlasX + x0 - left) / atlasW, u1 = (glyph->atlasX + x1 - left) / atlasW;
        float v0 = (glyph->atlasY + y0 - top) / atlasH, v1 = (glyph->atlasY + y1 - top) / atlasH;
        // Only the positions shift by half a pixel, not the texture coordinates; where whole
        // coordinates mean pixel centres, this puts one texel on each pixel.
        float fx0 = x0 - 0.5f, fx1 = x1 - 0.5f, fy0 = y0 - 0.5f, fy1 = y1 - 0.5f;
        HJKVertex* q = &quads[quadCount * 4];
        q[0] = {fx0, fy0, 0.5f, 1.0f, colour, u0, v0};
        q[1] = {fx1, fy0, 0.5f, 1.0f, colour, u1, v0};
        q[2] = {fx0, fy1, 0.5f, 1.0f, colour, u0, v1};
        q[3] = {fx1, fy1, 0.5f, 1.0f, colour, u1, v1};
        if (++quadCount == kQuadsPerDraw) {
            FlushQuads(quads, quadCount, record.sprite);
            quadCount = 0;
        }
    }
    FlushQuads(quads, quadCount, record.sprite);
    return lines * face.LineHeight();
}
