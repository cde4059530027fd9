/*
 * Loads the text description of an image set, checks that its atlas regions fit, and formats its
 * layout as CSV. LoadImageSet fills the ImageSet line by line and stops at the first line it
 * cannot read. It does not call CheckLayout, so a set that loads can still have regions that
 * overlap or leave the atlas. LayoutCsv writes the same layout numbers without checking them, and
 * Colour reads the palette that the loader filled.
 */
#include "ImageSet.h"

#include "ContentText.h"

#include <cstdio>
#include <vector>

// An unknown role is reported and drawn in mid grey, so one missing palette entry does not stop
// the run. The lookup uses find because indexing would insert an entry, which a const method
// cannot do.
Rgb ImageSet::Colour(const std::string& role) const
{
    auto found = palette.find(role);
    if (found != palette.end())
        return found->second;
    std::fprintf(stderr, "imagegen: %s has no colour '%s'\n", title.c_str(), role.c_str());
    return {128, 128, 128};
}

namespace {

// first is the index of the red word: 1 after a plain key such as textColor, 2 after "colour" and
// its role name. The three numbers must end the line, and *c is written only when all of them
// parse.
bool ReadRgb(const ContentLine& line, size_t first, Rgb* c)
{
    int r, g, b;
    if (line.words.size() != first + 3 || !ParseInt(line.words[first], &r) || !ParseInt(line.words[first + 1], &g) ||
        !ParseInt(line.words[first + 2], &b))
        return false;
    *c = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    return true;
}

// Expects the key plus exactly one word per target, so both missing and surplus values fail.
// Targets are filled from left to right, and those before a bad word keep their new values.
bool ReadInts(const ContentLine& line, std::vector<int*> targets)
{
    if (line.words.size() != targets.size() + 1)
        return false;
    for (size_t i = 0; i < targets.size(); ++i)
        if (!ParseInt(line.words[i + 1], targets[i]))
            return false;
    return true;
}

bool ReadSprite(const ContentLine& line, SpriteDef* d)
{
    // The order in the file is x, y, cell, frames, time. The last three must be positive; the
    // position is left to CheckLayout, which needs the atlas size as well.
    return ReadInts(line, {&d->x, &d->y, &d->cell, &d->frames, &d->time}) && d->cell > 0 && d->frames > 0 &&
           d->time > 0;
}

}  // namespace

// Settings that the file does not mention keep the value they had in *set, and a repeated key
// overrides the earlier line, except that titles are joined on. After a failure *set holds
// everything read up to that point, so it should not be used.
bool LoadImageSet(const char* path, ImageSet* set)
{
    std::vector<ContentLine> lines;
    if (!ReadContentLines(path, &lines))
        return false;
    SetLayout& l = set->layout;
    for (const ContentLine& line : lines) {
        // ReadContentLines drops lines without words, so index 0 exists.
        const std::string& key = line.words[0];
        bool ok;
        int flag = 0;
        if (key == "title") {
            // The title was split at blanks and is joined again with single spaces, so wider gaps
            // in the source shrink to one.
            for (size_t i = 1; i < line.words.size(); ++i)
                set->title += (i > 1 ? " " : "") + line.words[i];
            ok = true;
        } else if (key == "size")
            ok = ReadInts(line, {&set->width, &set->height});
        else if (key == "pixel")
            ok = ReadInts(line, {&set->pixel});
        else if (key == "variant")
            ok = ReadInts(line, {&set->variant});
        else if (key == "seed")
            ok = ReadInts(line, {&set->seed});
        else if (key == "fill" && line.words.size() == 2) {
            // The word count is part of the condition: a "fill" line with two values matches no
            // branch, reaches the final else and is reported like an unknown key.
            set->fill = line.words[1];
            ok = true;
        } else if (key == "backdrop" && line.words.size() == 2) {
            set->backdrop = line.words[1];
            ok = true;
        } else if (key == "ground" && line.words.size() == 2) {
            set->ground = line.words[1];
            ok = true;
        } else if (key == "outline" && line.words.size() == 2)
            ok = ParseDouble(line.words[1], &set->outline);
        else if (key == "hudIcons") {
            ok = ReadInts(line, {&flag});
            // Any non-zero number switches the option on. flag starts at 0, so a line whose number
            // is missing gives false here before the load fails.
            set->hudIcons = flag != 0;
        } else if (key == "bossBarImage") {
            ok = ReadInts(line, {&flag});
            set->bossBarImage = flag != 0;
        } else if (key == "rotateEnemyShots") {
            ok = ReadInts(line, {&flag});
            set->rotateEnemyShots = flag != 0;
        } else if (key == "textColor")
            ok = ReadRgb(line, 1, &set->textColor);
        else if (key == "bombShotColor")
            ok = ReadRgb(line, 1, &set->bombShotColor);
        else if (key == "backColor")
            ok = ReadRgb(line, 1, &set->backColor);
        else if (key == "colour" && line.words.size() == 5)
            ok = ReadRgb(line, 2, &set->palette[line.words[1]]);
        else if (key == "ship")
            ok = ReadSprite(line, &l.ship);
        else if (key == "enemy")
            ok = ReadSprite(line, &l.enemy);
        else if (key == "shot")
            ok = ReadSprite(line, &l.shot);
        else if (key == "enemyShot")
            ok = ReadSprite(line, &l.enemyShot);
        else if (key == "effect")
            ok = ReadSprite(line, &l.effect);
        else if (key == "boss")
            ok = ReadSprite(line, &l.boss);
        else if (key == "item")
            ok = ReadSprite(line, &l.item);
        else if (key == "tiles")
            ok = ReadInts(line, {&l.tileX, &l.tileY});
        else if (key == "icons")
            ok = ReadInts(line, {&l.iconX, &l.iconY, &l.iconSize});
        else if (key == "bossBar")
            ok = ReadInts(line, {&l.barX, &l.barY, &l.barWidth, &l.barHeight});
        else if (key == "digits")
            ok = ReadInts(line, {&l.digitX, &l.digitY, &l.digitWidth, &l.digitHeight});
        else
            ok = false;
        if (!ok) {
            ReportLineError(path, line.number, "cannot read '" + key + "' line");
            return false;
        }
    }
    // Runs after all lines so that a "colour key" line in the file wins; magenta is only the
    // default.
    if (!set->palette.count("key"))
        set->palette["key"] = {255, 0, 255};
    return true;
}

