// The pause overlay, the options overlay with its pages, and the full-screen toggle. The overlays
// draw over the frozen world (or the title's background) with the game's fonts and the image set's
// colours, and are driven by the same keys and pad as the game's menus.
#include "game/Comforts.h"

#include "app/HJKFile.h"
#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "game/HowToPlay.h"
#include "game/Options.h"
#include "game/ReplayBrowser.h"
#include "game/Scenes.h"
#include "world/Display.h"
#include "world/World.h"

#include <cstdio>

namespace {

enum Overlay { OVERLAY_NONE, OVERLAY_PAUSE, OVERLAY_OPTIONS };
enum PauseItem { PAUSE_RESUME, PAUSE_OPTIONS, PAUSE_GIVE_UP, PAUSE_ITEM_COUNT };
enum Capture { CAPTURE_NONE, CAPTURE_KEY, CAPTURE_PAD };

enum RowKind {
    ROW_MUSIC,
    ROW_EFFECTS,
    ROW_FULL_SCREEN,
    ROW_SCALING,
    ROW_HIT_CIRCLE,
    ROW_LANGUAGE,
    ROW_PAGE,
    ROW_KEY,
    ROW_PAD,
    ROW_RESET,
    ROW_BACK,
};

struct OptionsRow {
    RowKind kind;
    int argument;  // page, key action or pad action
    const char* label;
};

// A page without rows is the how-to-play text.
struct OptionsPage {
    const char* title;
    const OptionsRow* rows;
    int rowCount;
};

enum { PAGE_MAIN, PAGE_KEYS, PAGE_PAD, PAGE_HOW_TO_PLAY, PAGE_REPLAYS, PAGE_COUNT };

const OptionsRow kMainRows[] = {
    {ROW_MUSIC, 0, N_("音楽の音量")},
    {ROW_EFFECTS, 0, N_("効果音の音量")},
    {ROW_FULL_SCREEN, 0, N_("フルスクリーン")},
    {ROW_SCALING, 0, N_("拡大のしかた")},
    {ROW_HIT_CIRCLE, 0, N_("当たり判定の表示")},
    // Named in English too, so that a player who reads no Japanese finds it.
    {ROW_LANGUAGE, 0, N_("言語 (Language)")},
    {ROW_PAGE, PAGE_KEYS, N_("キーボードの設定")},
    {ROW_PAGE, PAGE_PAD, N_("パッドの設定")},
    {ROW_PAGE, PAGE_HOW_TO_PLAY, kHowToPlayHeading},
    {ROW_PAGE, PAGE_REPLAYS, N_("リプレイ")},
    {ROW_RESET, 0, N_("初期設定に戻す")},
    {ROW_BACK, 0, N_("もどる")},
};

const OptionsRow kKeyRows[] = {
    {ROW_KEY, BIND_UP, N_("上")},         {ROW_KEY, BIND_DOWN, N_("下")},       {ROW_KEY, BIND_LEFT, N_("左")},
    {ROW_KEY, BIND_RIGHT, N_("右")},      {ROW_KEY, BIND_SHOT, N_("ショット")}, {ROW_KEY, BIND_BOMB, N_("ボム")},
    {ROW_KEY, BIND_SLOW, N_("低速移動")}, {ROW_KEY, BIND_PAUSE, N_("ポーズ")},  {ROW_BACK, 0, N_("もどる")},
};

const OptionsRow kPadRows[] = {
    {ROW_PAD, PAD_ACTION_SHOT, N_("ショット")},
    {ROW_PAD, PAD_ACTION_BOMB, N_("ボム")},
    {ROW_PAD, PAD_ACTION_SLOW, N_("低速移動")},
    {ROW_PAD, PAD_ACTION_PAUSE, N_("ポーズ")},
    {ROW_BACK, 0, N_("もどる")},
};

// A page is added with its rows here and a ROW_PAGE row that leads to it.
const OptionsPage kPages[PAGE_COUNT] = {
    {N_("オプション"), kMainRows, sizeof kMainRows / sizeof kMainRows[0]},
    {N_("キーボードの設定"), kKeyRows, sizeof kKeyRows / sizeof kKeyRows[0]},
    {N_("パッドの設定"), kPadRows, sizeof kPadRows / sizeof kPadRows[0]},
    {kHowToPlayHeading, nullptr, 0},
    {N_("リプレイ"), nullptr, 0},  // the replay browser draws and runs it
};

const char* const kPauseItems[PAUSE_ITEM_COUNT] = {N_("ゲームにもどる"), N_("オプション"), N_("あきらめる")};
const char* const kScalingLabels[HJK_SCALING_COUNT] = {N_("くっきり"), N_("整数倍だけ"), N_("ドットのまま")};
const int kVolumeStep = 10;
// Rows close enough for twelve of them above the hint lines.
const int kRowStep = 28;

Overlay overlay = OVERLAY_NONE;
bool optionsFromPause = false;
int pauseCursor = 0;
int optionsPage = PAGE_MAIN;
int optionsHome = PAGE_MAIN;  // the page the overlay opened on: back from it closes the overlay
int optionsCursor = 0;
Capture capture = CAPTURE_NONE;
bool waitForRelease = false;
uint32_t seenFocusLosses = 0;
bool focusLostThisFrame = false;
bool escapeTap = false;  // Escape went down in play and has not been held long enough to give up

void PlayCursor()
{
    soundModule->Play(SOUND_MENU_CURSOR, false);
}

bool AltHeld()
{
    return inputModule->GetKey(HJK_KEY_LMENU) > 0 || inputModule->GetKey(HJK_KEY_RMENU) > 0;
}

bool FullScreenKeyPressed()
{
    bool enter = inputModule->GetKey(HJK_KEY_RETURN) == 1 || inputModule->GetKey(HJK_KEY_NUMPADENTER) == 1;
    return inputModule->GetKey(HJK_KEY_F11) == 1 || (enter && AltHeld());
}

bool AnythingHeld()
{
    if (inputModule->GetPressedKey() > 0)
        return true;
    int element = 0;
    return inputModule->FindPadButton(0, &element, 1, 0xFFFF) > 0;
}

// Moves a menu cursor over `count` items with the direction keys, wrapping; true when it moved.
bool MoveCursor(int* cursor, int count)
{
    bool moved = false;
    if (ActionIs(ACTION_UP, CONTROL_REPEAT)) {
        *cursor = (*cursor + count - 1) % count;
        moved = true;
    }
    if (ActionIs(ACTION_DOWN, CONTROL_REPEAT)) {
        *cursor = (*cursor + 1) % count;
        moved = true;
    }
    if (moved)
        PlayCursor();
    return moved;
}

void OpenPause()
{
    soundModule->PauseAll();
    overlay = OVERLAY_PAUSE;
    pauseCursor = PAUSE_RESUME;
}

void ClosePause()
{
    overlay = OVERLAY_NONE;
    soundModule->ResumeAll();
}

void OpenOptions(bool fromPause, int page)
{
    overlay = OVERLAY_OPTIONS;
    optionsFromPause = fromPause;
    optionsPage = optionsHome = page;
    optionsCursor = 0;
    capture = CAPTURE_NONE;
}

void CloseOptions()
{
    SavePlayerOptions(HJKPlayerPath(HJK_CONFIG_FOLDER, kOptionsFile).c_str());
    overlay = optionsFromPause ? OVERLAY_PAUSE : OVERLAY_NONE;
}

// ---- drawing

void Print(int font, int x, int y, const char* text)
{
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(font);
    fonts->Print(font, x, y, "%s", Tr(text));
    fonts->EndText(font);
}

void DrawPanel(int x, int y, int w, int h)
{
    IHJKDraw2d* renderer = drawModule->Renderer2d;
    renderer->FillRect(x, y, w, h, textColor);
    renderer->FillRect(x + 3, y + 3, w - 6, h - 6, backColor);
}

void DrawPause()
{
    DrawPanel(170, 140, 300, 200);
    Print(FONT_SMALL, 290, 152, N_("ポーズ"));
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    for (int i = 0; i < PAUSE_ITEM_COUNT; ++i)
        fonts->Print(FONT_MENU, 250, 190 + i * 44, "%s", Tr(kPauseItems[i]));
    fonts->EndText(FONT_MENU);
    DrawPicture(shipSprite, 226, 200 + pauseCursor * 44, 32);
}

void RowValue(const OptionsRow& row, bool selected, char* text, size_t size)
{
    text[0] = '\0';
    bool capturing = selected && capture != CAPTURE_NONE;
    switch (row.kind) {
    case ROW_MUSIC:
        snprintf(text, size, "%d%%", playerOptions.musicVolume);
        break;
    case ROW_EFFECTS:
        snprintf(text, size, "%d%%", playerOptions.effectsVolume);
        break;
    case ROW_FULL_SCREEN:
        snprintf(text, size, "%s", fullScreen ? Tr("はい") : Tr("いいえ"));
        break;
    case ROW_SCALING:
        snprintf(text, size, "%s", Tr(kScalingLabels[playerOptions.scaling]));
        break;
    case ROW_HIT_CIRCLE:
        snprintf(text, size, "%s", playerOptions.hitCircle ? Tr("はい") : Tr("いいえ"));
        break;
    // The language in use by its own name.
    case ROW_LANGUAGE:
        snprintf(text, size, "%s", CurrentLanguage() == LANGUAGE_ENGLISH ? "English" : "日本語");
        break;
    case ROW_KEY:
        if (capturing)
            snprintf(text, size, "%s", Tr("キーを押す (Esc: やめる)"));
        else if (inputModule->GetKeyName(text, playerOptions.keys[row.argument]) != 0)
            snprintf(text, size, "%d", playerOptions.keys[row.argument]);
        break;
    case ROW_PAD:
        if (capturing) {
            char back[16];
            PadButtonText(PAD_BACK, back, sizeof back);
            snprintf(text, size, Tr("ボタンを押す (Esc / %s: やめる)"), back);
        } else {
            PadButtonText(PhysicalPadElementOf(PadActionElement(row.argument)), text, size);
        }
        break;
    default:
        break;
    }
}

void DrawOptions()
{
    const OptionsPage& page = kPages[optionsPage];
    IHJKDraw2d* renderer = drawModule->Renderer2d;
    DrawPanel(20, 16, 600, 448);
    Print(FONT_MENU, 48, 30, page.title);
    if (optionsPage == PAGE_REPLAYS) {
        DrawReplayBrowser(!optionsFromPause);
        return;
    }
    if (page.rowCount == 0) {
        DrawHowToPlay(48, 76);
        Print(FONT_SMALL, 48, 414, N_("ショット / ボム / H: もどる"));
        return;
    }
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    for (int i = 0; i < page.rowCount; ++i) {
        const OptionsRow& row = page.rows[i];
        int y = 76 + i * kRowStep;
        fonts->Print(FONT_MENU, 80, y, "%s", Tr(row.label));
        char value[64];
        RowValue(row, i == optionsCursor, value, sizeof value);
        if (value[0] != '\0')
            fonts->Print(FONT_MENU, 330, y, "%s", value);
    }
    fonts->EndText(FONT_MENU);
    for (int i = 0; i < page.rowCount; ++i) {
        const OptionsRow& row = page.rows[i];
        if (row.kind != ROW_MUSIC && row.kind != ROW_EFFECTS)
            continue;
        int volume = row.kind == ROW_MUSIC ? playerOptions.musicVolume : playerOptions.effectsVolume;
        renderer->FillRect(420, 82 + i * kRowStep, 160, 14, textColor);
        renderer->FillRect(422 + volume * 156 / 100, 84 + i * kRowStep, 156 - volume * 156 / 100, 10, backColor);
    }
    DrawPicture(shipSprite, 56, 88 + optionsCursor * kRowStep, 32);
    Print(FONT_SMALL, 48, 414, N_("上下: えらぶ  左右: 変える  ショット: 決定  ボム: もどる"));
    Print(FONT_SMALL, 48, 434, N_("F11 / Alt+Enter: フルスクリーン  (設定は options.txt に保存)"));
}

// ---- options input

void Adjust(const OptionsRow& row, int direction)
{
    switch (row.kind) {
    case ROW_MUSIC:
    case ROW_EFFECTS: {
        int32_t& volume = row.kind == ROW_MUSIC ? playerOptions.musicVolume : playerOptions.effectsVolume;
        volume += direction * kVolumeStep;
        volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
        ApplyVolumes();
        break;
    }
    case ROW_FULL_SCREEN:
        ToggleFullScreen();
        break;
    case ROW_HIT_CIRCLE:
        playerOptions.hitCircle = !playerOptions.hitCircle;
        break;
    case ROW_SCALING:
        playerOptions.scaling = (playerOptions.scaling + HJK_SCALING_COUNT + direction) % HJK_SCALING_COUNT;
        ApplyPlayerOptions();
        break;
    case ROW_LANGUAGE: {
        // At once: every text is looked up where it is drawn, so the next frame speaks it.
        GameLanguage other = CurrentLanguage() == LANGUAGE_ENGLISH ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
        playerOptions.language = SwitchLanguage(other);
        break;
    }
    default:
        return;
    }
    PlayCursor();
}

// The next key (pad button) pressed becomes the action's; Escape, or the pad's Back while a button
// is awaited, gives up waiting. Whatever was pressed counts as something else afterwards, so nothing
// acts until everything is let go.
void RunCapture(const OptionsRow& row)
{
    bool done = inputModule->GetKey(HJK_KEY_ESCAPE) == 1 || (capture == CAPTURE_PAD && PadBackPressed());
    if (!done && capture == CAPTURE_KEY) {
        for (int code = 1; code < 238 && !done; ++code) {
            int physical = PhysicalKeyOf(code);
            char name[16];
            if (inputModule->GetKey(code) != 1 || IsReservedKey(physical) ||
                inputModule->GetKeyName(name, physical) != 0)
                continue;
            BindKey(row.argument, physical);
            done = true;
        }
    }
    if (!done && capture == CAPTURE_PAD) {
        for (int element = PAD_FIRST_BUTTON; element < PAD_ELEMENT_COUNT && !done; ++element) {
            if (inputModule->GetPadButton(0, element) != 1)
                continue;
            BindPadButton(row.argument, PhysicalPadElementOf(element));
            done = true;
        }
    }
    if (!done)
        return;
    capture = CAPTURE_NONE;
    waitForRelease = true;
    ApplyPlayerOptions();
    PlayCursor();
}

void Activate(const OptionsRow& row)
{
    switch (row.kind) {
    case ROW_PAGE:
        optionsPage = row.argument;
        optionsCursor = 0;
        if (optionsPage == PAGE_REPLAYS)
            OpenReplayBrowser();
        break;
    case ROW_KEY:
    case ROW_PAD:
        capture = row.kind == ROW_KEY ? CAPTURE_KEY : CAPTURE_PAD;
        waitForRelease = true;
        break;
    case ROW_RESET: {
        // The language stays: a player who reads only that one must not be left in the other.
        int32_t language = playerOptions.language;
        ResetPlayerOptions();
        playerOptions.language = language;
        ApplyPlayerOptions();
        ApplyVolumes();
        break;
    }
    case ROW_BACK:
        if (optionsPage != optionsHome) {
            optionsCursor = 0;
            optionsPage = PAGE_MAIN;
        } else {
            CloseOptions();
        }
        break;
    case ROW_FULL_SCREEN:
    case ROW_SCALING:
    case ROW_HIT_CIRCLE:
    case ROW_LANGUAGE:
        Adjust(row, +1);
        return;
    default:
        return;
    }
    PlayCursor();
}

void RunOptions()
{
    const OptionsPage& page = kPages[optionsPage];
    if (waitForRelease) {
        waitForRelease = AnythingHeld();
        return;
    }
    if (optionsPage == PAGE_REPLAYS) {
        BrowserResult result = RunReplayBrowser(!optionsFromPause);
        if (result == BROWSER_BACK)
            Activate({ROW_BACK, 0, ""});
        else if (result == BROWSER_WATCHING)
            overlay = OVERLAY_NONE;
        return;
    }
    if (page.rowCount == 0) {
        bool back = MenuConfirm() || MenuBack();
        if (back || inputModule->GetKey(HJK_KEY_H) == 1)
            Activate({ROW_BACK, 0, ""});
        return;
    }
    if (capture != CAPTURE_NONE) {
        RunCapture(page.rows[optionsCursor]);
        return;
    }
    MoveCursor(&optionsCursor, page.rowCount);
    if (ActionIs(ACTION_LEFT, CONTROL_REPEAT))
        Adjust(page.rows[optionsCursor], -1);
    if (ActionIs(ACTION_RIGHT, CONTROL_REPEAT))
        Adjust(page.rows[optionsCursor], +1);
    if (MenuConfirm()) {
        Activate(page.rows[optionsCursor]);
    } else if (MenuBack()) {
        Activate({ROW_BACK, 0, ""});
    }
}

void RunPause()
{
    if (PausePressed()) {
        ClosePause();
        return;
    }
    MoveCursor(&pauseCursor, PAUSE_ITEM_COUNT);
    if (MenuBack()) {
        ClosePause();
        return;
    }
    if (!MenuConfirm())
        return;
    switch (pauseCursor) {
    case PAUSE_RESUME:
        ClosePause();
        break;
    case PAUSE_OPTIONS:
        OpenOptions(true, PAGE_MAIN);
        break;
    default:
        ClosePause();
        if (lives != 0)
            GiveUp();
        break;
    }
}

// Escape let go in play before it gave the game up. The press must have started in play, so the
// Escape that closed a menu does not open the pause again when it is let go.
bool EscapeTapped(bool inGame)
{
    int counter = inputModule->GetKey(HJK_KEY_ESCAPE);
    if (counter == 1)
        escapeTap = inGame;
    else if (counter > GIVE_UP_FRAMES)
        escapeTap = false;
    bool tapped = counter == -1 && escapeTap && inGame;
    if (counter <= 0)
        escapeTap = false;
    return tapped;
}

// Opens an overlay when one is asked for; false when the scene runs as usual.
bool OverlayWanted()
{
    bool lostFocus = focusLostThisFrame;
    focusLostThisFrame = false;
    if (overlay != OVERLAY_NONE)
        return true;
    bool inGame = sceneCode == SCENE_IN_GAME && !demoPlay;
    bool tapped = EscapeTapped(inGame);
    if (inGame && (lostFocus || PausePressed() || tapped)) {
        OpenPause();
        return true;
    }
    bool onTitle = sceneCode == SCENE_TITLE || sceneCode == SCENE_TITLE_MENU;
    if (onTitle && (inputModule->GetKey(HJK_KEY_F1) == 1 || PadBackPressed())) {
        OpenOptions(false, PAGE_MAIN);
        return true;
    }
    if (onTitle && inputModule->GetKey(HJK_KEY_H) == 1) {
        OpenOptions(false, PAGE_HOW_TO_PLAY);
        return true;
    }
    return false;
}

}  // namespace

