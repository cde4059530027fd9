// The map (or some of its columns, at some scale) as one picture, for checking a stage without
// playing it: the image set's tiles (or flat colours), markers drawn so they read at a glance,
// section lines and a column ruler.

#include "StageTools.h"
#include "app/HJKFile.h"
#include "content/Stage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>

const uint32_t renderKindColors[4] = {0xFF30A0FF, 0xFF40D040, 0xFFFF8020, 0xFFC060FF};

namespace {

// A 3 x 5 pixel font, drawn at twice its size: one row of three bits per line, top first.
struct Glyph {
    char character;
    uint8_t rows[5];
};
const Glyph glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'B', {6, 5, 6, 5, 6}}, {'S', {3, 4, 2, 1, 6}},
    {'x', {0, 5, 2, 5, 0}}, {'?', {7, 1, 2, 0, 2}},
};
// Ruler, section and group labels are drawn twice the font's size, enemy and boss marks three times.
const int LABEL_SCALE = 2;
const int MARK_SCALE = 3;

void Fill(SDL_Surface* s, int x, int y, int w, int h, uint32_t argb)
{
    SDL_Rect r = {x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24));
}

void DrawText(SDL_Surface* s, int x, int y, const std::string& text, uint32_t argb, int scale = LABEL_SCALE)
{
    for (char c : text) {
        const Glyph* glyph = nullptr;
        for (const Glyph& g : glyphs)
            if (g.character == c)
                glyph = &g;
        if (!glyph)
            glyph = &glyphs[sizeof glyphs / sizeof glyphs[0] - 1];
        for (int row = 0; row < 5; ++row)
            for (int bit = 0; bit < 3; ++bit)
                if (glyph->rows[row] & (4 >> bit))
                    Fill(s, x + bit * scale, y + row * scale, scale, scale, argb);
        x += 4 * scale;
    }
}

int TextWidth(const std::string& text, int scale = LABEL_SCALE)
{
    return static_cast<int>(text.size()) * 4 * scale - scale;
}

void DrawDisc(SDL_Surface* s, int cx, int cy, int radius, uint32_t argb)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius)
                Fill(s, cx + dx, cy + dy, 1, 1, argb);
}

// The marker over its cell at (x, y).
void DrawMarker(SDL_Surface* s, int x, int y, int32_t code)
{
    const int t = RENDER_TILE;
    if (code == TILE_BOSS) {
        Fill(s, x + 2, y + 2, t - 4, t - 4, RENDER_MARK_INK);
        Fill(s, x + 4, y + 4, t - 8, t - 8, RENDER_BOSS);
        DrawText(s, x + (t - TextWidth("B", MARK_SCALE)) / 2, y + (t - 5 * MARK_SCALE) / 2, "B", RENDER_RULER_INK,
                 MARK_SCALE);
    } else if (code >= TILE_ENEMY_FIRST && code < TILE_BOSS) {
        DrawDisc(s, x + t / 2, y + t / 2, 13, RENDER_MARK_INK);
        DrawDisc(s, x + t / 2, y + t / 2, 11, renderKindColors[code - TILE_ENEMY_FIRST]);
        std::string digit(1, static_cast<char>('0' + code - TILE_ENEMY_FIRST));
        DrawText(s, x + (t - TextWidth(digit, MARK_SCALE)) / 2, y + (t - 5 * MARK_SCALE) / 2, digit, RENDER_MARK_INK,
                 MARK_SCALE);
    } else {
        std::string size = "x" + std::to_string(code - 11);
        int w = TextWidth(size) + 4;
        Fill(s, x + (t - w) / 2 - 1, y + 8, w + 2, 16, RENDER_MARK_INK);
        Fill(s, x + (t - w) / 2, y + 9, w, 14, RENDER_GROUP);
        DrawText(s, x + (t - w) / 2 + 2, y + 11, size, RENDER_MARK_INK);
    }
}

// The atlas with its top-left colour made transparent, converted to 32-bit ARGB; null on failure.
SDL_Surface* LoadAtlas(const char* path, FILE* errors)
{
    FILE* file = HJKOpenHostFile(path, "rb");
    if (!file) {
        fprintf(errors, "%s: cannot be opened\n", path);
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream)
        fclose(file);
    SDL_Surface* loaded = stream ? IMG_Load_RW(stream, 1) : nullptr;
    if (!loaded) {
        fprintf(errors, "%s: %s\n", path, IMG_GetError());
        return nullptr;
    }
    SDL_Surface* atlas = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!atlas) {
        fprintf(errors, "%s: %s\n", path, SDL_GetError());
        return nullptr;
    }
    uint32_t key = static_cast<uint32_t*>(atlas->pixels)[0];
    SDL_SetColorKey(atlas, SDL_TRUE, key);
    SDL_SetSurfaceBlendMode(atlas, SDL_BLENDMODE_NONE);
    return atlas;
}

