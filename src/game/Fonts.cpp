// The three fonts of the game: 0 menus and messages (24 px), 1 credits and headings (14 px, bold, fixed
// pitch), 2 big messages (64 px), all black until an image set gives them its text colour.
#include "content/Game.h"
#include "game/Scenes.h"

void SetUpFonts()
{
    IHJKFont* font = drawModule->Font;
    font->SetFontSize(FONT_MENU, 24, 0);
    font->SetColor(FONT_MENU, 0xFF000000);
    font->ChangeFont(FONT_MENU);

    font->SetFontSize(FONT_SMALL, 14, 0);
    font->SetColor(FONT_SMALL, 0xFF000000);
    font->SetFontName(FONT_SMALL, "ＭＳ ゴシック");
    font->SetFontStyle(FONT_SMALL, 0x10010);
    font->ChangeFont(FONT_SMALL);
    font->EnableFont(FONT_SMALL);

    font->SetFontSize(FONT_BIG, 64, 0);
    font->SetColor(FONT_BIG, 0xFF000000);
    font->ChangeFont(FONT_BIG);
    font->EnableFont(FONT_BIG);
}
