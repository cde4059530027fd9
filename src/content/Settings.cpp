/*
 * Holds the player's options and the game's rules as global variables and moves them between the
 * menu, the settings file and a stage's own files. settingInfo gives each variable its name, range
 * and default; settingsTable wraps the same variables, in the same order, in objects that draw,
 * step, reset, read and write them. That order is also the byte layout of "config.dat", since each
 * entry reads or writes where the one before it stopped. Loading a stage replaces only the rules
 * in memory, so the code that saves must take care not to store a stage's rules as the player's.
 */
#include "content/Settings.h"

#include "app/HJKFile.h"
#include "content/Game.h"
#include "content/Language.h"
#include "content/RulesText.h"
#include "content/Stage.h"
#include "content/StageErrors.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// The variables up to customSettings are the player's options, which a stage's settings do not
// touch. The types fix the width in the file (int32 4 bytes, double 8, uint8 1), so changing one
// moves every value after it.
int32_t stageChoice;
int32_t imageSetChoice;
int32_t musicChoice;
int32_t bossMusicChoice;
uint8_t fullScreen;
uint8_t customSettings;
// From here on come the rules, which each stage may set for itself.
int32_t startPoint;
double scrollSpeed;
int32_t enemiesPerItem;
double shipSpeed;
double shotSpeed;
int32_t shotInterval;
double homingStrength;
int32_t optionSpacing;
int32_t spareLives;
int32_t startPower;
int32_t startBombs;
int32_t startOptions;
int32_t enemyLifeBase;
int32_t bossLifeBase;
double enemySpeedBase;
double enemyShotSpeedBase;
int32_t enemyShotIntervalBase;
int32_t extraEnemies;

// INFO_PARAM_SET::Draw indexes the title tables by the choice, up to the range's maximum in
// settingInfo. A table must therefore have maximum + 1 rows, here 3 + 1; a new row needs a new
// maximum there as well.
const CreditRow stageTitles[4] = {
    {N_("外縁哨戒 Outer Patrol"), "Veltorix team"},
    {N_("水晶の深淵 Crystal Depths"), "Veltorix team"},
    {N_("鋳造ライン Foundry Line"), "Veltorix team"},
    {N_("星門 Star Gate"), "Veltorix team"},
};

const CreditRow imageSetTitles[10] = {
    {N_("夜間哨戒 Night Patrol"), "Veltorix team"},
    {N_("ネオングリッド Neon Grid"), "Veltorix team"},
    {N_("方眼紙の飛行隊 Paper Squadron"), "Veltorix team"},
    {N_("ポケットグリーン Pocket Green"), "Veltorix team"},
    {N_("キャンディスカイ Candy Sky"), "Veltorix team"},
    {N_("熾火の洞窟 Ember Caves"), "Veltorix team"},
    {N_("深海 Deep Sea"), "Veltorix team"},
    {N_("設計図 Blueprint"), "Veltorix team"},
    {N_("夕暮れアーケード Sunset Arcade"), "Veltorix team"},
    {N_("水墨 Ink Wash"), "Veltorix team"},
};

const CreditRow musicTitles[4] = {
    {N_("スカイライン・ダッシュ Skyline Dash"), "Veltorix team"},
    {N_("水晶洞 Crystal Caverns"), "Veltorix team"},
    {N_("鉄の鋳造所 Iron Foundry"), "Veltorix team"},
    {N_("星の海 Ocean of Stars"), "Veltorix team"},
};

const CreditRow bossMusicTitles[2] = {
    {N_("鉄の巨像 Iron Colossus"), "Veltorix team"},
    {N_("最後の鼓動 Final Pulse"), "Veltorix team"},
};

