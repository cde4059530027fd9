#include "content/Stage.h"

#include "app/HJKFile.h"
#include "content/Csv.h"
#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/StageErrors.h"
#include "content/StageFile.h"
#include "content/StageText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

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

enum { PATH_SIZE = 64 };  // the data folder's own names

// The folder given for the test stage; empty for "stage_edit".
std::string testStageFolder;
int32_t testStageStart = 0;
int32_t testStageColumn = -1;
// The map given for the test stage (SetTestStageMap); its own copy, so that loading it allocates
// nothing.
bool testMapGiven = false;
StageMapHeader testMapHeader;
int32_t testMapRows[MAP_ROWS][MAP_COLUMNS];
// The folder given for the test image set; empty for the working directory.
std::string testImageFolder;
// The folder given for the test tunes; empty for the working directory.
std::string testMusicFolder;

std::string TestImageSetPath(const char* name)
{
    return testImageFolder.empty() ? std::string(name) : testImageFolder + "/" + name;
}

void SetMapHeader(const StageMapHeader& header)
{
    stageLength = header.length;
    section1Column = header.section1Column;
    section2Column = header.section2Column;
}

// The text form is compiled into a copy first, so that a text with a mistake keeps the previous
// map as a refused "stage.dat" does. Returns false when there is no "stage.txt".
bool LoadMapText(int stage)
{
    std::string path = StageFilePath(stage, "stage.txt");
    FILE* file = HJKOpenFile(path.c_str(), "r");
    if (!file)
        return false;
    static int32_t compiled[MAP_ROWS][MAP_COLUMNS];
    StageMapHeader header;
    char* errors = nullptr;
    size_t errorSize = 0;
    FILE* errorStream = open_memstream(&errors, &errorSize);
    std::string name = HJKHostPath(path.c_str());
    int status = CompileStageText(file, name.c_str(), errorStream ? errorStream : stderr, &header, compiled);
    fclose(file);
    if (errorStream)
        fclose(errorStream);
    if (status == 0) {
        SetMapHeader(header);
        for (int r = 0; r < MAP_ROWS; ++r)
            std::copy(compiled[r], compiled[r] + header.length, tileMap[r]);
    } else if (errors && errors[0]) {
        std::string message(errors);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        ReportStageError(message.c_str());
    }
    free(errors);
    return true;
}

// A refused map (see ReadStageMap) keeps the previous map and header, as a missing file does. A
// folder given for the test stage may hold the text form instead.
void LoadMap(int stage)
{
    if (stage < 0 && testMapGiven) {
        SetMapHeader(testMapHeader);
        for (int r = 0; r < MAP_ROWS; ++r)
            std::copy(testMapRows[r], testMapRows[r] + testMapHeader.length, tileMap[r]);
        return;
    }
    if (stage < 0 && !testStageFolder.empty() && LoadMapText(stage))
        return;
    FILE* file = HJKOpenFile(StageFilePath(stage, "stage.dat").c_str(), "rb");
    if (!file)
        return;
    StageMapHeader header;
    if (ReadStageMap(file, &header, tileMap) == 0)
        SetMapHeader(header);
    fclose(file);
}

// One "edit.csv" record into a parameter row; the columns a short line does not supply stay.
// Returns the number of fields the line held.
int ReadParams(FILE* file, StageParams* params)
{
    int32_t values[8] = {params->life,       params->speed,     params->shotSpeed, params->shotInterval,
                         params->itemWeight, params->unused[0], params->unused[1], params->unused[2]};
    int fields;
    ReadCsvRecordCounted(file, 8, values, &fields);
    *params = StageParams{values[0], values[1], values[2], values[3], values[4], {values[5], values[6], values[7]}};
    return fields;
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
    FILE* file = HJKOpenFile(StageFilePath(stage, "edit.csv").c_str(), "r");
    if (!file) {
        ResetParams();
        return;
    }
    ReadStageParams(file, nullptr);
    fclose(file);
}

SpriteDef ReadSpriteDef(FILE* file)
{
    int32_t values[5] = {0, 0, 0, 0, 0};
    ReadCsvRecord(file, 5, values);
    return SpriteDef{values[0], values[1], values[2], values[3], values[4]};
}

}  // namespace

