// The replay browser page: the kept games listed from their replays, watched, deleted and pruned.
#include "game/ReplayBrowser.h"

#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "game/GameRecords.h"
#include "game/Options.h"
#include "game/ReplayRun.h"
#include "game/Scenes.h"

#include <cstdio>
#include <string>

namespace {

// Fifteen rows end at y = 112 + 14 * 18 = 364, clear of the notes drawn from 394 down.
enum { VISIBLE_ROWS = 15, ROW_HEIGHT = 18, FIRST_ROW_Y = 112 };

int cursor = 0;  // 0 the keep row, 1.. the games
int scroll = 0;  // first game row shown
// The index in keptGames of the game whose deletion waits for a second press, or -1. It counts
// from 0, while cursor counts the games from 1.
int pendingDelete = -1;

// Stages 0 to 3 take their title from the game's own table, in the player's language. Any other
// shows the title kept with the game, or the test-play label when that is empty.
const char* StageName(const KeptGame& game)
{
    if (game.stage >= 0 && game.stage < 4)
        return Tr(stageTitles[game.stage].title);
    return game.title[0] != '\0' ? game.title : Tr("動作テスト用");
}

// Stops at both ends without wrapping. A move that succeeds also drops a pending deletion, so the
// second press cannot hit another game.
void Move(int direction)
{
    int next = cursor + direction;
    if (next < 0 || next > keptGameCount)
        return;
    cursor = next;
    pendingDelete = -1;
    soundModule->Play(SOUND_MENU_CURSOR, false);
    if (cursor >= 1 && cursor - 1 < scroll)
        scroll = cursor - 1;
    // Scrolls just enough to show the cursor on the last row: from scroll 0, cursor 16 gives
    // scroll 1.
    if (cursor - 1 >= scroll + VISIBLE_ROWS)
        scroll = cursor - VISIBLE_ROWS;
}

}  // namespace

// To be called each time the page is entered, before the first RunReplayBrowser: it fills the list
// and forgets the old position and any pending deletion.
void OpenReplayBrowser()
{
    ListKeptGames();
    cursor = keptGameCount > 0 ? 1 : 0;
    scroll = 0;
    pendingDelete = -1;
}

// Handles one step of input. Leaving comes first, then the cursor moves, and the other keys act on
// the row it has reached.
BrowserResult RunReplayBrowser(bool canWatch)
{
    if (ActionIs(ACTION_BOMB, CONTROL_PRESSED)) {
        // A smaller number takes effect as the page is left.
        PruneKeptGames(playerOptions.keptGames);
        return BROWSER_BACK;
    }
    if (ActionIs(ACTION_UP, CONTROL_REPEAT))
        Move(-1);
    if (ActionIs(ACTION_DOWN, CONTROL_REPEAT))
        Move(+1);
    if (cursor == 0) {
        int step = ActionIs(ACTION_RIGHT, CONTROL_REPEAT) ? 1 : ActionIs(ACTION_LEFT, CONTROL_REPEAT) ? -1 : 0;
        int kept = playerOptions.keptGames + step;
        // Only the number changes here; no game is removed until the page is left, so the player
        // can still raise it again.
        if (step != 0 && kept >= 0 && kept <= KEEP_GAMES_MAX) {
            playerOptions.keptGames = kept;
            soundModule->Play(SOUND_MENU_CURSOR, false);
        }
        // The keep row ends here, so the index computed below is never -1.
        return BROWSER_STAY;
    }
    int game = cursor - 1;
    bool deleteKey = ActionIs(ACTION_SLOW, CONTROL_PRESSED) || inputModule->GetKey(HJK_KEY_DELETE) == 1;
    if (deleteKey) {
        soundModule->Play(SOUND_MENU_CURSOR, false);
        // The first press only marks the game, and a second one on the same game deletes it.
        if (pendingDelete != game) {
            pendingDelete = game;
            return BROWSER_STAY;
        }
        DeleteKeptGame(game);
        pendingDelete = -1;
        // After the last game in the list is deleted the cursor moves up one, and to the keep row
        // when none is left.
        if (cursor > keptGameCount)
            cursor = keptGameCount;
        // Keeps the page full after a deletion: with 20 games and scroll 5, one less gives 19 - 15
        // = 4.
        if (scroll > 0 && scroll > keptGameCount - VISIBLE_ROWS)
            scroll = keptGameCount > VISIBLE_ROWS ? keptGameCount - VISIBLE_ROWS : 0;
        return BROWSER_STAY;
    }
    if (canWatch && ActionIs(ACTION_SHOT, CONTROL_PRESSED)) {
        std::string error;
        // The page is left only when the replay has started; otherwise it stays open.
        if (BeginWatch(keptGames[game].file, true, &error) == 0)
            return BROWSER_WATCHING;
    }
    return BROWSER_STAY;
}

void DrawReplayBrowser(bool canWatch)
{
    char text[160];
    IHJKFont* fonts = drawModule->Font;
    snprintf(text, sizeof text, Tr("新しいゲームを %d まで残す"), playerOptions.keptGames);
    DrawTextBatch(FONT_SMALL, 80, 78, text);
    if (keptGameCount == 0)
        DrawTextBatch(FONT_SMALL, 80, FIRST_ROW_Y, Tr("リプレイはまだありません"));
    fonts->BeginText(FONT_SMALL);
    for (int row = 0; row < VISIBLE_ROWS && scroll + row < keptGameCount; ++row) {
        const KeptGame& game = keptGames[scroll + row];
        int y = FIRST_ROW_Y + row * ROW_HEIGHT;
        char date[32];
        FormatGameDate(game.date, date, sizeof date);
        // Columns for the small font's 8-pixel letters and 14-pixel kana and kanji.
        fonts->Print(FONT_SMALL, 64, y, "%s", date);
        fonts->Print(FONT_SMALL, 198, y, "%s", StageName(game));
        fonts->Print(FONT_SMALL, 390, y, "%7d%s", game.score, game.custom ? "*" : " ");
        // Minutes and seconds at 60 frames per second: 7530 frames show as 2:05.
        fonts->Print(FONT_SMALL, 458, y, "%d:%02d", game.frames / 3600, game.frames / 60 % 60);
        // The prompt for the second press takes the place of the result on the marked row.
        const char* result = scroll + row == pendingDelete ? Tr("もう一度で削除")
                             : game.cleared                ? Tr("クリア")
                                                           : Tr("ゲームオーバー");
        fonts->Print(FONT_SMALL, 506, y, "%s", result);
    }
    fonts->EndText(FONT_SMALL);
    // Must use the same row positions as the text above: cursor 3 with scroll 0 gives 112 + 2 * 18
    // = 148.
    int cursorY = cursor == 0 ? 78 : FIRST_ROW_Y + (cursor - 1 - scroll) * ROW_HEIGHT;
    DrawPicture(shipSprite, 44, cursorY + 7, 20);
    DrawTextBatch(FONT_SMALL, 48, 394, Tr("* カスタムルール"));
    DrawTextBatch(FONT_SMALL, 48, 414,
                  canWatch ? Tr("ショット: 見る  C / Delete: 削除  左右: 残す数  ボム: もどる")
                           : Tr("C / Delete: 削除  左右: 残す数  ボム: もどる"));
    if (!canWatch)
        DrawTextBatch(FONT_SMALL, 48, 434, Tr("リプレイはタイトルの F1 から見られます"));
}