namespace {

// Row colours by group: general options, the custom rules switch and the reset row, the course,
// the ship and the enemies.
const uint32_t kGeneralColor = 0xFFBBFFBB;
const uint32_t kSwitchColor = 0xFFFF8080;
const uint32_t kCourseColor = 0xFFFFFFBB;
const uint32_t kShipColor = 0xFFCCCCFF;
const uint32_t kEnemyColor = 0xFFFFCCCC;
const uint32_t kBlack = 0xFF000000;

// Reads exactly size bytes into value; a short read leaves the value as it was.
template <typename T>
void ReadValue(FILE* file, T* value)
{
    T read;
    if (fread(&read, sizeof read, 1, file) == 1)
        *value = read;
}

// Moves past an entry that is not wanted, so that the next entry still starts at its own bytes.
void SkipBytes(FILE* file, long count)
{
    fseek(file, count, SEEK_CUR);
}

// Steps round the ends of the range: past the maximum comes the minimum and the other way round.
// The overshoot is dropped, so with 10..10000 a step of 10 from 10000 gives 10, as would a larger
// one.
int32_t WrapInt(int64_t value, int32_t min, int32_t max)
{
    if (value > max)
        return min;
    if (value < min)
        return max;
    return static_cast<int32_t>(value);
}

}  // namespace

void INT_PARAM_SET::Reset()
{
    *target = static_cast<int32_t>(range->defaultValue);
}

// A value from a file is not held to its range when read. The first step brings a value beyond
// either end back to the opposite end.
void INT_PARAM_SET::Adjust(int direction)
{
    // Computed wide: a value read from a file may sit at the edge of int32.
    int64_t stepped =
        static_cast<int64_t>(*target) + static_cast<int64_t>(direction) * static_cast<int32_t>(range->step);
    *target = WrapInt(stepped, static_cast<int32_t>(range->min), static_cast<int32_t>(range->max));
}

void INT_PARAM_SET::Draw(int rowY)
{
    DrawArrows(360, 540, rowY);
    drawModule->Font->Print(FONT_MENU, 400, rowY + 50, "%6d", *target);
}

// Writes the raw bytes in the machine's order; on a little-endian machine this is the layout that
// RulesToBytes builds.
void INT_PARAM_SET::Write(FILE* file)
{
    fwrite(target, sizeof *target, 1, file);
}

// `all` makes no difference here: the rules are read from a stage's file as well as from the
// player's. The value is taken as stored, even outside its range.
void INT_PARAM_SET::Read(FILE* file, bool all)
{
    ReadValue(file, target);
}

void DOUBLE_PARAM_SET::Reset()
{
    *target = range->defaultValue;
}

void DOUBLE_PARAM_SET::Adjust(int direction)
{
    *target += direction * range->step;
    // Wraps like WrapInt but in doubles: with 0.1..15.0, a step up from 15.0 gives 0.1 and a step
    // down from 0.1 gives 15.0.
    if (*target > range->max)
        *target = range->min;
    if (*target < range->min)
        *target = range->max;
}

// Shows one decimal only; a value from a file with more digits appears rounded while the game uses
// it in full.
void DOUBLE_PARAM_SET::Draw(int rowY)
{
    DrawArrows(360, 540, rowY);
    drawModule->Font->Print(FONT_MENU, 400, rowY + 50, "%6.1lf", *target);
}

void DOUBLE_PARAM_SET::Write(FILE* file)
{
    fwrite(target, sizeof *target, 1, file);
}

void DOUBLE_PARAM_SET::Read(FILE* file, bool all)
{
    ReadValue(file, target);
    // Not-a-number and infinities mean nothing as a rule and poison every computation that
    // touches them; such a value falls back to the default.
    if (!std::isfinite(*target))
        *target = range->defaultValue;
}

void BOOL_PARAM_SET::Reset()
{
    *target = defaultValue ? 1 : 0;
}

// With two values a step either way is the same, so the direction is not used. Any value but 0
// counts as on and becomes 0.
void BOOL_PARAM_SET::Adjust(int direction)
{
    *target = *target ? 0 : 1;
}

void BOOL_PARAM_SET::Draw(int rowY)
{
    DrawArrows(360, 540, rowY);
    drawModule->Font->Print(FONT_MENU, 410, rowY + 50, "%s", *target ? Tr(" はい") : Tr("いいえ"));
}

