#include "app/HJKFile.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "fakes/FakeKeySource.h"
#include "fakes/LogFile.h"
#include "game/Comforts.h"
#include "game/HowToPlay.h"
#include "game/Options.h"
#include "game/ProgramOptions.h"
#include "game/Scenes.h"
#include "input/CHJKDxKey.h"
#include "sound/CHJKWinDirectSound7.h"
#include "sound/SoundFixtures.h"
#include "world/FixtureGame.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The pause and options overlays and the full-screen toggle, driven through GameFrame as the
// application drives it, with the module fakes or, where the test is about them, the real
// keyboard device and sound module.

namespace {

// The game's input with the real keyboard device under it (snapshots scripted): key maps and key
// names are the device's own.
class KeyboardInput : public ScriptedInput {
public:
    FakeKeySource::Script script;
    CHJKDxKey keyboard{new FakeKeySource(script)};
    int32_t padMap[16] = {};

    KeyboardInput() { keyboard.Initialize(nullptr); }
    void Frame(std::initializer_list<int> down)
    {
        PressOnly(script, down);
        keyboard.Update();
    }
    int GetKey(int code) override { return keyboard.GetKey(code); }
    int GetKeyName(char* buffer, int code) override { return keyboard.GetKeyName(buffer, code); }
    int GetPressedKey() override { return keyboard.GetPressedKey(); }
    int SetKeyMap(const int32_t* map, int count) override { return keyboard.SetMap(map, count); }
    int SetPadMap(const int32_t* map, int count) override
    {
        std::copy(map, map + std::min(count, 16), padMap);
        return 0;
    }
};

class FocusApp : public FakeApp {
public:
    uint32_t GetFocusLossCount() override { return losses; }
    uint32_t losses = 0;
};

class ComfortsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ResetPlayerOptions();
        ApplyPlayerOptions();
    }
    void TearDown() override { theApp = nullptr; }

    // One frame of the program with `key` pressed in it (counter 1).
    void Press(int key)
    {
        input.keys[key] = 1;
        GameFrame();
        input.keys[key] = 0;
    }
    bool PauseShown() const { return Drawn("ゲームにもどる"); }
    bool Drawn(const char* text) const
    {
        std::vector<std::string> texts = draw.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // One frame as it is drawn, from a clean recording.
    void Show()
    {
        draw.Forget();
        GameFrame();
    }
    // The world without the menus' own cursor sound.
    uint64_t World()
    {
        sound.plays[SOUND_MENU_CURSOR] = 0;
        return WorldDigest(sound);
    }

    ScratchDirectory folder;
};

TEST_F(ComfortsTest, PauseFreezesTheWorldAndResumesIt)
{
    StartFixtureGame(folder);
    for (int f = 0; f < 300; f++) {
        AdvanceCounters(input, HeldInFrame(f));
        GameFrame();
    }
    uint64_t before = World();
    int32_t frame = gameFrame;

    Press(HJK_KEY_P);
    // Neither the world nor the C random generator moves while paused.
    srand(5);
    int firstRandom = rand();
    srand(5);
    for (int f = 0; f < 120; f++) {
        draw.Forget();
        AdvanceCounters(input, HeldInFrame(299));  // keys stay held through the pause
        GameFrame();
    }
    EXPECT_EQ(rand(), firstRandom);
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(World(), before);
    EXPECT_EQ(gameFrame, frame);

    // The pad's pause button resumes as well; the frame of the press still shows the world still.
    input.pad[PAD_START] = 1;
    GameFrame();
    input.pad[PAD_START] = 0;
    EXPECT_EQ(World(), before);
    draw.Forget();
    GameFrame();
    EXPECT_EQ(gameFrame, frame + 1);
    EXPECT_FALSE(PauseShown());
}

TEST_F(ComfortsTest, PausesAtRandomFramesEndWithTheSameGame)
{
    struct Outcome {
        uint64_t world;
        int32_t score, frames;
    };
    auto play = [&](unsigned pauseSeed) {
        ResetWorldState();
        input.Clear();
        sound.Clear();
        StartFixtureGame(folder);
        std::mt19937 pauses(pauseSeed);
        int f = 0, pausesMade = 0;
        while (sceneCode == SCENE_IN_GAME && f < FIXTURE_MAX_FRAMES) {
            if (pauseSeed != 0 && pauses() % 97 == 0) {
                int held = f > 0 ? HeldInFrame(f - 1) : 0;
                Press(HJK_KEY_P);
                for (int k = 1 + pauses() % 40; k > 0; k--) {
                    AdvanceCounters(input, held);
                    GameFrame();
                }
                Press(HJK_KEY_P);
                pausesMade++;
            }
            AdvanceCounters(input, HeldInFrame(f++));
            GameFrame();
            draw.Forget();
        }
        if (pauseSeed != 0) {
            EXPECT_GT(pausesMade, 10);
        }
        return Outcome{World(), score, gameFrame};
    };
    Outcome straight = play(0);
    ASSERT_EQ(sceneCode, SCENE_RESULT);
    for (unsigned seed : {11u, 12u}) {
        Outcome paused = play(seed);
        EXPECT_EQ(paused.world, straight.world) << seed;
        EXPECT_EQ(paused.score, straight.score) << seed;
        EXPECT_EQ(paused.frames, straight.frames) << seed;
    }
}

TEST_F(ComfortsTest, FocusLostInGameShowsThePauseWhenTheWindowComesBack)
{
    FocusApp app;
    theApp = &app;
    StartFixtureGame(folder);
    GameFrame();
    int32_t frame = gameFrame;
    app.losses = 1;  // no frames ran while the window was away; this is the first one back
    draw.Forget();
    GameFrame();
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(gameFrame, frame);
    Press(HJK_KEY_P);
    GameFrame();
    EXPECT_EQ(gameFrame, frame + 1);

    // Not in the demo, and not on the title: the demo plays on.
    demoPlay = true;
    app.losses = 2;
    draw.Forget();
    GameFrame();
    EXPECT_FALSE(PauseShown());
    EXPECT_EQ(gameFrame, frame + 2);
    input.keys[HJK_KEY_P] = 1;
    GameFrame();
    EXPECT_EQ(gameFrame, frame + 3);
}

