#pragma once

#include "Canvas.h"

#include <map>
#include <string>

// An image set as its source file describes it: the look (style settings and palette), the flags
// and colours of the layout file, and where each sprite lives in the atlas.

struct SpriteDef {
    int x, y, cell, frames, time;
};

struct SetLayout {
    // The game's built-in layout, with the boss bar placed below the tile strip.
    SpriteDef ship{0, 0, 32, 3, 8};
    SpriteDef enemy{128, 0, 32, 3, 8};
    SpriteDef shot{96, 0, 32, 1, 1};
    SpriteDef enemyShot{96, 32, 32, 1, 1};
    SpriteDef effect{0, 96, 32, 3, 8};
    SpriteDef boss{128, 128, 96, 1, 8};
    SpriteDef item{96, 64, 32, 1, 8};
    int tileX = 0, tileY = 224;
    int iconX = 96, iconY = 160, iconSize = 32;
    int barX = 0, barY = 256, barWidth = 160, barHeight = 8;
    int digitX = 0, digitY = 160, digitWidth = 16, digitHeight = 32;
};

struct ImageSet {
    std::string title;
    int width = 256, height = 512;
    int pixel = 1;              // 2 = chunky pixel-art blocks
    std::string fill = "flat";  // flat, shaded, hatch, wire
    double outline = 1.0;       // outline width in pixels (blocks in pixel art); 0 = none
    std::string backdrop = "space";
    std::string ground = "plates";
    int variant = 0;  // alternative shapes for the ship, enemies and boss
    int seed = 1;
    bool hudIcons = false, bossBarImage = false, rotateEnemyShots = false;
    Rgb textColor{0, 0, 0}, bombShotColor{255, 0, 0}, backColor{128, 255, 128};
    std::map<std::string, Rgb> palette;
    SetLayout layout;

    Rgb Colour(const std::string& role) const;  // a palette role; magenta-free grey when missing
};

bool LoadImageSet(const char* path, ImageSet* set);
std::string LayoutCsv(const ImageSet& set);
// Reports sprites that overlap each other or leave the atlas; true when the layout is sound.
bool CheckLayout(const ImageSet& set);
