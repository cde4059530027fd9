// Every scene in English through the recording draw module: each drawn text must be printable ASCII,
// each Japanese text must have its translation, and no English text may be wider than the room its
// Japanese text has, measured with the draw module's own fonts as the game sets them up.
#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "game/Comforts.h"
#include "game/EditorScene.h"
#include "game/ErrorOverlay.h"
#include "game/Scenes.h"
#include "game/StageSession.h"
#include "graphics/CHJKDxDraw.h"
#include "world/Display.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct DrawnText {
    int font, x, y;
    std::string text;
};

// The DrawText calls of a recording: DrawText(font,x,y,"text").
std::vector<DrawnText> DrawnTexts(const std::vector<std::string>& calls)
{
    std::vector<DrawnText> texts;
    for (const std::string& call : calls) {
        DrawnText t;
        int prefix = 0;
        if (sscanf(call.c_str(), "DrawText(%d,%d,%d,\"%n", &t.font, &t.x, &t.y, &prefix) != 3 || prefix == 0)
            continue;
        size_t close = call.rfind('"');
        t.text = call.substr(prefix, close - prefix);
        texts.push_back(t);
    }
    return texts;
}

bool PrintableAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x7E); });
}

bool HasNonAscii(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

class EnglishSceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream built(VELTORIX_EN_CATALOG, std::ios::binary);
        ASSERT_TRUE(built.good()) << VELTORIX_EN_CATALOG;
        scratch.Write("data\\locale\\en.mo", std::string(std::istreambuf_iterator<char>(built), {}));
    }
    void TearDown() override { UseLanguage(LANGUAGE_JAPANESE); }

    // Title (the word typed, the blinking prompt, the menu, the options overlay), both settings lists
    // with every row selected and every value of the choice and yes/no rows, a game (credits with
    // titles and test sets, the attempt line, the warning, the clear, a lost game, the pause overlay)
    // and both result screens; the stage editor with a save's findings over it.
    std::vector<DrawnText> Tour()
    {
        RecordingDraw draw;
        ScriptedInput input;
        CountingSound sound;
        ResetWorldState();
        ResetSettings(true);
        drawModule = &draw;
        inputModule = &input;
        soundModule = &sound;
        input.Clear();

        sceneCode = SCENE_TITLE;
        titleTimer = menuCursor = 0;
        for (int frame = 0; frame < 130; ++frame)
            TitleScene();
        sceneCode = SCENE_TITLE_MENU;
        TitleScene();
        // The options overlay over the title: its first page with every row, each page it leads to
        // (the keyboard, the pad, how to play), and the how-to-play page again as H opens it.
        auto press = [&input](int key) {
            input.keys[key] = 1;
            ComfortsFrame();
            input.keys[key] = 0;
        };
        press(HJK_KEY_F1);
        for (int row = 0; row < 6; ++row)
            press(HJK_KEY_DOWN);
        for (int page = 0; page < 3; ++page) {
            press(HJK_KEY_Z);
            press(HJK_KEY_X);
            press(HJK_KEY_DOWN);
        }
        press(HJK_KEY_X);
        press(HJK_KEY_H);
        press(HJK_KEY_X);

        sceneCode = SCENE_SETTINGS;
        for (uint8_t custom : {0, 1}) {
            customSettings = custom;
            int count = custom ? SETTINGS_COUNT : SETTINGS_FIRST_RULE;
            for (settingsCursor = 0; settingsCursor <= count; ++settingsCursor)
                SettingsScene();
        }
        settingsCursor = cursorOffset = settingsScroll = 0;
        struct Choice {
            int32_t* target;
            int max;
        } choices[] = {{&stageChoice, 3}, {&imageSetChoice, 9}, {&musicChoice, 3}, {&bossMusicChoice, 1}};
        for (const Choice& choice : choices) {
            for (int value = -2; value <= choice.max; ++value) {
                *choice.target = value;
                SettingsScene();
            }
            *choice.target = -1;
        }
        for (uint8_t on : {0, 1}) {
            fullScreen = on;
            SettingsScene();
        }

        saveData.attemptCount = 12;
        lives = 3;
        for (int index : {-1, 0, 1, 2, 3}) {
            currentStage = currentMusic = index;
            currentImageSet = index < 0 ? index : index * 3;
            currentBossMusic = index < 0 ? index : index % 2;
            gameFrame = 300;
            bossCreditTimer = 200;
            DrawInGame();
        }
        bossTimer = 10;
        DrawInGame();
        bossTimer = 0;
        clearTimer = 400;
        DrawInGame();
        clearTimer = 0;
        lives = 0;
        DrawInGame();
        // The pause overlay over the game, opened and closed with P.
        sceneCode = SCENE_IN_GAME;
        press(HJK_KEY_P);
        press(HJK_KEY_P);

        score = 123456;
        for (int left : {1, 0}) {
            lives = left;
            ResultScene();
        }

        // The stage editor of an --edit session: its picture with a save's findings over it, a cell
        // under the pointer, and the question before leaving with unsaved changes.
        editorFirst = DrawnTexts(draw.calls).size();
        std::string row = "row " + std::string(40, '.') + "\n";
        std::string map = "section1 10\nsection2 20\n";
        for (int r = 0; r < MAP_ROWS; ++r)
            map += row;
        scratch.Write("edit\\stage.txt", map);
        StageSessionOptions session;
        session.folder = "edit";
        session.edit = true;
        session.watch = false;
        SetStageSession(session);
        StartStageSession();
        SetErrorOverlayFindings("warning: stage.txt: no boss marker");
        auto editorPress = [&input](int key) {
            input.keys[key] = 1;
            EditorSceneFrame();
            input.keys[key] = 0;
        };
        input.mouseX = 48;
        input.mouseY = 80;
        editorPress(HJK_KEY_1 + 5);
        input.mouseButtons[0] = 1;
        EditorSceneFrame();
        input.mouseButtons[0] = 0;
        editorPress(HJK_KEY_ESCAPE);
        EditorSceneFrame();
        EndEditorScene();
        EndStageSession();
        SetStageSession(StageSessionOptions());
        SetTestStageFolder(nullptr);
        drawModule = nullptr;
        return DrawnTexts(draw.calls);
    }

    ScratchDirectory scratch;
    size_t editorFirst = 0;  // the first text the tour's stage editor drew
};

