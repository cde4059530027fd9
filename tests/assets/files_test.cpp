// Every file the game can choose exists and reads as the game reads it.
#include "ContentPaths.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageFile.h"
#include "fakes/RecordingDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns an empty vector when the file can't be opened, which lets the size checks below catch
// missing and empty files alike.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian 32-bit value: bytes 44 AC 00 00 (hex) give 0xAC44, or 44100. There is no
// bounds check, so callers first make sure that at + 3 lies inside the vector.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened to unsigned before the shift; as a promoted int, a value of 128 or
    // more shifted by 24 would not fit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t LE16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Maps a stage number to its folder under the game directory: 3 gives data/stage/stage03, and any
// negative number gives stage_edit.
std::string StageFolder(int stage)
{
    char name[64];
    if (stage < 0)
        return "stage_edit";
    std::snprintf(name, sizeof name, "data/stage/stage%02d", stage);
    return name;
}

// The folder of a stage's readable sources under assets/stage.
std::string SourceFolder(int stage)
{
    // The buffer is also filled for a negative stage, but the return below then ignores it.
    char name[32];
    std::snprintf(name, sizeof name, "stage%02d", stage);
    return stage < 0 ? "stage_edit" : name;
}

TEST(GameFiles, EveryChoiceHasItsFiles)
{
    std::vector<std::string> files = {"data/enemy.lua", "img.bmp", "img.csv", "bgm.ogg", "bossbgm.ogg"};
    // Here -1 stands for the stage_edit folder, so five folders are checked for four files each.
    for (int stage = -1; stage < 4; ++stage)
        for (const char* name : {"stage.dat", "edit.csv", "config.dat", "enemy.lua"})
            files.push_back(StageFolder(stage) + "/" + name);
    char name[64];
    for (int n = 0; n < 10; ++n)
        for (const char* ext : {"bmp", "csv"}) {
            std::snprintf(name, sizeof name, "data/image/img%02d.%s", n, ext);
            files.push_back(name);
        }
    for (int n = 0; n < 4; ++n) {
        std::snprintf(name, sizeof name, "data/bgm/bgm%02d.ogg", n);
        files.push_back(name);
    }
    for (int n = 0; n < 2; ++n) {
        std::snprintf(name, sizeof name, "data/bossbgm/bossbgm%02d.ogg", n);
        files.push_back(name);
    }
    for (const char* effect : {"shot", "fire", "guard", "bomb", "power", "cursor", "beep", "fun"})
        files.push_back(std::string("data/sound/") + effect + ".wav");
    // EXPECT rather than ASSERT, so one run lists every missing or empty file instead of stopping
    // at the first.
    for (const std::string& file : files)
        EXPECT_GT(ReadBytes(GameFile(file)).size(), 0u) << file;
}

// --- stage maps ---------------------------------------------------------------------------------

struct MapView {
    StageMapHeader header{};
    int32_t rows[MAP_ROWS][MAP_COLUMNS];
};

// Fills the view through the game's own ReadStageMap, which signals success with 0. Returns false
// if the file can't be opened or the read fails; the file is closed in both read outcomes.
bool ReadMap(int stage, MapView* map)
{
    FILE* file = std::fopen(GameFile(StageFolder(stage) + "/stage.dat").c_str(), "rb");
    if (!file)
        return false;
    bool ok = ReadStageMap(file, &map->header, map->rows) == 0;
    std::fclose(file);
    return ok;
}

// Both limits are exclusive: with section1Column 100 and section2Column 200, column 100 is still
// section 0, 101 is section 1 and 201 is section 2. The later limit is tested first because a
// column beyond it is beyond the earlier one too.
int SectionOf(const StageMapHeader& h, int column)
{
    // The section in force when this column enters at the right edge of the screen.
    return column > h.section2Column ? 2 : column > h.section1Column ? 1 : 0;
}

class StageMaps : public ::testing::TestWithParam<int> {};