void ReturnToReplayBrowser()
{
    OpenOptions(false, PAGE_MAIN);
    optionsPage = PAGE_REPLAYS;
    OpenReplayBrowser();
    // The key that ended the replay is not also a choice on the page.
    waitForRelease = true;
}

void SetUpComforts()
{
    soundModule->Load(SOUND_MENU_CURSOR, "data\\sound\\cursor.wav", false);
    soundModule->SetVolume(SOUND_MENU_CURSOR, 90);  // as loud as the game's own effects
    ApplyPlayerOptions();
    ApplyVolumes();
}

void WindowKeysFrame()
{
    if (FullScreenKeyPressed())
        ToggleFullScreen();
    uint32_t losses = theApp ? theApp->GetFocusLossCount() : 0;
    focusLostThisFrame = losses > seenFocusLosses;
    seenFocusLosses = losses;
}

bool ComfortsFrame()
{
    bool wasOpen = overlay != OVERLAY_NONE;
    if (!OverlayWanted())
        return false;
    // The press that opened an overlay is not also a choice in it.
    if (wasOpen && overlay == OVERLAY_PAUSE)
        RunPause();
    else if (wasOpen)
        RunOptions();
    drawModule->Clear();
    if (sceneCode == SCENE_IN_GAME)
        DrawInGame();
    else
        drawModule->Renderer2d->FillRect(0, 0, 640, 480, backColor);
    // Resuming or giving up shows the world as it is; the next frame steps it.
    if (overlay == OVERLAY_PAUSE)
        DrawPause();
    else if (overlay == OVERLAY_OPTIONS)
        DrawOptions();
    return true;
}

void ToggleFullScreen()
{
    fullScreen = fullScreen ? 0 : 1;
    drawModule->SwitchFullScreen(fullScreen != 0);
    SaveFullScreenSetting();
}

GameLanguage SwitchLanguage(GameLanguage language)
{
    GameLanguage inUse = UseLanguage(language);
    if (theApp)
        theApp->SetTitle(Tr("ゼノバリス：VELTORIX"));
    return inUse;
}
