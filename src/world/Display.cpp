/*
 * Paints one in-game frame from the state the world steps left behind, back to front, so each
 * later call covers the earlier ones. Sprites, digits, icons and tiles are all cut from the one
 * sheet in texture slot 0, at positions the image set supplies. The text calls depend on their
 * order: the score line opens the menu font, the bottom line closes it, and the credits drawn
 * between them hand over the offset that pushes the bottom line aside.
 */
#include "world/Display.h"

#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"

#include <algorithm>
#include <cstdint>

namespace {

// Colours hold alpha, red, green and blue from the top byte down; white as a texture colour leaves
// the picture as it is.
const uint32_t kWhite = 0xFFFFFFFF;
const uint32_t kRed = 0xFFFF0000;
const uint32_t kGreen = 0xFF00FF00;
const int kTile = 32;

IHJKDraw2d* Renderer()
{
    return drawModule->Renderer2d;
}

// Layout values come from the image set's file as they are: positions on the sheet are summed wide
// and saturated, so that extreme values point off the sheet instead of overflowing.
int Wide(int64_t v)
{
    // For example, 3000000000 becomes 2147483647 instead of wrapping to a negative position.
    return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(v, INT32_MAX)));
}
IHJKFont* Fonts()
{
    return drawModule->Font;
}

void DrawMap()
{
    int scroll = ToInt(scrollX);
    int firstColumn = scroll / kTile;
    // The screen is 20 tiles wide, and the 21st column fills the gap when the scroll is not a
    // multiple of 32: at scroll 50, column 1 starts at x = -18 and column 21 at 622.
    for (int column = firstColumn; column <= firstColumn + 20; ++column) {
        // Columns beyond the map (the end of a full-length stage, or before the start of a very short
        // one) hold nothing to draw.
        if (column < 0 || column >= MAP_COLUMNS)
            continue;
        for (int row = 0; row < MAP_ROWS; ++row) {
            int code = tileMap[row][column];
            // Codes outside 0 to 7 are drawn as tile 0; only the local copy changes, so the map
            // keeps its code.
            if (code >= 8 || code < 0)
                code = 0;
            Renderer()->CopyRender(0, column * kTile - scroll, row * kTile, Wide(int64_t(tileSheetX) + code * kTile),
                                   tileSheetY, kTile, kTile, 0);
        }
    }
}

void DrawPlayerShots()
{
    for (const PlayerShot& shot : playerShots) {
        if (!shot.active)
            continue;
        // Set for each shot, so that a bomb's colour does not carry over to the next one.
        drawModule->SetTextureColor(0, shot.kind == SHOT_BOMB ? bombShotColor : kWhite);
        DrawSprite(shotSprite, ToInt(shot.x), ToInt(shot.y), shot.age, 0, 1.0, shot.angle);
    }
    // The tint belongs to the texture slot, which everything drawn later shares, so it must be
    // white again here.
    drawModule->SetTextureColor(0, kWhite);
}

void DrawOptions()
{
    if (lives == 0)
        return;
    // An option is the ship's own sprite at half scale, with the same animation counter and tilt
    // row.
    for (int k = 0, count = PlacedOptionCount(); k < count; ++k) {
        double x, y;
        OptionPosition(k, &x, &y);
        DrawSprite(shipSprite, ToInt(x), ToInt(y), gameFrame, shipTilt, 0.5, 0.0);
    }
}

