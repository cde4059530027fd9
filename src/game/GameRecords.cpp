// The kept games: the replays folder read as a table of games, the best of each stage and rule set,
// and the keep rule that prunes it.
#include "game/GameRecords.h"

#include "app/HJKText.h"
#include "content/Settings.h"
#include "game/Replay.h"
#include "game/ReplayRun.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Newest first once ListKeptGames has run, and valid only below keptGameCount. Each new listing
// may move games, so an index must not be kept across one.
KeptGame keptGames[KEPT_GAMES_MAX];
int keptGameCount = 0;

namespace {

// Beyond this many files the folder is not one the game filled; the rest is not looked at.
enum { FOLDER_FILES_MAX = 1024 };

// Decoding space for one replay at a time (too large for the stack).
Replay scratchReplay;

bool IsGameName(const char* name)
{
    return strncmp(name, "game-", 5) == 0;
}

bool EndsWithRpl(const char* name)
{
    // The length test keeps the pointer inside the string and also rejects a bare ".rpl".
    size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".rpl") == 0;
}

// Fills `game` from the file's header and returns false for anything that is not a readable
// replay. Each call overwrites scratchReplay, so nothing may hold on to its contents.
bool ReadKeptGame(const char* name, KeptGame* game)
{
    std::string path = ReplayPath(name);
    struct stat info;
    // lstat does not follow links, so a symbolic link fails the regular-file test. The size is
    // checked before the file is read.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(REPLAY_MAX_FILE_SIZE))
        return false;
    std::string error;
    if (ReadReplayFile(path.c_str(), &scratchReplay, &error) != 0)
        return false;
    *game = KeptGameOf(scratchReplay.header);
    snprintf(game->file, sizeof game->file, "%s", name);
    // In nanoseconds, so that files written within the same second still sort apart.
    game->written = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

bool SameTable(const KeptGame& a, const KeptGame& b)
{
    if (a.custom != b.custom)
        return false;
    // If either game has a stage id, both id and content hash must match, so an edited stage
    // starts a table of its own. Stage numbers decide only when neither has an id.
    if (a.stageId[0] != '\0' || b.stageId[0] != '\0')
        return strcmp(a.stageId, b.stageId) == 0 && a.contentHash == b.contentHash;
    return a.stage == b.stage;
}

bool SameGame(const KeptGame& a, const KeptGame& b)
{
    // The file name and write time are left out on purpose: copies of one game under different
    // names must compare equal.
    return a.date == b.date && a.seed == b.seed && a.stage == b.stage && a.frames == b.frames && a.score == b.score;
}

// Whether the listed game is among the best of its own table, judged on the current listing.
bool IsBest(int index)
{
    int best[BEST_GAMES];
    int count = BestGames(keptGames[index], best);
    return std::find(best, best + count, index) != best + count;
}

}  // namespace

void KeptGameName(int64_t startTime, uint32_t seed, char* name, int size)
{
    // The seed is padded to eight hex digits: start time 1000 and seed 255 give
    // "game-1000-000000ff.rpl".
    snprintf(name, static_cast<size_t>(size), "game-%" PRId64 "-%08" PRIx32 ".rpl", startTime, seed);
}

void FormatGameDate(int64_t date, char* text, int size)
{
    time_t seconds = static_cast<time_t>(date);
    struct tm local;
    if (localtime_r(&seconds, &local))
        strftime(text, static_cast<size_t>(size), "%Y-%m-%d %H:%M", &local);
    else
        snprintf(text, static_cast<size_t>(size), "-");
}

void ListKeptGames()
{
    // Reset before the folder is opened, so a folder that cannot be read leaves an empty list and
    // not the previous one.
    keptGameCount = 0;
    DIR* folder = opendir(ReplayPath("").c_str());
    if (!folder)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        // A name too long for KeptGame::file is passed over, since a cut name would later point at
        // another file or none.
        if (EndsWithRpl(entry->d_name) && strlen(entry->d_name) < sizeof keptGames[0].file &&
            names.size() < FOLDER_FILES_MAX)
            names.push_back(entry->d_name);
    }
    closedir(folder);
    // "game-" names first, so that a game kept under several names is listed under that one.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool ga = IsGameName(a.c_str()), gb = IsGameName(b.c_str());
        return ga != gb ? ga : a < b;
    });
    for (const std::string& name : names) {
        KeptGame game;
        // The count is tested first, so no further file is decoded once the table is full.
        if (keptGameCount >= KEPT_GAMES_MAX || !ReadKeptGame(name.c_str(), &game))
            continue;
        bool listed = false;
        for (int i = 0; i < keptGameCount && !listed; ++i)
            listed = SameGame(keptGames[i], game);
        // The first name read for a game wins and later copies are dropped; PruneKeptGames relies
        // on this when it looks at the name's prefix.
        if (!listed)
            keptGames[keptGameCount++] = game;
    }
    // Games started in the same second: the one written last is the newer.
    std::stable_sort(keptGames, keptGames + keptGameCount, [](const KeptGame& a, const KeptGame& b) {
        return a.date != b.date ? a.date > b.date : a.written > b.written;
    });
}