TEST_P(StageMaps, MapHasTerrainEnemiesInEverySectionAndALateBoss)
{
    // Static storage keeps the cell array off the stack. ReadMap fills it again for each stage,
    // and the loops below look at columns under h.length.
    static MapView map;
    ASSERT_TRUE(ReadMap(GetParam(), &map));
    const StageMapHeader& h = map.header;
    // The file must be exactly a 12-byte header plus 60 bytes per column, so a length of 200 means
    // 12012 bytes. Truncated files and trailing data both fail.
    EXPECT_EQ(ReadBytes(GameFile(StageFolder(GetParam()) + "/stage.dat")).size(), 12u + 60u * h.length);
    // These three are ASSERTs because the section tallies below mean something only when the
    // limits are in order and inside the map.
    ASSERT_GT(h.section1Column, 20);
    ASSERT_GT(h.section2Column, h.section1Column);
    ASSERT_GT(h.length, h.section2Column);

    int enemiesBySection[3] = {}, kinds[4] = {}, bosses = 0, groundCells = 0, narrowColumns = 0;
    for (int c = 0; c < h.length; ++c) {
        int open = 0;
        for (int r = 0; r < MAP_ROWS; ++r) {
            // How the cell codes are sorted below: 4 to 7 are ground, 8 to 11 are the four enemy
            // kinds, 12 is the boss and 13 to 18 are group markers.
            int code = map.rows[r][c];
            ASSERT_GE(code, 0);
            ASSERT_LE(code, 18) << "row " << r << " column " << c;
            groundCells += code >= 4 && code <= 7;
            // Everything but ground counts as open, so a cell holding an enemy, boss or group
            // marker is still part of the passage.
            open += code < 4 || code >= 8;
            if (code >= 8 && code <= 11) {
                ++enemiesBySection[SectionOf(h, c)];
                ++kinds[code - 8];
            }
            if (code == 12) {
                ++bosses;
                // The boss must enter in section 2 (so its fall clears the stage) and before the
                // scroll reaches the end of the map.
                EXPECT_EQ(SectionOf(h, c), 2) << "boss at column " << c;
                // In a map of 200 columns the boss may stand in column 179 at the latest.
                EXPECT_LT(c, h.length - 20);
            }
            if (code >= 13) {
                // A group marker only counts when an enemy marker follows it in its row.
                ASSERT_LT(c + 1, h.length);
                EXPECT_GE(map.rows[r][c + 1], 8) << "row " << r << " column " << c;
                EXPECT_LE(map.rows[r][c + 1], 12) << "row " << r << " column " << c;
            }
        }
        // Together with the next line this makes a narrow column one with 5 or 6 open cells; fewer
        // than 5 fails the test.
        EXPECT_GE(open, 5) << "column " << c << " leaves no passage";
        narrowColumns += open <= 6;
    }
    EXPECT_EQ(bosses, 1);
    // The stage_edit map, tested with a negative parameter, needs 3 enemies per section where a
    // numbered stage needs 8.
    for (int s = 0; s < 3; ++s)
        EXPECT_GE(enemiesBySection[s], GetParam() < 0 ? 3 : 8) << "section " << s;
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(kinds[k], 0) << "enemy kind " << k;
    // This is an average of two ground cells per column over the whole map, so single columns may
    // have none.
    EXPECT_GE(groundCells, h.length * 2) << "floors and ceilings";
    if (GetParam() >= 0) {
        EXPECT_GT(narrowColumns, 0) << "narrow passages";
    }
}

// The value -2 reaches the stage_edit map through the negative branch of StageFolder.
INSTANTIATE_TEST_SUITE_P(AllStages, StageMaps, ::testing::Values(0, 1, 2, 3, -2));

// --- parameters and rules, read by the game's own loaders ----------------------------------------

class StageData : public ::testing::TestWithParam<int> {};

TEST_P(StageData, ParametersRiseBySection)
{
    // Stays in force to the end of the test, and its destructor restores the old directory even
    // when the test leaves early.
    InGameFolder inGame;
    // Clears what an earlier stage may have left behind, so the positive enemy lives checked below
    // must come from this load.
    for (StageParams& p : kindParams)
        p = StageParams{0, 0, 0, 0, 0, {0, 0, 0}};
    LoadStage(GetParam());
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(kindParams[k].life, 0) << "kind " << k;
    for (int s = 0; s < 3; ++s)
        EXPECT_GT(bossParams[s].life, 0) << "boss section " << s;
    EXPECT_GE(sectionParams[1].life, 100);
    // Equal values pass, so a section may keep the strength of the one before. The shot interval
    // is compared the other way round, because a shorter interval means more shots.
    EXPECT_GE(sectionParams[2].life, sectionParams[1].life);
    EXPECT_GE(sectionParams[2].speed, sectionParams[1].speed);
    EXPECT_LE(sectionParams[2].shotInterval, sectionParams[1].shotInterval);
    // The stage_edit data is held to the comparisons above but not to these stricter ones.
    if (GetParam() >= 0) {
        EXPECT_GT(sectionParams[2].life, 100);
        EXPECT_GE(bossParams[2].life, bossParams[0].life);
    }
    // The settings are globals that outlive the test, so they are reset for whichever test runs
    // next.
    ResetSettings(true);
}