// Font 0 stays open for the bottom line.
void DrawScoreLine()
{
    Fonts()->BeginText(FONT_MENU);
    Fonts()->Print(FONT_MENU, 0, 0, "Score: ");
    // DrawNumber grows leftwards, so x is the place of the last digit and longer numbers extend
    // back towards the label.
    DrawNumber(score, 170, 0);
    Fonts()->Print(FONT_MENU, 200, 0, "HiScore: ");
    // Without a slot to read from, the high score shows as 0.
    int32_t* hiScore = HiScoreSlot();
    DrawNumber(hiScore ? *hiScore : 0, 400, 0);
    Fonts()->Print(FONT_MENU, 450, 0, "Power: ");
    DrawNumber(power, 600, 0);
    // The game-over text wins over the attempt count, which shows only in the first 150 pixels of
    // scroll. The attempt text is itself the format string, so every translation of it must keep
    // its %d.
    if (lives == 0)
        Fonts()->Print(FONT_MENU, 200, 200, "%s", Tr("ﾔﾗﾚﾁｬｯﾀ"));
    else if (scrollX < 150)
        Fonts()->Print(FONT_MENU, 200, 200, Tr("%d回目の挑戦"), saveData.attemptCount);
}

// Slides in from x = -600 for 100 frames, stays, and slides out after `leaveAt`.
int SlideOffset(int t, int leaveAt)
{
    // With leaveAt 700, t = 50 gives -300, 100 to 700 give 0, 750 gives -300 and 800 gives -600.
    if (t < 100)
        return (t - 100) * 6;
    if (t <= leaveAt)
        return 0;
    return (leaveAt - t) * 6;
}

// Returns the offset of the credit lines on screen, -600 when none are.
int DrawCredits()
{
    Fonts()->BeginText(FONT_SMALL);
    int off = -600;
    if (gameFrame < 800) {
        off = SlideOffset(gameFrame, 700);
        DrawCreditLine(off, 390, N_("ＢＧＭ"), musicTitles, 4, currentMusic);
        DrawCreditLine(off, 420, N_("グラフィック"), imageSetTitles, 10, currentImageSet);
        DrawCreditLine(off, 450, N_("ステージデータ"), stageTitles, 4, currentStage);
    }
    if (bossCreditTimer > 0) {
        // While the stage credits are on screen the boss line sits above them at 360. Once they
        // are nearly gone it sinks towards 400: an offset of -582 puts it at 382. The -700 lies
        // below any offset the boss line takes, so without stage credits it has no effect.
        int keep = -700;
        int lineY = 400;
        if (off > -600) {
            keep = off;
            lineY = off < -560 ? -off - 200 : 360;
        }
        off = SlideOffset(bossCreditTimer, 300);
        DrawCreditLine(off, lineY, N_("ボスＢＧＭ"), bossMusicTitles, 2, currentBossMusic);
        // The larger offset is returned, so the bottom line keeps clear of whichever credits reach
        // further in.
        if (off < keep)
            off = keep;
    }
    Fonts()->EndText(FONT_SMALL);
    return off;
}

void DrawBottomLine(int creditOffset)
{
    // Credits up to -300 leave the bottom line in place; from there it moves right with them. At
    // offset 0, h is 300 and the life display starts at 650, beyond the 640 pixel screen.
    int h = std::max(creditOffset, -300) + 300;
    if (hudIcons) {
        DrawIcons(bombs, 1, h + 500, 440);
        // The ship in play is not counted. With no lives left the count is -1, for which DrawIcons
        // draws nothing and DrawNumber shows 0.
        DrawIcons(lives - 1, 0, h + 350, 440);
    } else {
        Fonts()->Print(FONT_MENU, h + 500, 450, "BOMB: ");
        DrawNumber(bombs, h + 600, 440);
        Fonts()->Print(FONT_MENU, h + 350, 450, "LIFE: ");
        DrawNumber(lives - 1, h + 450, 440);
    }
    Fonts()->EndText(FONT_MENU);
}

void DrawShip()
{
    if (lives == 0)
        return;
    // The ship blinks while it cannot be hit.
    if (shipAge > SHIP_SAFE_AGE || shipAge % 4 < 2)
        DrawSprite(shipSprite, ToInt(shipX), ToInt(shipY), gameFrame, shipTilt, 1.0, 0.0);
}

