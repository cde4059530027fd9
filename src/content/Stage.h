#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Stage data and asset sets: how the stage, image-set and music choices resolve, the stage map,
// the enemy parameter tables and the image-set layout.

// Resolved choices: -10 at program start (nothing loaded yet), a negative value after resolution
// means the test set ("stage_edit", "img.bmp", "bgm.ogg", "bossbgm.ogg").
extern int32_t currentStage;
extern int32_t currentImageSet;
extern int32_t currentMusic;
extern int32_t currentBossMusic;

// Stage map ("stage.dat").
enum {
    MAP_ROWS = 15,  // 15 rows of 32-pixel tiles cover the 480-pixel screen height
    MAP_COLUMNS = 2000,
};
extern int32_t stageLength;                     // number of map columns, 0 .. MAP_COLUMNS
extern int32_t section1Column;                  // first column of stage section 1
extern int32_t section2Column;                  // first column of stage section 2
extern int32_t tileMap[MAP_ROWS][MAP_COLUMNS];  // row 0 at the top

// Tile codes: 0..3 background, 4..7 solid ground, 8..12 enemy markers (kind = code - 8, 12 the
// boss), 13 and above group-size markers (group size = code - 11).
enum {
    TILE_GROUND_FIRST = 4,
    TILE_GROUND_LAST = 7,
    TILE_ENEMY_FIRST = 8,
    TILE_BOSS = 12,
};

// One row of "edit.csv": eight percentages, of which the first five are used.
struct StageParams {
    int32_t life = 100;
    int32_t speed = 100;
    int32_t shotSpeed = 100;
    int32_t shotInterval = 100;
    int32_t itemWeight = 100;
    int32_t unused[3] = {100, 100, 100};
};
static_assert(sizeof(StageParams) == 8 * sizeof(int32_t), "a parameter row is eight int32 values");

extern StageParams kindParams[4];     // enemy kind 0..3
extern StageParams bossParams[3];     // stage section 0..2
extern StageParams sectionParams[3];  // stage section 0..2 (row 0 always all 100)

// A sprite: square cells of cellSize pixels in a row from (originX, originY) of texture slot 0,
// animated through frameCount cells of frameTime frames each.
struct SpriteDef {
    int32_t originX;
    int32_t originY;
    int32_t cellSize;
    int32_t frameCount;
    int32_t frameTime;
};

// Image-set layout ("data\image\img%02d.csv" or "img.csv").
extern bool hudIcons;          // status counters drawn with icons from the image
extern bool bossBarImage;      // boss life bar drawn from the image
extern bool rotateEnemyShots;  // enemy shot sprites turned to their direction of travel
extern uint32_t textColor;     // colour of fonts 0, 1 and 2
extern uint32_t bombShotColor;
extern uint32_t backColor;  // background of the title and result screens
extern SpriteDef shipSprite;
extern SpriteDef enemySprite;
extern SpriteDef shotSprite;
extern SpriteDef enemyShotSprite;
extern SpriteDef effectSprite;
extern SpriteDef bossSprite;
extern SpriteDef itemSprite;
extern int32_t tileSheetX, tileSheetY;
extern int32_t iconSheetX, iconSheetY, iconSize;
extern int32_t bossBarX, bossBarY, bossBarWidth, bossBarHeight;
extern int32_t digitSheetX, digitSheetY, digitWidth, digitHeight;

// The test stage's folder: "stage_edit" unless a folder of the host's was given (the game's
// --stage option), whose "stage.txt", when there is one, is compiled in place of "stage.dat".
// `hostFolder` null returns to "stage_edit". The text's mistakes go to the script error handler
// (Script.h), as the script's own do.
void SetTestStageFolder(const char* hostFolder);
const char* TestStageFolder();  // null while the test stage is "stage_edit"
// The test image set's folder: "img.bmp" and "img.csv" are read from it instead of the working
// directory; null returns to the working directory.
void SetTestImageFolder(const char* hostFolder);
// The test tunes' folder: "bgm.ogg" and "bossbgm.ogg" are read from it instead of the working
// directory; null returns to the working directory.
void SetTestMusicFolder(const char* hostFolder);
// A start point (2 section 1, 3 section 2) that replaces the rules' one whenever the test stage is
// loaded; 0 keeps the rules' own.
void SetTestStageStart(int32_t startPoint);
// The map column the test stage starts at (its screen shows it where a section's start shows the
// section's column), -1 for none; a column the map does not have leaves the start point to decide.
void SetTestStageColumn(int32_t column);
int32_t TestStageColumn();
// A map held in memory that the test stage plays in place of its folder's "stage.txt" and
// "stage.dat" (the stage editor's map as edited, saved or not); it is copied here, so the caller's
// rows may change afterwards. Null goes back to the files.
struct StageMapHeader;
void SetTestStageMap(const StageMapHeader* header, const int32_t (*rows)[MAP_COLUMNS]);

// The data path of file `name` of a stage: the test stage's folder for any negative stage, else
// "data\stage\stage%02d\". The folder is the player's, of any length.
std::string StageFilePath(int stage, const char* name);

// The "edit.csv" reader: skips the heading, reads the nine records into kindParams, bossParams and
// sectionParams rows 1 and 2 (row 0 all 100). When `valueCounts` is given it receives, per record,
// the number of values the line supplied (8 for a full line).
void ReadStageParams(FILE* file, int valueCounts[9]);

// The image-set layout file's reader, and the built-in layout a missing file falls back on.
void ReadImageSetLayout(FILE* file);
void ResetImageSetLayout();

// currentStage = stageChoice (rand() % 4 when random), then LoadStage(currentStage).
void ChooseStage();
// Map, parameter tables and the stage's own rules (unless customSettings); the game loads the
// stage's enemy script after it.
void LoadStage(int stage);
// Texture slot 0, the layout and the font colours, unless the chosen set is already loaded.
void LoadImageSet();
// Sound slot 3 (stage music) and slot 16 (boss music), streamed, unless already loaded.
void SelectStageMusic();
void SelectBossMusic();
// Stops the stage's and the boss's music.
void StopStageMusic();
