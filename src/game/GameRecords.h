#pragma once

#include "game/Replay.h"

#include <cstdint>

// The games the player keeps, as the replays folder holds them: every game started from the title
// is written there as "game-<start time>-<seed>.rpl" besides "last.rpl" and the best replays. What the
// result screen's table of best games and the replay browser show is read from the replays'
// headers, so the folder is the one record: a deleted replay is a forgotten game. After each game
// the folder keeps the newest games (a number the player chooses) and the ten best of every stage
// and rule set; the other games' replays are deleted.

enum { KEPT_GAMES_MAX = 256, BEST_GAMES = 10, KEEP_GAMES_DEFAULT = 20, KEEP_GAMES_MAX = 200 };

struct KeptGame {
    char file[64];  // in the replays folder (the first of its names: a game may also be last.rpl)
    int32_t stage;  // negative for an installed stage and the test stage, which the id tells apart
    char stageId[REPLAY_STAGE_ID_SIZE + 1];  // empty in replays of format 1 and for the test stage
    uint64_t contentHash;
    char title[2 * REPLAY_STAGE_TITLE_SIZE + 1];  // an installed stage's title as the fonts draw it
    bool custom;                                  // played with custom rules (the player's own, or a difficulty preset)
    int64_t date;                                 // start, seconds since 1970
    int64_t written;                              // the file's last change, nanoseconds since 1970
    uint32_t seed;
    int32_t score;
    int32_t frames;
    bool cleared;
};

extern KeptGame keptGames[KEPT_GAMES_MAX];
extern int keptGameCount;

// The name under which a game started at `startTime` with `seed` is kept.
void KeptGameName(int64_t startTime, uint32_t seed, char* name, int size);

// "YYYY-MM-DD HH:MM" in local time.
void FormatGameDate(int64_t date, char* text, int size);

// Reads the headers of every replay in the folder, newest first; a game kept under several names
// is listed once, under its "game-" name when it has one. Files that are no replay are left out.
void ListKeptGames();
// The game a replay's header describes (the file name left empty).
KeptGame KeptGameOf(const ReplayHeader& header);
// The best games of the stage and rule set of `like` (a stage is its id and content hash when the
// replays name it, else its number), best first, the earlier first on a tie: up to BEST_GAMES
// indices into keptGames.
int BestGames(const KeptGame& like, int best[BEST_GAMES]);
// Deletes every file of game i and lists the folder again. 0 or -1.
int DeleteKeptGame(int index);
// Deletes the "game-" replays of games that are neither among the `keep` newest nor among the ten
// best of their stage and rule set, then lists the folder again.
void PruneKeptGames(int keep);