void DrawItems()
{
    for (const Item& item : items) {
        if (item.active)
            DrawSprite(itemSprite, ToInt(item.x), ToInt(item.y), gameFrame, item.kind, 1.0, 0.0);
    }
}

void DrawBossBar(const Enemy& boss)
{
    // CreateEnemy stores ten times EnemyLife, hence the division by 10: with an EnemyLife of 100,
    // a life of 500 fills half the bar.
    int length = ToInt(double(boss.life) * bossBarWidth / EnemyLife(KIND_BOSS) / 10.0);
    int left = ToInt(boss.x - bossBarWidth / 2);
    int top = ToInt(boss.y - 80);
    if (bossBarImage) {
        // The empty bar lies directly below the full one on the sheet; it is drawn first and the
        // remaining part is laid over it from the left.
        Renderer()->CopyRender(0, left, top, bossBarX, Wide(int64_t(bossBarY) + bossBarHeight), bossBarWidth,
                               bossBarHeight, 0);
        Renderer()->CopyRender(0, left, top, bossBarX, bossBarY, length, bossBarHeight, 0);
    } else {
        Renderer()->FillRect(left, top, bossBarWidth, bossBarHeight, kRed);
        Renderer()->FillRect(left, top, length, bossBarHeight, kGreen);
    }
}

void DrawEnemies()
{
    for (const Enemy& enemy : enemies) {
        if (enemy.life <= 0)
            continue;
        if (enemy.kind == KIND_BOSS) {
            // A falling boss still has one point of life, so its sprite stays while its bar goes.
            if (!enemy.defeated)
                DrawBossBar(enemy);
            DrawSprite(bossSprite, ToInt(enemy.x), ToInt(enemy.y), enemy.age, 0, 1.0, 0.0);
        } else {
            DrawSprite(enemySprite, ToInt(enemy.x), ToInt(enemy.y), enemy.age, enemy.kind, 1.0, 0.0);
        }
    }
}

void DrawBigMessage(uint32_t colour, int x, const char* text)
{
    Fonts()->BeginText(FONT_BIG);
    Fonts()->SetColor(FONT_BIG, colour);
    Fonts()->Print(FONT_BIG, x, 160, "%s", text);
    Fonts()->EndText(FONT_BIG);
}

void DrawMessages()
{
    // Shown for 20 frames and hidden for 20, over the same span of bossTimer as the warning beeps.
    if (bossTimer > 0 && bossTimer < BOSS_FIGHT_AGE && bossTimer % 40 < 20)
        DrawBigMessage(kRed, 180, "WARNING!!");
    // Enters at x = 640 when clearTimer is 300, moves left 8 pixels a frame and rests at 100 from
    // 368 on.
    if (clearTimer >= 300)
        DrawBigMessage(textColor, std::max(3040 - clearTimer * 8, 100), "GAME CLEAR!");
}

void DrawEffects()
{
    for (const Effect& effect : effects) {
        if (effect.active)
            DrawSprite(effectSprite, ToInt(effect.x), ToInt(effect.y), effect.age, effect.kind, effect.scale, 0.0);
    }
}

void DrawEnemyShots()
{
    for (const EnemyShot& shot : enemyShots) {
        if (!shot.active)
            continue;
        // The added half turn makes a picture that faces left on the sheet point along its flight.
        double angle = rotateEnemyShots ? shot.angle + 3.141592 : 0.0;
        DrawSprite(enemyShotSprite, ToInt(shot.x), ToInt(shot.y), shot.age, 0, 1.0, angle);
    }
}

}  // namespace