TEST_F(EnglishSceneTest, EveryDrawnTextIsTranslatedAsciiAndFitsTheRoomOfItsJapaneseText)
{
    ASSERT_EQ(LANGUAGE_JAPANESE, UseLanguage(LANGUAGE_JAPANESE));
    std::vector<DrawnText> japanese = Tour();
    ASSERT_EQ(LANGUAGE_ENGLISH, UseLanguage(LANGUAGE_ENGLISH));
    std::vector<DrawnText> english = Tour();
    ASSERT_EQ(japanese.size(), english.size());

    // The fonts exactly as the game sets them up, to measure with.
    CHJKDxDraw real;
    ASSERT_TRUE(real.Initialize(nullptr));
    ASSERT_TRUE(real.SecondInitialize());
    drawModule = &real;
    SetUpFonts();
    drawModule = nullptr;
    CHJKDxFont& fonts = static_cast<CHJKDxFont&>(*real.Font);

    int translated = 0;
    for (size_t i = 0; i < english.size(); ++i) {
        const DrawnText& ja = japanese[i];
        const DrawnText& en = english[i];
        ASSERT_EQ(ja.font, en.font) << i;
        ASSERT_EQ(ja.x, en.x) << ja.text;
        ASSERT_EQ(ja.y, en.y) << ja.text;
        EXPECT_TRUE(PrintableAscii(en.text)) << "not translated: \"" << en.text << "\"";
        if (HasNonAscii(ja.text)) {
            EXPECT_NE(ja.text, en.text);
            translated += 1;
        }
        // A settings row's name has the row up to the choice rows' left arrow (x 260 - 10), an options
        // row's name the row up to its value (x 330 - 10) and its value the rest of the panel, a credit
        // line's label the 120 pixels before its title; every other text the width of its Japanese text.
        int room = fonts.MeasureText(ja.font, ja.text.c_str());
        if (ja.font == FONT_MENU && ja.x == 70)
            room = std::max(room, 250 - 70);
        if (ja.font == FONT_MENU && ja.x == 80)
            room = std::max(room, 320 - 80);
        if (ja.font == FONT_MENU && ja.x == 330)
            room = std::max(room, 600 - 330);
        if (ja.x == 48)  // the options overlay's heading, footers and how-to-play text: its panel, up to x 600
            room = std::max(room, 600 - 48);
        if (ja.font == FONT_SMALL && ja.text.size() > 2 && ja.text.compare(ja.text.size() - 2, 2, " :") == 0)
            room = std::max(room, 120 - 8);
        // The editor's status lines have the picture's width up to its zoom and length (x 640 - 4 -
        // 13 characters), its question's lines their box (x 120 + 400 - 16).
        if (i >= editorFirst && ja.font == FONT_SMALL && ja.x == 4)
            room = std::max(room, 636 - 13 * 8 - 4);
        if (i >= editorFirst && ja.font == FONT_SMALL && ja.x == 136)
            room = std::max(room, 504 - 136);
        int width = fonts.MeasureText(en.font, en.text.c_str());
        ASSERT_GT(width, 0) << en.text;
        EXPECT_LE(width, room) << "\"" << en.text << "\" is wider than its Japanese text in font " << en.font;
    }
    EXPECT_GT(translated, 100);
}

}  // namespace