// The stage's rule file gives exactly the values its source names; the rest stay at the defaults.
TEST_P(StageData, RuleFileMatchesItsSource)
{
    // Exactly one of d and i is set in each row, and readers pick d when it isn't null. The table
    // has 18 rows; the arrays and loops below repeat that number and must change with it.
    struct Rule {
        const char* name;
        double* d;
        int32_t* i;
    } rules[] = {
        {"startPoint", nullptr, &startPoint},
        {"scrollSpeed", &scrollSpeed, nullptr},
        {"enemiesPerItem", nullptr, &enemiesPerItem},
        {"shipSpeed", &shipSpeed, nullptr},
        {"shotSpeed", &shotSpeed, nullptr},
        {"shotInterval", nullptr, &shotInterval},
        {"homingStrength", &homingStrength, nullptr},
        {"optionSpacing", nullptr, &optionSpacing},
        {"spareLives", nullptr, &spareLives},
        {"startPower", nullptr, &startPower},
        {"startBombs", nullptr, &startBombs},
        {"startOptions", nullptr, &startOptions},
        {"enemyLifeBase", nullptr, &enemyLifeBase},
        {"bossLifeBase", nullptr, &bossLifeBase},
        {"enemySpeedBase", &enemySpeedBase, nullptr},
        {"enemyShotSpeedBase", &enemyShotSpeedBase, nullptr},
        {"enemyShotIntervalBase", nullptr, &enemyShotIntervalBase},
        {"extraEnemies", nullptr, &extraEnemies},
    };
    // The compiled file has one fixed size, however many rules the source names.
    EXPECT_EQ(ReadBytes(GameFile(StageFolder(GetParam()) + "/config.dat")).size(), 114u);
    ResetSettings(true);
    // Taken after the reset and before the stage's file is loaded, so these are the values a rule
    // keeps when the source leaves it out. A double holds each int32_t exactly.
    double defaults[18];
    for (int k = 0; k < 18; ++k)
        defaults[k] = rules[k].d ? *rules[k].d : *rules[k].i;
    {
        InGameFolder inGame;
        stageChoice = 3;  // a stage's file must never change the player's choices
        LoadSettings(GetParam());
    }
    EXPECT_EQ(stageChoice, 3);
    // Starts as a copy of the defaults and is then overwritten rule by rule from the source text.
    double expected[18];
    std::copy(defaults, defaults + 18, expected);
    std::ifstream source(AssetFile("stage/" + SourceFolder(GetParam()) + "/rules.txt"));
    ASSERT_TRUE(source.good());
    std::string line;
    while (std::getline(source, line)) {
        std::istringstream words(line);
        std::string name;
        double value;
        // Blank lines, comment lines and lines whose second word isn't a number are skipped
        // without a failure. Any words after the value are ignored.
        if (!(words >> name) || name[0] == '#' || !(words >> value))
            continue;
        bool known = false;
        // If a name occurs twice, the later value wins. A name that matches no row fails below,
        // which catches spelling mistakes in the source.
        for (int k = 0; k < 18; ++k)
            if (name == rules[k].name) {
                expected[k] = value;
                known = true;
            }
        EXPECT_TRUE(known) << name;
    }
    // All 18 rules are compared, not just the named ones, so a compiled file that changes a rule
    // its source doesn't mention fails as well.
    for (int k = 0; k < 18; ++k) {
        double actual = rules[k].d ? *rules[k].d : *rules[k].i;
        EXPECT_DOUBLE_EQ(actual, expected[k]) << rules[k].name;
    }
    ResetSettings(true);
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageData, ::testing::Values(0, 1, 2, 3, -2));

// --- image sets -----------------------------------------------------------------------------------