TEST_F(ComfortsTest, GiveUpInThePauseLosesTheLastShip)
{
    StartFixtureGame(folder);
    for (int f = 0; f < 100; f++)
        GameFrame();
    ASSERT_GT(lives, 1);
    Press(HJK_KEY_P);
    Press(HJK_KEY_DOWN);
    Press(HJK_KEY_DOWN);
    Press(HJK_KEY_Z);
    EXPECT_EQ(lives, 0);
    draw.Forget();
    GameFrame();
    EXPECT_FALSE(PauseShown());
    EXPECT_GT(gameOverTimer, 0);
}

TEST_F(ComfortsTest, ShotBoundToSpaceFiresWithSpaceAndNotWithZ)
{
    KeyboardInput keys;
    inputModule = &keys;
    BindKey(BIND_SHOT, HJK_KEY_SPACE);
    ApplyPlayerOptions();
    ShipReady(200, 200);

    keys.Frame({HJK_KEY_SPACE});
    Frames(1);
    EXPECT_GT(ActiveShots(), 0);
    for (int i = 0; i < 3; i++) {
        keys.Frame({});
        Frames(1);
    }
    for (PlayerShot& s : playerShots)
        s.active = 0;
    shotCooldown = 0;
    keys.Frame({HJK_KEY_Z});
    Frames(5);
    EXPECT_EQ(ActiveShots(), 0);

    // The key that had been Space's now reads as it; the game's Z is the physical Space only.
    EXPECT_EQ(PhysicalKeyOf(HJK_KEY_Z), HJK_KEY_SPACE);
    EXPECT_EQ(PhysicalKeyOf(HJK_KEY_SPACE), HJK_KEY_Z);
    EXPECT_EQ(playerOptions.keys[BIND_SHOT], HJK_KEY_SPACE);

    // Binding another action to the same key swaps: bomb takes Space, shot gets bomb's X.
    BindKey(BIND_BOMB, HJK_KEY_SPACE);
    EXPECT_EQ(playerOptions.keys[BIND_SHOT], HJK_KEY_X);
    ResetPlayerOptions();
    ApplyPlayerOptions();
    keys.Frame({HJK_KEY_Z});
    Frames(1);
    EXPECT_GT(ActiveShots(), 0);
}

TEST_F(ComfortsTest, PadBindingsPutPhysicalButtonsUnderTheGameElements)
{
    KeyboardInput keys;
    inputModule = &keys;
    padShotButton = 7;  // as for_staff.txt "4 2 3" leaves it
    padBombButton = 5;
    padSlowButton = 6;
    BindPadButton(PAD_ACTION_PAUSE, 5);  // the pad's second button pauses
    ApplyPlayerOptions();
    EXPECT_EQ(keys.padMap[5], PAD_START);
    EXPECT_EQ(keys.padMap[PAD_START], 5);  // bomb moves to where the pause button was
    EXPECT_EQ(keys.padMap[7], 7);
    EXPECT_EQ(keys.padMap[4], 4);
    EXPECT_EQ(playerOptions.padButtons[PAD_ACTION_BOMB], PAD_START);

    BindPadButton(PAD_ACTION_SHOT, 4);
    ApplyPlayerOptions();
    EXPECT_EQ(keys.padMap[4], 7);
    EXPECT_EQ(keys.padMap[7], 4);
    padShotButton = 4;
    padBombButton = 5;
    padSlowButton = 6;
}