void BOOL_PARAM_SET::Write(FILE* file)
{
    fwrite(target, sizeof *target, 1, file);
}

// A flag is an option: a stage's file holds a byte for it, which is skipped so that the player's
// choice stays and the following values are still read from their own places.
void BOOL_PARAM_SET::Read(FILE* file, bool all)
{
    if (all)
        ReadValue(file, target);
    else
        SkipBytes(file, sizeof *target);
}

// Expects the menu font's text to be open on entry and leaves it open. Each branch ends it, and
// the last line begins it again for the rows that follow.
void INFO_PARAM_SET::Draw(int rowY)
{
    IHJKFont* font = drawModule->Font;
    DrawArrows(260, 580, rowY);
    int maxChoice = static_cast<int>(range->max);
    // Negative choices have no row in `titles`: -1 is the random choice and anything lower the
    // test data. They must be sorted out, along with those above the maximum, before the table is
    // indexed.
    if (*target == -1) {
        font->Print(FONT_MENU, 360, rowY + 50, "%s", Tr("ランダム"));
        font->EndText(FONT_MENU);
    } else if (*target < -1) {
        font->Print(FONT_MENU, 320, rowY + 50, "%s", Tr("動作テスト用"));
        font->EndText(FONT_MENU);
    } else if (*target > maxChoice) {
        // A choice beyond the credit table (only from a foreign settings file) has no title to show.
        font->Print(FONT_MENU, 400, rowY + 50, "%6d", *target);
        font->EndText(FONT_MENU);
    } else {
        const CreditRow& row = titles[*target];
        char text[260];
        // "%20s" with an empty string gives 20 blanks, which set the author's line in under the
        // title. The title is translated here; the author's name is drawn as it stands.
        snprintf(text, sizeof text, "%s\n%20sby.%s", Tr(row.title), "", row.author);
        // The menu font's text must end before the small font's begins, as this branch draws in
        // the other font.
        font->EndText(FONT_MENU);
        font->BeginText(FONT_SMALL);
        font->DrawText(FONT_SMALL, 280, rowY + 50, text);
        font->EndText(FONT_SMALL);
    }
    font->BeginText(FONT_MENU);
}

// Skips the choice when reading a stage's file, as the flags do, so that a stage cannot change
// which stage, pictures or music the player picked.
void INFO_PARAM_SET::Read(FILE* file, bool all)
{
    if (all)
        ReadValue(file, target);
    else
        SkipBytes(file, sizeof *target);
}

// Translated at each call rather than stored translated, so the text follows a change of language
// at once.
const char* PARAM_SET::Describe()
{
    return Tr(description);
}

// The stages offered after the shipped ones. installedStageChoice is an index into this list, or
// -1 when none of them is chosen; after changing the list, choose again through
// ChooseInstalledStage so that the index stays within it.
std::vector<InstalledStageChoice> installedStages;
int32_t installedStageChoice = -1;

// Keeps three things in step: the index, the test stage folder and stageChoice. An installed stage
// plays as the test stage, hence -2. An index outside the list clears the first two and leaves
// stageChoice to the caller.
void ChooseInstalledStage(int32_t index)
{
    bool valid = index >= 0 && index < static_cast<int32_t>(installedStages.size());
    installedStageChoice = valid ? index : -1;
    SetTestStageFolder(valid ? installedStages[index].folder.c_str() : nullptr);
    if (valid)
        stageChoice = -2;
}