bool LoadLayout(const char* path, FILE* errors)
{
    ResetImageSetLayout();
    if (!path)
        return true;
    FILE* file = HJKOpenHostFile(path, "r");
    if (!file) {
        fprintf(errors, "%s: cannot be opened\n", path);
        return false;
    }
    ReadImageSetLayout(file);
    fclose(file);
    return true;
}

// The picture at `scale` (smoothed, so that a reduced map still reads), or the picture itself at 1;
// null on failure.
SDL_Surface* ScaledPicture(SDL_Surface* picture, double scale, FILE* errors)
{
    if (scale == 1.0)
        return picture;
    int width = std::max(1, static_cast<int>(std::lround(picture->w * scale)));
    int height = std::max(1, static_cast<int>(std::lround(picture->h * scale)));
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!scaled || SDL_SoftStretchLinear(picture, nullptr, scaled, nullptr) != 0) {
        fprintf(errors, "scaling the picture: %s\n", SDL_GetError());
        SDL_FreeSurface(scaled);
        return nullptr;
    }
    return scaled;
}

}  // namespace

int RenderStageMap(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS], const RenderOptions& options,
                   const char* pngPath, FILE* errors)
{
    if (!LoadLayout(options.layoutPath, errors))
        return -1;
    SDL_Surface* atlas = nullptr;
    if (options.atlasPath && !(atlas = LoadAtlas(options.atlasPath, errors)))
        return -1;

    const int t = RENDER_TILE;
    // Drawn at full size over the chosen columns only, then scaled: column c lands at (c - first) * t.
    int first = std::max(0, options.firstColumn);
    int last = options.lastColumn < 0 ? header.length - 1 : std::min(options.lastColumn, header.length - 1);
    int count = last >= first ? last - first + 1 : 0;
    int width = count > 0 ? count * t : 1;
    int height = RENDER_RULER + MAP_ROWS * t;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!picture) {
        fprintf(errors, "%s: %s\n", pngPath, SDL_GetError());
        SDL_FreeSurface(atlas);
        return -1;
    }

    // Tiles: markers stand on background, as the game draws them (codes 8 and above show tile 0).
    for (int c = first; c <= last; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            int32_t code = rows[r][c];
            int shown = code >= 0 && code < TILE_ENEMY_FIRST ? code : 0;
            int x = (c - first) * t, y = RENDER_RULER + r * t;
            Fill(picture, x, y, t, t, shown >= TILE_GROUND_FIRST ? RENDER_GROUND : RENDER_BACKGROUND);
            if (atlas) {
                SDL_Rect from = {tileSheetX + shown * t, tileSheetY, t, t};
                SDL_Rect to = {x, y, t, t};
                SDL_BlitSurface(atlas, &from, picture, &to);
            }
        }
    }

    // Section boundaries: a line along the left edge of each section's first column.
    const int32_t sections[2] = {header.section1Column, header.section2Column};
    for (int i = 0; i < 2; ++i) {
        int c = sections[i];
        if (c < first || c > last)
            continue;
        int x = (c - first) * t;
        Fill(picture, x, RENDER_RULER, 3, MAP_ROWS * t, RENDER_SECTION);
        std::string label = "S" + std::to_string(i + 1);
        Fill(picture, x + 3, RENDER_RULER, TextWidth(label) + 4, 14, RENDER_SECTION);
        DrawText(picture, x + 5, RENDER_RULER + 2, label, RENDER_MARK_INK);
    }

    for (int c = first; c <= last; ++c)
        for (int r = 0; r < MAP_ROWS; ++r)
            if (rows[r][c] >= TILE_ENEMY_FIRST)
                DrawMarker(picture, (c - first) * t, RENDER_RULER + r * t, rows[r][c]);

    // Ruler: a tick at every column, a long tick and the number every ten.
    Fill(picture, 0, 0, width, RENDER_RULER, RENDER_RULER_BACK);
    for (int c = first; c <= last; ++c) {
        bool tenth = c % 10 == 0;
        int x = (c - first) * t;
        Fill(picture, x, tenth ? 0 : RENDER_RULER - 4, tenth ? 2 : 1, tenth ? RENDER_RULER : 4, RENDER_RULER_INK);
        if (tenth)
            DrawText(picture, x + 4, 3, std::to_string(c), RENDER_RULER_INK);
    }

    SDL_Surface* scaled = ScaledPicture(picture, options.scale, errors);
    int status = scaled ? IMG_SavePNG(scaled, pngPath) : -1;
    if (scaled && status != 0)
        fprintf(errors, "%s: %s\n", pngPath, IMG_GetError());
    if (scaled != picture)
        SDL_FreeSurface(scaled);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(atlas);
    return status == 0 ? 0 : -1;
}