TEST_F(ComfortsTest, OptionsFileRoundTripKeepsUnknownLines)
{
    KeyboardInput keys;
    inputModule = &keys;
    FakeApp app;
    app.CreateLog();
    theApp = &app;
    folder.Write("options.txt",
                 "# mine\nlanguage = en\nmusic_volume = 40\neffects_volume = loud\nscaling = nearest\n"
                 "key_shot = SPACE\nkey_bomb = 30\nkey_up = ESCAPE\npad_pause = 8\npad_shot = 12\npad_slow = 13\n");
    LoadPlayerOptions("options.txt");
    EXPECT_EQ(playerOptions.musicVolume, 40);
    EXPECT_EQ(playerOptions.effectsVolume, 100);
    EXPECT_EQ(playerOptions.scaling, HJK_SCALING_NEAREST);
    EXPECT_EQ(playerOptions.keys[BIND_SHOT], HJK_KEY_SPACE);
    EXPECT_EQ(playerOptions.keys[BIND_BOMB], 30);
    EXPECT_EQ(playerOptions.keys[BIND_UP], HJK_KEY_UP);  // Escape keeps its own meaning
    EXPECT_EQ(playerOptions.padButtons[PAD_ACTION_PAUSE], 11);
    EXPECT_EQ(playerOptions.padButtons[PAD_ACTION_SHOT], 15);
    EXPECT_EQ(playerOptions.padButtons[PAD_ACTION_SLOW], 0);
    std::string log = ReadWholeFile(app.GetLogFileName());
    EXPECT_NE(log.find("effects_volume = loud"), std::string::npos);
    EXPECT_NE(log.find("key_up = ESCAPE"), std::string::npos);

    playerOptions.effectsVolume = 70;
    ASSERT_EQ(SavePlayerOptions("options.txt"), 0);
    std::string text = ReadWholeFile("options.txt");
    EXPECT_EQ(text.find("# mine\nlanguage = en\nmusic_volume = 40\neffects_volume = 70\nscaling = nearest\n"), 0u)
        << text;
    EXPECT_NE(
        text.find("key_shot = SPACE\nkey_bomb = A\nkey_up = UP\npad_pause = 8\npad_shot = 12\npad_slow = default\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("key_pause = P\n"), std::string::npos);
    // Written through a temporary file that replaced it: none is left behind.
    DIR* dir = opendir(".");
    for (dirent* entry = readdir(dir); entry; entry = readdir(dir))
        EXPECT_NE(strncmp(entry->d_name, "options.txt.", 12), 0) << entry->d_name;
    closedir(dir);

    PlayerOptions saved = playerOptions;
    LoadPlayerOptions("options.txt");
    EXPECT_EQ(memcmp(&saved, &playerOptions, sizeof saved), 0);
}

TEST_F(ComfortsTest, DamagedOrMissingOptionsFileGivesTheDefaults)
{
    PlayerOptions defaults;
    ResetPlayerOptions();
    defaults = playerOptions;
    const std::string damaged[] = {
        std::string("\0\xff\x01=\n==\nmusic_volume=\nmusic_volume = 101\nscaling = 2\n", 48),
        "key_shot = 44\nkey_bomb = 44\n",  // one key for two actions: every key binding falls back
        "pad_shot = 3\npad_bomb = 3\n",
        "music_volume = -1\neffects_volume = 12abc\npad_slow = 0\nkey_left = 238\n",
        std::string(100000, 'x'),
    };
    for (const std::string& text : damaged) {
        folder.Write("options.txt", text);
        playerOptions.musicVolume = 3;
        LoadPlayerOptions("options.txt");
        EXPECT_EQ(memcmp(&defaults, &playerOptions, sizeof defaults), 0) << text.substr(0, 40);
    }
    LoadPlayerOptions("no_such_options.txt");
    EXPECT_EQ(memcmp(&defaults, &playerOptions, sizeof defaults), 0);
}

// A save never writes back less than the file held: a long file is read and written whole, one
// above the limit of its kind is left as it is, and that is said once.
TEST_F(ComfortsTest, LongOptionsFilesAreKeptWhole)
{
    FakeApp app;
    app.CreateLog();
    theApp = &app;
    std::string comments;
    while (comments.size() < 200000)
        comments += "# the player's notes, line " + std::to_string(comments.size()) + "\n";
    struct Case {
        const char* name;
        std::string text;
        bool saved;
    } cases[] = {
        {"over 64 KB", comments + "music_volume = 40\n# last line\n", true},
        {"over the limit", std::string(HJKFileLimit("options.txt") - 10, '#') + "\nmusic_volume = 40\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("options.txt", c.text);
        LoadPlayerOptions("options.txt");
        EXPECT_EQ(c.saved ? 40 : 100, playerOptions.musicVolume);
        playerOptions.musicVolume = 55;
        EXPECT_EQ(c.saved ? 0 : -1, SavePlayerOptions("options.txt"));
        EXPECT_EQ(c.saved ? 0 : -1, SavePlayerOptions("options.txt"));
        std::string text = ReadWholeFile("options.txt");
        if (c.saved) {
            EXPECT_EQ(0u, text.find(comments + "music_volume = 55\n# last line\n"));
        } else {
            EXPECT_EQ(c.text, text);
        }
    }
    std::string log = ReadWholeFile(app.GetLogFileName());
    size_t said = log.find("it is kept as it is");
    EXPECT_NE(std::string::npos, said) << log;
    EXPECT_EQ(said, log.rfind("it is kept as it is")) << "said once";
}

TEST_F(ComfortsTest, LanguageLineOfTheOptionsFileIsReadAndWrittenOnlyWhenChosen)
{
    FakeApp app;
    app.CreateLog();
    theApp = &app;
    struct Case {
        const char* text;
        int32_t language;
        const char* written;  // the language line after a save, or null for none
    } cases[] = {
        {"language = en\n", LANGUAGE_ENGLISH, "language = en\n"},
        {"language = ja\n", LANGUAGE_JAPANESE, "language = ja\n"},
        {"", -1, nullptr},
        // Ignored and logged; the line stays as the player wrote it.
        {"language = fr\n", -1, "language = fr\n"},
        {"language = EN\n", -1, "language = EN\n"},
    };
    for (const Case& c : cases) {
        folder.Write("options.txt", c.text);
        LoadPlayerOptions("options.txt");
        EXPECT_EQ(playerOptions.language, c.language) << c.text;
        ASSERT_EQ(SavePlayerOptions("options.txt"), 0);
        std::string saved = ReadWholeFile("options.txt");
        if (c.written)
            EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
        else
            EXPECT_EQ(saved.find("language"), std::string::npos) << saved;
    }
    std::string log = ReadWholeFile(app.GetLogFileName());
    EXPECT_NE(log.find("language = fr"), std::string::npos);
    EXPECT_NE(log.find("language = EN"), std::string::npos);
}

// A window whose title the test reads.
class TitledApp : public FakeApp {
public:
    int SetTitle(const char* text) override
    {
        title = text;
        return 0;
    }
    std::string title;
};

TEST_F(ComfortsTest, LanguageRowSpeaksTheOtherLanguageAtOnceAndTheOptionsFileKeepsIt)
{
    TitledApp app;
    theApp = &app;
    sceneCode = SCENE_TITLE;
    ASSERT_EQ(SwitchLanguage(LANGUAGE_JAPANESE), LANGUAGE_JAPANESE);
    Press(HJK_KEY_F1);
    for (int row = 0; row < 5; row++)
        Press(HJK_KEY_DOWN);
    // Without the English texts the game says so and stays Japanese, and the choice stored is that.
    testing::internal::CaptureStderr();
    Press(HJK_KEY_RIGHT);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("en.mo"), std::string::npos);
    EXPECT_EQ(CurrentLanguage(), LANGUAGE_JAPANESE);
    EXPECT_EQ(playerOptions.language, LANGUAGE_JAPANESE);

    std::ifstream built(VELTORIX_EN_CATALOG, std::ios::binary);
    ASSERT_TRUE(built.good()) << VELTORIX_EN_CATALOG;
    folder.Write("data\\locale\\en.mo", std::string(std::istreambuf_iterator<char>(built), {}));
    Press(HJK_KEY_RIGHT);
    EXPECT_EQ(CurrentLanguage(), LANGUAGE_ENGLISH);
    EXPECT_EQ(app.title, "Xenobaris: VELTORIX");
    Show();
    EXPECT_TRUE(Drawn("Language"));
    EXPECT_TRUE(Drawn("English"));
    EXPECT_TRUE(Drawn("Music volume"));
    Press(HJK_KEY_Z);  // shot on the row switches as well
    EXPECT_EQ(CurrentLanguage(), LANGUAGE_JAPANESE);
    Show();
    EXPECT_TRUE(Drawn("言語 (Language)"));
    EXPECT_TRUE(Drawn("日本語"));
    Press(HJK_KEY_LEFT);
    EXPECT_EQ(CurrentLanguage(), LANGUAGE_ENGLISH);

    // Resetting the options keeps the language; leaving stores it.
    for (int row = 5; row < 10; row++)
        Press(HJK_KEY_DOWN);
    playerOptions.musicVolume = 30;
    Press(HJK_KEY_Z);
    EXPECT_EQ(playerOptions.musicVolume, 100);
    EXPECT_EQ(CurrentLanguage(), LANGUAGE_ENGLISH);
    Press(HJK_KEY_X);
    Show();
    EXPECT_TRUE(Drawn("PRESS SHOT BUTTON"));
    EXPECT_NE(ReadWholeFile("options.txt").find("language = en\n"), std::string::npos);
    ASSERT_EQ(SwitchLanguage(LANGUAGE_JAPANESE), LANGUAGE_JAPANESE);
    EXPECT_EQ(app.title, "ゼノバリス：VELTORIX");
}

TEST_F(ComfortsTest, StartSpeaksTheOptionsFilesLanguageElseTheLocales)
{
    std::ifstream built(VELTORIX_EN_CATALOG, std::ios::binary);
    ASSERT_TRUE(built.good()) << VELTORIX_EN_CATALOG;
    folder.Write("data\\locale\\en.mo", std::string(std::istreambuf_iterator<char>(built), {}));
    const char* saved = getenv("LC_ALL");
    std::string locale = saved ? saved : "";
    struct Case {
        const char* options;  // null: no options file
        const char* locale;
        GameLanguage expected;
    } cases[] = {
        {"language = en\n", "ja_JP.UTF-8", LANGUAGE_ENGLISH}, {"language = ja\n", "en_US.UTF-8", LANGUAGE_JAPANESE},
        {"language = fr\n", "en_US.UTF-8", LANGUAGE_ENGLISH}, {"music_volume = 50\n", "C", LANGUAGE_JAPANESE},
        {nullptr, "en_US.UTF-8", LANGUAGE_ENGLISH},
    };
    TitledApp app;
    for (const Case& c : cases) {
        remove("options.txt");
        if (c.options)
            folder.Write("options.txt", c.options);
        setenv("LC_ALL", c.locale, 1);
        IHJKModule* modules[4] = {&draw, &input, nullptr, &sound};
        ASSERT_EQ(GameInit(modules, &app), 0);
        EXPECT_EQ(CurrentLanguage(), c.expected) << (c.options ? c.options : "-") << c.locale;
        EXPECT_EQ(app.title, c.expected == LANGUAGE_ENGLISH ? "Xenobaris: VELTORIX" : "ゼノバリス：VELTORIX");
    }
    if (saved)
        setenv("LC_ALL", locale.c_str(), 1);
    else
        unsetenv("LC_ALL");
    SwitchLanguage(LANGUAGE_JAPANESE);
}

// The renderer: "renderer" in the options file, --renderer over it for one run, handed to the draw
// module at start; the game never rewrites the line.
TEST_F(ComfortsTest, StartHandsTheChosenRendererToTheDrawModule)
{
    struct Case {
        const char* options;
        const char* commandLine;  // --renderer's argument, or null
        const char* expected;
    } cases[] = {
        {"", nullptr, "SetRenderer(0,0)"},
        {"renderer = software\n", nullptr, "SetRenderer(1,0)"},
        {"renderer = opengl\n", nullptr, "SetRenderer(2,0)"},
        {"renderer = auto\n", nullptr, "SetRenderer(0,0)"},
        {"renderer = Vulkan\n", nullptr, "SetRenderer(0,0)"},
        {"renderer = software\n", "opengl", "SetRenderer(2,1)"},
        {"", "auto", "SetRenderer(0,1)"},
    };
    TitledApp app;
    app.CreateLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << (c.commandLine ? c.commandLine : "-"));
        std::string program = "veltorix", option = std::string("--renderer=") + (c.commandLine ? c.commandLine : "");
        char* argv[] = {&program[0], &option[0], nullptr};
        ASSERT_EQ(-1, ParseProgramOptions(c.commandLine ? 2 : 1, argv));
        folder.Write("options.txt", c.options);
        draw.Forget();
        IHJKModule* modules[4] = {&draw, &input, nullptr, &sound};
        ASSERT_EQ(GameInit(modules, &app), 0);
        EXPECT_EQ(draw.CallsStartingWith("SetRenderer("), std::vector<std::string>{c.expected});
        ASSERT_EQ(SavePlayerOptions("options.txt"), 0);
        if (*c.options) {
            EXPECT_NE(ReadWholeFile("options.txt").find(c.options), std::string::npos);
        }
    }
    EXPECT_NE(ReadWholeFile(app.GetLogFileName()).find("bad renderer = Vulkan"), std::string::npos);
    std::string program = "veltorix";
    char* plain[] = {&program[0], nullptr};
    ParseProgramOptions(1, plain);
}