void STAGE_PARAM_SET::Adjust(int direction)
{
    int32_t count = static_cast<int32_t>(installedStages.size());
    if (count == 0) {
        INFO_PARAM_SET::Adjust(direction);
        return;
    }
    // One run of positions: the shipped choices, then installed stage i at max + 1 + i.
    int32_t max = static_cast<int32_t>(range->max);
    // With a maximum of 3 and two installed stages the positions run from -1 to 5, and the
    // installed ones are 4 and 5. A step right from 5 gives 6, which wraps to -1; a step left from
    // -1 gives 5.
    int32_t position = installedStageChoice >= 0 ? max + 1 + installedStageChoice : *target;
    int64_t stepped = static_cast<int64_t>(position) + direction;
    position = WrapInt(stepped, static_cast<int32_t>(range->min), max + count);
    if (position > max) {
        // Takes the offset off again: position 4 with a maximum of 3 is installed stage 0. The
        // call itself sets stageChoice to -2, so *target is not written here.
        ChooseInstalledStage(position - max - 1);
    } else {
        // The installed stage is let go first; otherwise its index would still be drawn, and
        // stepped from, instead of the shipped choice.
        ChooseInstalledStage(-1);
        *target = position;
    }
}

// Relies on ChooseInstalledStage for the index: any value from 0 up is used on installedStages
// without another check.
void STAGE_PARAM_SET::Draw(int rowY)
{
    if (installedStageChoice < 0) {
        INFO_PARAM_SET::Draw(rowY);
        return;
    }
    const InstalledStageChoice& stage = installedStages[installedStageChoice];
    IHJKFont* font = drawModule->Font;
    DrawArrows(260, 580, rowY);
    char text[260];
    // The precisions bound text that comes from the stage: at most 120 + 1 + 20 + 3 + 100 = 244
    // bytes, which fit in 260 with the closing zero.
    snprintf(text, sizeof text, "%.120s\n%20sby.%.100s", stage.title.c_str(), "", stage.author.c_str());
    font->EndText(FONT_MENU);
    font->BeginText(FONT_SMALL);
    font->DrawText(FONT_SMALL, 280, rowY + 50, text);
    font->EndText(FONT_SMALL);
    font->BeginText(FONT_MENU);
}

// For an installed stage the result points into one static buffer, so it holds only until the next
// such call. The precisions limit it to 305 bytes of 320.
const char* STAGE_PARAM_SET::Describe()
{
    if (installedStageChoice < 0)
        return PARAM_SET::Describe();
    // The author and the stage's own one-line description.
    static char text[320];
    const InstalledStageChoice& stage = installedStages[installedStageChoice];
    snprintf(text, sizeof text, "by.%.100s  %.200s", stage.author.c_str(), stage.description.c_str());
    return text;
}