// Builds the table in a fixed order of flags, colours and sprites, each section opened by its own
// heading row.
std::string LayoutCsv(const ImageSet& set)
{
    const SetLayout& l = set.layout;
    std::string csv;
    // Longer text would be cut off together with its newline. The rows below stay well under this:
    // a sprite row is a short label and five ints, about 70 characters at most. Check the size
    // when adding a longer row.
    char line[160];
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        csv += line;
    };
    auto rgb = [&](const char* label, Rgb c) { add("%s,%d,%d,%d\n", label, c.r, c.g, c.b); };
    auto sprite = [&](const char* label, const SpriteDef& d) {
        add("%s,%d,%d,%d,%d,%d\n", label, d.x, d.y, d.cell, d.frames, d.time);
    };
    add("flags,value\n");
    add("hudIcons,%d\n", set.hudIcons ? 1 : 0);
    add("bossBarImage,%d\n", set.bossBarImage ? 1 : 0);
    add("rotateEnemyShots,%d\n", set.rotateEnemyShots ? 1 : 0);
    add("colours,red,green,blue\n");
    rgb("textColor", set.textColor);
    rgb("bombShotColor", set.bombShotColor);
    rgb("backColor", set.backColor);
    add("sprites,originX,originY,cellSize,frameCount,frameTime\n");
    sprite("ship", l.ship);
    sprite("enemy", l.enemy);
    sprite("shot", l.shot);
    sprite("enemyShot", l.enemyShot);
    sprite("effect", l.effect);
    sprite("boss", l.boss);
    sprite("item", l.item);
    // The zeros fill unused columns, so that each row in this section has a label and five values
    // like the sprite rows.
    add("tiles,%d,%d,0,0,0\n", l.tileX, l.tileY);
    add("icons,%d,%d,%d,0,0\n", l.iconX, l.iconY, l.iconSize);
    add("bossBar,%d,%d,%d,%d,0\n", l.barX, l.barY, l.barWidth, l.barHeight);
    add("digits,%d,%d,%d,%d,0\n", l.digitX, l.digitY, l.digitWidth, l.digitHeight);
    return csv;
}

namespace {

// A rectangle of the atlas in pixels; name appears only in messages.
struct Area {
    const char* name;
    int x, y, w, h;
};

// Gives the full space of each region, with frames side by side and the rows fixed here: a ship
// with cell 32 and 4 frames takes 128x96. These row counts must change along with the drawing, or
// CheckLayout will test the wrong rectangles.
std::vector<Area> Areas(const SetLayout& l)
{
    auto sprite = [](const char* name, const SpriteDef& d, int rows) {
        return Area{name, d.x, d.y, d.cell * d.frames, d.cell * rows};
    };
    return {sprite("ship", l.ship, 3),
            sprite("enemy", l.enemy, 4),
            sprite("shot", l.shot, 1),
            sprite("enemyShot", l.enemyShot, 1),
            sprite("effect", l.effect, 2),
            sprite("boss", l.boss, 1),
            sprite("item", l.item, 3),
            {"tiles", l.tileX, l.tileY, 8 * 32, 32},
            {"icons", l.iconX, l.iconY, l.iconSize, 2 * l.iconSize},
            {"bossBar", l.barX, l.barY, l.barWidth, 2 * l.barHeight},
            {"digits", l.digitX, l.digitY, 5 * l.digitWidth, 2 * l.digitHeight}};
}

}  // namespace

// Carries on after a problem, so one run lists every region that is out of place.
bool CheckLayout(const ImageSet& set)
{
    std::vector<Area> areas = Areas(set.layout);
    bool sound = true;
    for (size_t i = 0; i < areas.size(); ++i) {
        const Area& a = areas[i];
        // The right and bottom edges are exclusive: a region at x = 192 that is 64 wide just fits
        // a 256-pixel atlas.
        if (a.x < 0 || a.y < 0 || a.x + a.w > set.width || a.y + a.h > set.height) {
            std::fprintf(stderr, "imagegen: %s: %s leaves the %dx%d atlas\n", set.title.c_str(), a.name, set.width,
                         set.height);
            sound = false;
        }
        // Starting at i + 1 tests each pair once and never compares a region with itself.
        for (size_t j = i + 1; j < areas.size(); ++j) {
            const Area& b = areas[j];
            // Two rectangles overlap only if they do so on both axes. The strict comparisons allow
            // neighbours to touch: one covering x from 0 to 63 does not collide with one that
            // starts at 64.
            if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) {
                std::fprintf(stderr, "imagegen: %s: %s overlaps %s\n", set.title.c_str(), a.name, b.name);
                sound = false;
            }
        }
    }
    return sound;
}