struct Bmp {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
    // No bounds check here; Opaque tests its rectangle against the image before it calls this.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Accepts uncompressed 24-bit bitmaps and returns false for other formats or a file too short for
// its pixels. The 54 bytes are the 14-byte file header and the 40-byte info header, whose fields
// are read right after the size test.
bool ReadBmp(const std::string& path, Bmp* bmp)
{
    std::vector<uint8_t> b = ReadBytes(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || LE16(b, 28) != 24 || LE32(b, 30) != 0)
        return false;
    bmp->width = static_cast<int>(LE32(b, 18));
    bmp->height = static_cast<int>(LE32(b, 22));
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes of colour, and
    // (15 + 3) & ~3 gives 16.
    size_t offset = LE32(b, 10), row = (bmp->width * 3 + 3) & ~3u;
    if (b.size() < offset + row * bmp->height)
        return false;
    bmp->pixels.resize(static_cast<size_t>(bmp->width) * bmp->height);
    for (int y = 0; y < bmp->height; ++y)
        for (int x = 0; x < bmp->width; ++x) {
            // The file stores the bottom row first, so in an image 4 pixels high, y 0 is read from
            // stored row 3. Each pixel is stored as blue, green, red, hence the reversed order of
            // the shifts.
            size_t at = offset + (bmp->height - 1 - y) * row + x * 3;
            bmp->pixels[static_cast<size_t>(y) * bmp->width + x] = b[at + 2] << 16 | b[at + 1] << 8 | b[at];
        }
    return true;
}

bool PowerOfTwo(int n)
{
    // n & (n - 1) clears the lowest set bit, so a single-bit number becomes 0: 256 & 255 is 0, but
    // 96 & 95 is 64. Zero would pass that test too and is ruled out first.
    return n > 0 && (n & (n - 1)) == 0;
}

// Counts the opaque (non-key) pixels of a rectangle; -1 when it leaves the image.
int Opaque(const Bmp& bmp, int x, int y, int w, int h)
{
    // The -1 matters to callers: it fails both "greater than 0" and "equal to the full area", so a
    // sprite outside the atlas is reported without a separate check.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > bmp.width || y + h > bmp.height)
        return -1;
    // The top left pixel sets the transparent colour for the whole image, so an atlas has to keep
    // that corner free of artwork.
    uint32_t key = bmp.At(0, 0);
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            n += bmp.At(i, j) != key;
    return n;
}

struct LoadedSet {
    bool hud, bar, rotate;
    SpriteDef ship;
};

class ImageSets : public ::testing::TestWithParam<int> {};

// Loads the layout through the game's loader and checks every sprite the game draws against the atlas.
TEST_P(ImageSets, AtlasHoldsEverySpriteOfItsLayout)
{
    RecordingDraw draw;
    IHJKDraw* previousDraw = drawModule;
    // The recording module stands in while the set loads. It is a local object, so the old pointer
    // is put back before the first ASSERT that could end the test and leave the global dangling.
    drawModule = &draw;
    {
        InGameFolder inGame;
        // No tested set has the number -10, so the requested set always differs from the current
        // one when the loader is called.
        currentImageSet = -10;
        imageSetChoice = GetParam();
        LoadImageSet();
    }
    drawModule = previousDraw;
    char name[64];
    if (GetParam() < 0)
        std::snprintf(name, sizeof name, "img.bmp");
    else
        std::snprintf(name, sizeof name, "data/image/img%02d.bmp", GetParam());
    // The loader must have created texture 0 exactly once; a repeated load would fail here as well
    // as a missing one.
    ASSERT_EQ(draw.CallsStartingWith("CreateTexture(0,").size(), 1u);

    Bmp bmp;
    ASSERT_TRUE(ReadBmp(GameFile(name), &bmp)) << name;
    EXPECT_TRUE(PowerOfTwo(bmp.width) && PowerOfTwo(bmp.height)) << bmp.width << "x" << bmp.height;

    // The last field says how many rows of frames a sprite has. Its cells form a grid of that many
    // rows by frameCount columns, starting at the sprite's origin.
    struct Row {
        const char* what;
        SpriteDef d;
        int rows;
    } sprites[] = {{"ship", shipSprite, 3},     {"enemy", enemySprite, 4},
                   {"shot", shotSprite, 1},     {"enemy shot", enemyShotSprite, 1},
                   {"effect", effectSprite, 2}, {"boss", bossSprite, 1},
                   {"item", itemSprite, 3}};
    for (const Row& s : sprites) {
        // ASSERTs, because a zero cell size or frame count would leave the loops below with
        // nothing valid to check.
        ASSERT_GT(s.d.cellSize, 0) << s.what;
        ASSERT_GT(s.d.frameCount, 0) << s.what;
        ASSERT_GT(s.d.frameTime, 0) << s.what;
        for (int row = 0; row < s.rows; ++row)
            for (int f = 0; f < s.d.frameCount; ++f) {
                // With 32-pixel cells, frame 2 of row 1 starts 64 pixels right of the origin and
                // 32 below it.
                int x = s.d.originX + f * s.d.cellSize, y = s.d.originY + row * s.d.cellSize;
                int opaque = Opaque(bmp, x, y, s.d.cellSize, s.d.cellSize);
                EXPECT_GT(opaque, 0) << s.what << " row " << row << " frame " << f;
                // Sprites are cut out: the cell's border keeps some transparent pixels.
                EXPECT_LT(opaque, s.d.cellSize * s.d.cellSize) << s.what << " row " << row << " frame " << f;
            }
    }
    // The eight tiles lie side by side and must be solid: all 1024 pixels differ from the key
    // colour, so a tile can't use that colour even as part of its picture.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(Opaque(bmp, tileSheetX + t * 32, tileSheetY, 32, 32), 32 * 32) << "tile " << t;
    // Background decorations (tiles 1..3) must not read as enemies or items: they show, yet no colour
    // they add to the backdrop's own strays from the backdrop colour (the commonest of tile 0) by more
    // than 40% of a channel's range, where every sprite is drawn at full strength.
    std::map<uint32_t, int> backdropColours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ++backdropColours[bmp.At(tileSheetX + x, tileSheetY + y)];
    // Compares by count, not by colour. On a tie max_element keeps the first entry, which in this
    // map is the numerically lowest colour.
    uint32_t backdrop = std::max_element(backdropColours.begin(), backdropColours.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first;
    for (int t = 1; t < 4; ++t) {
        int shown = 0, strongest = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                uint32_t c = bmp.At(tileSheetX + t * 32 + x, tileSheetY + y);
                // Every colour found in tile 0 is skipped, not just the commonest, so the
                // backdrop's own shading isn't counted as decoration.
                if (backdropColours.count(c))
                    continue;  // the backdrop's own pattern
                ++shown;
                // Takes blue, green and red in turn and keeps the largest single difference over
                // the tile; the channels aren't added together.
                for (int shift : {0, 8, 16})
                    strongest = std::max(strongest, std::abs(static_cast<int>(c >> shift & 0xFF) -
                                                             static_cast<int>(backdrop >> shift & 0xFF)));
            }
        // Without this, a tile with no decoration would pass the strength limit with a difference
        // of 0.
        EXPECT_GT(shown, 0) << "decoration tile " << t;
        // 102 is 40% of 255.
        EXPECT_LE(strongest, 102) << "decoration tile " << t;
    }
    // "Score: " is printed at x 0 in the 24 px menu font and ends near x 75; the score's last digit
    // sits at x 170 and the others step left by digitWidth + 2. The leftmost digit of a six-digit
    // score must start at x 90 or beyond, a gap wider than any between the label's letters, so the
    // number never runs into its label (the same holds for "HiScore: " and its number at x 400).
    EXPECT_GE(170 - 5 * (digitWidth + 2), 90) << "digit width " << digitWidth;
    EXPECT_GE(digitHeight, 20) << "digits stay tall enough to read";
    // The digits are laid out in two rows of five, so digit 7 is in column 2 of row 1.
    for (int d = 0; d < 10; ++d)
        EXPECT_GT(
            Opaque(bmp, digitSheetX + d % 5 * digitWidth, digitSheetY + d / 5 * digitHeight, digitWidth, digitHeight),
            0)
            << "digit " << d;
    // The two icons are stacked, the second directly below the first.
    for (int icon = 0; icon < 2; ++icon)
        EXPECT_GT(Opaque(bmp, iconSheetX, iconSheetY + icon * iconSize, iconSize, iconSize), 0) << "icon " << icon;
    // Two strips of bossBarHeight, one above the other, are measured as a single rectangle that
    // must have no transparent pixel. This is required of every set, whatever its bossBarImage
    // flag says.
    EXPECT_EQ(Opaque(bmp, bossBarX, bossBarY, bossBarWidth, 2 * bossBarHeight), bossBarWidth * 2 * bossBarHeight);
    // The top byte of the text colour is its alpha, which must be fully opaque.
    EXPECT_EQ(textColor >> 24, 0xFFu);
}

// The negative value selects img.bmp in the game folder instead of a numbered set.
INSTANTIATE_TEST_SUITE_P(AllSets, ImageSets, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2));

