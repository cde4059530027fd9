#include "app/HJKFile.h"
#include "app/IHJKAppWindow.h"
#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Comforts.h"
#include "game/EditorScene.h"
#include "game/GameIcon.h"
#include "game/Options.h"
#include "game/ProgramOptions.h"
#include "game/ReplayRun.h"
#include "game/Scenes.h"
#include "game/Screenshot.h"
#include "game/StageChoice.h"
#include "game/StageCommands.h"
#include "game/StageDrop.h"
#include "game/StageSession.h"
#include "world/Display.h"
#include "world/Script.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct EffectFile {
    int slot;
    const char* file;
};

const EffectFile effectFiles[] = {
    {SOUND_SHOT, "data\\sound\\shot.wav"},      {SOUND_EXPLOSION, "data\\sound\\fire.wav"},
    {SOUND_HIT, "data\\sound\\guard.wav"},      {SOUND_BOMB, "data\\sound\\bomb.wav"},
    {SOUND_POWER_UP, "data\\sound\\power.wav"}, {SOUND_CURSOR, "data\\sound\\cursor.wav"},
    {SOUND_WARNING, "data\\sound\\beep.wav"},   {SOUND_FANFARE, "data\\sound\\fun.wav"},
};

void LoadEffects()
{
    for (const EffectFile& effect : effectFiles)
        soundModule->Load(effect.slot, effect.file, false);
    for (int slot = 0; slot <= SOUND_FANFARE; ++slot)
        soundModule->SetVolume(slot, 90);
}

void EnableAlphaTest()
{
    drawModule->SetBlendMode(0);
    IHJKRenderDevice* device = drawModule->GetDevice();
    if (!device)
        return;
    device->SetRenderState(HJK_RS_ALPHATESTENABLE, 1);
    device->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
    device->SetRenderState(HJK_RS_ALPHAREF, 102);
}

// The icon, and stage packages dropped onto the window installed.
void SetUpWindow()
{
    if (IHJKAppWindow* window = HJKAppWindowOf(theApp)) {
        window->SetIconImage(GameIconPixels(), GAME_ICON_SIZE, GAME_ICON_SIZE);
        window->SetFileDropHandler(InstallDroppedStage);
        window->SetCloseHandler(EditorAllowsClose);
    }
}

// Once at start: --lang, else the options file's language line, else the locale.
void ChooseLanguage()
{
    GameLanguage locale = LanguageFromLocale(getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG"));
    SwitchLanguage(StartLanguage(LanguageFromName(OptionArgument("lang")), playerOptions.language, locale));
}

}  // namespace

int GameInit(IHJKModule* modules[4], IHJKApp* app)
{
    drawModule = static_cast<IHJKDraw*>(modules[HJK_MODULE_DRAW]);
    inputModule = static_cast<IHJKInput*>(modules[HJK_MODULE_INPUT]);
    movieModule = static_cast<IHJKMovie*>(modules[HJK_MODULE_MOVIE]);
    soundModule = static_cast<IHJKSound*>(modules[HJK_MODULE_SOUND]);
    theApp = app;

    // The options first: they may name the language.
    LoadPlayerOptions(HJKPlayerPath(HJK_CONFIG_FOLDER, kOptionsFile).c_str());
    ChooseLanguage();
    // Left behind when an earlier run was killed while saving.
    HJKRemoveStaleTemporaries(HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat").c_str());
    HJKRemoveStaleTemporaries(HJKPlayerPath(HJK_SAVE_FOLDER, "save.dat").c_str());
    HJKRemoveStaleTemporaries(HJKPlayerPath(HJK_CONFIG_FOLDER, kOptionsFile).c_str());
    RemoveStaleReplayTemporaries();
    LoadSettings(-1);
    // The device is created after this callback, so full screen must be chosen now. --windowed and
    // --fullscreen choose for this run only; the setting in config.dat stays as it is.
    bool fullScreenThisRun = OptionGiven("windowed") ? false : OptionGiven("fullscreen") ? true : fullScreen != 0;
    drawModule->SetFullScreen(fullScreenThisRun);
    // --renderer for this run, else the options file's line.
    const char* rendererThisRun = OptionArgument("renderer");
    drawModule->SetRenderer(rendererThisRun ? RendererFromName(rendererThisRun) : playerOptions.renderer,
                            rendererThisRun ? HJK_RENDERER_FROM_COMMAND_LINE : HJK_RENDERER_FROM_OPTIONS);
    SetUpWindow();
    return 0;
}

int GameSetup()
{
    // One seed for the game's generator and the enemy scripts' own one.
    unsigned seed = static_cast<unsigned>(time(nullptr));
    srand(seed);
    SetScriptSeed(seed);
    SetUpFonts();
    LoadEffects();
    LoadSettings(-1);
    OfferInstalledStages();
    // A replay or a stage session starts its own game at once; the title's world is set up only for
    // the title.
    if (!PlaybackSession() && !StageSessionActive()) {
        NewGame();
        LoadImageSet();
    }
    LoadSaveData(HJKPlayerPath(HJK_SAVE_FOLDER, "save.dat").c_str());
    EnableAlphaTest();
    ReadStaffButtons(HJKPlayerPath(HJK_CONFIG_FOLDER, "for_staff.txt").c_str());
    SetUpComforts();
    if (PlaybackSession())
        StartPlayback();
    StartStageSession();
    StartRequestedStage();
    return 0;
}

int GameFrame()
{
    // The window's keys work in every frame: replays, the editor, menus and play.
    WindowKeysFrame();
    if (PlaybackSession()) {
        int result = PlaybackFrame();
        ScreenshotFrame();
        return result;
    }
    if (Watching()) {
        if (!WatchFrame() && WatchReturnsToBrowser())
            ReturnToReplayBrowser();
        ScreenshotFrame();
        return quitGame ? 1 : 0;
    }
    // The stage editor takes the whole frame, before the pause and options overlays of play.
    if (EditorSceneFrame() || ComfortsFrame() || SwitchToEditor()) {
        ScreenshotFrame();
        return quitGame ? 1 : 0;
    }
    drawModule->Clear();
    if (sceneCode / 8 == 1) {
        if (StageSessionStepsWorld())
            InGameFrame();
        else
            DrawInGame();
    } else {
        // The generator draws once a frame in every scene, as the in-game frame's driver does.
        rand();
        switch (sceneCode / 8) {
        case 0:
            TitleScene();
            break;
        case 2:
            if (!StageSessionRetries())
                ResultScene();
            break;
        case 3:
            SettingsScene();
            break;
        default:
            break;
        }
    }
    StageSessionFrame();
    DrawDropMessage();
    ScreenshotFrame();
    return quitGame ? 1 : 0;
}

int GameShutdown()
{
    // Watching a replay changes no score the player keeps.
    StopWatching();
    if (!PlaybackSession())
        WriteSaveData(HJKPlayerPath(HJK_SAVE_FOLDER, "save.dat").c_str());
    DeleteSettings();
    CloseScript();
    EndEditorScene();
    EndStageSession();
    return 0;
}