TEST_F(ComfortsTest, HOnTheTitleOpensTheHowToPlayPageWhichHoldsOffTheDemoAndItsClosingPressChoosesNothing)
{
    const char* const firstLine = "移動：カーソルキー　ショット：Ｚ（押し続けで連射）";
    sceneCode = SCENE_TITLE;
    for (int close : {HJK_KEY_H, HJK_KEY_Z, HJK_KEY_X}) {
        titleTimer = 390;
        Press(HJK_KEY_H);
        input.keys[HJK_KEY_H] = 2;
        for (int frame = 0; frame < 100; ++frame)
            Show();
        EXPECT_TRUE(Drawn(kHowToPlayHeading));
        EXPECT_TRUE(Drawn(firstLine));
        EXPECT_FALSE(Drawn("PRESS SHOT BUTTON"));
        EXPECT_EQ(titleTimer, 390);
        input.keys[HJK_KEY_H] = 0;
        Press(close);
        EXPECT_EQ(sceneCode, SCENE_TITLE) << close;  // it closed the page and did not open the menu
        Show();
        EXPECT_TRUE(Drawn("PRESS SHOT BUTTON")) << close;
        EXPECT_FALSE(Drawn(kHowToPlayHeading)) << close;
    }

    // From the options it is a page like the others: back leads to the first page.
    Press(HJK_KEY_F1);
    for (int row = 0; row < 8; row++)
        Press(HJK_KEY_DOWN);
    Press(HJK_KEY_Z);
    Show();
    EXPECT_TRUE(Drawn(firstLine));
    EXPECT_FALSE(Drawn("音楽の音量"));
    Press(HJK_KEY_X);
    Show();
    EXPECT_TRUE(Drawn("音楽の音量"));
    Press(HJK_KEY_X);
    Show();
    EXPECT_TRUE(Drawn("PRESS SHOT BUTTON"));
}