// Builds the entry from the header alone; `file` and `written` stay zero until ReadKeptGame sets
// them.
KeptGame KeptGameOf(const ReplayHeader& h)
{
    KeptGame game = {};
    game.stage = h.stage;
    snprintf(game.stageId, sizeof game.stageId, "%s", h.stageId);
    game.contentHash = h.contentHash;
    snprintf(game.title, sizeof game.title, "%s", HJKUtf8ToShiftJis(h.stageTitle).c_str());
    game.custom = h.settings[SETTINGS_CUSTOM_OFFSET] != 0;
    game.date = h.startTime;
    game.seed = h.seed;
    game.score = h.score;
    game.frames = h.frames;
    game.cleared = h.lives != 0;
    return game;
}

// Writes indexes into keptGames, best first, and returns how many, which is 0 when no listed game
// shares the table. `like` itself need not be listed.
int BestGames(const KeptGame& like, int best[BEST_GAMES])
{
    int order[KEPT_GAMES_MAX];
    int count = 0;
    for (int i = 0; i < keptGameCount; ++i) {
        if (SameTable(keptGames[i], like))
            order[count++] = i;
    }
    std::stable_sort(order, order + count, [](int a, int b) {
        const KeptGame &ga = keptGames[a], &gb = keptGames[b];
        // On equal scores the earlier game ranks higher: with 500, 900 and a later 900, the order
        // is the first 900, the second 900, then 500.
        return ga.score != gb.score ? ga.score > gb.score : ga.date < gb.date;
    });
    count = std::min(count, static_cast<int>(BEST_GAMES));
    std::copy(order, order + count, best);
    return count;
}

int DeleteKeptGame(int index)
{
    if (index < 0 || index >= keptGameCount)
        return -1;
    KeptGame game = keptGames[index];
    // Every name the game is kept under: its own, "last.rpl", a best replay.
    DIR* folder = opendir(ReplayPath("").c_str());
    // The names are gathered before anything is deleted, so the folder does not change while it is
    // being read.
    std::vector<std::string> names;
    while (folder && names.size() < FOLDER_FILES_MAX) {
        dirent* entry = readdir(folder);
        if (!entry)
            break;
        if (EndsWithRpl(entry->d_name) && strlen(entry->d_name) < sizeof game.file)
            names.push_back(entry->d_name);
    }
    if (folder)
        closedir(folder);
    int result = 0;
    for (const std::string& name : names) {
        KeptGame other;
        // Each file is decoded again and compared by content, as the listing holds only one name
        // per game. A failed unlink is remembered in the result, but the remaining copies are
        // still tried.
        if (ReadKeptGame(name.c_str(), &other) && SameGame(other, game) &&
            unlink(ReplayPath(name.c_str()).c_str()) != 0)
            result = -1;
    }
    // Done after a failure too, so the list matches what is left on disk.
    ListKeptGames();
    return result;
}

// Deletes games past the newest `keep`, sparing the best of each table and files without the
// "game-" prefix. A negative `keep` counts as 0.
void PruneKeptGames(int keep)
{
    ListKeptGames();
    bool deleted = false;
    // keptGames is newest first: the first `keep` stay.
    for (int i = std::max(keep, 0); i < keptGameCount; ++i) {
        // keptGames is not touched inside the loop, so the indexes and the best lists stay the
        // same while files go; the new listing waits until the end.
        if (IsGameName(keptGames[i].file) && !IsBest(i)) {
            unlink(ReplayPath(keptGames[i].file).c_str());
            deleted = true;
        }
    }
    if (deleted)
        ListKeptGames();
}
