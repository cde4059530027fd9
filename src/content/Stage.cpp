#include "content/Stage.h"

#include "app/HJKFile.h"
#include "content/Csv.h"
#include "content/Settings.h"
#include "content/StageFile.h"
#include "content/Game.h"

#include <cstdio>
#include <cstdlib>

int32_t currentStage = -10;
int32_t currentImageSet = -10;
int32_t currentMusic = -10;
int32_t currentBossMusic = -10;

int32_t stageLength = 500;
int32_t section1Column = 105;
int32_t section2Column = 305;
int32_t tileMap[MAP_ROWS][MAP_COLUMNS];

StageParams kindParams[4];
StageParams bossParams[3];
StageParams sectionParams[3];

// The image-set layout starts with the built-in one, which also replaces a missing layout file.
bool hudIcons;
bool bossBarImage;
bool rotateEnemyShots;
uint32_t textColor;
uint32_t bombShotColor;
uint32_t backColor;
SpriteDef shipSprite;
SpriteDef enemySprite;
SpriteDef shotSprite;
SpriteDef enemyShotSprite;
SpriteDef effectSprite;
SpriteDef bossSprite;
SpriteDef itemSprite;
int32_t tileSheetX, tileSheetY;
int32_t iconSheetX, iconSheetY, iconSize;
int32_t bossBarX, bossBarY, bossBarWidth, bossBarHeight;
int32_t digitSheetX, digitSheetY, digitWidth, digitHeight;

namespace {

enum { PATH_SIZE = 64 };

// "stage_edit\<name>" for the test stage (any negative number), else the numbered stage folder.
void StageFilePath(char* path, int stage, const char* name)
{
    if (stage < 0)
        snprintf(path, PATH_SIZE, "stage_edit\\%s", name);
    else
        snprintf(path, PATH_SIZE, "data\\stage\\stage%02d\\%s", stage, name);
}

// A refused map (see ReadStageMap) keeps the previous map and header, as a missing file does.
void LoadMap(int stage)
{
    char path[PATH_SIZE];
    StageFilePath(path, stage, "stage.dat");
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return;
    StageMapHeader header;
    if (ReadStageMap(file, &header, tileMap) == 0) {
        stageLength = header.length;
        section1Column = header.section1Column;
        section2Column = header.section2Column;
    }
    fclose(file);
}

// One "edit.csv" record into a parameter row; the columns a short line does not supply stay.
void ReadParams(FILE* file, StageParams* params)
{
    int32_t values[8] = {params->life,       params->speed,     params->shotSpeed, params->shotInterval,
                         params->itemWeight, params->unused[0], params->unused[1], params->unused[2]};
    ReadCsvRecord(file, 8, values);
    *params = StageParams{values[0], values[1], values[2], values[3], values[4], {values[5], values[6], values[7]}};
}

void ResetParams()
{
    for (StageParams& row : kindParams)
        row = StageParams();
    for (StageParams& row : bossParams)
        row = StageParams();
    for (StageParams& row : sectionParams)
        row = StageParams();
}

void LoadParams(int stage)
{
    char path[PATH_SIZE];
    StageFilePath(path, stage, "edit.csv");
    FILE* file = HJKOpenFile(path, "r");
    if (!file) {
        ResetParams();
        return;
    }
    SkipLine(file);
    for (StageParams& row : kindParams)
        ReadParams(file, &row);
    for (StageParams& row : bossParams)
        ReadParams(file, &row);
    sectionParams[0] = StageParams();
    ReadParams(file, &sectionParams[1]);
    ReadParams(file, &sectionParams[2]);
    fclose(file);
}

SpriteDef ReadSpriteDef(FILE* file)
{
    int32_t values[5] = {0, 0, 0, 0, 0};
    ReadCsvRecord(file, 5, values);
    return SpriteDef{values[0], values[1], values[2], values[3], values[4]};
}

// bossBarX and bossBarY keep their values: they only matter with bossBarImage.
void ResetLayout()
{
    hudIcons = false;
    bossBarImage = false;
    rotateEnemyShots = false;
    textColor = 0xFF000000;
    bombShotColor = 0xFFFF0000;
    backColor = 0xFF80FF80;
    shipSprite = {0, 0, 32, 3, 8};
    enemySprite = {128, 0, 32, 3, 8};
    shotSprite = {96, 0, 32, 1, 1};
    enemyShotSprite = {96, 32, 32, 1, 1};
    effectSprite = {0, 96, 32, 3, 8};
    bossSprite = {128, 128, 96, 1, 8};
    itemSprite = {96, 64, 32, 1, 8};
    tileSheetX = 0;
    tileSheetY = 224;
    iconSheetX = 96;
    iconSheetY = 160;
    iconSize = 32;
    bossBarWidth = 160;
    bossBarHeight = 8;
    digitSheetX = 0;
    digitSheetY = 160;
    digitWidth = 16;
    digitHeight = 32;
}

const bool builtInLayoutSet = (ResetLayout(), true);

void ReadLayout(FILE* file)
{
    SkipLine(file);
    hudIcons = ReadCsvInt(file) != 0;
    bossBarImage = ReadCsvInt(file) != 0;
    rotateEnemyShots = ReadCsvInt(file) != 0;

    SkipLine(file);
    textColor = ReadCsvColor(file);
    bombShotColor = ReadCsvColor(file);
    backColor = ReadCsvColor(file);

    SkipLine(file);
    shipSprite = ReadSpriteDef(file);
    enemySprite = ReadSpriteDef(file);
    shotSprite = ReadSpriteDef(file);
    enemyShotSprite = ReadSpriteDef(file);
    effectSprite = ReadSpriteDef(file);
    bossSprite = ReadSpriteDef(file);
    itemSprite = ReadSpriteDef(file);

    // The four sheet records share one array: a value a line leaves out repeats the previous line's.
    int32_t sheet[5] = {0, 0, 0, 0, 0};
    ReadCsvRecord(file, 5, sheet);
    tileSheetX = sheet[0];
    tileSheetY = sheet[1];
    ReadCsvRecord(file, 5, sheet);
    iconSheetX = sheet[0];
    iconSheetY = sheet[1];
    iconSize = sheet[2];
    ReadCsvRecord(file, 5, sheet);
    bossBarX = sheet[0];
    bossBarY = sheet[1];
    bossBarWidth = sheet[2];
    bossBarHeight = sheet[3];
    ReadCsvRecord(file, 5, sheet);
    digitSheetX = sheet[0];
    digitSheetY = sheet[1];
    digitWidth = sheet[2];
    digitHeight = sheet[3];
}

// Resolves a music choice into `current` and streams the tune into `slot`, unless it is loaded.
void SelectMusic(int slot, int32_t choice, int32_t* current, int randomCount, const char* testFile,
                 const char* numberedFile)
{
    soundModule->SetVolume(slot, 100);
    if (*current == choice)
        return;
    *current = choice;
    if (*current == -1)
        *current = rand() % randomCount;
    char path[PATH_SIZE];
    if (*current < 0)
        snprintf(path, PATH_SIZE, "%s", testFile);
    else
        snprintf(path, PATH_SIZE, numberedFile, *current);
    soundModule->Load(slot, path, true);
}

}  // namespace