// Every menu takes Enter and Space as the shot and, where the bomb goes back, Escape and Backspace
// as the bomb; a key bound to an action is that action only, and Alt+Enter stays the full-screen key.
TEST_F(ComfortsTest, MenuKeysConfirmAndGoBackInEveryMenu)
{
    enum Menu { TITLE, TITLE_MENU, SETTINGS, RESULT, PAUSE, OPTIONS };
    enum Outcome { NOTHING, CONFIRMED, WENT_BACK };
    struct Case {
        Menu menu;
        int key;
        Outcome outcome;
        int bindBombTo = 0;  // 0: the default keys
    } cases[] = {
        {TITLE, HJK_KEY_Z, CONFIRMED},
        {TITLE, HJK_KEY_RETURN, CONFIRMED},
        {TITLE, HJK_KEY_NUMPADENTER, CONFIRMED},
        {TITLE, HJK_KEY_SPACE, CONFIRMED},
        {TITLE, HJK_KEY_ESCAPE, NOTHING},
        {TITLE, HJK_KEY_BACK, NOTHING},
        {TITLE, HJK_KEY_C, NOTHING},
        {TITLE, HJK_KEY_SPACE, NOTHING, HJK_KEY_SPACE},
        {TITLE_MENU, HJK_KEY_RETURN, CONFIRMED},
        {TITLE_MENU, HJK_KEY_SPACE, CONFIRMED},
        {TITLE_MENU, HJK_KEY_ESCAPE, NOTHING},
        {SETTINGS, HJK_KEY_Z, CONFIRMED},
        {SETTINGS, HJK_KEY_RETURN, CONFIRMED},
        {SETTINGS, HJK_KEY_SPACE, CONFIRMED},
        {SETTINGS, HJK_KEY_X, WENT_BACK},
        {SETTINGS, HJK_KEY_ESCAPE, WENT_BACK},
        {SETTINGS, HJK_KEY_BACK, WENT_BACK},
        {SETTINGS, HJK_KEY_C, NOTHING},
        {RESULT, HJK_KEY_RETURN, CONFIRMED},
        {RESULT, HJK_KEY_SPACE, CONFIRMED},
        {RESULT, HJK_KEY_ESCAPE, NOTHING},
        {RESULT, HJK_KEY_BACK, NOTHING},
        {PAUSE, HJK_KEY_Z, CONFIRMED},
        {PAUSE, HJK_KEY_RETURN, CONFIRMED},
        {PAUSE, HJK_KEY_SPACE, CONFIRMED},
        {PAUSE, HJK_KEY_X, WENT_BACK},
        {PAUSE, HJK_KEY_ESCAPE, WENT_BACK},
        {PAUSE, HJK_KEY_BACK, WENT_BACK},
        {PAUSE, HJK_KEY_C, NOTHING},
        {PAUSE, HJK_KEY_SPACE, WENT_BACK, HJK_KEY_SPACE},
        {OPTIONS, HJK_KEY_Z, CONFIRMED},
        {OPTIONS, HJK_KEY_RETURN, CONFIRMED},
        {OPTIONS, HJK_KEY_SPACE, CONFIRMED},
        {OPTIONS, HJK_KEY_X, WENT_BACK},
        {OPTIONS, HJK_KEY_ESCAPE, WENT_BACK},
        {OPTIONS, HJK_KEY_BACK, WENT_BACK},
        {OPTIONS, HJK_KEY_C, NOTHING},
        {OPTIONS, HJK_KEY_BACK, CONFIRMED, HJK_KEY_BACK},
    };
    const char* const keyRow = "上";  // the first row of the keyboard page
    for (const Case& c : cases) {
        std::string name = std::to_string(c.menu) + " key " + std::to_string(c.key);
        ResetWorldState();
        ResetPlayerOptions();
        if (c.bindBombTo != 0) {
            // Shot on Backspace in the options case: it then confirms there.
            BindKey(c.menu == OPTIONS ? BIND_SHOT : BIND_BOMB, c.bindBombTo);
        }
        ApplyPlayerOptions();
        // The bound key reads as the game's own key of its action.
        int key = GameKeyOf(c.key);
        titleTimer = 200;
        menuCursor = 0;
        switch (c.menu) {
        case TITLE:
            sceneCode = SCENE_TITLE;
            break;
        case TITLE_MENU:
            sceneCode = SCENE_TITLE_MENU;
            break;
        case SETTINGS:
            // The reset row: the shot resets and stays, the bomb leaves.
            sceneCode = SCENE_SETTINGS;
            customSettings = 1;
            settingsCursor = SETTINGS_COUNT - 1;
            break;
        case RESULT:
            sceneCode = SCENE_RESULT;
            break;
        case PAUSE:
            StartFixtureGame(folder);
            GameFrame();
            Press(HJK_KEY_P);
            Press(HJK_KEY_DOWN);  // on "options"
            break;
        case OPTIONS:
            sceneCode = SCENE_TITLE;
            Press(HJK_KEY_F1);
            for (int row = 0; row < 6; row++)
                Press(HJK_KEY_DOWN);  // on the keyboard page's row
            break;
        }
        int bombs = sound.plays[SOUND_BOMB];
        Press(key);
        Show();
        Outcome outcome = NOTHING;
        switch (c.menu) {
        case TITLE:
            outcome = sceneCode == SCENE_TITLE_MENU ? CONFIRMED : NOTHING;
            break;
        case TITLE_MENU:
            outcome = sceneCode == SCENE_TITLE_TO_GAME ? CONFIRMED : NOTHING;
            break;
        case SETTINGS:
            outcome = sceneCode == SCENE_TITLE ? WENT_BACK : sound.plays[SOUND_BOMB] > bombs ? CONFIRMED : NOTHING;
            break;
        case RESULT:
            outcome = sceneCode == SCENE_TITLE ? CONFIRMED : NOTHING;
            break;
        case PAUSE:
            outcome = Drawn("音楽の音量") ? CONFIRMED : !PauseShown() ? WENT_BACK : NOTHING;
            break;
        case OPTIONS:
            outcome = Drawn(keyRow) ? CONFIRMED : !Drawn("音楽の音量") ? WENT_BACK : NOTHING;
            break;
        }
        EXPECT_EQ(outcome, c.outcome) << name;
        // Leave no overlay open for the next case.
        for (int i = 0; i < 3 && (PauseShown() || Drawn("音楽の音量") || Drawn(keyRow)); i++) {
            Press(HJK_KEY_ESCAPE);
            Show();
        }
    }
    ResetPlayerOptions();
    ApplyPlayerOptions();
}