// max, min, step, default (the flags are 0 or 1), and what the value means to a stage author.
const SettingInfo settingInfo[SETTINGS_VALUE_COUNT] = {
    {"stageChoice",
     &stageChoice,
     nullptr,
     nullptr,
     {3, -1, 1, -1},
     "Stage: -1 random, 0..3 a shipped stage, -2 the test stage (an option: a stage's file does not set it)"},
    {"imageSetChoice",
     &imageSetChoice,
     nullptr,
     nullptr,
     {9, -1, 1, -1},
     "Graphics: -1 random, 0..9, -2 the test set (an option)"},
    {"musicChoice",
     &musicChoice,
     nullptr,
     nullptr,
     {3, -1, 1, -1},
     "Music: -1 random, 0..3, -2 the test tune (an option)"},
    {"bossMusicChoice",
     &bossMusicChoice,
     nullptr,
     nullptr,
     {1, -1, 1, -1},
     "Boss music: -1 random, 0..1, -2 the test tune (an option)"},
    {"fullScreen", nullptr, nullptr, &fullScreen, {1, 0, 1, 1}, "Full screen: 1 full screen, 0 a window (an option)"},
    {"customSettings",
     nullptr,
     nullptr,
     &customSettings,
     {1, 0, 1, 0},
     "Custom rules: 1 the player's own rules for every stage, 0 each stage's own rules (an option)"},
    {"startPoint",
     &startPoint,
     nullptr,
     nullptr,
     {3, 1, 1, 1},
     "Start at: 1 the map's start, 2 section 1, 3 section 2 (15 columns before the section's first column)"},
    {"scrollSpeed",
     nullptr,
     &scrollSpeed,
     nullptr,
     {15.0, 0.1, 0.1, 1.5},
     "Scroll speed: pixels the map scrolls a frame; also GetStageSpeed"},
    {"enemiesPerItem",
     &enemiesPerItem,
     nullptr,
     nullptr,
     {100, 0, 1, 5},
     "Item rate: enemies shot down for each item (weighted by edit.csv itemWeight, 100 % counts 1); 0 no items"},
    {"shipSpeed",
     nullptr,
     &shipSpeed,
     nullptr,
     {30.0, -30.0, 0.5, 4.0},
     "Ship speed: pixels a frame the ship moves (negative turns the controls round)"},
    {"shotSpeed",
     nullptr,
     &shotSpeed,
     nullptr,
     {300.0, -300.0, 0.2, 12.0},
     "Shot speed: pixels a frame the ship's shots fly"},
    {"shotInterval",
     &shotInterval,
     nullptr,
     nullptr,
     {100, 1, 1, 10},
     "Shot delay: frames between the ship's volleys while fire is held"},
    {"homingStrength",
     nullptr,
     &homingStrength,
     nullptr,
     {100.0, -100.0, 0.5, 0.0},
     "Homing: hundredths of a radian a frame that the ship's shots turn toward the nearest enemy; 0 straight"},
    {"optionSpacing",
     &optionSpacing,
     nullptr,
     nullptr,
     {100, 1, 1, 10},
     "Option spacing: points of the ship's path (one a frame while it moves) between one option and the next"},
    {"spareLives", &spareLives, nullptr, nullptr, {100, 0, 1, 2}, "Lives: ships in reserve besides the one in play"},
    {"startPower",
     &startPower,
     nullptr,
     nullptr,
     {24, 0, 1, 0},
     "Start power: power at the start; the weapon level is power / 4"},
    {"startBombs", &startBombs, nullptr, nullptr, {100, 0, 1, 2}, "Start bombs: bombs every new ship starts with"},
    {"startOptions", &startOptions, nullptr, nullptr, {100, 0, 1, 0}, "Start options: options at the start"},
    {"enemyLifeBase",
     &enemyLifeBase,
     nullptr,
     nullptr,
     {1000, 1, 1, 10},
     "Enemy life: life of an enemy at 100 %, in hits of the ship's plain shot (10 damage each; options hit 15, "
     "bombs "
     "20)"},
    {"bossLifeBase",
     &bossLifeBase,
     nullptr,
     nullptr,
     {10000, 10, 10, 100},
     "Boss life: life of the boss at 100 %, in hits of the ship's plain shot"},
    {"enemySpeedBase",
     nullptr,
     &enemySpeedBase,
     nullptr,
     {30.0, 0.0, 0.1, 2.0},
     "Enemy speed: pixels a frame an enemy at 100 % flies left when it appears; also GetSpeed"},
    {"enemyShotSpeedBase",
     nullptr,
     &enemyShotSpeedBase,
     nullptr,
     {16.0, -16.0, 0.1, 3.0},
     "Bullet speed: pixels a frame of an enemy shot at 100 % fired with factor 1 (SetShot)"},
    {"enemyShotIntervalBase",
     &enemyShotIntervalBase,
     nullptr,
     nullptr,
     {100, 1, 1, 10},
     "Bullet delay: frames between an enemy's shots at 100 %, as the scripts read it (GetShotInterval)"},
    {"extraEnemies",
     &extraEnemies,
     nullptr,
     nullptr,
     {16, 0, 1, 0},
     "Extra enemies: enemies added above and below each enemy of the map (their score is shared among them)"},
};

namespace {

// The entries share settingInfo's range instead of copying it, so the menu and the rules' text
// form keep to the same limits.
const ParamRange* RangeOf(int entry)
{
    return &settingInfo[entry].range;
}

bool FlagDefault(int entry)
{
    return settingInfo[entry].range.defaultValue != 0;
}

}  // namespace