void ChooseStage()
{
    currentStage = stageChoice;
    if (currentStage == -1)
        currentStage = rand() % 4;
    LoadStage(currentStage);
}

void LoadStage(int stage)
{
    LoadMap(stage);
    LoadParams(stage);
    // Every negative stage is the test stage, whose rules are "stage_edit\config.dat"; never the
    // player's own "config.dat".
    if (!customSettings)
        LoadSettings(stage < 0 ? -2 : stage);
}

void LoadImageSet()
{
    if (currentImageSet == imageSetChoice)
        return;
    currentImageSet = imageSetChoice;
    if (currentImageSet == -1)
        currentImageSet = rand() % 10;

    char path[PATH_SIZE];
    if (currentImageSet < 0)
        snprintf(path, PATH_SIZE, "img.bmp");
    else
        snprintf(path, PATH_SIZE, "data\\image\\img%02d.bmp", currentImageSet);
    drawModule->CreateTexture(0, path, 0x00FFFFFF);

    if (currentImageSet < 0)
        snprintf(path, PATH_SIZE, "img.csv");
    else
        snprintf(path, PATH_SIZE, "data\\image\\img%02d.csv", currentImageSet);
    FILE* file = HJKOpenFile(path, "r");
    if (file) {
        ReadLayout(file);
        fclose(file);
    } else {
        ResetLayout();
    }

    for (int font = FONT_MENU; font <= FONT_BIG; ++font)
        drawModule->Font->SetColor(font, textColor);
}

void SelectStageMusic()
{
    SelectMusic(SOUND_STAGE_MUSIC, musicChoice, &currentMusic, 4, "bgm.ogg", "data\\bgm\\bgm%02d.ogg");
}

void SelectBossMusic()
{
    SelectMusic(SOUND_BOSS_MUSIC, bossMusicChoice, &currentBossMusic, 2, "bossbgm.ogg",
                "data\\bossbgm\\bossbgm%02d.ogg");
}