// Escape let go within ten frames pauses with the game as it was; held longer it gives the game up.
TEST_F(ComfortsTest, EscapeTappedInPlayPausesAndHeldGivesUpTheGame)
{
    for (int held : {1, 4, 10, 11, 40}) {
        ResetWorldState();
        input.Clear();
        StartFixtureGame(folder);
        for (int f = 0; f < 100; f++)
            GameFrame();
        int32_t livesBefore = lives;
        ASSERT_GT(livesBefore, 1);
        for (int counter = 1; counter <= held; counter++) {
            input.keys[HJK_KEY_ESCAPE] = counter;
            Show();
        }
        input.keys[HJK_KEY_ESCAPE] = -1;
        Show();
        input.keys[HJK_KEY_ESCAPE] = 0;
        Show();
        if (held <= 10) {
            EXPECT_TRUE(PauseShown()) << held;
            EXPECT_EQ(lives, livesBefore) << held;
            Press(HJK_KEY_P);
        } else {
            EXPECT_FALSE(PauseShown()) << held;
            EXPECT_EQ(lives, 0) << held;
        }
    }

    // The Escape that closes the pause does not open it again when it is let go.
    ResetWorldState();
    input.Clear();
    StartFixtureGame(folder);
    GameFrame();
    Press(HJK_KEY_P);
    for (int counter : {1, 2, 3, -1, 0}) {
        input.keys[HJK_KEY_ESCAPE] = counter;
        Show();
    }
    EXPECT_FALSE(PauseShown());
    // Nor in the demo.
    demoPlay = true;
    for (int counter : {1, 2, -1, 0}) {
        input.keys[HJK_KEY_ESCAPE] = counter;
        Show();
    }
    EXPECT_FALSE(PauseShown());
}

