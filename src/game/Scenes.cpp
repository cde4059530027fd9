/*
 * Runs the title, result and settings screens one frame at a time: each scene function draws its
 * screen, reads the keys and leaves by starting a game or assigning sceneCode. titleTimer and
 * resultTimer are raised first in the frame, so the code below sees 1 on an opening frame, and
 * they must be back at 0 before their scene starts again. The settings screen works on the shared
 * setting entries themselves, and its cursor, slide offset and scroll persist between frames until
 * LeaveSettings clears them and saves.
 */
#include "game/Scenes.h"

#include "app/HJKFile.h"
#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "game/GameRecords.h"
#include "game/Options.h"
#include "game/ReplayRun.h"
#include "game/ResultStage.h"
#include "game/StageChoice.h"
#include "world/World.h"

#include <cstring>
#include <string>

int32_t titleTimer;
int32_t menuCursor;
int32_t resultTimer;
int32_t settingsCursor;
int32_t cursorOffset;
int32_t settingsScroll;

namespace {

const uint32_t kBlack = 0xFF000000;
const uint32_t kRed = 0xFFFF0000;
const char* const kTitleWord = "VELTORIX";

// Integer steps driven by titleTimer: at frame 50 the opening gives 50 * 256 / 100 = 128, the way
// into the game gives 30 * 2048 / 60 + 256 = 1280 at frame 30, and the way into the settings gives
// 128 at frame 15. The title resting after frame 100 and the menu both use 256.
int TitlePictureSize()
{
    if (sceneCode == SCENE_TITLE && titleTimer < 100)
        return titleTimer * 256 / 100;
    if (sceneCode == SCENE_TITLE_TO_GAME)
        return titleTimer * 2048 / 60 + 256;
    if (sceneCode == SCENE_TITLE_TO_SETTINGS)
        return (30 - titleTimer) * 256 / 30;
    return 256;
}

void DrawTitleWord()
{
    // A copy, because the typing effect cuts the word short by writing a terminator into it.
    char word[16];
    snprintf(word, sizeof word, "%s", kTitleWord);
    if (sceneCode == SCENE_TITLE && titleTimer < 120) {
        // The word is typed out a letter every ten frames, each with a sound.
        if (titleTimer == 1 || (titleTimer > 40 && titleTimer % 10 == 0))
            soundModule->Play(SOUND_EXPLOSION, false);
        // Nothing shows before frame 50, where (50 - 40) / 10 gives one letter. Frame 110 gives
        // seven, and from frame 120 this block is skipped and the whole word stands, so a word
        // longer than eight letters would jump to its end there.
        int letters = titleTimer > 40 ? (titleTimer - 40) / 10 : 0;
        if (letters < static_cast<int>(strlen(word)))
            word[letters] = '\0';
    }
    if (word[0] != '\0')
        DrawTextBatch(FONT_BIG, 300, 80, word);
}

void StartDemo()
{
    titleTimer = 0;
    StartGame(FreshStart(stageChoice, false, true));
}

void WaitForShot()
{
    // Shown for 40 frames out of each 60, so the prompt blinks.
    if (titleTimer % 60 < 40)
        DrawTextBatch(FONT_MENU, 350, 300, "PRESS SHOT BUTTON");
    if (titleTimer > 400)
        StartDemo();
    if (MenuConfirm()) {
        soundModule->Play(SOUND_POWER_UP, false);
        sceneCode = SCENE_TITLE_MENU;
    }
}

void RunMenu()
{
    // The cursor moves before it is drawn: the frame that read the key shows it.
    if (ActionIs(ACTION_UP, CONTROL_REPEAT)) {
        soundModule->Play(SOUND_CURSOR, false);
        // Adding 2 modulo 3 is one step back without a negative remainder: from 0 it gives 2, the
        // bottom row.
        menuCursor = (menuCursor + 2) % 3;
    }
    if (ActionIs(ACTION_DOWN, CONTROL_REPEAT)) {
        soundModule->Play(SOUND_CURSOR, false);
        menuCursor = (menuCursor + 1) % 3;
    }
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    fonts->Print(FONT_MENU, 340, 280, "%s", Tr("ゲームを始める"));
    fonts->Print(FONT_MENU, 350, 320, "%s", Tr("設定をいじる"));
    fonts->Print(FONT_MENU, 360, 360, "%s", Tr("終わり"));
    fonts->EndText(FONT_MENU);
    // The marker follows the rows' stagger of 10 across and 40 down. It is centred on its point,
    // so its right edge, 16 further on, stays 4 short of the text.
    DrawPicture(shipSprite, menuCursor * 10 + 320, menuCursor * 40 + 290, 32);

    if (!MenuConfirm())
        return;
    switch (menuCursor) {
    case 0:
        soundModule->Play(SOUND_POWER_UP, false);
        // Both transitions measure their length from zero, while the timer has been running since
        // the title opened.
        titleTimer = 0;
        sceneCode = SCENE_TITLE_TO_GAME;
        break;
    case 1:
        soundModule->Play(SOUND_POWER_UP, false);
        titleTimer = 0;
        sceneCode = SCENE_TITLE_TO_SETTINGS;
        break;
    default:
        quitGame = true;
        break;
    }
    menuCursor = 0;
}

void LeaveForGame()
{
    if (titleTimer <= 60)
        return;
    titleTimer = 0;
    StartGame(FreshStart(stageChoice, true, false));
    // Demos start through StartDemo and are not counted here. The test stops the count at its
    // maximum, as going past it would be signed overflow.
    if (saveData.attemptCount < INT32_MAX)
        saveData.attemptCount += 1;
}

void LeaveForSettings()
{
    if (titleTimer <= 30)
        return;
    // Black, to be read on the light grey that the settings screen fills in.
    drawModule->Font->SetColor(FONT_MENU, kBlack);
    drawModule->Font->SetColor(FONT_SMALL, kBlack);
    titleTimer = 0;
    sceneCode = SCENE_SETTINGS;
    LoadSettings(-1);
}

// With the stage's own rules the difficulty row follows the general options; with custom rules the
// player's rules are played as they are and every entry is listed.
int SettingsRowCount()
{
    // The return row is not counted. It sits at index count, so the cursor runs from 0 to count
    // inclusive.
    return customSettings ? SETTINGS_COUNT : SETTINGS_FIRST_RULE + 1;
}

// Without custom rules the index SETTINGS_FIRST_RULE stands for the difficulty row instead of the
// first rule. The pointer is to the shared entry, so adjusting it changes the setting itself.
PARAM_SET* SettingsEntry(int row)
{
    return !customSettings && row == SETTINGS_FIRST_RULE ? &difficultyRow : settingsTable[row];
}

void LeaveSettings()
{
    settingsCursor = 0;
    cursorOffset = 0;
    settingsScroll = 0;
    sceneCode = SCENE_TITLE;
    SaveSettings();
    SavePlayerOptions(HJKPlayerPath(HJK_CONFIG_FOLDER, kOptionsFile).c_str());
    KeepStageChoice();
    NewGame();
    LoadImageSet();
}

void ResetRules()
{
    soundModule->Play(SOUND_BOMB, false);
    if (stageChoice >= 0)
        LoadSettings(stageChoice);
    else
        ResetSettings(false);
}

// Unlike the title menu, the cursor stops at both ends, and a step that is refused there makes no
// sound and starts no slide.
void MoveSettingsCursor(int count)
{
    if (ActionIs(ACTION_UP, CONTROL_REPEAT)) {
        settingsCursor -= 1;
        if (settingsCursor < 0) {
            settingsCursor = 0;
        } else {
            // Starts the slide at the old row: going from row 3 to row 2, 2 * 48 + 48 equals 3 *
            // 48.
            cursorOffset = 48;
            soundModule->Play(SOUND_CURSOR, false);
        }
    }
    if (ActionIs(ACTION_DOWN, CONTROL_REPEAT)) {
        settingsCursor += 1;
        if (settingsCursor > count) {
            settingsCursor = count;
        } else {
            cursorOffset = -48;
            soundModule->Play(SOUND_CURSOR, false);
        }
    }
}

// Returns true when the screen is to be left.
bool EditSelectedEntry(int count)
{
    // The return row has no entry behind it, so this must come before the lookup. With custom
    // rules the index would be SETTINGS_COUNT.
    if (settingsCursor >= count)
        return MenuConfirm();
    PARAM_SET* entry = SettingsEntry(settingsCursor);
    if (ActionIs(ACTION_RIGHT, CONTROL_REPEAT)) {
        entry->Adjust(+1);
        soundModule->Play(SOUND_CURSOR, false);
    }
    if (ActionIs(ACTION_LEFT, CONTROL_REPEAT)) {
        entry->Adjust(-1);
        soundModule->Play(SOUND_CURSOR, false);
    }
    if (!MenuConfirm())
        return false;
    // Confirming the reset entry restores the rules and stays on the screen; confirming any other
    // entry leaves it.
    if (entry->IsReset() == 1) {
        ResetRules();
        return false;
    }
    return true;
}

// Advances the slide and the scroll as well as returning the cursor's unscrolled height, so it
// must run once a frame, before the rows are drawn. The offset has to start at a multiple of 12:
// 48 settles in four frames, but 6 would turn to -6 and back to 6 within one call and never reach
// 0.
int SettingsCursorY()
{
    if (cursorOffset > 0)
        cursorOffset -= 12;
    if (cursorOffset < 0)
        cursorOffset += 12;
    int y = settingsCursor * 48 + cursorOffset + 64;
    // Scrolls just enough to keep the cursor between 64 and 364 on screen, above the description
    // panel at 420. Row 7 at rest has y = 400, so the scroll becomes 36.
    if (y - settingsScroll < 64)
        settingsScroll = y - 64;
    if (y - settingsScroll > 364)
        settingsScroll = y - 364;
    return y;
}

void DrawSettingsRows(int count)
{
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    for (int i = 0; i < count; ++i) {
        PARAM_SET* entry = SettingsEntry(i);
        int rowY = i * 48 - settingsScroll;
        drawModule->Renderer2d->FillRect(60, rowY + 40, 520, 44, entry->color);
        fonts->Print(FONT_MENU, 70, rowY + 50, "%s", Tr(entry->name));
        entry->Draw(rowY);
    }
    fonts->Print(FONT_MENU, 70, count * 48 - settingsScroll + 50, "%s", Tr("タイトルに戻る"));
    fonts->EndText(FONT_MENU);
}

void DrawSettingsDescription(int count)
{
    // Drawn after the rows, since it covers those that reach below 420.
    drawModule->Renderer2d->FillRect(0, 420, 640, 480, 0xFFEEEEEE);
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    if (settingsCursor < count)
        fonts->Print(FONT_MENU, 20, 435, "%s", SettingsEntry(settingsCursor)->Describe());
    fonts->EndText(FONT_MENU);
}

// The result screen's records, read once as the screen opens: the ten best games of the stage and
// rule set just played, from the kept replays.
int resultBest[BEST_GAMES];
int resultBestCount = 0;

void LoadResultRecords()
{
    // Cleared before the early return, so a game without a kept replay does not show the table of
    // an earlier result.
    resultBestCount = 0;
    bool replayed = Watching() || PlaybackSession();
    if (!replayed && FinishedGameReplay()[0] == '\0')
        return;
    // Listing comes first because resultBest holds indices into keptGames, which are good only for
    // the list they were made from.
    ListKeptGames();
    resultBestCount = BestGames(KeptGameOf(replayed ? playbackReplay.header : recordedReplay.header), resultBest);
}

// Beside the screen's own texts: the end of the game in the top band, the table in the free space
// right of the picture between the score and "PRESS SHOT BUTTON", the watch line below that.
void DrawResultRecords()
{
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    fonts->Print(FONT_MENU, 200, 56, "%s", lives != 0 ? "STAGE CLEAR" : "GAME OVER");
    if (FinishedGameBeatHiScore() && !Watching())
        fonts->Print(FONT_MENU, 430, 56, "%s", "NEW RECORD");
    fonts->EndText(FONT_MENU);

    // Left empty while watching, which drops both the ">" mark and the watch line.
    const char* finished = Watching() ? "" : FinishedGameReplay();
    fonts->BeginText(FONT_SMALL);
    if (resultBestCount > 0)
        fonts->Print(FONT_SMALL, 380, 136, "%s", Tr("このステージのベスト10"));
    for (int i = 0; i < resultBestCount; ++i) {
        const KeptGame& game = keptGames[resultBest[i]];
        char date[32];
        FormatGameDate(game.date, date, sizeof date);
        bool thisGame = finished[0] != '\0' && strcmp(game.file, finished) == 0;
        // Ten rows end at 154 + 9 * 14 = 280, just above the prompt at 300.
        fonts->Print(FONT_SMALL, 380, 154 + i * 14, "%s%2d %8d  %s", thisGame ? ">" : " ", i + 1, game.score, date);
    }
    if (finished[0] != '\0')
        fonts->Print(FONT_SMALL, 350, 340, "%s", Tr("R: このゲームを見る"));
    fonts->EndText(FONT_SMALL);
}

}  // namespace