// The place in this table must equal the number given to RangeOf or FlagDefault and the variable's
// place in settingInfo. A new value goes into both tables at the same place, and it changes the
// size and layout of the file. The reset row holds no value and comes last, after
// SETTINGS_LAST_RULE. DeleteSettings frees the entries.
PARAM_SET* settingsTable[SETTINGS_COUNT] = {
    new STAGE_PARAM_SET(&stageChoice, RangeOf(0), stageTitles, kGeneralColor, N_("遊ぶステージ"),
                        N_("どのステージデータで遊ぶかを変更します。")),
    new INFO_PARAM_SET(&imageSetChoice, RangeOf(1), imageSetTitles, kGeneralColor, N_("使用する画像"),
                       N_("ゲーム中の画像を変更します。")),
    new INFO_PARAM_SET(&musicChoice, RangeOf(2), musicTitles, kGeneralColor, N_("使用する音楽"),
                       N_("ゲーム中の音楽を変更します。")),
    new INFO_PARAM_SET(&bossMusicChoice, RangeOf(3), bossMusicTitles, kGeneralColor, N_("使用するボス曲"),
                       N_("ボス戦の音楽を変更します。")),
    new BOOL_PARAM_SET(&fullScreen, FlagDefault(4), kGeneralColor, N_("フルスクリーン"),
                       N_("フルスクリーンかどうか。（再起動時に有効）")),
    new BOOL_PARAM_SET(&customSettings, FlagDefault(5), kSwitchColor, N_("細かい設定をいじる"),
                       N_("細かい設定を自分でいじるかどうかを決めます。")),
    new INT_PARAM_SET(&startPoint, RangeOf(6), kCourseColor, N_("途中から"), N_("どこから始めるかを変更します。")),
    new DOUBLE_PARAM_SET(&scrollSpeed, RangeOf(7), kCourseColor, N_("スクロール速度"),
                         N_("画面スクロールの速度を変えます。")),
    new INT_PARAM_SET(&enemiesPerItem, RangeOf(8), kCourseColor, N_("アイテムの出現率"),
                      N_("何体敵を倒せばアイテムが出るかを変更します。")),
    new DOUBLE_PARAM_SET(&shipSpeed, RangeOf(9), kShipColor, N_("自機スピード"), N_("自機の速度を変更します。")),
    new DOUBLE_PARAM_SET(&shotSpeed, RangeOf(10), kShipColor, N_("ショットスピード"),
                         N_("自機の撃つショットの速度を変更します。")),
    new INT_PARAM_SET(&shotInterval, RangeOf(11), kShipColor, N_("ショット間隔"),
                      N_("ボタンを押し続けたときの射撃間隔を変更します。")),
    new DOUBLE_PARAM_SET(&homingStrength, RangeOf(12), kShipColor, N_("ホーミング性能"),
                         N_("自機の弾が敵を追尾するようになります。")),
    new INT_PARAM_SET(&optionSpacing, RangeOf(13), kShipColor, N_("オプション間隔"),
                      N_("オプション間の距離を変更します。")),
    new INT_PARAM_SET(&spareLives, RangeOf(14), kShipColor, N_("残機"), N_("ミスできる回数を変更します。")),
    new INT_PARAM_SET(&startPower, RangeOf(15), kShipColor, N_("初期パワー"), N_("パワーの初期値を変更します。")),
    new INT_PARAM_SET(&startBombs, RangeOf(16), kShipColor, N_("初期ボム数"),
                      N_("最初から持っているボムの数を変更します。")),
    new INT_PARAM_SET(&startOptions, RangeOf(17), kShipColor, N_("初期オプション"),
                      N_("最初から付いてくるオプションの数を変更します。")),
    new INT_PARAM_SET(&enemyLifeBase, RangeOf(18), kEnemyColor, N_("敵の体力"), N_("敵の耐久力を変更します。")),
    new INT_PARAM_SET(&bossLifeBase, RangeOf(19), kEnemyColor, N_("ボスの体力"), N_("ボスの耐久力を変更します。")),
    new DOUBLE_PARAM_SET(&enemySpeedBase, RangeOf(20), kEnemyColor, N_("敵スピード"),
                         N_("敵が飛んでくる速度を変更します。")),
    new DOUBLE_PARAM_SET(&enemyShotSpeedBase, RangeOf(21), kEnemyColor, N_("敵の弾スピード"),
                         N_("敵が出す弾の速度を変更します。")),
    new INT_PARAM_SET(&enemyShotIntervalBase, RangeOf(22), kEnemyColor, N_("敵のショット間隔"),
                      N_("敵が弾を撃つ間隔を変更します。")),
    new INT_PARAM_SET(&extraEnemies, RangeOf(23), kEnemyColor, N_("敵を増量"), N_("敵を無理やり増量させます。")),
    new RESET_PARAM_SET(kSwitchColor, N_("！ 初期化する ！"), N_("ショットボタンで、デフォルト設定に戻します。")),
};