// The title names the player's keys in a line under its texts, and the pad's buttons by their printed
// names while a pad is plugged in; the pad's Back opens the options and gives up a pad rebind.
TEST_F(ComfortsTest, TitleHintNamesTheBoundKeysAndThePadsButtons)
{
    class PadInput : public KeyboardInput {
    public:
        bool plugged = false;
        int GetPadButton(int, int element) override { return element >= 0 && element < 16 ? pad[element] : 0; }
        int GetPadButtonLabel(int, int element, char* buffer, int size) override
        {
            const char* const names[16] = {"", "", "", "", "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "Back", "Start"};
            snprintf(buffer, size, "%s", plugged && element >= 4 && element < 14 ? names[element] : "");
            return buffer[0] != '\0' ? 0 : -1;
        }
        int pad[16] = {};
    } keys;
    inputModule = &keys;
    sceneCode = SCENE_TITLE;
    titleTimer = 200;
    struct Case {
        bool plugged;
        int shotKey;
        const char* hint;
    } cases[] = {
        {false, HJK_KEY_Z, "Z / Enter：スタート　F1：オプション　Ｈ：遊びかた"},
        {false, HJK_KEY_SPACE, "SPACE / Enter：スタート　F1：オプション　Ｈ：遊びかた"},
        {true, HJK_KEY_Z, "A / Z / Enter：スタート　Back / F1：オプション　Ｈ：遊びかた"},
    };
    for (const Case& c : cases) {
        ResetPlayerOptions();
        BindKey(BIND_SHOT, c.shotKey);
        ApplyPlayerOptions();
        keys.plugged = c.plugged;
        keys.Frame({});
        Show();
        EXPECT_EQ(draw.CallsStartingWith("DrawText(1,24,446,\"" + std::string(c.hint) + "\")").size(), 1u) << c.hint;
        EXPECT_TRUE(Drawn("PRESS SHOT BUTTON"));
    }
    ResetPlayerOptions();
    ApplyPlayerOptions();

    // Back on the pad: the options; on the pad page, Back while a button is awaited keeps the binding.
    keys.pad[PAD_BACK] = 1;
    Show();
    keys.pad[PAD_BACK] = 0;
    EXPECT_TRUE(Drawn("音楽の音量"));
    for (int step = 0; step < 14; step++) {
        keys.Frame({step % 2 == 0 ? HJK_KEY_DOWN : 0});
        Show();
    }
    keys.Frame({HJK_KEY_Z});  // the pad page
    Show();
    keys.Frame({});
    Show();
    keys.Frame({HJK_KEY_Z});  // rebind the shot
    Show();
    keys.Frame({});
    Show();
    EXPECT_TRUE(Drawn("ボタンを押す (Esc / Back: やめる)"));
    keys.pad[PAD_BACK] = 1;
    Show();
    keys.pad[PAD_BACK] = 0;
    Show();
    EXPECT_FALSE(Drawn("ボタンを押す (Esc / Back: やめる)"));
    EXPECT_TRUE(Drawn("A"));  // the shot row keeps its button
    EXPECT_EQ(playerOptions.padButtons[PAD_ACTION_SHOT], 0);
    keys.Frame({HJK_KEY_ESCAPE});
    Show();
    keys.Frame({});
    Show();
    keys.Frame({HJK_KEY_ESCAPE});
    Show();
    keys.Frame({});
    Show();
    EXPECT_TRUE(Drawn("PRESS SHOT BUTTON"));
}

// The hit circle: "hit_circle" in the options file (off unless "on"), a row of the options, and a
// white disc on the ship only in frames the ship moves slowly; the game itself does not change.
TEST_F(ComfortsTest, HitCircleOptionShowsTheCircleWhileSlowAndChangesNoRule)
{
    struct FileCase {
        const char* text;
        int32_t hitCircle;
    } files[] = {{"", 0}, {"hit_circle = on\n", 1}, {"hit_circle = off\n", 0}, {"hit_circle = 1\n", 0}};
    for (const FileCase& f : files) {
        folder.Write("options.txt", f.text);
        LoadPlayerOptions("options.txt");
        EXPECT_EQ(playerOptions.hitCircle, f.hitCircle) << f.text;
    }
    playerOptions.hitCircle = 1;
    ASSERT_EQ(SavePlayerOptions("options.txt"), 0);
    EXPECT_NE(ReadWholeFile("options.txt").find("hit_circle = on\n"), std::string::npos);
    ResetPlayerOptions();
    EXPECT_EQ(playerOptions.hitCircle, 0);

    // The row toggles it.
    sceneCode = SCENE_TITLE;
    Press(HJK_KEY_F1);
    for (int row = 0; row < 4; row++)
        Press(HJK_KEY_DOWN);
    Press(HJK_KEY_Z);
    EXPECT_EQ(playerOptions.hitCircle, 1);
    Press(HJK_KEY_LEFT);
    EXPECT_EQ(playerOptions.hitCircle, 0);
    Press(HJK_KEY_X);
    GameFrame();

    auto play = [&](int32_t hitCircle, int* circleFrames, int* slowFrames) {
        ResetWorldState();
        input.Clear();
        sound.Clear();
        StartFixtureGame(folder);
        playerOptions.hitCircle = hitCircle;
        for (int f = 0; f < 600 && sceneCode == SCENE_IN_GAME; f++) {
            int held = HeldInFrame(f) | (f % 50 < 20 ? HOLD_SLOW : 0);
            AdvanceCounters(input, held);
            Show();
            bool circle = false;
            for (const std::string& call : draw.CallsStartingWith("FillRect("))
                circle = circle || call.find(",1,ffffffff)") != std::string::npos;
            *circleFrames += circle;
            *slowFrames += lives != 0 && (held & HOLD_SLOW) != 0;
        }
        return World();
    };
    int circlesOff = 0, circlesOn = 0, slowOff = 0, slowOn = 0;
    uint64_t off = play(0, &circlesOff, &slowOff);
    uint64_t on = play(1, &circlesOn, &slowOn);
    EXPECT_EQ(on, off);
    EXPECT_EQ(circlesOff, 0);
    EXPECT_GT(slowOn, 100);
    EXPECT_EQ(circlesOn, slowOn);
    ResetPlayerOptions();
}

TEST_F(ComfortsTest, AltEnterAndF11SwitchFullScreenAndStoreOnlyThatByte)
{
    std::string config(SETTINGS_FILE_SIZE, '\0');
    for (int i = 0; i < SETTINGS_FILE_SIZE; i++)
        config[i] = static_cast<char>(i * 7 + 3);
    config[SETTINGS_FULL_SCREEN_OFFSET] = 0;
    folder.Write("config.dat", config);
    fullScreen = 0;
    shipSpeed = 9.5;  // a stage's rules in memory do not reach the file

    Press(HJK_KEY_F11);
    EXPECT_EQ(fullScreen, 1);
    EXPECT_EQ(draw.CallsStartingWith("SwitchFullScreen(1)").size(), 1u);
    std::string stored = ReadWholeFile("config.dat");
    config[SETTINGS_FULL_SCREEN_OFFSET] = 1;
    EXPECT_EQ(stored, config);

    input.keys[HJK_KEY_RMENU] = 12;
    Press(HJK_KEY_RETURN);
    EXPECT_EQ(fullScreen, 0);
    config[SETTINGS_FULL_SCREEN_OFFSET] = 0;
    EXPECT_EQ(ReadWholeFile("config.dat"), config);
    input.keys[HJK_KEY_RMENU] = 0;
    Press(HJK_KEY_RETURN);  // Enter alone does nothing
    EXPECT_EQ(fullScreen, 0);

    // Without a whole file: the general options as they are and the rules' defaults.
    remove("config.dat");
    Press(HJK_KEY_F11);
    stored = ReadWholeFile("config.dat");
    ASSERT_EQ(stored.size(), static_cast<size_t>(SETTINGS_FILE_SIZE));
    EXPECT_EQ(stored[SETTINGS_FULL_SCREEN_OFFSET], 1);
    double storedShipSpeed;
    memcpy(&storedShipSpeed, stored.data() + 34, sizeof storedShipSpeed);
    EXPECT_EQ(storedShipSpeed, 4.0);
    EXPECT_EQ(shipSpeed, 9.5);
}

// The volumes through the real sound module, rendered by hand.
class VolumeTest : public ComfortsTest {
protected:
    void SetUp() override
    {
        ComfortsTest::SetUp();
        HJKSoundOptions options;
        options.clock = &clock;
        options.deviceOutput = false;
        options.soundFont = "no_such_soundfont.sf2";
        real = new CHJKWinDirectSound7(options);
        ASSERT_TRUE(real->Initialize(&app));
        soundModule = real;
    }
    void TearDown() override
    {
        real->Finalize();
        delete real;
        soundModule = &sound;
        ComfortsTest::TearDown();
    }
    // The left channel of one rendered frame.
    float Level()
    {
        std::vector<float> out(2);
        real->GetMixer()->Render(out.data(), 1);
        return out[0];
    }
    void Step(int frames)
    {
        std::vector<float> out(2 * 441);
        for (int i = 0; i < frames; i++) {
            real->BeginFrame();
            real->EndFrame();
            real->GetMixer()->Render(out.data(), 441);
            clock.Advance(10);
        }
    }

    FakeClock clock;
    FakeApp app;
    CHJKWinDirectSound7* real = nullptr;
};

// The level the mixer gives a 16000 sample at the game's slot volume `percent` and the player's
// volume `player`: the volume in decibels, then the player's share of the amplitude.
float ExpectedLevel(int percent, int player)
{
    float volume = static_cast<float>(std::pow(10.0, (percent - 100) / 20.0));
    return 16000 / 32768.0f * (volume * (player / 100.0f));
}

TEST_F(VolumeTest, EffectsVolumeIsAGainOnTopOfTheSlotsOwnVolume)
{
    ASSERT_TRUE(WritePcm16Wave("level.wav", 1, 44100, std::vector<int16_t>(44100, 16000)));
    ASSERT_TRUE(real->Load(SOUND_SHOT, "level.wav", false));
    real->SetVolume(SOUND_SHOT, 90);
    ApplyVolumes();
    real->Play(SOUND_SHOT, true);
    EXPECT_EQ(Level(), ExpectedLevel(90, 100));

    playerOptions.effectsVolume = 50;
    ApplyVolumes();
    EXPECT_EQ(real->GetVolume(SOUND_SHOT), 90);
    EXPECT_EQ(Level(), ExpectedLevel(90, 50));
    playerOptions.effectsVolume = 0;
    ApplyVolumes();
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Level(), 0.0f);
    // The music volume is not the effects'.
    playerOptions.effectsVolume = 100;
    playerOptions.musicVolume = 0;
    ApplyVolumes();
    EXPECT_EQ(Level(), ExpectedLevel(90, 100));
    // The menus' own cursor sound is one of the effects, as loud as the game's.
    mkdir("data", 0755);
    mkdir("data/sound", 0755);
    ASSERT_TRUE(WritePcm16Wave("data/sound/cursor.wav", 1, 44100, std::vector<int16_t>(441, 16000)));
    SetUpComforts();
    EXPECT_EQ(real->GetVolume(SOUND_MENU_CURSOR), 90);
}