void DrawTextBatch(int font, int x, int y, const char* text)
{
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(font);
    // Passed as an argument and not as the format, so a percent sign in the text is printed as it
    // is.
    fonts->Print(font, x, y, "%s", text);
    fonts->EndText(font);
}

void DrawPicture(const SpriteDef& sprite, int x, int y, int size)
{
    drawModule->Renderer2d->StretchRenderC(0, x, y, size, size, sprite.originX, sprite.originY, sprite.cellSize,
                                           sprite.cellSize, 0);
}

void TitleScene()
{
    titleTimer += 1;
    drawModule->Renderer2d->FillRect(0, 0, 640, 480, backColor);
    DrawPicture(shipSprite, 140, 220, TitlePictureSize());
    DrawTextBatch(FONT_SMALL, 240, 50, Tr("ゼノバリス"));
    DrawTitleWord();

    if (sceneCode == SCENE_TITLE || sceneCode == SCENE_TITLE_MENU)
        DrawTitleHint();
    switch (sceneCode) {
    case SCENE_TITLE:
        WaitForShot();
        break;
    case SCENE_TITLE_MENU:
        RunMenu();
        break;
    case SCENE_TITLE_TO_GAME:
        LeaveForGame();
        break;
    case SCENE_TITLE_TO_SETTINGS:
        LeaveForSettings();
        break;
    default:
        break;
    }
}