TEST(ImageSetsTogether, FlagsAppearInBothStatesAndSomeSetsUseTheirOwnLayout)
{
    RecordingDraw draw;
    IHJKDraw* previousDraw = drawModule;
    drawModule = &draw;
    int hud = 0, bar = 0, rotate = 0, ownLayout = 0;
    {
        InGameFolder inGame;
        for (int n = 0; n < 10; ++n) {
            // Set again on every pass, so each set is loaded afresh and the globals read below
            // belong to set n.
            currentImageSet = -10;
            imageSetChoice = n;
            LoadImageSet();
            hud += hudIcons;
            bar += bossBarImage;
            rotate += rotateEnemyShots;
            // A set counts as having its own layout when its ship hasn't 3 frames or its enemies
            // don't start at x 128; differences elsewhere aren't counted.
            ownLayout += shipSprite.frameCount != 3 || enemySprite.originX != 128;
        }
    }
    drawModule = previousDraw;
    // Each flag must be on in at least one of the ten sets and off in at least one, so both ways
    // of drawing are in use.
    for (int count : {hud, bar, rotate}) {
        EXPECT_GT(count, 0);
        EXPECT_LT(count, 10);
    }
    EXPECT_GE(ownLayout, 3);
}

// --- sound effects -----------------------------------------------------------------------------------

