// The how-to-play text. Its lines are texts of the catalog like every other drawn text, so the page
// speaks the language in use.
#include "game/HowToPlay.h"

#include "content/Game.h"
#include "content/Language.h"

namespace {

const char* const kLines[] = {
    N_("移動：カーソルキー　ショット：Ｚ（押し続けで連射）"),
    N_("ボム：Ｘ　低速移動：Ｃ（押している間）"),
    N_("ポーズ：Ｐ（ゲームにもどる・オプション・あきらめる）"),
    N_("Ｅｓｃａｐｅ：ポーズ（押し続けるとゲームをあきらめる）"),
    "",
    N_("倒した敵がときどきアイテムを落とします。"),
    N_("Ｐ：パワーが１上がり、４ごとにショットが増えます（24まで）。"),
    N_("ボム：ボムが１つ増えます。"),
    N_("オプション：自機の後を追って一緒に撃つ分身が増えます。"),
    N_("ボムは全方向に撃ち、敵の弾をすべて消します。"),
    "",
    N_("敵・弾・地面に触れると自機を１機失います。"),
    N_("残機がなくなるとゲームオーバーです。"),
    N_("敵は200～500点、ボスは最大10000点です。"),
    N_("ハイスコアはステージと設定ごとに記録されます。"),
};

}  // namespace

void DrawHowToPlay(int x, int y)
{
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    for (const char* line : kLines) {
        if (line[0] != '\0')
            fonts->Print(FONT_SMALL, x, y, "%s", Tr(line));
        y += 22;
    }
    fonts->EndText(FONT_SMALL);
}