// bossBarX and bossBarY keep their values: they only matter with bossBarImage.
void ResetImageSetLayout()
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

namespace {
const bool builtInLayoutSet = (ResetImageSetLayout(), true);
}  // namespace

void ReadImageSetLayout(FILE* file)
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

namespace {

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
    if (*current < 0 && !testMusicFolder.empty()) {
        soundModule->Load(slot, (testMusicFolder + "/" + testFile).c_str(), true);
        return;
    }
    if (*current < 0)
        snprintf(path, PATH_SIZE, "%s", testFile);
    else
        snprintf(path, PATH_SIZE, numberedFile, *current);
    soundModule->Load(slot, path, true);
}

}  // namespace

void SetTestStageFolder(const char* hostFolder)
{
    testStageFolder = hostFolder ? hostFolder : "";
}

void SetTestImageFolder(const char* hostFolder)
{
    testImageFolder = hostFolder ? hostFolder : "";
}

void SetTestMusicFolder(const char* hostFolder)
{
    testMusicFolder = hostFolder ? hostFolder : "";
}

void SetTestStageStart(int32_t startPoint)
{
    testStageStart = startPoint;
}

void SetTestStageColumn(int32_t column)
{
    testStageColumn = column;
}

void SetTestStageMap(const StageMapHeader* header, const int32_t (*rows)[MAP_COLUMNS])
{
    testMapGiven = header && rows && header->length >= 0 && header->length <= MAP_COLUMNS;
    if (!testMapGiven)
        return;
    testMapHeader = *header;
    for (int r = 0; r < MAP_ROWS; ++r)
        std::copy(rows[r], rows[r] + header->length, testMapRows[r]);
}

int32_t TestStageColumn()
{
    return testStageColumn;
}

const char* TestStageFolder()
{
    return testStageFolder.empty() ? nullptr : testStageFolder.c_str();
}

std::string StageFilePath(int stage, const char* name)
{
    if (stage >= 0) {
        char folder[32];
        snprintf(folder, sizeof folder, "data\\stage\\stage%02d\\", stage);
        return folder + std::string(name);
    }
    if (!testStageFolder.empty())
        return testStageFolder + "/" + name;
    return "stage_edit\\" + std::string(name);
}

void ReadStageParams(FILE* file, int valueCounts[9])
{
    int counts[9];
    SkipLine(file);
    int line = 0;
    for (StageParams& row : kindParams)
        counts[line++] = ReadParams(file, &row);
    for (StageParams& row : bossParams)
        counts[line++] = ReadParams(file, &row);
    sectionParams[0] = StageParams();
    counts[line++] = ReadParams(file, &sectionParams[1]);
    counts[line++] = ReadParams(file, &sectionParams[2]);
    if (valueCounts)
        std::copy(counts, counts + 9, valueCounts);
}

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
    difficultyInForce = false;
    if (!customSettings) {
        LoadSettings(stage < 0 ? -2 : stage);
        difficultyInForce = ApplyDifficulty(difficultyInPlay);
    }
    if (stage < 0 && testStageStart != 0)
        startPoint = testStageStart;
}

void LoadImageSet()
{
    if (currentImageSet == imageSetChoice)
        return;
    currentImageSet = imageSetChoice;
    if (currentImageSet == -1)
        currentImageSet = rand() % 10;

    char numbered[PATH_SIZE];
    snprintf(numbered, PATH_SIZE, "data\\image\\img%02d.bmp", currentImageSet);
    drawModule->CreateTexture(0, currentImageSet < 0 ? TestImageSetPath("img.bmp").c_str() : numbered, 0x00FFFFFF);

    snprintf(numbered, PATH_SIZE, "data\\image\\img%02d.csv", currentImageSet);
    FILE* file = HJKOpenFile(currentImageSet < 0 ? TestImageSetPath("img.csv").c_str() : numbered, "r");
    if (file) {
        ReadImageSetLayout(file);
        fclose(file);
    } else {
        ResetImageSetLayout();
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

void StopStageMusic()
{
    soundModule->Stop(SOUND_STAGE_MUSIC);
    soundModule->Stop(SOUND_BOSS_MUSIC);
}
