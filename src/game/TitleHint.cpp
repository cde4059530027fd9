// The title's line of keys under its own texts: how to start and how to open the options and the
// how-to-play page, named after the player's bindings, with the pad's buttons while a pad with a
// known layout is plugged in.
#include "content/Game.h"
#include "content/Language.h"
#include "game/Controls.h"
#include "game/Options.h"
#include "game/Scenes.h"

#include <cstdio>

void DrawTitleHint()
{
    char key[16];
    int shotKey = playerOptions.keys[BIND_SHOT];
    if (inputModule->GetKeyName(key, shotKey) != 0)
        snprintf(key, sizeof key, "%d", shotKey);
    char start[48];
    char options[32];
    char padShot[16];
    char padBack[16];
    int shotElement = PhysicalPadElementOf(padShotButton);
    bool pad = inputModule->GetPadButtonLabel(0, shotElement, padShot, sizeof padShot) == 0 &&
               inputModule->GetPadButtonLabel(0, PAD_BACK, padBack, sizeof padBack) == 0;
    if (pad) {
        snprintf(start, sizeof start, "%s / %s / Enter", padShot, key);
        snprintf(options, sizeof options, "%s / F1", padBack);
    } else {
        snprintf(start, sizeof start, "%s / Enter", key);
        snprintf(options, sizeof options, "F1");
    }
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    fonts->Print(FONT_SMALL, 24, 446, Tr("%s：スタート　%s：オプション　Ｈ：遊びかた"), start, options);
    fonts->EndText(FONT_SMALL);
}