void DrawSprite(const SpriteDef& sprite, int x, int y, int counter, int row, double scale, double angle)
{
    // Enemies waiting out their spawn delay have a negative age, which would otherwise give a
    // negative frame and a cell left of the sprite's origin.
    if (counter < 0)
        counter = 0;
    int size = ToInt(sprite.cellSize * scale);
    // A layout file may give zero frames or frame times; such a sprite shows its first cell.
    int frame = (sprite.frameTime > 0 && sprite.frameCount > 0) ? (counter / sprite.frameTime) % sprite.frameCount : 0;
    // Frames run rightwards and rows downwards: counter 25 with frame time 10 and 4 frames is
    // frame 2, which lies 64 pixels right of the origin for 32 pixel cells. Scale changes only the
    // size on screen, not the cell that is read.
    Renderer()->RotateRenderC(0, x, y, size, size, Wide(int64_t(frame) * sprite.cellSize + sprite.originX),
                              Wide(int64_t(row) * sprite.cellSize + sprite.originY), sprite.cellSize, sprite.cellSize,
                              angle, 0);
}

void DrawNumber(int n, int x, int y)
{
    if (n < 0)
        n = 0;
    int i = 0;
    // The body runs before the test, so 0 still prints one digit. The sheet holds five digits to a
    // row: 7 is in column 2 of the second row.
    do {
        int digit = n % 10;
        Renderer()->CopyRender(0, Wide(x - i * (int64_t(digitWidth) + 2)), y,
                               Wide(int64_t(digit % 5) * digitWidth + digitSheetX),
                               Wide(int64_t(digit / 5) * digitHeight + digitSheetY), digitWidth, digitHeight, 0);
        n /= 10;
        ++i;
    } while (n != 0);
}

void DrawIcons(int count, int row, int x, int y)
{
    if (count < 10) {
        int64_t step = iconSize;
        // Icons wider than 100 pixels together overlap: 8 icons of 32 get a step of 12. A count of
        // 0 never reaches the division, as its width is 0.
        if (int64_t(iconSize) * count > 100)
            step = 100 / count;
        for (int i = 0; i < count; ++i)
            Renderer()->CopyRender(0, Wide(x + step * i), y, iconSheetX, Wide(int64_t(row) * iconSize + iconSheetY),
                                   iconSize, iconSize, 0);
    } else {
        Renderer()->CopyRender(0, x, y, iconSheetX, Wide(int64_t(row) * iconSize + iconSheetY), iconSize, iconSize, 0);
        DrawNumber(count, x + 80, y);
    }
}

void DrawCreditLine(int x, int y, const char* label, const CreditRow* table, int rowCount, int index)
{
    Fonts()->Print(FONT_SMALL, x, y, "%s :", Tr(label));
    // Only the stage line can name an installed stage; other lines with a negative index show the
    // test label. The precisions cap the title and author, whose length the stage's own file
    // decides.
    if (table == stageTitles && index < 0 && installedStageChoice >= 0) {
        // An installed stage plays as the test stage and is credited by its own info.txt.
        const InstalledStageChoice& stage = installedStages[installedStageChoice];
        Fonts()->Print(FONT_SMALL, x + 120, y, "%.120s", stage.title.c_str());
        Fonts()->Print(FONT_SMALL, x + 400, y, "(by.%.100s)", stage.author.c_str());
    } else if (index < 0) {
        Fonts()->Print(FONT_SMALL, x + 120, y, "%s", Tr("動作テスト用"));
    } else if (index < rowCount) {
        Fonts()->Print(FONT_SMALL, x + 120, y, "%s", Tr(table[index].title));
        Fonts()->Print(FONT_SMALL, x + 400, y, "(by.%s)", table[index].author);
    }
    // The underline moves with x, so at -600 it ends at -80 and is off screen too.
    Renderer()->FillRect(x, y + 19, 520, 2, textColor);
}

void DrawInGame()
{
    DrawMap();
    DrawPlayerShots();
    DrawOptions();
    DrawScoreLine();
    // Must come after the score line and before the bottom line, which needs this offset and
    // closes the menu font.
    int creditOffset = DrawCredits();
    DrawBottomLine(creditOffset);
    DrawShip();
    DrawItems();
    DrawEnemies();
    DrawMessages();
    DrawEffects();
    DrawEnemyShots();
}