TEST(SoundEffects, AreShortCleanPcm)
{
    for (const char* effect : {"shot", "fire", "guard", "bomb", "power", "cursor", "beep", "fun"}) {
        std::vector<uint8_t> b = ReadBytes(GameFile(std::string("data/sound/") + effect + ".wav"));
        // The header reads below go up to byte 43, so a shorter file has to stop the test here.
        ASSERT_GE(b.size(), 44u) << effect;
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0) << effect;
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0) << effect;
        EXPECT_EQ(LE16(b, 20), 1) << effect << ": PCM";
        EXPECT_EQ(LE16(b, 34), 16) << effect << ": 16-bit";
        EXPECT_EQ(LE32(b, 24), 44100u) << effect;
        // The sample data is expected at a fixed place, so a file with another chunk before "data"
        // fails, even though the WAVE format allows it.
        ASSERT_EQ(std::memcmp(b.data() + 36, "data", 4), 0) << effect;
        uint32_t bytes = LE32(b, 40);
        // The file must end exactly with its samples. This also bounds the loop below, which
        // trusts the size taken from the header.
        ASSERT_EQ(b.size(), 44u + bytes) << effect;
        size_t samples = bytes / 2;
        // At 44100 samples per second for one channel, the limits are 882 samples, or 20 ms, and
        // 132300 samples, or 3 s.
        EXPECT_GT(samples, 44100u / 50) << effect;
        EXPECT_LT(samples, 44100u * 3) << effect;
        int peak = 0, clipped = 0;
        for (size_t i = 0; i < samples; ++i) {
            // The cast restores the sign: the bytes FF FF are read as 65535 and become -1.
            int v = static_cast<int16_t>(LE16(b, 44 + 2 * i));
            peak = std::max(peak, std::abs(v));
            // The absolute value is taken as an int, so -32768 becomes 32768 and counts as clipped
            // too.
            clipped += std::abs(v) >= 32767;
        }
        EXPECT_GT(peak, 3000) << effect << " is audible";
        EXPECT_LT(clipped, 10) << effect << " does not clip";
        // Ends on silence, so stopping or restarting it never clicks.
        EXPECT_LT(std::abs(static_cast<int16_t>(LE16(b, 44 + 2 * (samples - 1)))), 300) << effect;
    }
}

}  // namespace
