// The editor's picture through the real draw module and its fonts, in both languages and both
// zooms: every text measured inside the picture and clear of its neighbours on the status line, and
// the pictures written as editor-<language>-<zoom>.png in the test's build folder to be looked at.
#include "content/Game.h"
#include "content/Language.h"
#include "content/Stage.h"
#include "editor/Editor.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptedInput.h"
#include "game/Scenes.h"
#include "graphics/CHJKDxDraw.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct DrawnText {
    int x, y;
    std::string text;
};

std::vector<DrawnText> Texts(const RecordingDraw& draw)
{
    std::vector<DrawnText> texts;
    for (const std::string& call : draw.calls) {
        DrawnText t;
        int font, prefix = 0;
        if (sscanf(call.c_str(), "DrawText(%d,%d,%d,\"%n", &font, &t.x, &t.y, &prefix) != 3 || prefix == 0)
            continue;
        t.text = call.substr(prefix, call.rfind('"') - prefix);
        texts.push_back(t);
    }
    return texts;
}

TEST(EditorPicture, TextsFitAndThePicturesAreWritten)
{
    ScratchDirectory scratch;
    std::ifstream catalog(VELTORIX_EN_CATALOG, std::ios::binary);
    ASSERT_TRUE(catalog.good()) << VELTORIX_EN_CATALOG;
    scratch.Write("data\\locale\\en.mo", std::string(std::istreambuf_iterator<char>(catalog), {}));
    std::string folder = scratch.Path() + "/stage";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(VELTORIX_STAGE_EDIT "/stage.txt", folder + "/stage.txt");
    std::filesystem::copy_file(VELTORIX_STAGE_EDIT "/edit.csv", folder + "/edit.csv");

    CHJKDxDraw real;
    ASSERT_TRUE(real.Initialize(nullptr));
    ASSERT_TRUE(real.SecondInitialize());
    drawModule = &real;
    SetUpFonts();
    ResetImageSetLayout();
    ASSERT_EQ(0, real.CreateTexture(0, VELTORIX_GAME_DIR "/data/image/img00.bmp", 0xFF000000));
    CHJKDxFont& fonts = static_cast<CHJKDxFont&>(*real.Font);

    for (GameLanguage language : {LANGUAGE_JAPANESE, LANGUAGE_ENGLISH}) {
        ASSERT_EQ(language, UseLanguage(language));
        for (int zoom = 0; zoom < 2; ++zoom) {
            SCOPED_TRACE(testing::Message() << "language " << language << " zoom " << zoom);
            ScriptedInput input;
            RecordingDraw recording;
            std::vector<DrawnText> texts;
            for (IHJKDraw* draw : {static_cast<IHJKDraw*>(&recording), static_cast<IHJKDraw*>(&real)}) {
                ASSERT_EQ(0, OpenEditor(draw, &input, folder.c_str(), stderr));
                if (zoom == 1) {
                    input.keys[HJK_KEY_TAB] = 1;
                    EditorFrame();
                    input.keys[HJK_KEY_TAB] = 0;
                }
                // The view from column 100 (at 1x a screen before the end, at 1/2x the end): the boss at
                // column 110 under the pointer, which tells the most on the status line.
                int cell = zoom == 0 ? 32 : 16;
                input.mouseX = 10 * cell + 8;
                input.mouseY = 16 + 7 * cell + 8;
                for (int key : {HJK_KEY_END, zoom == 0 ? HJK_KEY_PRIOR : HJK_KEY_END}) {
                    input.keys[key] = 1;
                    EditorFrame();
                    input.keys[key] = 0;
                }
                if (draw == &recording)
                    recording.Forget();
                real.BeginFrame();
                EditorFrame();
                if (draw == &real) {
                    std::string name = std::string(VELTORIX_PICTURE_DIR "/editor-") +
                                       (language == LANGUAGE_JAPANESE ? "ja" : "en") + (zoom == 0 ? "-1x" : "-half") +
                                       ".png";
                    EXPECT_EQ(0, real.SaveBackBufferPng(name.c_str()));
                    EXPECT_TRUE(std::filesystem::file_size(name) > 1000);
                }
                real.EndFrame();
                CloseEditor();
            }
            texts = Texts(recording);
            ASSERT_GT(texts.size(), 10u);
            for (size_t i = 0; i < texts.size(); ++i) {
                const DrawnText& t = texts[i];
                int width = fonts.MeasureText(FONT_SMALL, t.text.c_str());
                EXPECT_TRUE(t.x >= 0 && t.y >= 0 && t.x + width <= 640 && t.y + 14 <= 480) << t.text;
                // The status line's two texts on its first line stay apart.
                for (size_t j = 0; j < texts.size(); ++j) {
                    const DrawnText& u = texts[j];
                    if (j != i && u.y == t.y && t.y >= 444 && u.x > t.x) {
                        EXPECT_LT(t.x + width, u.x) << t.text << " / " << u.text;
                    }
                }
            }
        }
    }
    drawModule = nullptr;
    UseLanguage(LANGUAGE_JAPANESE);
}

}  // namespace