// Stops after the last rule, as the reset row has no bytes. The entries must be read in order and
// none left out, because each one's place follows from those before it. Where the file ends early,
// the remaining values stay as they are in memory.
void ReadSettingsFile(FILE* file, bool all)
{
    for (int i = 0; i <= SETTINGS_LAST_RULE; ++i) {
        if (settingsTable[i])
            settingsTable[i]->Read(file, all);
    }
}

namespace {

// A stage folder of the host's (--stage, --play) without "config.dat" plays by its "rules.txt" when
// it has one; its mistakes are the stage's, told as the script's are.
void LoadRulesText(int source)
{
    // Called after ResetSettings, so leaving early or finding a mistake keeps the default rules.
    std::string path = StageFilePath(source, "rules.txt");
    FILE* file = HJKOpenFile(path.c_str(), "rb");
    if (!file)
        return;
    char* messages = nullptr;
    size_t size = 0;
    // open_memstream lets ReadRulesText write its messages as if to a file. `messages` and `size`
    // are only certain after a flush or fclose, so the stream is closed before they are read, and
    // the buffer must be freed here.
    FILE* errors = open_memstream(&messages, &size);
    RulesValues values;
    int status = errors ? ReadRulesText(file, path.c_str(), errors, &values) : -1;
    fclose(file);
    if (errors)
        fclose(errors);
    // A text with a mistake is not half taken: the stage then plays by the default rules.
    if (status == 0) {
        // The text takes the same way in as a "config.dat": turned into its bytes and read by the
        // entries. With `false` the options in those bytes, which are only defaults, are skipped.
        uint8_t bytes[SETTINGS_FILE_SIZE];
        RulesToBytes(values, bytes);
        ReadSettingsBytes(bytes, false);
    }
    std::string all = messages ? messages : "";
    free(messages);
    // Hands the messages over one line at a time, without the newline. "a\nb\n" gives "a" and "b":
    // after the last newline `start` equals the size and the loop ends without an empty message.
    for (size_t start = 0, end; HasStageErrorHandler() && start < all.size(); start = end + 1) {
        end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        ReportStageError(all.substr(start, end - start).c_str());
    }
}

}  // namespace

void LoadSettings(int source)
{
    // Source -1 is the player's own file, which carries the options as well as the rules; from any
    // other source only the rules are taken.
    bool all = source == -1;
    std::string path = all ? HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat") : StageFilePath(source, "config.dat");
    FILE* file = HJKOpenFile(path.c_str(), "rb");
    if (!file) {
        // Without a file the values go back to their defaults, so that no rules of a stage loaded
        // earlier remain. For a stage the options are left alone.
        ResetSettings(all);
        if (source < 0 && TestStageFolder())
            LoadRulesText(source);
        return;
    }
    ReadSettingsFile(file, all);
    fclose(file);
}