void ResultScene()
{
    resultTimer += 1;
    if (lives != 0) {
        drawModule->Renderer2d->FillRect(0, 0, 640, 480, backColor);
        DrawPicture(shipSprite, 140, 220, 256);
    } else {
        drawModule->Renderer2d->FillRect(0, 0, 640, 480, kBlack);
        DrawPicture(bossSprite, 140, 220, 256);
        drawModule->Font->SetColor(FONT_MENU, kRed);
    }

    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    // The translated text is itself the format, so each translation must keep exactly one %d for
    // the score.
    fonts->Print(FONT_MENU, 200, 100, Tr("あなたのスコア：%d"), score);
    fonts->Print(FONT_MENU, 350, 300, "%s", "PRESS SHOT BUTTON");
    fonts->EndText(FONT_MENU);
    DrawResultStageName();

    if (resultTimer == 1)
        LoadResultRecords();
    // The small font keeps the image set's colour, which may not read on the game over's black.
    if (lives == 0)
        fonts->SetColor(FONT_SMALL, 0xFFFFFFFF);
    DrawResultRecords();

    std::string error;
    // The key is tested before BeginWatch, so a replay is opened only on request. On success the
    // scene returns at once, before a confirm in the same frame could send it to the title; on
    // failure the result screen carries on.
    if (!Watching() && FinishedGameReplay()[0] != '\0' && inputModule->GetKey(HJK_KEY_R) == 1 &&
        BeginWatch(FinishedGameReplay(), false, &error) == 0)
        return;
    if (MenuConfirm()) {
        resultTimer = 0;
        sceneCode = SCENE_TITLE;
        NewGame();
        LoadImageSet();
    }
}

void SettingsScene()
{
    // One count serves the whole frame; if an edit switches customSettings, the number of rows
    // follows on the next frame.
    int count = SettingsRowCount();
    drawModule->Renderer2d->FillRect(0, 0, 640, 480, 0xFFBBBBBB);
    MoveSettingsCursor(count);
    bool leave = EditSelectedEntry(count);

    // Kept in a local because the call also changes settingsScroll, which the next line subtracts;
    // within one argument list the order of the two would not be fixed.
    int y = SettingsCursorY();
    DrawPicture(shipSprite, 40, y - settingsScroll, 32);
    DrawSettingsRows(count);
    DrawSettingsDescription(count);

    // Left only after drawing, as LeaveSettings zeroes the cursor and scroll and the last frame
    // would otherwise jump to the top.
    if (leave || MenuBack())
        LeaveSettings();
}