// The game's own fades of its tunes, through whole frames of the program: the slots hold the
// volumes the game set, and the player's music volume scales what the mixer gives on top of them.
TEST_F(VolumeTest, MusicFadesKeepTheirVolumesUnderThePlayersMusicVolume)
{
    ASSERT_TRUE(WritePcm16Wave("level.wav", 1, 44100, std::vector<int16_t>(44100, 16000)));
    struct Case {
        const char* fade;
        int playing;      // the tune that sounds
        void (*start)();  // puts the world at the start of the fade
        int32_t* timer;
        int until;          // frames run until the timer reads this
        int fadedSlots[2];  // the slots the fade has set by then, and to what
        int faded;
    };
    const Case cases[] = {
        {"boss warning",
         SOUND_STAGE_MUSIC,
         [] { SpawnEnemy(300, 240, KIND_BOSS, 0, false); },
         &bossTimer,
         100,
         {SOUND_STAGE_MUSIC, SOUND_STAGE_MUSIC},
         75},
        {"boss's fall",
         SOUND_BOSS_MUSIC,
         [] { bossTimer = -BOSS_FALL_FRAMES; },
         &bossTimer,
         -40,
         {SOUND_BOSS_MUSIC, SOUND_BOSS_MUSIC},
         80},
        {"stage clear",
         SOUND_STAGE_MUSIC,
         [] { clearTimer = 1; },
         &clearTimer,
         201,
         {SOUND_STAGE_MUSIC, SOUND_BOSS_MUSIC},
         50},
    };
    for (const Case& c : cases) {
        for (int player : {100, 50}) {
            SCOPED_TRACE(testing::Message() << c.fade << ", music at " << player << " %");
            ResetWorldState();
            ShipReady(100, 40);
            sceneCode = SCENE_IN_GAME;
            playerOptions.musicVolume = player;
            ApplyVolumes();
            for (int slot : {SOUND_STAGE_MUSIC, SOUND_BOSS_MUSIC}) {
                ASSERT_TRUE(real->Load(slot, "level.wav", true));
                real->SetVolume(slot, 100);
            }
            real->Play(c.playing, true);
            EXPECT_EQ(Level(), ExpectedLevel(100, player));
            c.start();
            for (int frame = 0; *c.timer != c.until; frame++) {
                ASSERT_LT(frame, 1000);
                real->BeginFrame();
                GameFrame();
                real->EndFrame();
                clock.Advance(16);
            }
            for (int slot : c.fadedSlots)
                EXPECT_EQ(real->GetVolume(slot), c.faded) << slot;
            EXPECT_EQ(Level(), ExpectedLevel(c.faded, player));
        }
    }
}

TEST_F(VolumeTest, PauseHoldsEverySoundWhereItWas)
{
    std::vector<int16_t> noise = NoiseSamples(3 * 44100, 5);
    ASSERT_TRUE(WritePcm16Wave("music.wav", 1, 44100, noise));
    ASSERT_TRUE(real->Load(SOUND_STAGE_MUSIC, "music.wav", true));
    ASSERT_TRUE(real->Load(SOUND_EXPLOSION, "music.wav", false));
    ShipReady(200, 200);
    sceneCode = SCENE_IN_GAME;
    real->Play(SOUND_STAGE_MUSIC, true);
    real->Play(SOUND_EXPLOSION, false);
    Step(50);
    Press(HJK_KEY_P);
    int music = real->GetPosition(SOUND_STAGE_MUSIC);
    int effect = real->GetPosition(SOUND_EXPLOSION);
    EXPECT_NEAR(music, 500, 20);
    EXPECT_NEAR(effect, 500, 20);
    Step(30);
    EXPECT_EQ(real->GetPosition(SOUND_STAGE_MUSIC), music);
    EXPECT_EQ(real->GetPosition(SOUND_EXPLOSION), effect);
    EXPECT_EQ(Level(), 0.0f);
    Press(HJK_KEY_P);
    Step(20);
    EXPECT_NEAR(real->GetPosition(SOUND_STAGE_MUSIC), music + 200, 20);
    EXPECT_NEAR(real->GetPosition(SOUND_EXPLOSION), effect + 200, 20);
}

}  // namespace
