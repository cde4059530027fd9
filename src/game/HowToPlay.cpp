// The how-to-play page. Its lines are texts of the catalog like every other drawn text, so the page
// speaks the language in use.
#include "game/HowToPlay.h"

#include "content/Game.h"
#include "content/Language.h"
#include "content/Stage.h"
#include "game/Controls.h"

namespace {

const char* const kHeading = N_("遊び方");
const char* const kLines[] = {
    N_("移動：カーソルキー　ショット：Ｚ（押し続けで連射）"),
    N_("ボム：Ｘ　低速移動：Ｃ（押している間）"),
    N_("Ｅｓｃａｐｅを押し続けると自機をあきらめます。"),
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
const char* const kFooter = N_("Ｚ・Ｘ・Ｈでもどる");

bool open = false;

}  // namespace

void DrawHowToPlay()
{
    // The image set's background under its text colour: the pair every set makes readable.
    drawModule->Renderer2d->FillRect(32, 32, 576, 416, backColor);
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    fonts->Print(FONT_MENU, 48, 44, "%s", Tr(kHeading));
    fonts->EndText(FONT_MENU);
    fonts->BeginText(FONT_SMALL);
    int y = 92;
    for (const char* line : kLines) {
        if (line[0] != '\0')
            fonts->Print(FONT_SMALL, 48, y, "%s", Tr(line));
        y += 22;
    }
    fonts->Print(FONT_SMALL, 48, 412, "%s", Tr(kFooter));
    fonts->EndText(FONT_SMALL);
}

bool HowToPlayFrame()
{
    bool hPressed = inputModule->GetKey(HJK_KEY_H) == 1;
    if (!open) {
        if (!hPressed)
            return false;
        open = true;
    } else if (hPressed || ActionIs(ACTION_SHOT, CONTROL_PRESSED) || ActionIs(ACTION_BOMB, CONTROL_PRESSED)) {
        // The closing press is the page's: it must not also choose a menu item.
        open = false;
        return true;
    }
    DrawHowToPlay();
    return true;
}