void ReadSettingsBytes(const uint8_t bytes[SETTINGS_FILE_SIZE], bool all)
{
    // fmemopen takes a pointer to writable memory; the const_cast holds good because the stream is
    // opened for reading only.
    FILE* memory = fmemopen(const_cast<uint8_t*>(bytes), SETTINGS_FILE_SIZE, "rb");
    if (!memory)
        return;
    ReadSettingsFile(memory, all);
    fclose(memory);
}

// Lays out the values in memory just as "config.dat" stores them: each entry writes at the
// position where the one before it ended.
void WriteSettingsBytes(uint8_t bytes[SETTINGS_FILE_SIZE])
{
    memset(bytes, 0, SETTINGS_FILE_SIZE);
    FILE* memory = fmemopen(bytes, SETTINGS_FILE_SIZE, "wb");
    if (!memory)
        return;
    // Without a buffer each entry's bytes go straight to the array instead of waiting for fclose.
    // setvbuf has to come before the first write to the stream.
    setvbuf(memory, nullptr, _IONBF, 0);
    for (PARAM_SET* entry : settingsTable) {
        if (entry)
            entry->Write(memory);
    }
    fclose(memory);
}

// With `all` false it starts at the first rule and so spares the six options before it.
void ResetSettings(bool all)
{
    for (int i = all ? 0 : SETTINGS_FIRST_RULE; i < SETTINGS_COUNT; ++i) {
        if (settingsTable[i])
            settingsTable[i]->Reset();
    }
}

void SaveSettings()
{
    // The entries write into memory first so that the file is replaced whole or not at all.
    uint8_t bytes[SETTINGS_FILE_SIZE];
    WriteSettingsBytes(bytes);
    HJKWriteFileAtomic(HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat").c_str(), bytes, sizeof bytes);
}

// Changes one byte of the stored file and leaves the rest as it is. SaveSettings would write
// everything in memory, where the rules may be those of the stage last loaded.
void SaveFullScreenSetting()
{
    uint8_t bytes[SETTINGS_FILE_SIZE];
    FILE* file = HJKOpenFile(HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat").c_str(), "rb");
    size_t read = file ? fread(bytes, 1, sizeof bytes, file) : 0;
    if (file)
        fclose(file);
    // A missing file counts as 0 bytes read, so it is handled like one that is too short.
    if (read < sizeof bytes) {
        // Nothing whole to change: the general options as they are, the rules at their defaults
        // (the ones in memory may be a stage's own).
        uint8_t current[SETTINGS_FILE_SIZE];
        // The order matters: keep everything in memory, reset the rules, write the copy to be
        // saved, then read the kept bytes back so that the running game has its rules again.
        WriteSettingsBytes(current);
        ResetSettings(false);
        WriteSettingsBytes(bytes);
        ReadSettingsBytes(current);
    }
    // The flag's byte follows the four int32 choices. It is stored as 1 or 0 whatever non-zero
    // value the variable holds.
    bytes[SETTINGS_FULL_SCREEN_OFFSET] = static_cast<uint8_t>(fullScreen ? 1 : 0);
    HJKWriteFileAtomic(HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat").c_str(), bytes, sizeof bytes);
}

void DeleteSettings()
{
    // The loop takes each pointer by reference so that the null reaches the table itself. The
    // loops that read, write and reset skip null entries, and a second call deletes nothing.
    for (PARAM_SET*& entry : settingsTable) {
        delete entry;
        entry = nullptr;
    }
}

// Each arrow is 10 pixels wide and 20 high with its tip at the given x, pointing outward: for 360
// and 540 the left one covers 360..370 and the right one 530..540. Both are centred 64 pixels
// below rowY.
void DrawArrows(int leftX, int rightX, int rowY)
{
    IHJKDraw2d* renderer = drawModule->Renderer2d;
    renderer->DrawTriangle(leftX, rowY + 64, leftX + 10, rowY + 54, leftX + 10, rowY + 74, kBlack);
    renderer->DrawTriangle(rightX, rowY + 64, rightX - 10, rowY + 54, rightX - 10, rowY + 74, kBlack);
}
